/*
 * Shows one post with its comments and lets the user add a comment or send a complaint. The screen
 * tells the presenter about events, the presenter asks the interactor, and the interactor calls
 * the service, stores the comments and reports back through a weak output. Each change of the
 * comment list or of a sending state goes through the presenter's `update`, which has the builder
 * make the whole row list anew, binds the actions by row identifier and hands the rows to the
 * view. Typed text lives in the input row, so it has to be carried over in `cachedCommentText`
 * whenever the rows are replaced.
 */
#include "app/posts/kbk_view_post.h"

#include <utility>

#include "app/analytics/klv_both_loggers.h"
#include "app/categories/text_format_helper.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/posts/components/kbk_community_cells.h"
#include "app/posts/components/kbk_community_styles.h"
#include "app/posts/kbk_posts_routes.h"
#include "app/posts/service/kbk_posts_service.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/fonts.h"
#include "app/styles/info_banner_cell_style.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/style_values.h"
#include "app/styles/text_cell_styles.h"
#include "app/styles/throbber_cell_style.h"
#include "app/ui_foundation/attributed_strings.h"
#include "platform/foundation/date.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/progress_hud.h"

namespace kelvra {
namespace {

void kbkAppendCommentBadge(AttributedString& title, bool nameIsEmpty, const char* imageName) {
    if (!nameIsEmpty) title.append(" ");
    title.append(AttributedString::withAttachment(TextAttachment{Image::namedOrPlaceholder(imageName), Rect(0, -1, 25, 12)}));
}

// A substring search, since identifiers can carry more than the constant: a comment row's
// identifier also ends in "&userId=" and the author's id when there is one.
bool kbkViewPostIdContains(const KLVBaseViewModel& row, const char* text) {
    return row.identifier().find(text) != std::string::npos;
}

}  // namespace

// --- Builder ---------------------------------------------------------------------------------

KbkViewPostViewModelsBuilder::KbkViewPostViewModelsBuilder() { postBuilder.type = KbkPostViewModelsBuilder::Type::viewPost; }

// `loading` has three states: true adds the indicator at the end, false the error banner, and none
// adds neither. While `sending`, an indicator stands in place of the input row, so such a list
// holds no text to read back.
std::vector<KLVBaseViewModelPtr> KbkViewPostViewModelsBuilder::viewModels(
    const KbkPost& post, const std::optional<std::vector<KbkPostCommentPtr>>& comments, std::optional<bool> loading,
    bool sending) const {
    std::vector<KLVBaseViewModelPtr> rows = postBuilder.viewModels(post);
    rows.push_back(lineViewModel(false));
    if (sending) {
        rows.push_back(sendingViewModel());
    } else {
        rows.push_back(commentInputViewModel());
    }
    rows.push_back(sendButtonViewModel());
    rows.push_back(lineViewModel(false));
    if (comments) {
        for (std::size_t i = 0; i < comments->size(); ++i) {
            if ((*comments)[i]) rows.push_back(commentViewModel(*(*comments)[i]));
            // Separators stand between comments and not after the last: for 3 comments, i = 0 and
            // 1 add one and i = 2 does not.
            if (i + 1 < comments->size()) rows.push_back(lineViewModel(true));
        }
    }
    // Comparing the optional with a bool keeps the third state apart: an empty optional equals
    // neither true nor false.
    if (loading == true) rows.push_back(loadingViewModel());
    if (loading == false) rows.push_back(loadErrorViewModel());
    return rows;
}

std::shared_ptr<KLVTextViewViewModel> KbkViewPostViewModelsBuilder::commentInputViewModel() const {
    auto row = std::make_shared<KLVTextViewViewModel>();
    // Puts back what was typed before the rows were rebuilt; without this, each rebuild would
    // empty the input.
    row->text = cachedCommentText;
    row->placeholder = localizedString("kbk_view_post_add_comment_title");
    row->style = KLVTextViewCellStyle::kbk_addPostCommentStyle();
    return row;
}

std::shared_ptr<KLVDetailedLabelViewModel> KbkViewPostViewModelsBuilder::sendButtonViewModel() const {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    row->setIdentifier(std::string(KbkViewPostViewModelID::send));
    row->details = localizedString("flea_menu_send_offer");
    row->style = KbkCommunityStyles::kbk_sendCommentStyle();
    return row;
}

std::shared_ptr<KLVDetailedLabelViewModel> KbkViewPostViewModelsBuilder::commentViewModel(const KbkPostComment& comment) const {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    // The identifier does two jobs: `bindActions` recognises the row by the constant, and the tap
    // reads the author's id back out of the "&userId=" part.
    std::string identifier = row->identifier() + KbkViewPostViewModelID::commentAuthor;
    if (comment.userId) identifier += "&userId=" + *comment.userId;
    row->setIdentifier(identifier);
    row->style = KbkCommunityStyles::kbk_commentStyle();
    const auto& author = comment.author;
    if (author) {
        std::string name = author->chatName();  // the chat name, else the full name
        // A nameless author gets the anonymous title; a comment with no author record at all gets
        // no title.
        if (name.empty()) name = localizedString("kbk_anonym_title");
        // A comment's author is a plain user record, which carries no pro flag.
        const bool pro = false;
        if (pro || author->isBusiness) {
            // The badge is an image inside the text, so this branch needs an attributed title and
            // applies the style's title attributes itself; a plain title is enough without a
            // badge.
            AttributedString title = row->style->titleAttributes ? KLVAttributedString(name, *row->style->titleAttributes)
                                                                 : KLVAttributedString(name);
            if (pro) kbkAppendCommentBadge(title, name.empty(), "kbk_pro_badge");
            if (author->isBusiness) kbkAppendCommentBadge(title, name.empty(), "kbk_biz_badge");
            row->attributedTitle = std::move(title);
        } else {
            row->title = name;
        }
    }
    const Image placeholder = Image::namedOrPlaceholder("menu_avatar_empty");
    if (author && author->avatarURL) {
        row->imageURL = *author->avatarURL;
        row->placeholderImage = placeholder;
    } else {
        row->image = placeholder;
        // The tint is meant for the placeholder alone, so it is set only where there is no avatar
        // URL.
        row->style->imageTintColor = row->style->placeholderImageTintColor;
    }
    row->details = comment.comment;
    // A missing, zero or negative time leaves the time text out, so no age is counted from 1970.
    if (comment.creationTs && *comment.creationTs > 0) {
        row->details2 = KLVTextFormatHelper::timeAgoForDate(Date(*comment.creationTs));
    }
    return row;
}

KLVBaseViewModelPtr KbkViewPostViewModelsBuilder::lineViewModel(bool separator) const {
    auto style = std::make_shared<KLVLineCellStyle>();
    style->lineHeight = 1;
    style->lineColor = makeColor(Color::fromHex(0xCACBCE, 0.5));
    // Separators between comments are indented by three times the top padding: a padding of 10
    // gives 10 above and 30 on the left. The other lines keep the style's own insets.
    if (separator) {
        const double t = KLVAppTheme::defaultTheme()->topPadding();
        style->contentInsets = EdgeInsets(t, 3 * t, 0, 0);
    }
    auto row = std::make_shared<KLVLineViewModel>();
    row->style = style;
    return row;
}

KLVBaseViewModelPtr KbkViewPostViewModelsBuilder::sendingViewModel() const {
    const double l = KLVAppTheme::defaultTheme()->screenLeftPadding();
    // Works on a copy, so the changes below do not reach the style object that `spotInfoStyle()`
    // returned.
    auto style = std::make_shared<KLVThrobberCellStyle>(*KLVThrobberCellStyle::spotInfoStyle());
    style->bgCornerType = 15;
    style->bgContentInset = EdgeInsets(l, l, 0, l);
    style->bgColor = makeColor(Color::fromHex(0xF0F0F0));
    style->throbberColor = makeColor(Color::blackColor().withAlpha(0.5));
    style->forcedHeight = 62;
    style->throbberInCenterOfBg = true;
    style->contentInsets = EdgeInsets(l, 0, 0, 0);
    auto row = std::make_shared<KLVThrobberViewModel>();
    row->style = style;
    return row;
}

KLVBaseViewModelPtr KbkViewPostViewModelsBuilder::loadingViewModel() const {
    // Copied for the same reason as in `sendingViewModel`; this one has no background of its own
    // and only changes the colour and the height.
    auto style = std::make_shared<KLVThrobberCellStyle>(*KLVThrobberCellStyle::spotInfoStyle());
    style->throbberColor = makeColor(Color::blackColor().withAlpha(0.5));
    style->forcedHeight = 82;
    auto row = std::make_shared<KLVThrobberViewModel>();
    row->style = style;
    return row;
}

KLVBaseViewModelPtr KbkViewPostViewModelsBuilder::loadErrorViewModel() const {
    auto banner = KLVInfoBannerViewModel::infoBannerForError(localizedString("kbk_view_post_load_comments_error"),
                                                             KLVInfoBannerCellStyle::kbk_errorStyle());
    // `bindActions` finds the banner by this identifier to make its button load the comments
    // again.
    banner->setIdentifier(std::string(KbkViewPostViewModelID::errorBanner));
    return banner;
}

// --- Interactor ------------------------------------------------------------------------------

void KbkViewPostInteractor::loadComments() {
    // Without a post id or a service the method returns and no output method is called, so a
    // caller waiting for a reply would wait forever.
    if (!postId || !postsService) return;
    // The callbacks own the interactor and keep it alive until the reply, while its output is
    // weak: a reply after the screen has closed still updates the store but reaches nobody.
    auto self = shared_from_this();
    postsService->loadCommentsWithPostId(
        *postId,
        [self](const std::vector<KbkPostCommentPtr>& loaded) {
            // Creates the list even for an empty reply, so "loaded, none there" differs from "not
            // loaded".
            if (!self->comments) self->comments.emplace();
            // Loaded comments go behind those already held: a comment sent while the load was
            // running stays in front.
            self->comments->insert(self->comments->end(), loaded.begin(), loaded.end());
            if (auto out = self->output.lock()) out->didLoadComments();
        },
        [self](const Error&) {
            if (auto out = self->output.lock()) out->didFailLoadingComments();
        });
}

void KbkViewPostInteractor::sendComment(const std::string& text) {
    if (!postId || !postsService) return;
    auto self = shared_from_this();
    postsService->sendComment(
        text, *postId,
        [self](const KbkPostCommentPtr& comment) {
            if (!self->comments) self->comments.emplace();
            // The new comment goes to the front of the list, above the loaded ones. Success is
            // reported even when the reply carries no comment object.
            if (comment) self->comments->insert(self->comments->begin(), comment);
            if (auto out = self->output.lock()) out->didSendComment();
        },
        [self](const Error&) {
            if (auto out = self->output.lock()) out->didFailSendingComment();
        });
}

// Stores nothing: the reply only decides which of the two output methods is called.
void KbkViewPostInteractor::sendComplaint() {
    if (!postId || !postsService) return;
    auto self = shared_from_this();
    postsService->sendComplaintForPostId(
        *postId,
        [self] {
            if (auto out = self->output.lock()) out->didSendComplaint();
        },
        [self](const Error&) {
            if (auto out = self->output.lock()) out->didFailSendingComplaint();
        });
}

// --- Presenter -------------------------------------------------------------------------------

KbkViewPostPresenter::KbkViewPostPresenter(std::shared_ptr<KbkViewPostInteractor> interactor_,
                                           std::shared_ptr<KbkViewPostRouterInput> router_,
                                           std::weak_ptr<KbkViewPostViewInput> view_, KbkViewPostModuleConfig config_)
    : interactor(std::move(interactor_)), router(std::move(router_)), view(std::move(view_)), config(std::move(config_)) {
    // Reads the members, since the parameters have been moved from by now. The id is handed over
    // once; later replacements of `config.post` are raised copies of the same post, so it stays
    // valid.
    if (this->interactor && this->config.post) this->interactor->postId = this->config.post->id();
}

void KbkViewPostPresenter::viewDidLoad() {
    const auto& post = config.post;
    // Only a post with an id and a known count above 0 asks for comments; with a count of 0 or
    // none there is no request and no indicator.
    if (post && post->id() && post->commentsCount().value_or(0) > 0) loadingComments = true;
    // The first rows go up before the request starts, so that a reply, however quick, is not
    // overwritten by the loading state.
    update(std::nullopt, loadingComments, sendingComment);
    if (loadingComments == true) interactor->loadComments();
}

// Moves the text out of the shown list's first input row: the row is emptied and the caller
// becomes the only holder. None when there is no view, no list or no input row, as while a comment
// is being sent.
std::optional<std::string> KbkViewPostPresenter::takeCommentText() {
    auto v = view.lock();
    if (!v) return std::nullopt;
    const auto rows = v->viewModels();
    if (!rows) return std::nullopt;
    for (const auto& row : *rows) {
        if (auto input = std::dynamic_pointer_cast<KLVTextViewViewModel>(row)) {
            auto text = input->text;
            input->text.reset();
            return text;
        }
    }
    return std::nullopt;
}

void KbkViewPostPresenter::update(const std::optional<std::vector<KbkPostCommentPtr>>& comments,
                                  std::optional<bool> loading, bool sending) {
    // Saves the typed text before the rows are replaced, except around a send. Example: "Hi" is
    // cached by `sendComment`, and the update with `sending` leaves it there. After a failure the
    // list shows the indicator and no input row, so reading it would replace "Hi" with none; the
    // flag skips that and "Hi" shows up again.
    if (!sending && !failedSendingComment) builder.cachedCommentText = takeCommentText();
    // The flag covers a single update; left set, it would stop later updates from saving new text.
    failedSendingComment = false;
    if (!config.post) return;
    auto rows = builder.viewModels(*config.post, comments, loading, sending);
    bindActions(rows);
    if (auto v = view.lock()) v->setViewModels(KLVMakeViewModelArray(std::move(rows)));
}

void KbkViewPostPresenter::bindActions(const std::vector<KLVBaseViewModelPtr>& viewModels) {
    // The rows' actions hold the presenter weakly, so an action that fires after the presenter is
    // gone does nothing.
    std::weak_ptr<KbkViewPostPresenter> weakSelf = weak_from_this();
    auto withSelf = [weakSelf](auto body) {
        return [weakSelf, body](const KLVFormActionOptionsPtr& options) {
            if (auto self = weakSelf.lock()) body(*self, options);
        };
    };
    auto endEditing = withSelf([](KbkViewPostPresenter& self, const KLVFormActionOptionsPtr&) {
        if (auto v = self.view.lock()) v->endEditing();
    });
    for (const auto& row : viewModels) {
        if (!row) continue;
        // The first matching branch wins and a row gets that branch's actions alone, so the order
        // matters if one identifier contains the text of another.
        if (kbkViewPostIdContains(*row, KbkViewPostViewModelID::commentAuthor)) {
            row->on(KLVFormActionEnum::select(), withSelf([](KbkViewPostPresenter& self, const KLVFormActionOptionsPtr& options) {
                if (!options || !options->viewModel()) return;
                if (auto userId = KbkPostViewModelHelper::userId(*options->viewModel())) self.openProfile(*userId);
            }));
        } else if (kbkViewPostIdContains(*row, KbkViewPostViewModelID::send)) {
            row->on(KLVFormActionEnum::select(),
                    withSelf([](KbkViewPostPresenter& self, const KLVFormActionOptionsPtr&) { self.sendComment(); }));
        } else if (kbkViewPostIdContains(*row, KbkPostViewModelID::reporter)) {
            row->on(KLVFormActionEnum::select(), withSelf([](KbkViewPostPresenter& self, const KLVFormActionOptionsPtr&) {
                // Reporter and spot are looked up at the time of the tap, because `config.post` is
                // replaced after a comment has been sent.
                const auto& reporter = self.config.post ? self.config.post->reporter() : nullptr;
                if (reporter && !reporter->userID.empty()) self.openProfile(reporter->userID);
            }));
            row->on(KlvKbkReporterActionsEnum::pressOnBottomDetails(),
                    withSelf([](KbkViewPostPresenter& self, const KLVFormActionOptionsPtr&) {
                        const auto spotId = self.config.post ? self.config.post->spotId() : std::nullopt;
                        // A spot id of 0 counts as no spot.
                        if (spotId && *spotId != 0) self.openSpot(*spotId);
                    }));
        } else if (kbkViewPostIdContains(*row, KbkViewPostViewModelID::errorBanner)) {
            // The retry goes straight to the interactor without an update, so the banner stays up
            // until the reply comes.
            row->on(KLVFormActionEnum::infoBannerButtonDidPress(),
                    withSelf([](KbkViewPostPresenter& self, const KLVFormActionOptionsPtr&) { self.interactor->loadComments(); }));
        } else if (kbkViewPostIdContains(*row, KbkPostViewModelID::photo) ||
                   kbkViewPostIdContains(*row, KbkPostViewModelID::comment)) {
            // A tap on the photo or the comment row ends editing.
            row->on(KLVFormActionEnum::select(), endEditing);
        }
    }
}

void KbkViewPostPresenter::sendComment() {
    // A send in flight keeps the remembered text for a failure; a post without id sends nothing.
    if (sendingComment || !config.post || !config.post->id()) return;
    // A check set in `userIsRegistered` takes precedence over the session's one.
    const bool registered = userIsRegistered ? userIsRegistered() : KbkPostsRoutes::userIsRegistered();
    if (!registered) {
        // The text has not been taken yet, so it is still in the input when the user returns from
        // registration and presses send again.
        if (router) router->showRegistration();
        return;
    }
    const auto text = takeCommentText();
    // Taking the text emptied the row, so the cache now holds the only lasting copy, to be put
    // back if the send fails.
    builder.cachedCommentText = text;
    if (!text || text->empty()) return;
    sendingComment = true;
    // Shows the sending indicator before the request goes out. `loadingComments` is passed along
    // so that a running load or its error banner stays visible below.
    update(interactor->comments, loadingComments, true);
    interactor->sendComment(*text);
}

void KbkViewPostPresenter::sendComplaint() {
    // Checked before the HUD goes up: without an id the interactor gives no reply, and only a
    // reply hides the HUD.
    if (!config.post || !config.post->id()) return;
    if (auto v = view.lock()) v->showHUD();
    interactor->sendComplaint();
}

void KbkViewPostPresenter::openProfile(const std::string& userID) {
    KLVLogEventOnBothLoggers("community_profile_clicked");
    if (router) router->openProfile(userID);
}

void KbkViewPostPresenter::openSpot(std::int64_t spotId) {
    KLVLogEventOnBothLoggers("community_spot_clicked");
    if (router) router->openSpot(spotId);
}

void KbkViewPostPresenter::didLoadComments() {
    // None means that the load is over without an error, so neither the indicator nor the banner
    // is shown.
    loadingComments.reset();
    update(interactor->comments, std::nullopt, false);
}

void KbkViewPostPresenter::didFailLoadingComments() {
    // False, as opposed to none, is what brings up the error banner with its retry button.
    loadingComments = false;
    update(std::nullopt, false, false);
}

void KbkViewPostPresenter::didSendComment() {
    KLVLogEventOnBothLoggers("community_commented");
    // The result is dropped on purpose: any text in a shown input row is cleared, so the update
    // below caches none and the input comes back empty.
    takeCommentText();
    if (config.post) {
        // The post is replaced by a copy with the count raised by one: 4 becomes 5, and a missing
        // count becomes 1. The delegate gets the new post, so its own display can follow.
        KbkMutablePost raised(*config.post);
        raised.commentsCount = raised.commentsCount.value_or(0) + 1;
        config.post = KbkPost::initWithMutablePost(raised);
        if (auto d = delegate.lock()) d->didAddComment(*config.post);
    }
    if (auto v = view.lock()) v->endEditing();
    // Also removes a load error banner or indicator, as the list is now shown with the stored
    // comments.
    loadingComments.reset();
    sendingComment = false;
    update(interactor->comments, std::nullopt, false);
}

void KbkViewPostPresenter::didFailSendingComment() {
    sendingComment = false;
    // Must be set before `update`, which would otherwise drop the unsent text.
    failedSendingComment = true;
    update(interactor->comments, loadingComments, false);
    if (router) router->showAlert(localizedString("add_new_spot_save_error"), localizedString("kbk_view_post_send_comment_error"));
}

void KbkViewPostPresenter::didSendComplaint() {
    // Takes down the HUD that `sendComplaint` put up; the failure path does the same, so either
    // reply frees the screen. It goes before the alert is presented.
    if (auto v = view.lock()) v->hideHUD();
    if (router) router->showAlert(localizedString("kbk_complaint_sent_message"), std::nullopt);
}

void KbkViewPostPresenter::didFailSendingComplaint() {
    if (auto v = view.lock()) v->hideHUD();
    if (router) router->showAlert(localizedString("add_new_spot_save_error"), std::nullopt);
}

// --- View controller -------------------------------------------------------------------------

std::shared_ptr<KbkViewPostRouterInput> KbkViewPostViewController::router() const {
    // The router is reached through the weak presenter, so the result is null once the presenter
    // is gone and callers have to check it.
    auto presenter = output.lock();
    return presenter ? presenter->router : nullptr;
}

void KbkViewPostViewController::showHUD() { ProgressHUD::showHUDAddedTo(*view(), true); }
void KbkViewPostViewController::hideHUD() { ProgressHUD::hideHUDForView(*view(), true); }

void KbkViewPostViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    if (const auto& gradient = bgGradientLayer()) gradient->removeFromSuperview();
    setupNavigationBar();
    if (const auto& container = collectionViewContainerView()) container->setSide(0);
    // Comes last because the presenter sets the first rows at once, and the view should be set up
    // by then.
    if (auto presenter = output.lock()) presenter->viewDidLoad();
}

void KbkViewPostViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    // Dark status bar text for the white background. The setting belongs to the whole application,
    // so `viewWillDisappear` sets the theme's style again.
    Application::shared().setStatusBarStyle(StatusBarStyle::DarkContent, false);
}

void KbkViewPostViewController::viewWillDisappear(bool animated) {
    KLVBaseFormViewController::viewWillDisappear(animated);
    const auto theme = KLVAppTheme::colorTheme();
    // Falls back to the style with value 0 when there is no colour theme.
    Application::shared().setStatusBarStyle(static_cast<StatusBarStyle>(theme ? theme->statusBarStyle : 0), false);
}

void KbkViewPostViewController::didPressedOnMenuButton() {
    auto r = router();
    if (!r) return;
    std::weak_ptr<KbkViewPostPresenter> weakPresenter = output;
    r->showComplaintSheet([weakPresenter] {
        if (auto presenter = weakPresenter.lock()) presenter->sendComplaint();
    });
}

void KbkViewPostViewController::setupNavigationBar() {
    // The screen owns its bar buttons, so a strong capture in their actions would form a cycle and
    // keep the screen alive. The weak pointer is of the base type, hence the cast back on each
    // use.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto screen = [weakSelf] { return std::dynamic_pointer_cast<KbkViewPostViewController>(weakSelf.lock()); };
    KbkSetupPostsLeftButton(
        *this, [screen] { if (auto self = screen()) self->pop(); }, [screen] { if (auto self = screen()) self->dismiss(); });
    auto more = Button::withType(Button::Type::Custom);
    more->setTintColor(Color::blackColor());
    more->setContentEdgeInsets(EdgeInsets(9, 9, 9, 9));
    more->setImage(Image::namedOrPlaceholder("cmn_more_btn").tinted(Color::blackColor()), ControlState::Normal);
    more->sizeToFit();
    more->addAction([screen](Control&, unsigned) { if (auto self = screen()) self->didPressedOnMenuButton(); },
                    ControlEvent::TouchUpInside);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(more));
    setAttributedTitle(AttributedString(text::uppercase(localizedString("kbk_view_post_comments_title")),
                                        TextAttributes{.font = ztmMediumFontOfSize(14), .foregroundColor = Color::blackColor()}));
}

// --- Router ----------------------------------------------------------------------------------

void KbkViewPostRouter::openProfile(const std::string& userID) {
    if (auto screen = viewController.lock()) KbkPostsRoutes::presentProfile(*screen, userID);
}

// The result is ignored: registration ends in the user's profile, and the comment is not sent by
// itself afterwards.
void KbkViewPostRouter::showRegistration() { KbkPostsRoutes::ensureRegistered(viewController.lock()); }

void KbkViewPostRouter::showAlert(const std::string& title, const std::optional<std::string>& message) {
    if (auto screen = viewController.lock()) KbkPostsRoutes::showAlert(*screen, title, message);
}

void KbkViewPostRouter::showComplaintSheet(std::function<void()> onComplain) {
    auto screen = viewController.lock();
    if (!screen) return;
    // In UIKit an action sheet on an iPad needs an anchor to point at; a centred alert with the
    // same actions does not.
    const bool tablet = DeviceProfile::current().isPad();
    auto sheet = AlertController::create(std::nullopt, std::nullopt,
                                         tablet ? AlertController::Style::Alert : AlertController::Style::ActionSheet);
    // Only this action calls `onComplain`; closing the sheet sends nothing.
    sheet->addAction(AlertAction::create(localizedString("kbk_complain_title"), AlertAction::Style::Destructive,
                                         [onComplain](AlertAction&) { if (onComplain) onComplain(); }));
    sheet->addAction(AlertAction::create(localizedString("alert_close"), AlertAction::Style::Cancel, nullptr));
    sheet->setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
    sheet->view()->setTintColor(Color::blackColor());
    screen->presentViewController(sheet, true);
}

void KbkViewPostRouter::openSpot(std::int64_t spotId) {
    if (auto screen = viewController.lock()) KbkPostsRoutes::openSpot(*screen, spotId);
}

// --- Assembly --------------------------------------------------------------------------------

std::shared_ptr<KbkViewPostViewController> KbkViewPostAssembly::moduleWithConfig(const KbkViewPostModuleConfig& config) {
    auto interactor = std::make_shared<KbkViewPostInteractor>(KbkPostsService::shared());
    auto screen = std::make_shared<KbkViewPostViewController>();
    auto router = std::make_shared<KbkViewPostRouter>();
    router->viewController = screen;
    // The interactor and the router come first because the presenter takes them in its
    // constructor, where it also hands the post's id to the interactor.
    auto presenter = std::make_shared<KbkViewPostPresenter>(interactor, router, screen, config);
    screen->output = presenter;
    // This link keeps the presenter alive: the local pointer ends with the method, and the
    // `output` links of the screen and the interactor are weak.
    screen->moduleInput = presenter;
    interactor->output = presenter;
    return screen;
}

}  // namespace kelvra

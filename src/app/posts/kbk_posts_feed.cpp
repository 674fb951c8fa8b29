/*
 * Shows the community feed page by page and routes presses on its rows to likes, comments,
 * profiles, spots and the add-post screen. The presenter asks the interactor for a page; the
 * interactor drops posts it already has, stores the rest by id and hands them back. The builder
 * appends their rows to the cached ones, and the presenter binds actions before the view gets the
 * whole list. A press finds its post again through the id carried by the row. A refresh clears the
 * cached rows at once, but the stored posts only when the first page arrives.
 */
#include "app/posts/kbk_posts_feed.h"

#include <chrono>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/popups/klv_popup_custom_view.h"
#include "app/posts/components/kbk_community_cells.h"
#include "app/posts/kbk_posts_assemblies.h"
#include "app/posts/kbk_posts_routes.h"
#include "app/posts/service/kbk_posts_service.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/info_banner_cell_style.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/popup_style.h"
#include "app/styles/throbber_cell_style.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/popups/popup_screen.h"
#include "app/ui_foundation/title_views.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"

namespace kelvra {
namespace {

std::shared_ptr<KLVThrobberViewModel> kbkFeedThrobber() {
    // Copied before the colour is changed, so the style that spotInfoStyle returns keeps its own.
    auto style = std::make_shared<KLVThrobberCellStyle>(*KLVThrobberCellStyle::spotInfoStyle());
    style->throbberColor = std::make_shared<const Color>(Color::blackColor());
    auto row = std::make_shared<KLVThrobberViewModel>();
    row->style = style;
    return row;
}

// The height is given in top paddings: with a padding of 8, 4.25 makes a line of 34 and 1 a line
// of 8. The same padding is also left free above the line.
std::shared_ptr<KLVLineViewModel> kbkFeedLine(double heightInPaddings) {
    const double top = KLVAppTheme::defaultTheme()->topPadding();
    auto style = std::make_shared<KLVLineCellStyle>();
    style->contentInsets = EdgeInsets(top, 0, 0, 0);
    style->lineHeight = heightInPaddings * top;
    auto row = std::make_shared<KLVLineViewModel>();
    row->style = style;
    return row;
}

KLVInfoBannerCellStyle::Ref kbkFeedBannerStyle() {
    auto style = std::make_shared<KLVInfoBannerCellStyle>(*KLVInfoBannerCellStyle::kbk_errorStyle());
    style->canFitToScreen = true;
    return style;
}

// Matches anywhere in the identifier, so a row may carry more than the bare constant. Where an
// identifier contains two of the texts, the order of the checks in bindActions decides.
bool kbkIdContains(const KLVBaseViewModel& row, const char* text) {
    return row.identifier().find(text) != std::string::npos;
}

constexpr const char* kWelcomeEnglish =
    "\n*Welcome to Kelvra Community!*\n\nShare your photos from spots here. Show your best ride, a breathtaking "
    "sunset, a huge catch or share any useful info about the spot.\n\nPlease be nice to each other and don\u2019t "
    "post any inappropriate content.";
constexpr const char* kWelcomeRussian =
    "\n*Добро пожаловать в Kelvra Community!*\n\nПоделитесь фото со своих любимых спотов. Покажите, как классно "
    "покатались, сколько рыбы наловили или просто запостите потрясающий закат. Здесь вы можете поделиться любой "
    "полезной информацией о споте.\n\nПожалуйста, будьте дружелюбны и не размещайте неуместный контент.";

}  // namespace

// --- Builder ---------------------------------------------------------------------------------

KbkPostsFeedViewModelsBuilder::KbkPostsFeedViewModelsBuilder() { postBuilder.type = KbkPostViewModelsBuilder::Type::feed; }

KLVBaseViewModelPtr KbkPostsFeedViewModelsBuilder::firstLoadViewModel() { return kbkFeedThrobber(); }

KLVBaseViewModelPtr KbkPostsFeedViewModelsBuilder::errorViewModel() {
    auto banner = KLVInfoBannerViewModel::infoBannerForError(localizedString("kbk_posts_feed_load_post_error"),
                                                             kbkFeedBannerStyle());
    banner->setIdentifier(std::string(KbkPostsFeedViewModelID::error));
    return banner;
}

// Returns the complete list for the view, not just the rows of the new page. Unset posts mean that
// nothing has been loaded yet; they give the throbber alone and leave the cache as it is.
std::vector<KLVBaseViewModelPtr> KbkPostsFeedViewModelsBuilder::viewModels(const std::optional<std::vector<KbkPostPtr>>& posts) {
    if (!posts) return {firstLoadViewModel()};
    // The banner is for an empty feed, not for an empty later page, which falls through and shows
    // the cached rows again. Nothing is cached on this path, so the next answer is again treated
    // as the first.
    if (!cachedViewModels && posts->empty()) {
        auto banner = std::make_shared<KLVInfoBannerViewModel>();
        banner->setIdentifier(std::string(KbkPostsFeedViewModelID::noPosts));
        banner->style = kbkFeedBannerStyle();
        banner->details = localizedString("kbk_no_posts_on_spot_message");
        banner->actionTitle = localizedString("kbk_add_post_title");
        return {banner};
    }
    // The count is of the posts passed in, after the interactor has dropped repeats and nulls.
    // Reaching the threshold is what adds the loading row, and with it the request for another
    // page.
    const bool mayHaveMore = posts->size() >= kMorePostsThreshold;
    // Copies the pointers, not the rows: a like or a comment count changed on an earlier row is
    // still there when the next page is appended.
    std::vector<KLVBaseViewModelPtr> rows = cachedViewModels.value_or(std::vector<KLVBaseViewModelPtr>{});
    if (cachedViewModels && mayHaveMore) rows.push_back(kbkFeedLine(4.25));
    for (std::size_t i = 0; i < posts->size(); ++i) {
        const auto& post = (*posts)[i];
        if (post) {
            auto postRows = postBuilder.viewModels(*post);
            rows.insert(rows.end(), postRows.begin(), postRows.end());
        }
        // Lines stand between posts, not after the last one: three posts give two lines. The row
        // that closes the list is chosen below.
        if (i + 1 < posts->size()) rows.push_back(kbkFeedLine(4.25));
    }
    // Cached before the closing row is added. Otherwise the loading row or the final line of one
    // page would stay in the middle of the list when the next page is appended.
    cachedViewModels = rows;
    if (mayHaveMore) {
        auto loading = kbkFeedThrobber();
        // bindActions recognises this identifier and asks for the next page when the row comes on
        // screen.
        loading->setIdentifier(std::string(KbkPostsFeedViewModelID::loading));
        rows.push_back(loading);
    } else {
        rows.push_back(kbkFeedLine(1));
    }
    return rows;
}

// --- Interactor ------------------------------------------------------------------------------

KbkPostsFeedInteractor::KbkPostsFeedInteractor(std::shared_ptr<KbkPostsServiceI> postsService)
    : postsService_(std::move(postsService)) {}

// Asks for `currentPage`, which moves on only after a success, so calling this again after a
// failure repeats the same page. While a request is running the call does nothing; didLoad makes
// up for a refresh that was turned away here.
void KbkPostsFeedInteractor::loadNextPage(const std::optional<std::string>& spotId) {
    if (isLoading() || !postsService_) return;
    const std::int64_t page = currentPage;
    // Set before the service is called, so that an answer delivered at once would already find it
    // and clear it.
    loadingPage_ = page;
    auto self = shared_from_this();
    // The offset counts whole pages: page 2 skips 2 * kPageSize posts. The callbacks hold the
    // interactor strongly, so it lives until the answer has been handled.
    postsService_->loadPostsWithSpotId(
        spotId, kPageSize, page * kPageSize,
        [self, spotId](const std::vector<KbkPostPtr>& posts) { self->didLoad(posts, spotId); },
        [self, page](const Error& error) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't load page %ld of the posts feed: %@", static_cast<long>(page),
                          error.description);
            self->didFailLoading();
        });
}

void KbkPostsFeedInteractor::didLoad(const std::vector<KbkPostPtr>& posts, const std::optional<std::string>& spotId) {
    const std::int64_t page = loadingPage_.value_or(0);
    // Cleared first, because the restart below goes through loadNextPage, which refuses to run
    // while a page is marked as loading.
    loadingPage_.reset();
    if (needsResetPosts && page != 0) {
        // Asked before the pull to refresh: the list must start again from the newest posts.
        currentPage = 0;
        // The output is not told about the stale page, so the refresh spinner keeps turning until
        // page 0 arrives.
        loadNextPage(spotId);
        return;
    }
    // Page 0 has arrived for a refresh. The old posts are dropped only now, so until this moment
    // presses on the rows still shown could find their posts.
    if (needsResetPosts) {
        postsById.reset();
        needsResetPosts = false;
    }
    std::vector<KbkPostPtr> fresh;
    // Decided once, before the loop: the first page is taken as it comes, even posts without an
    // id. On later pages a post must have an id that is not stored yet, since a post published
    // between two requests pushes older ones into the next page and makes them arrive twice.
    const bool filter = postsById && !postsById->empty();
    for (const auto& post : posts) {
        if (!post) continue;
        if (filter && (!post->id() || postsById->contains(*post->id()))) continue;
        fresh.push_back(post);
    }
    store(fresh);
    currentPage += 1;
    if (auto out = output.lock()) out->didLoad(fresh);
}

// Only the loading mark is cleared. `currentPage` and `needsResetPosts` stay, so a retry asks for
// the same page and a refresh that failed still replaces the old posts when it succeeds.
void KbkPostsFeedInteractor::didFailLoading() {
    loadingPage_.reset();
    if (auto out = output.lock()) out->didFailLoading();
}

// Posts without an id are skipped, so p_post cannot find them and presses on their rows do
// nothing. The map is created with the first post that has an id; until then it stays unset.
void KbkPostsFeedInteractor::store(const std::vector<KbkPostPtr>& posts) {
    for (const auto& post : posts) {
        if (!post || !post->id()) continue;
        if (!postsById) postsById.emplace();
        (*postsById)[*post->id()] = post;
    }
}

// --- Presenter -------------------------------------------------------------------------------

KbkPostsFeedPresenter::KbkPostsFeedPresenter(std::shared_ptr<KbkPostsFeedInteractor> interactor_,
                                             std::shared_ptr<KbkPostsFeedRouterInput> router_,
                                             std::weak_ptr<KbkPostsFeedViewInput> view_, KbkPostsFeedModuleConfig config_)
    : interactor(std::move(interactor_)), router(std::move(router_)), view(std::move(view_)), config(std::move(config_)) {
    openedAt = p_now();  // after every member, `now` included, exists
}

// Seconds since the epoch, with fractions. If `now` is set it replaces the system clock.
double KbkPostsFeedPresenter::p_now() const {
    if (now) return now();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Every list goes to the view through here, because rows must have their actions bound before they
// are shown.
void KbkPostsFeedPresenter::p_show(const std::vector<KLVBaseViewModelPtr>& viewModels) {
    bindActions(viewModels);
    if (auto v = view.lock()) v->setViewModels(KLVMakeViewModelArray(viewModels));
}

void KbkPostsFeedPresenter::viewDidLoad() {
    // The throbber goes up before the request is made; in the other order it could cover an answer
    // that came back at once.
    p_show(builder.viewModels(std::nullopt));
    interactor->loadNextPage(config.spotId);
    UserDefaults& store = defaults ? *defaults : UserDefaults::standard();
    // A missing flag counts as not shown yet. It is stored before the pop-up opens, so the welcome
    // text comes up on the first visit only.
    if (!store.boolValue(kWelcomeShownKey).value_or(false)) {
        (void)store.setBool(kWelcomeShownKey, true);
        if (router) router->showWelcomePopUp();
    }
}

// The rows on screen stay until the answer comes. If a later page is still loading, the last call
// does nothing and the interactor starts over from page 0 when that page arrives; if page 0 itself
// is loading, its answer serves as the refreshed list.
void KbkPostsFeedPresenter::didPullToRefresh() {
    interactor->currentPage = 0;
    interactor->needsResetPosts = true;
    builder.cachedViewModels.reset();
    interactor->loadNextPage(config.spotId);
}

void KbkPostsFeedPresenter::didPressAddPost() {
    if (router) router->openAddPost(config.spotId);
}

void KbkPostsFeedPresenter::logExit() {
    KLVLogEventOnBothLoggers("community_exit");
    // Whole seconds since the presenter was created, cut off rather than rounded: 12.9 is logged
    // as 12.
    const auto seconds = static_cast<std::int64_t>(std::trunc(p_now() - openedAt));
    KLVLogEventOnBothLoggers("community_screen_finished",
                             nlohmann::json{{"time_on_screen", seconds}, {"posts_viewed", viewedPosts.size()}});
}

void KbkPostsFeedPresenter::didLoad(const std::vector<KbkPostPtr>& posts) {
    if (auto v = view.lock()) v->endRefreshing();
    p_show(builder.viewModels(posts));
}

// The banner replaces the whole list, but the builder keeps its cached rows. If the third page
// fails, a successful retry brings back the first two pages with the third below them.
void KbkPostsFeedPresenter::didFailLoading() {
    if (auto v = view.lock()) v->endRefreshing();
    p_show({KbkPostsFeedViewModelsBuilder::errorViewModel()});
}

void KbkPostsFeedPresenter::didAddComment(const KbkPost& post) {
    if (!post.id()) return;
    // Posts are immutable: the post's screen hands back the copy with the raised count, which
    // replaces the stored one so that opening the post again loads its comments.
    if (interactor->postsById) {
        const auto found = interactor->postsById->find(*post.id());
        if (found != interactor->postsById->end()) found->second = std::make_shared<const KbkPost>(post);
    }
    auto v = view.lock();
    if (!v) return;
    // The visible row is separate from the stored post and has to be changed as well. Without a
    // view or a list, only the stored post is updated.
    const auto rows = v->viewModels();
    if (!rows) return;
    for (const auto& row : *rows) {
        auto likeRow = std::dynamic_pointer_cast<KlvKbkLikeCommentViewModel>(row);
        if (!likeRow || KbkPostViewModelHelper::postId(*likeRow) != post.id()) continue;
        // Counts up from the row's own number, not from the post's: 4 becomes 5, and an unset
        // count becomes 1.
        likeRow->commentsCount = likeRow->commentsCount.value_or(0) + 1;
        v->forcedReloadViewModelWithIdentifier(likeRow->identifier());
        return;
    }
}

// Looks up the current copy of the row's post, so a press sees the latest like and comment count.
// Null if the row carries no id or the post is not stored.
KbkPostPtr KbkPostsFeedPresenter::p_post(const KLVBaseViewModel& row) const {
    const auto id = KbkPostViewModelHelper::postId(row);
    if (!id || !interactor->postsById) return nullptr;
    const auto found = interactor->postsById->find(*id);
    return found == interactor->postsById->end() ? nullptr : found->second;
}

void KbkPostsFeedPresenter::openProfile(const std::string& userID) {
    KLVLogEventOnBothLoggers("community_profile_clicked");
    if (router) router->openProfile(userID);
}

void KbkPostsFeedPresenter::openSpot(std::int64_t spotId) {
    KLVLogEventOnBothLoggers("community_spot_clicked");
    if (router) router->openSpot(spotId);
}

// Stored posts are immutable, so the change is made on a mutable copy that takes the old one's
// place. This happens before the service is called and does not wait for its answer.
void KbkPostsFeedPresenter::setLiked(bool liked, const KbkPost& post) {
    if (!post.id()) return;
    const std::int64_t id = *post.id();
    if (interactor->postsById) {
        const auto found = interactor->postsById->find(id);
        if (found != interactor->postsById->end() && found->second) {
            KbkMutablePost copy(*found->second);
            copy.liked = liked;
            found->second = KbkPost::initWithMutablePost(copy);
        }
    }
    if (const auto& service = interactor->postsService()) service->setLike(liked, id, [] {}, [](const Error&) {});
}

void KbkPostsFeedPresenter::bindActions(const std::vector<KLVBaseViewModelPtr>& viewModels) {
    // Weak, because the presenter owns the builder, whose cached rows own these actions; a strong
    // reference would close the circle and neither would be released. It also means that this must
    // not run from the constructor, before a shared pointer owns the presenter.
    std::weak_ptr<KbkPostsFeedPresenter> weakSelf = weak_from_this();
    // Runs `body` with the presenter and the row's stored post, when both are there.
    auto withPost = [weakSelf](auto body) {
        // The row is taken from the options at the time of the press, not captured, so its actions
        // do not hold the row itself.
        return [weakSelf, body](const KLVFormActionOptionsPtr& options) {
            auto self = weakSelf.lock();
            if (!self || !options || !options->viewModel()) return;
            if (auto post = self->p_post(*options->viewModel())) body(*self, post, *options->viewModel());
        };
    };
    for (const auto& row : viewModels) {
        // Cached rows pass through here again with each new page; those that already have actions
        // are left alone so that none is bound twice.
        if (!row || (row->actions() && !row->actions()->empty())) continue;
        if (kbkIdContains(*row, KbkPostViewModelID::reporter)) {
            row->on(KLVFormActionEnum::select(), withPost([](KbkPostsFeedPresenter& self, const KbkPostPtr& post, const KLVBaseViewModel&) {
                if (post->reporter() && !post->reporter()->userID.empty()) self.openProfile(post->reporter()->userID);
            }));
            row->on(KlvKbkReporterActionsEnum::pressOnBottomDetails(),
                    withPost([](KbkPostsFeedPresenter& self, const KbkPostPtr& post, const KLVBaseViewModel&) {
                        // A spot id of 0 is treated as no spot, like an unset one.
                        if (post->spotId() && *post->spotId() != 0) self.openSpot(*post->spotId());
                    }));
        } else if (kbkIdContains(*row, KbkPostViewModelID::comment)) {
            row->on(KLVFormActionEnum::willDisplay(), [weakSelf](const KLVFormActionOptionsPtr& options) {
                auto self = weakSelf.lock();
                if (!self || !options || !options->viewModel()) return;
                // A post counts as viewed once this row of it comes on screen. Ids are collected,
                // and logExit reports how many there are.
                if (auto id = KbkPostViewModelHelper::postId(*options->viewModel())) self->viewedPosts.insert(*id);
            });
        } else if (kbkIdContains(*row, KbkPostViewModelID::likeComment)) {
            row->on(KlvKbkLikeCommentActionsEnum::pressOnLike(),
                    withPost([](KbkPostsFeedPresenter& self, const KbkPostPtr& post, const KLVBaseViewModel& vm) {
                        auto likeRow = dynamic_cast<const KlvKbkLikeCommentViewModel*>(&vm);
                        if (likeRow) self.setLiked(likeRow->liked.value_or(false), *post);
                    }));
            row->on(KlvKbkLikeCommentActionsEnum::pressOnComment(),
                    withPost([](KbkPostsFeedPresenter& self, const KbkPostPtr& post, const KLVBaseViewModel&) {
                        // Passing the presenter as the delegate is what brings a new comment back
                        // to didAddComment.
                        if (self.router) self.router->openPost(post, self.weak_from_this());
                    }));
        } else if (kbkIdContains(*row, KbkPostsFeedViewModelID::error)) {
            row->on(KLVFormActionEnum::infoBannerButtonDidPress(), [weakSelf](const KLVFormActionOptionsPtr&) {
                auto self = weakSelf.lock();
                if (!self) return;
                // The throbber takes the banner's place before the retry, so the button cannot be
                // pressed twice and an immediate answer is not covered.
                self->p_show({KbkPostsFeedViewModelsBuilder::firstLoadViewModel()});
                self->interactor->loadNextPage(self->config.spotId);
            });
        } else if (kbkIdContains(*row, KbkPostsFeedViewModelID::loading)) {
            row->on(KLVFormActionEnum::willDisplay(), [weakSelf](const KLVFormActionOptionsPtr&) {
                auto self = weakSelf.lock();
                // The row can come on screen again while its page is still loading, for example
                // after scrolling away and back; such repeats are ignored.
                if (self && !self->interactor->isLoading()) self->interactor->loadNextPage(self->config.spotId);
            });
        } else if (kbkIdContains(*row, KbkPostsFeedViewModelID::noPosts)) {
            row->on(KLVFormActionEnum::infoBannerButtonDidPress(), [weakSelf](const KLVFormActionOptionsPtr&) {
                if (auto self = weakSelf.lock()) self->didPressAddPost();
            });
        }
    }
}

// --- View controller -------------------------------------------------------------------------

KbkPostsFeedViewController::KbkPostsFeedViewController() = default;

void KbkPostsFeedViewController::endRefreshing() {
    if (refreshControl_) refreshControl_->endRefreshing();
}

void KbkPostsFeedViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    if (const auto& gradient = bgGradientLayer()) gradient->removeFromSuperview();
    setupNavigationBar();
    setupRefreshControl();
    if (const auto& container = collectionViewContainerView()) container->setSide(0);
    // Comes last: the presenter sets the first rows and may open the welcome pop-up, so the
    // navigation bar and the refresh control must be in place by then.
    if (auto presenter = output.lock()) presenter->viewDidLoad();
}

void KbkPostsFeedViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    Application::shared().setStatusBarStyle(StatusBarStyle::DarkContent, false);
}

// The status bar style belongs to the whole application, so the dark text chosen for this white
// screen is given back to the theme's style on leaving. Without a theme, style 0 is used.
void KbkPostsFeedViewController::viewWillDisappear(bool animated) {
    KLVBaseFormViewController::viewWillDisappear(animated);
    const auto theme = KLVAppTheme::colorTheme();
    Application::shared().setStatusBarStyle(static_cast<StatusBarStyle>(theme ? theme->statusBarStyle : 0), false);
}

void KbkPostsFeedViewController::setupNavigationBar() {
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // Wraps a method into a callback that holds the screen weakly, since the screen owns the
    // buttons that keep these callbacks. weak_from_this yields the base type here, hence the cast
    // before the method can be called.
    auto call = [weakSelf](void (KbkPostsFeedViewController::*method)()) {
        return [weakSelf, method] {
            if (auto self = std::dynamic_pointer_cast<KbkPostsFeedViewController>(weakSelf.lock())) ((*self).*method)();
        };
    };
    KbkSetupPostsLeftButton(*this, call(&KbkPostsFeedViewController::popScreen),
                            call(&KbkPostsFeedViewController::dismissScreen));
    auto add = Button::withType(Button::Type::Custom);
    add->setTintColor(Color::blackColor());
    add->setContentEdgeInsets(EdgeInsets(9, 9, 9, 9));
    add->setImage(Image::namedOrPlaceholder("add_post_icon").tinted(Color::blackColor()), ControlState::Normal);
    add->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    add->sizeToFit();
    auto onAdd = call(&KbkPostsFeedViewController::didPressedOnAddPostButton);
    add->addAction([onAdd](Control&, unsigned) { onAdd(); }, ControlEvent::TouchUpInside);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(add));

    AttributedString title(text::uppercase(localizedString("COMMUNITY")),
                           TextAttributes{.font = ztmMediumFontOfSize(14), .foregroundColor = Color::blackColor()});
    setAttributedTitle(title);
    if (const auto& titleView = navBarTitleView()) {
        titleView->setImageToLabelGap(8);
        titleView->setImageMaxSize(Size(23, 23));
        titleView->imageView().setImage(Image::namedOrPlaceholder("kelvra_logo_sm"));
    }
}

void KbkPostsFeedViewController::setupRefreshControl() {
    refreshControl_ = View::create<RefreshControl>();
    refreshControl_->setTintColor(Color::blackColor());
    refreshControl_->setSpinnerColor(Color::blackColor());
    refreshControl_->setBackgroundColor(Color::clearColor());
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    refreshControl_->addAction(
        [weakSelf](Control&, unsigned) {
            if (auto self = std::dynamic_pointer_cast<KbkPostsFeedViewController>(weakSelf.lock())) self->didPresentRefreshControl();
        },
        ControlEvent::ValueChanged);
    if (const auto& list = collectionView()) list->setRefreshControl(refreshControl_);
}

// The spinner then runs until the presenter calls endRefreshing, which it does after a success and
// after a failure alike.
void KbkPostsFeedViewController::didPresentRefreshControl() {
    if (refreshControl_ && !refreshControl_->isRefreshing()) refreshControl_->beginRefreshing();
    if (auto presenter = output.lock()) presenter->didPullToRefresh();
}

void KbkPostsFeedViewController::didPressedOnAddPostButton() {
    if (auto presenter = output.lock()) presenter->didPressAddPost();
}

// The exit is logged before closing, while the presenter is still reachable through the weak
// `output`; popScreen keeps the same order.
void KbkPostsFeedViewController::dismissScreen() {
    if (auto presenter = output.lock()) presenter->logExit();
    dismiss();
}

void KbkPostsFeedViewController::popScreen() {
    if (auto presenter = output.lock()) presenter->logExit();
    pop();
}

// --- Router ----------------------------------------------------------------------------------

std::string KbkPostsFeedRouter::welcomeText(const std::string& localeIdentifier) {
    // Lowercased so that only the language prefix matters: "ru_RU" and "RU" give the Russian text,
    // "en_US" and every other locale the English one.
    const std::string lower = text::lowercase(localeIdentifier);
    return lower.rfind("ru", 0) == 0 ? kWelcomeRussian : kWelcomeEnglish;
}

void KbkPostsFeedRouter::openAddPost(const std::optional<std::string>& spotId) {
    auto screen = viewController.lock();
    if (!screen) return;
    // Nothing opens unless this check passes. The screen is handed over so that the check can use
    // it.
    if (!KbkPostsRoutes::ensureRegistered(screen)) return;
    if (auto* navigation = screen->navigationController())
        navigation->pushViewController(KbkAddPostAssembly().moduleWithConfig(KbkAddPostModuleConfig(spotId)), true);
}

void KbkPostsFeedRouter::openProfile(const std::string& userID) {
    if (auto screen = viewController.lock()) KbkPostsRoutes::presentProfile(*screen, userID);
}

void KbkPostsFeedRouter::openPost(const KbkPostPtr& post, std::weak_ptr<KbkViewPostModuleDelegate> delegate) {
    auto screen = viewController.lock();
    if (!screen || !post) return;
    auto postScreen = KbkViewPostAssembly::module(KbkViewPostModuleConfig(post));
    // Set before the screen is pushed, so no comment can be added while the delegate is still
    // missing. The reference is weak, and the feed may go away first.
    if (postScreen->moduleInput) postScreen->moduleInput->delegate = std::move(delegate);
    if (auto* navigation = screen->navigationController()) navigation->pushViewController(postScreen, true);
}

void KbkPostsFeedRouter::showWelcomePopUp() {
    auto screen = viewController.lock();
    if (!screen) return;
    // A copy again, so that fitting to the content applies to this pop-up and not to others using
    // the light style.
    auto style = std::make_shared<PopUpViewControllerStyle>(*PopUpViewControllerStyle::lightStyle());
    style->needToFitToContentSize = true;
    auto content = std::make_shared<KlvPopUpCustomView>(Image::named("comm_welcome"),
                                                        welcomeText(Locale::current().identifier()));
    PopUpViewController::showPopupWithTitle("", content, screen, false, style, nullptr);
}

void KbkPostsFeedRouter::openSpot(std::int64_t spotId) {
    if (auto screen = viewController.lock()) KbkPostsRoutes::openSpot(*screen, spotId);
}

}  // namespace kelvra

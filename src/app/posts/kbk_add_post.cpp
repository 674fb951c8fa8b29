/*
 * Runs the screen on which a user writes a community post: photo, description, spot and send
 * button. The builder makes rows from the post, the presenter binds their actions, and each action
 * first copies the rows back into the interactor's mutable post, because typed text lives in the
 * rows until then. Changes of photo or spot then rebuild the whole list from that post. Publishing
 * checks the content, shows the progress HUD and lets the interactor call the posts service, whose
 * answer returns through the presenter. The assembly connects these objects and must do so before
 * the view loads, as viewDidLoad asks the presenter for the first rows.
 */
#include "app/posts/kbk_add_post.h"

#include <charconv>
#include <map>
#include <utility>

#include "app/analytics/klv_both_loggers.h"
#include "app/core/yq_session.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/images/klv_photo_stack_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/form/klv_form_ddm.h"
#include "app/posts/components/kbk_community_styles.h"
#include "app/posts/kbk_posts_routes.h"
#include "app/posts/service/kbk_posts_service.h"
#include "app/styles/color_theme.h"
#include "app/styles/app_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/fonts.h"
#include "app/styles/images_cell_styles.h"
#include "app/styles/text_cell_styles.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/popups/image_ref_deprecated.h"
#include "app/ui_foundation/screens/klv_routers.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {

// Counted in code points after trimming, and required only when the post has no photo.
constexpr std::size_t kMinDescriptionLength = 20;

// Gives none when the realm is not available, the lookup has no result or the result holds no
// spot.
std::optional<std::string> kbkAddPostStoredSpotName(std::int64_t spotId) {
    auto db = KLVRealmManager::realm();
    if (!db) return std::nullopt;
    auto spot = db->object<KLVSpot>(spotId);
    if (!spot || !*spot) return std::nullopt;
    return (*spot)->spotViewModel().simplifiedName;
}

// Gives none when there is no session, and otherwise whatever id the session holds, which may also
// be none.
std::optional<std::string> kbkSessionUserId() {
    auto session = YQSession::session();
    return session ? session->userID() : std::nullopt;
}

bool kbkLandscape() {
    const auto orientation = Application::shared().statusBarOrientation();
    return orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
}

// Characters of UTF-8 text (code points).
std::size_t kbkCharacterCount(std::string_view text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" takes two bytes, of
    // which only the first counts, so it adds 1.
    std::size_t count = 0;
    for (const unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

// Removes ASCII white space only; other Unicode spaces stay and count as characters. For "  ab "
// the first kept index is 2 and the last is 3, which gives a length of 3 - 2 + 1 = 2. Text of
// nothing but spaces returns early, because substr throws when its start is past the end. The
// result is a view into the text passed in.
std::string_view kbkTrimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

// Used for the spot id in the module's configuration and for the one the search screen returns.
// Absent or empty text, trailing characters such as "12a" and numbers beyond 64 bits all give
// none. Zero is a valid result here, and the callers decide what it means.
std::optional<std::int64_t> KbkParseSpotId(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::string_view digits = *text;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a plus sign.
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // A sign with nothing after it is not a number.
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

// --- Mutator ---------------------------------------------------------------------------------

void KbkAddPostMutator::mutatePost(KbkMutablePost& post, const std::vector<KLVBaseViewModelPtr>& viewModels) const {
    // Indexes the rows by identifier, skipping null rows and those with an empty identifier. If
    // two rows share an identifier, the later one wins.
    std::map<std::string, KLVBaseViewModelPtr> byId;
    for (const auto& row : viewModels)
        if (row && !row->identifier().empty()) byId[row->identifier()] = row;
    auto find = [&byId](const char* id) -> KLVBaseViewModelPtr {
        const auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    };
    const auto description = std::dynamic_pointer_cast<KLVTextViewViewModel>(find(KbkAddPostViewModelID::description));
    // The comment is overwritten in every case: a list without a description row clears it.
    post.comment = description ? description->text : std::nullopt;
    const auto photo = std::dynamic_pointer_cast<KLVImagesViewModel>(find(KbkAddPostViewModelID::photo));
    // Three cases are kept apart. Without a photo row the image is cleared. A placeholder row
    // leaves the post's image as it is, so the placeholder picture is not taken for the user's
    // photo. A real photo row replaces the image with its first picture, or clears it when that
    // has no loaded image.
    if (!photo) {
        post.image = nullptr;
    } else if (!photo->imageIsPlaceholder) {
        const auto& first = photo->images.empty() ? nullptr : photo->images.front();
        post.image = first && first->image() ? std::make_shared<const Image>(*first->image()) : nullptr;
    }
    // Read again on each copy, so the post follows a change of session while the form is open.
    post.userId = currentUserId ? currentUserId() : kbkSessionUserId();
}

// --- Builder ---------------------------------------------------------------------------------

std::vector<KLVBaseViewModelPtr> KbkAddPostViewModelsBuilder::viewModelsForPost(const KbkPost& post) const {
    std::vector<KLVBaseViewModelPtr> rows;
    const bool hasPhoto = static_cast<bool>(post.image());

    auto photo = std::make_shared<KLVImagesViewModel>();
    // The identifier is replaced by a fixed one, not extended as in the feed. The mutator and
    // p_bindActions compare whole identifiers, so an added suffix would break saving and the
    // actions.
    photo->setIdentifier(std::string(KbkAddPostViewModelID::photo));
    photo->style = KLVImagesCellStyle::kbk_postPhotoStyle();
    if (hasPhoto) {
        photo->images = {KLVImageRef_Deprecated::initWithImage(*post.image())};
        photo->style->imageContentMode = static_cast<std::int64_t>(View::ContentMode::ScaleAspectFit);
    } else {
        photo->images = {KLVImageRef_Deprecated::initWithImage(Image::namedOrPlaceholder("kbk_photo_placeholder"))};
        photo->style->imageContentMode = static_cast<std::int64_t>(View::ContentMode::Center);
        // Tells the mutator that this picture is not the user's.
        photo->imageIsPlaceholder = true;
    }
    const Size screen = Screen::mainScreen().bounds().size;
    // Half the screen height is the limit, which leaves room for the rows below. At 390 x 844 in
    // portrait the side is min(422, 390) = 390; at 844 x 390 in landscape it is min(195, 844) =
    // 195, and 0.7 of that gives 136.5.
    const double side = std::min(screen.height / 2, screen.width);
    photo->style->itemHeight = kbkLandscape() ? 0.7 * side : side;
    photo->itemHeight = photo->style->itemHeight;
    rows.push_back(photo);

    auto description = std::make_shared<KLVTextViewViewModel>();
    description->setIdentifier(std::string(KbkAddPostViewModelID::description));
    description->placeholder = localizedString("kbk_add_post_add_desc_title");
    description->text = post.comment();
    description->style = KLVTextViewCellStyle::kbk_addDescriptionStyle();
    rows.push_back(description);

    auto spot = std::make_shared<KLVDetailedLabelViewModel>();
    spot->setIdentifier(std::string(KbkAddPostViewModelID::selectSpot));
    spot->style = KbkCommunityStyles::kbk_specifyPostStyle();
    spot->image = Image::namedOrPlaceholder("map_tag_filled");
    if (!post.spotId()) {
        spot->title = localizedString("special_choose_location");
    } else {
        const auto name = spotNameLookup ? spotNameLookup(*post.spotId()) : kbkAddPostStoredSpotName(*post.spotId());
        if (name && !name->empty()) {
            // The name and the edit label are joined in one title, each with its own attributes
            // from the style, or with default ones when the style has none.
            AttributedString title = KLVAttributedString(*name, spot->style->titleAttributes ? *spot->style->titleAttributes : TextAttributes{});
            title.append(KLVAttributedString("   " + localizedString("flea_menu_edit_offer"),
                                             spot->style->detailsAttributes ? *spot->style->detailsAttributes : TextAttributes{}));
            spot->attributedTitle = std::move(title);
        }
    }
    rows.push_back(spot);

    rows.push_back(std::make_shared<KLVLineViewModel>());

    if (hasPhoto) {
        auto preview = std::make_shared<KLVPhotoPreviewViewModel>();
        // The preview and the select button below take the same identifier, as only one of them is
        // in the list. p_bindActions therefore binds the actions of both kinds to it.
        preview->setIdentifier(std::string(KbkAddPostViewModelID::selectPhoto));
        preview->image = *post.image();
        preview->actionTitle = text::uppercase(localizedString("delete_title"));
        preview->style = KLVPhotoPreviewCellStyle::kbk_photosPreviewStyle();
        rows.push_back(preview);
    } else {
        auto select = std::make_shared<KLVButtonViewModel>();
        select->setIdentifier(std::string(KbkAddPostViewModelID::selectPhoto));
        select->title = text::uppercase(localizedString("title_select_photo"));
        select->icon = Image::namedOrPlaceholder("kbk_photo_icon");
        select->style = KbkCommunityStyles::kbk_selectPhotoButtonStyle();
        rows.push_back(select);
    }

    auto send = std::make_shared<KLVButtonViewModel>();
    send->setIdentifier(std::string(KbkAddPostViewModelID::send));
    send->title = text::uppercase(localizedString("flea_menu_send_offer"));
    send->style = KbkCommunityStyles::kbk_sendButtonStyle();
    rows.push_back(send);
    return rows;
}

std::vector<KLVBaseViewModelPtr> KbkAddPostViewModelsBuilder::successViewModels() const {
    auto success = std::make_shared<KLVDetailedLabelViewModel>();
    // The empty identifier keeps this row out of the mutator's lookup and out of p_bindActions.
    success->setIdentifier(std::string());
    success->title = localizedString("kbk_add_post_success_message");
    success->image = Image::namedOrPlaceholder("kbk_success_icon_1");
    success->style = KbkCommunityStyles::kbk_sendPostSuccessStyle();
    const Size screen = Screen::mainScreen().bounds().size;
    const double side = std::min(screen.height, screen.width);
    // The message takes a square as wide as the smaller side in portrait, 390 points on a 390 x
    // 844 screen, and 0.7 of it, 273, in landscape.
    success->style->forcedHeight = kbkLandscape() ? 0.7 * side : side;
    // The three lines bring the list to four rows, so index 3 is a line here just as it is in the
    // form, where photo, description and spot come first. isFreeSpaceForIndexPath relies on that
    // index.
    return {success, std::make_shared<KLVLineViewModel>(), std::make_shared<KLVLineViewModel>(),
            std::make_shared<KLVLineViewModel>()};
}

// --- Interactor ------------------------------------------------------------------------------

void KbkAddPostInteractor::sendPost() {
    if (!postsService) return;
    // Takes a KbkPost from the mutable post and reads the comment, image and spot for the request
    // from it.
    const KbkPost post(mutablePost);
    std::optional<std::string> spot;
    // A spot id of 0 is sent as no spot, like a missing one.
    if (post.spotId() && *post.spotId() != 0) spot = std::to_string(*post.spotId());
    std::optional<Image> image;
    if (post.image()) image = *post.image();
    // The callbacks hold the output weakly, so a pending request does not keep the presenter
    // alive, and an answer that comes after it is gone is dropped.
    std::weak_ptr<KbkAddPostInteractorOutput> weakOutput = output;
    postsService->sendPostWithComment(
        post.comment(), image, spot,
        [weakOutput] {
            if (auto out = weakOutput.lock()) out->didSendPost();
        },
        [weakOutput](const Error&) {
            if (auto out = weakOutput.lock()) out->didFailSendPost();
        });
}

// --- Presenter -------------------------------------------------------------------------------

void KbkAddPostPresenter::viewIsReady() { p_rebuild(); }

// Must run before anything that rebuilds the list or reads the post, since text typed since the
// last copy is only in the rows. When there is no view or no list, the post stays as it was.
void KbkAddPostPresenter::p_copyListIntoPost() {
    auto v = view.lock();
    const auto rows = v ? v->viewModels() : nullptr;
    if (rows) interactor->mutator.mutatePost(interactor->mutablePost, *rows);
}

void KbkAddPostPresenter::p_rebuild() {
    // Every rebuild makes new rows without actions, so they have to be bound again each time.
    auto rows = builder.viewModelsForPost(KbkPost(interactor->mutablePost));
    if (auto v = view.lock()) v->setViewModels(KLVMakeViewModelArray(rows));
    p_bindActions(rows);
}

void KbkAddPostPresenter::p_bindActions(const std::vector<KLVBaseViewModelPtr>& viewModels) {
    // The rows hold these closures, so they capture the presenter weakly and do not extend its
    // life. weak_from_this works only once a shared_ptr owns the presenter, so binding cannot be
    // done in its constructor.
    std::weak_ptr<KbkAddPostPresenter> weakSelf = weak_from_this();
    for (const auto& row : viewModels) {
        if (!row) continue;
        const auto& id = row->identifier();
        if (id == KbkAddPostViewModelID::send) {
            row->on(KLVFormActionEnum::buttonDidPress(), [weakSelf](const KLVFormActionOptionsPtr&) {
                if (auto self = weakSelf.lock()) self->publish();
            });
        } else if (id == KbkAddPostViewModelID::selectPhoto) {
            row->on(KLVFormActionEnum::buttonDidPress(), [weakSelf](const KLVFormActionOptionsPtr&) {
                if (auto self = weakSelf.lock()) self->choosePhoto();
            });
            // Fired by the preview row's delete button. Passing no image to photoDidChange removes
            // the photo, and the rebuild brings back the select button and the placeholder.
            row->on(KLVFormActionEnum::photoPreviewActionDidPress(), [weakSelf](const KLVFormActionOptionsPtr&) {
                if (auto self = weakSelf.lock()) self->photoDidChange(std::nullopt);
            });
        } else if (id == KbkAddPostViewModelID::selectSpot) {
            row->on(KLVFormActionEnum::select(), [weakSelf](const KLVFormActionOptionsPtr&) {
                auto self = weakSelf.lock();
                if (self && self->router) self->router->openSpotSearchWithOutput(self->weak_from_this());
            });
        }
    }
}

void KbkAddPostPresenter::choosePhoto() {
    if (!imagePickerRouter) return;
    std::weak_ptr<KbkAddPostPresenter> weakSelf = weak_from_this();
    imagePickerRouter->presentPhotoSelectorWithDeleteAction(
        false, std::string(KLVImagePickerRouter::kOriginalImageKey),
        [weakSelf](const std::optional<Image>& image, const std::optional<nlohmann::json>&) {
            // Moves the result to the main queue before the post and the rows are touched. The
            // weak pointer is locked only there, so a presenter that goes away in between is
            // simply skipped.
            MainQueue::shared().async([weakSelf, image] {
                if (auto self = weakSelf.lock()) self->photoDidChange(image);
            });
        });
}

void KbkAddPostPresenter::photoDidChange(const std::optional<Image>& image) {
    KLVLogEventOnBothLoggers("community_photo_added");
    // Copy first, then set the image. In the reverse order the copy would write the photo still
    // shown in the list over the new one, and a deleted photo would come back. The copy also saves
    // the typed description from the rebuild.
    p_copyListIntoPost();
    interactor->mutablePost.image = image ? std::make_shared<const Image>(*image) : nullptr;
    p_rebuild();
}

void KbkAddPostPresenter::searchModuleDidSelectSpotID(KLVSearchModuleInput& module, const std::string& spotID) {
    KLVLogEventOnBothLoggers("community_select_spot_manually");
    p_copyListIntoPost();
    // Only a positive id replaces the spot. With "0", a negative number or text that does not
    // parse, the previous choice stays, and the search screen is closed all the same.
    if (const auto id = KbkParseSpotId(spotID); id && *id > 0) interactor->mutablePost.spotId = *id;
    p_rebuild();
    module.dismiss();
}

void KbkAddPostPresenter::publish() {
    // Brings in the latest typed text, so that the check below and the request see the same
    // content.
    p_copyListIntoPost();
    const KbkPost post(interactor->mutablePost);
    const std::size_t length = post.comment() ? kbkCharacterCount(kbkTrimmed(*post.comment())) : 0;
    // A photo alone is enough. Without one, 19 characters are refused and 20 pass. Trimming serves
    // the count only: the service gets the comment as it was typed.
    if (!post.image() && length < kMinDescriptionLength) {
        if (router) router->showErrorWithMessage(localizedString("kbk_add_post_empty_message"));
        return;
    }
    // Shown before the request starts, so an answer that comes at once finds a HUD to hide.
    if (auto v = view.lock()) v->showHUD();
    interactor->sendPost();
}

void KbkAddPostPresenter::didSendPost() {
    KLVLogEventOnBothLoggers("community_post_sent");
    auto v = view.lock();
    if (!v) return;
    v->hideHUD();
    // Replaces the whole form, so its send button is gone after a success. The new rows get no
    // actions.
    v->setViewModels(KLVMakeViewModelArray(builder.successViewModels()));
}

void KbkAddPostPresenter::didFailSendPost() {
    // The form rows and the post are left alone, so the user can press send again with the same
    // content.
    if (auto v = view.lock()) v->hideHUD();
    if (router) router->showErrorWithMessage(localizedString("kbk_add_post_send_error"));
}

// --- View controller -------------------------------------------------------------------------

void KbkAddPostViewController::showHUD() { ProgressHUD::showHUDAddedTo(*view(), true); }
void KbkAddPostViewController::hideHUD() { ProgressHUD::hideHUDForView(*view(), true); }

bool KbkAddPostViewController::isFreeSpaceForIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& indexPath) {
    // Picks the place at index 3, where both of the builder's lists have a line row. Adding or
    // removing a row before it means changing this number as well.
    return indexPath.section == 3 && indexPath.item == 0;
}

void KbkAddPostViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    setHideKeyboardOnTap(true);
    setHideKeyboardOnScroll(true);
    view()->setBackgroundColor(Color::whiteColor());
    // Takes out the inherited gradient layer, when there is one, since this screen uses plain
    // white.
    if (const auto& gradient = bgGradientLayer()) gradient->removeFromSuperview();
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // The weak pointer is to the base ViewController, so each use locks it and casts to this
    // class. The button closures then do nothing once the screen is gone.
    auto screen = [weakSelf] { return std::dynamic_pointer_cast<KbkAddPostViewController>(weakSelf.lock()); };
    KbkSetupPostsLeftButton(
        *this, [screen] { if (auto self = screen()) self->pop(); }, [screen] { if (auto self = screen()) self->dismiss(); });
    setAttributedTitle(AttributedString(text::uppercase(localizedString("kbk_add_post_title")),
                                        TextAttributes{.font = ztmMediumFontOfSize(14), .foregroundColor = Color::blackColor()}));
    if (const auto& list = collectionView()) {
        auto layout = std::make_shared<KLVFullscreenCollectionViewLayout>();
        // The layout asks this screen, as its delegate, which row gets the free space.
        layout->setLayoutDelegate(std::dynamic_pointer_cast<KLVFullscreenCollectionViewLayoutDelegate>(shared_from_this()));
        list->setCollectionViewLayout(layout);
    }
    // Comes last, because the presenter answers at once with the first rows, and the list should
    // have its layout by then.
    if (auto presenter = output.lock()) presenter->viewIsReady();
}

void KbkAddPostViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    // The status bar style belongs to the whole application, so it is set on each appearance and
    // put back in viewWillDisappear.
    Application::shared().setStatusBarStyle(StatusBarStyle::DarkContent, false);
    if (auto* navigation = navigationController()) {
        navigation->navigationBar().setTintColor(Color::blackColor());
    }
}

void KbkAddPostViewController::viewWillDisappear(bool animated) {
    KLVBaseFormViewController::viewWillDisappear(animated);
    const auto theme = KLVAppTheme::colorTheme();
    // Returns to the style of the colour theme, or to raw value 0 when there is no theme.
    Application::shared().setStatusBarStyle(static_cast<StatusBarStyle>(theme ? theme->statusBarStyle : 0), false);
}

// --- Router ----------------------------------------------------------------------------------

void KbkAddPostRouter::showErrorWithMessage(const std::string& message) {
    // The alert title is fixed and only the message varies. Nothing is shown once the screen is
    // gone.
    if (auto screen = viewController.lock()) KbkPostsRoutes::showAlert(*screen, localizedString("add_new_spot_save_error"), message);
}

void KbkAddPostRouter::openSpotSearchWithOutput(std::weak_ptr<KLVSearchModuleOutput> output) {
    auto screen = viewController.lock();
    if (!screen) return;
    auto search = KLVSearchAssembly().viewSearch();
    // The output and the limits are set before the search is presented, so it opens already
    // configured.
    if (auto input = search->moduleInput()) {
        input->setModuleOutput(std::move(output));
        input->setAllowedSearchType(1);
        input->setForbidMapKitSpots(true);
    }
    screen->presentViewController(YQNavigationController::create(search), true);
}

// --- Assembly --------------------------------------------------------------------------------

std::shared_ptr<KbkAddPostViewController> KbkAddPostAssembly::moduleWithConfig(const KbkAddPostModuleConfig& config) {
    KbkMutablePost post;
    post.userId = kbkSessionUserId();
    // A configuration without a readable spot id starts the form with no spot, and the spot row
    // then asks the user to choose one.
    post.spotId = KbkParseSpotId(config.spotId);
    auto interactor = std::make_shared<KbkAddPostInteractor>(KbkPostsService::shared(), std::move(post));
    auto screen = std::make_shared<KbkAddPostViewController>();
    auto router = std::make_shared<KbkAddPostRouter>();
    // The router and the presenter refer to the screen weakly, so they do not keep it alive.
    router->viewController = screen;
    auto presenter = std::make_shared<KbkAddPostPresenter>(interactor, router, screen, config);
    auto picker = std::make_shared<KLVImagePickerRouter>();
    picker->viewController = screen;
    presenter->imagePickerRouter = picker;
    // This reference is weak too, so it does not keep the presenter alive by itself.
    screen->output = presenter;
    screen->moduleInput = presenter;
    // Without this link the service's answers would reach nobody, and the HUD would stay on screen
    // after sending.
    interactor->output = presenter;
    return screen;
}

}  // namespace kelvra

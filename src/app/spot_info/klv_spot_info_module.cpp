/*
 * Shows a spot's details as a form whose navigation bar fades in while the images scroll away.
 * Once the view has loaded it tells the presenter, which shows a throbber and asks the interactor
 * to load by id or coordinate. The answer goes back to the presenter, which turns it into rows,
 * attaches tap handlers and hands them to the view on the main thread. Taps return to the
 * presenter, which reads the stored answer from the interactor and mostly leaves opening things to
 * the router. The spot must be configured before the view loads, because loading starts at that
 * point.
 */
#include "app/spot_info/klv_spot_info_module.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_both_loggers.h"
#include "app/categories/localized_string.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/data/klv_services_config.h"
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/klv_form_action.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/analytics/klv_log.h"
#include "app/categories/foundation_helpers.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/screens/remote_image_view_controller.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/ui/application.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {

namespace Ids = KLVSpotInfoIdentifiers;

// The locations are fixed at 0 and 1, so colors must hold two entries. Start and end are fractions
// of the layer's size: {0.5, 0} to {0.5, 1} runs from top to bottom.
std::shared_ptr<GradientLayer> spotInfoGradient(Point start, Point end, std::vector<Color> colors) {
    auto gradient = std::make_shared<GradientLayer>();
    gradient->setStartPoint(start);
    gradient->setEndPoint(end);
    gradient->setLocations({0, 1});
    gradient->setColors(std::move(colors));
    return gradient;
}

// Clamps alpha, so callers may pass a ramp that runs below 0 or above 1, and scales it by the
// theme colour's own alpha. White stands in when there is no theme or tint.
Color spotInfoTint(double alpha) {
    const auto theme = KLVAppTheme::colorTheme();
    Color color = theme && theme->mainTintColor ? *theme->mainTintColor : Color::whiteColor();
    color.alpha = std::clamp(alpha, 0.0, 1.0) * color.alpha;
    return color;
}

}  // namespace

// --- View controller ---------------------------------------------------------------------------

KLVSpotInfoViewController::KLVSpotInfoViewController() { KLVBaseViewController::setTitle("Spot info"); }

void KLVSpotInfoViewController::viewDidLoad() {
    setAllowCollectionViewUnderNavBar(true);
    setAllowCollectionViewUnderStatusBar(true);
    KLVBaseFormViewController::viewDidLoad();
    // The banner and throbber classes are registered before the ready event below, since that
    // event makes the presenter send a throbber row.
    if (auto builder = std::dynamic_pointer_cast<KLVFormSectionControllerBuilder>(ddm()->sectionControllerBuilder())) {
        builder->registerSectionControlerClass<KLVInfoBannerSectionController, KLVInfoBannerViewModel>();
        builder->registerSectionControlerClass<KLVThrobberSectionController, KLVThrobberViewModel>();
    }
    p_configureNavigationBar();
    if (output_) output_->didTriggerViewReadyEvent();
}

// Adds two gradient strips behind the navigation bar: a faint dark shade, and above it the bar's
// background, which starts invisible. The order of adding matters, as the background has to cover
// the shade when it fades in.
void KLVSpotInfoViewController::p_configureNavigationBar() {
    auto root = view();
    topBgGradientView_ = View::create<KLVGradientView>();
    topBgGradientView_->setGradient(spotInfoGradient({0.5, 0}, {0.5, 1}, {Color(0, 0, 0, 1), Color(0, 0, 0, 0)}));
    topBgGradientView_->setBackgroundColor(Color::clearColor());
    topBgGradientView_->layer().setOpacity(0.25);
    root->addSubview(topBgGradientView_);

    std::vector<Color> barColors{Color::fromHex(0x294B60), Color::fromHex(0x2C5D72)};
    // The theme's colours replace the default pair only when both are set, because the gradient
    // needs two.
    if (const auto theme = KLVAppTheme::colorTheme(); theme && theme->type != 0 && theme->mainBgColor &&
                                                      theme->mainBgColor2) {
        barColors = {*theme->mainBgColor, *theme->mainBgColor2};
    }
    navigationBarBgView_ = View::create<KLVGradientView>();
    navigationBarBgView_->setGradient(spotInfoGradient({0, 0.5}, {1, 0.5}, std::move(barColors)));
    navigationBarBgView_->layer().setOpacity(0);
    root->addSubview(navigationBarBgView_);
}

// Gives 0 without a navigation controller; both strips then have no height.
double KLVSpotInfoViewController::p_navigationBarBottom() const {
    auto* navigation = navigationController();
    return navigation ? navigation->navigationBar().frame().maxY() : 0;
}

// Ignores the bounds passed in and works from the root view. The top stays at 0 so that the images
// run under the bars, while the other three sides respect the safe area: a view 844 high with a
// bottom inset of 34 gives a height of 810.
Rect KLVSpotInfoViewController::collectionViewFrameForBounds(const Rect& /*bounds*/) {
    auto root = view();
    const Rect bounds = root->bounds();
    const EdgeInsets safe = root->safeAreaInsets();
    return Rect(safe.left, 0, bounds.size.width - safe.left - safe.right, bounds.size.height - safe.bottom);
}

void KLVSpotInfoViewController::viewDidLayoutSubviews() {
    KLVBaseFormViewController::viewDidLayoutSubviews();
    // Layout can come before the strips exist. They are created together, so this one check covers
    // both.
    if (!navigationBarBgView_) return;
    navigationBarBgView_->setFrame(Rect(0, 0, view()->bounds().size.width, p_navigationBarBottom()));
    topBgGradientView_->setFrame(navigationBarBgView_->bounds());
}

// Makes the title transparent whenever it is set; scrollViewDidScroll brings its colour in once
// the images have moved away.
void KLVSpotInfoViewController::setTitle(const std::string& title) {
    KLVBaseViewController::setTitle(title);
    setTitleColor(Color::clearColor());
}

// The scroll offset at which the bar is fully opaque. With images 300 high, a bar bottom at 88 and
// a bottom inset of 34 it is 300 + 52 - 88 + 34 = 298. Uses viewIfLoaded so that asking for the
// range does not load the view.
double KLVSpotInfoViewController::scrollRange() const {
    double range = imageSectionHeight_ + 52 - p_navigationBarBottom();
    if (auto* root = viewIfLoaded()) range += root->safeAreaInsets().bottom;
    return range;
}

// Derives the opacity of the bar, title and shade from how far the offset has moved through
// scrollRange(). For a range of 300, the bar is invisible up to 150, half opaque at 225 and solid
// from 300.
void KLVSpotInfoViewController::scrollViewDidScroll(ScrollView& scrollView) {
    KLVBaseFormViewController::scrollViewDidScroll(scrollView);
    if (!navigationBarBgView_) return;
    const double range = scrollRange();
    const double offset = scrollView.contentOffset().y;
    // The range can be 0 when the images are low; the ratio is then 0 and the last branch below
    // shows a solid bar at offset 0.
    const double ratio = range != 0 ? offset / range : 0;
    if (offset < range && ratio > 0.5) {
        navigationBarBgView_->layer().setOpacity((ratio - 0.5) * 2);
        // The title waits until the bar is nearly solid: it is clear up to a ratio of 0.925 and
        // full just above 0.99. At 0.95 its alpha is 0.375, and the clamp in spotInfoTint takes
        // care of values outside 0 to 1.
        setTitleColor(spotInfoTint((ratio - 0.925) * 15));
    } else if (offset < range) {
        navigationBarBgView_->layer().setOpacity(0);
        setTitleColor(Color::clearColor());
    } else {
        setTitleColor(spotInfoTint(1));
        navigationBarBgView_->layer().setOpacity(1);
    }
    // Pulling down past the top makes the ratio negative and fades the shade: -0.1 gives 0.15, and
    // -0.25 gives 0.
    topBgGradientView_->layer().setOpacity(ratio < 0 ? ratio + 0.25 : 0.25);
}

// Needs the controller to be owned by a shared_ptr already, so it cannot be called from the
// constructor. The work holds the controller weakly and does nothing if the screen has gone by the
// time it runs.
void KLVSpotInfoViewController::setFullscreenModeEnabled(bool enabled) {
    auto weakSelf = std::weak_ptr<KLVSpotInfoViewController>(
        std::static_pointer_cast<KLVSpotInfoViewController>(shared_from_this()));
    KLVRunOnMainThread([weakSelf, enabled] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->fullscreenMode_ = enabled;
        if (self->topBgGradientView_) self->topBgGradientView_->setHidden(enabled);
        if (!self->collectionView()) return;
        if (enabled) {
            auto layout = std::make_shared<KLVFullscreenCollectionViewLayout>();
            // The layout gets a weak delegate, because the controller's collection view holds the
            // layout and a strong reference back would keep both alive.
            layout->setLayoutDelegate(std::weak_ptr<KLVFullscreenCollectionViewLayoutDelegate>(self));
            self->collectionView()->setCollectionViewLayout(layout);
        } else {
            self->collectionView()->setCollectionViewLayout(std::make_shared<CollectionViewFlowLayout>());
        }
    });
}

// Compares section numbers with the row indexes found by p_searchFreeSpaceIndexesInViewModels, so
// it relies on each row filling a section of its own, in the same order.
bool KLVSpotInfoViewController::isFreeSpaceForIndexPath(CollectionView& /*collectionView*/,
                                                        CollectionViewLayout& /*layout*/, const IndexPath& indexPath) {
    return indexPath.item == 0 && freeSpaceIndexes_.contains(indexPath.section);
}

// --- Interactor --------------------------------------------------------------------------------

void KLVSpotInfoInteractor::configureWithSpotID(const std::string& spotID, KLVCoordinate2D coordinate) {
    // Stores the target without loading it; a later loadSpotInfo() uses whatever was set last.
    spotID_ = spotID;
    coord_ = coordinate;
}

void KLVSpotInfoInteractor::loadSpotInfo() {
    // The service's callbacks hold the interactor weakly, so an answer that arrives after the
    // screen has closed is dropped.
    std::weak_ptr<KLVSpotInfoInteractor> weakSelf = weak_from_this();
    auto success = [weakSelf](const KLVSpotAttributesStoragePtr& spotInfo) {
        if (auto self = weakSelf.lock()) self->p_handlerSpotInfo(spotInfo);
    };
    auto failure = [weakSelf](const Error& error) {
        if (auto self = weakSelf.lock()) self->p_handleError(error);
    };
    // The coordinate is used only when there is no id.
    if (!spotID_.empty()) {
        spotInfoService_->loadSpotInfoForSpotID(spotID_, std::move(success), std::move(failure));
    } else {
        spotInfoService_->loadSpotInfoForCoordinate(coord_, std::move(success), std::move(failure));
    }
}

void KLVSpotInfoInteractor::p_handlerSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo) {
    {
        // The answer is stored before the output hears of it, so taps on the new rows find the
        // matching data. The lock ends first too, so the output may call spotInfo() without
        // waiting on this mutex.
        std::lock_guard lock(mutex_);
        spotInfo_ = spotInfo;
    }
    if (auto output = output_.lock()) output->didLoadSpotInfo(spotInfo);
}

// Leaves the stored answer untouched; a failed load does not clear earlier data.
void KLVSpotInfoInteractor::p_handleError(const Error& error) {
    if (auto output = output_.lock()) output->didFailWithError(error);
}

// Copies the pointer under the lock. The caller's copy keeps that answer alive even if another
// load replaces it.
KLVSpotAttributesStoragePtr KLVSpotInfoInteractor::spotInfo() const {
    std::lock_guard lock(mutex_);
    return spotInfo_;
}

// Like the three getters below, takes one copy for both the null check and the read, and gives
// none before an answer has arrived.
std::optional<std::string> KLVSpotInfoInteractor::spotTrailMapUrl() const {
    const auto info = spotInfo();
    return info ? info->skiTrailMapURL() : std::nullopt;
}

std::optional<std::string> KLVSpotInfoInteractor::spotWebsiteUrl() const {
    const auto info = spotInfo();
    return info ? info->skiInfoCenterWebURL() : std::nullopt;
}

std::optional<std::string> KLVSpotInfoInteractor::spotPhoneNumber() const {
    const auto info = spotInfo();
    return info ? info->skiInfoCenterPhone() : std::nullopt;
}

std::optional<std::string> KLVSpotInfoInteractor::spotEmail() const {
    const auto info = spotInfo();
    return info ? info->skiInfoCenterEmail() : std::nullopt;
}

// --- Router ------------------------------------------------------------------------------------

void KLVSpotInfoRouter::p_push(std::shared_ptr<ViewController> controller) {
    // Without a live handler inside a navigation controller there is nowhere to push, and the
    // request is dropped.
    auto handler = transitionHandler.lock();
    if (!handler || !handler->navigationController()) return;
    handler->navigationController()->pushViewController(std::move(controller), true);
}

void KLVSpotInfoRouter::presentImageViewControllerWithImageUrl(const std::string& url, const std::string& title) {
    // An address without a colon is compared whole, so "map.jpg" is rejected just like one with
    // another scheme.
    const std::string scheme = url.substr(0, url.find(':'));
    if (scheme != "http" && scheme != "https") return;
    p_push(std::make_shared<RemoteImageViewController>(url, title));
}

void KLVSpotInfoRouter::callPhoneNumber(const std::string& phone) {
    Application::shared().openExternalURL("tel://" + phone);
}

void KLVSpotInfoRouter::presentWebViewControllerWithUrl(const std::string& url) {
    p_push(std::make_shared<WebViewViewController>(url, url));
}

void KLVSpotInfoRouter::presentMailViewControllerWithRecipientEmail(const std::string& email,
                                                                    const std::string& subject) {
    auto handler = transitionHandler.lock();
    if (!handler || !MailComposeController::canSendMail()) return;
    // Kept in a member until the finish callback releases it. The composer refers back to the
    // router weakly, so the two do not keep each other alive.
    mailComposer_ = std::make_shared<MailComposeController>();
    mailComposer_->setSubject(subject);
    mailComposer_->setToRecipients({email});
    mailComposer_->setMailComposeDelegate(weak_from_this());
    mailComposer_->presentFrom(*handler);
}

void KLVSpotInfoRouter::mailComposeControllerDidFinish(MailComposeController& /*controller*/,
                                                       MailComposeResult /*result*/) {
    // Released whatever the result, whether the mail was sent or cancelled.
    mailComposer_.reset();
}

// --- Presenter ---------------------------------------------------------------------------------

void KLVSpotInfoPresenter::configureWithSpotID(const std::string& spotID, KLVCoordinate2D coordinate) {
    interactor->configureWithSpotID(spotID, coordinate);
}

// The builder comes first because p_showThrobber uses it unchecked. The throbber is requested
// before the load starts, so that it cannot replace the rows of a quick answer.
void KLVSpotInfoPresenter::didTriggerViewReadyEvent() {
    vmBuilder_ = std::make_shared<KLVSpotInfoViewModelsBuilder>();
    p_showThrobber();
    interactor->loadSpotInfo();
}

void KLVSpotInfoPresenter::p_showThrobber() {
    std::weak_ptr<KLVSpotInfoViewInput> weakView = view;
    auto rows = KLVMakeViewModelArray(vmBuilder_->throbberViewModel());
    KLVRunOnMainThread([weakView, rows] {
        if (auto v = weakView.lock()) v->setViewModels(rows);
    });
}

// Runs `before` and the row update in the same main-thread step, so the layout mode and the rows
// it belongs to change together. An empty `before` is skipped, and neither happens once the view
// has gone.
void KLVSpotInfoPresenter::p_showRows(KLVSpotInfoViewModelsBuilder::Rows rows,
                                      std::function<void(KLVSpotInfoViewInput&)> before) {
    std::weak_ptr<KLVSpotInfoViewInput> weakView = view;
    auto array = KLVMakeViewModelArray(std::move(rows));
    KLVRunOnMainThread([weakView, array, before = std::move(before)] {
        auto v = weakView.lock();
        if (!v) return;
        if (before) before(*v);
        v->setViewModels(array);
    });
}

void KLVSpotInfoPresenter::didLoadSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo) {
    // Covers an answer that comes before the view-ready event has created the builder.
    if (!vmBuilder_) vmBuilder_ = std::make_shared<KLVSpotInfoViewModelsBuilder>();
    // A null answer and an empty one are treated alike: both lead to the rows for no information.
    if (spotInfo && !spotInfo->empty()) {
        auto rows = vmBuilder_->viewModelsForSpotInfo(*spotInfo);
        p_injectCallbacksForViewModels(rows);
        // Requests the image height ahead of the rows, since the view's scroll range depends on
        // it.
        p_processDataInViewModels(rows);
        p_showRows(std::move(rows), [](KLVSpotInfoViewInput& v) { v.setFullscreenModeEnabled(false); });
    } else {
        auto rows = vmBuilder_->viewModelsForNoInfo();
        p_injectCallbacksForViewModels(rows);
        // Collected before the rows are moved away below. The view also receives the indexes
        // before it switches to the fullscreen layout, whose delegate answers from them.
        std::set<long> freeSpace = p_searchFreeSpaceIndexesInViewModels(rows);
        p_showRows(std::move(rows), [freeSpace](KLVSpotInfoViewInput& v) {
            v.setFreeSpaceIndexes(freeSpace);
            v.setFullscreenModeEnabled(true);
        });
    }
}

// Shows the error rows without touching the layout mode. Their button leads to
// p_didPressOnRetryButton.
void KLVSpotInfoPresenter::didFailWithError(const Error& error) {
    if (!vmBuilder_) vmBuilder_ = std::make_shared<KLVSpotInfoViewModelsBuilder>();
    auto rows = vmBuilder_->viewModelsForError(error);
    p_injectCallbacksForViewModels(rows);
    p_showRows(std::move(rows), {});
}

// Passes on what the view needs outside the form: the image height for the bar's fade and the
// spot's name for the title. A name row without a title leaves the current title in place.
void KLVSpotInfoPresenter::p_processDataInViewModels(const KLVSpotInfoViewModelsBuilder::Rows& rows) {
    for (const auto& row : rows) {
        if (row->identifier() == Ids::kImages) {
            if (auto images = std::dynamic_pointer_cast<KLVImagesViewModel>(row)) {
                const double height = images->itemHeight;
                std::weak_ptr<KLVSpotInfoViewInput> weakView = view;
                KLVRunOnMainThread([weakView, height] {
                    if (auto v = weakView.lock()) v->setImageSectionHeight(height);
                });
            }
        } else if (row->identifier() == Ids::kSpotName) {
            if (auto name = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(row); name && name->title) {
                std::weak_ptr<KLVSpotInfoViewInput> weakView = view;
                MainQueue::shared().async([weakView, title = *name->title] {
                    if (auto v = weakView.lock()) v->setTitle(title);
                });
            }
        }
    }
}

// Matches part of the identifier, so several free-space rows can have different suffixes. For
// three rows with free space first and last, the result is {0, 2}.
std::set<long> KLVSpotInfoPresenter::p_searchFreeSpaceIndexesInViewModels(
    const KLVSpotInfoViewModelsBuilder::Rows& rows) const {
    std::set<long> indexes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->identifier().find(Ids::kFreeSpace) != std::string::npos) indexes.insert(static_cast<long>(i));
    }
    return indexes;
}

// Must run before the rows reach the view. The handlers hold the presenter weakly, because the
// view keeps both the rows and the presenter, and a strong reference would close a cycle.
void KLVSpotInfoPresenter::p_injectCallbacksForViewModels(const KLVSpotInfoViewModelsBuilder::Rows& rows) {
    std::weak_ptr<KLVSpotInfoPresenter> weakSelf = weak_from_this();
    // Wraps a method in a closure that ignores its arguments, so the same helper fits row actions,
    // the arrow and contact taps, whatever each of them passes.
    const auto call = [weakSelf](void (KLVSpotInfoPresenter::*method)()) {
        return [weakSelf, method](auto&&...) {
            if (auto self = weakSelf.lock()) (self.get()->*method)();
        };
    };
    for (const auto& row : rows) {
        const std::string& id = row->identifier();
        if (id == Ids::kTrailMapButton) {
            if (auto button = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(row)) {
                // Tapping the row and tapping its arrow do the same thing.
                button->on(KLVFormActionEnum::select(), call(&KLVSpotInfoPresenter::p_didPressOnTrailMapButton));
                button->onArrowDidPress = call(&KLVSpotInfoPresenter::p_didPressOnTrailMapButton);
            }
        } else if (id == Ids::kContacts) {
            if (auto contacts = std::dynamic_pointer_cast<KLVAttributesCollectionViewModel>(row)) {
                // Contacts are items inside a single row, so their handlers are attached one level
                // down; items with other identifiers stay without one.
                for (const auto& item : contacts->itemViewModels) {
                    if (item->identifier == Ids::kContactsPhoneNumber) {
                        item->onTap = call(&KLVSpotInfoPresenter::p_didPressOnPhoneNumber);
                    } else if (item->identifier == Ids::kContactsSiteLink) {
                        item->onTap = call(&KLVSpotInfoPresenter::p_didPressOnSiteLink);
                    } else if (item->identifier == Ids::kContactsEmail) {
                        item->onTap = call(&KLVSpotInfoPresenter::p_didPressOnEmailAdress);
                    }
                }
            }
        } else if (id == Ids::kError) {
            row->on(KLVFormActionEnum::infoBannerButtonDidPress(), call(&KLVSpotInfoPresenter::p_didPressOnRetryButton));
        } else if (id == Ids::kFeedbackButton) {
            row->on(KLVFormActionEnum::buttonDidPress(), call(&KLVSpotInfoPresenter::p_didPressOnFeedbackButton));
        }
    }
}

// Logs the press before looking for the address, so presses are counted even when there is no map
// to show.
void KLVSpotInfoPresenter::p_didPressOnTrailMapButton() {
    KLVLogEventOnBothLoggers("spot_info_trail_map_pressed");
    if (const auto url = interactor->spotTrailMapUrl()) {
        router->presentImageViewControllerWithImageUrl(*url, YQLocalizedString::stringForKey("spot_info_trail_map"));
    }
}

void KLVSpotInfoPresenter::p_didPressOnPhoneNumber() {
    KLVLogEventOnBothLoggers("spot_info_phone_pressed");
    if (const auto phone = interactor->spotPhoneNumber()) router->callPhoneNumber(*phone);
}

// A missing address and one the system cannot open both log the error event, in addition to the
// press.
void KLVSpotInfoPresenter::p_didPressOnSiteLink() {
    KLVLogEventOnBothLoggers("spot_info_site_pressed");
    const auto url = interactor->spotWebsiteUrl();
    if (url && Application::canOpenURL(*url)) {
        Application::shared().openExternalURL(*url);
    } else {
        KLVLogEventOnBothLoggers("spot_info_site_open_error");
    }
}

void KLVSpotInfoPresenter::p_didPressOnEmailAdress() {
    if (const auto email = interactor->spotEmail()) router->presentMailViewControllerWithRecipientEmail(*email, "");
}

// Identifies the spot in the mail by id, or by coordinate when it has none. Latitude 55.75 and
// longitude 37.61 give "lat: 55.750000 lon 37.610000".
std::string KLVSpotInfoPresenter::feedbackSubject() const {
    if (!interactor->spotID().empty()) return "Spot info request from spotId: " + interactor->spotID();
    const KLVCoordinate2D c = interactor->coord();
    return "Spot info request from lat: " + formatNumber("%f", c.latitude) + " lon " + formatNumber("%f", c.longitude);
}

void KLVSpotInfoPresenter::p_didPressOnFeedbackButton() {
    router->presentMailViewControllerWithRecipientEmail(KLVServicesConfig::value("feedbackEmail"), feedbackSubject());
}

// Repeats the first load for the same spot. The builder already exists here, as the error rows
// that carry the button were made with it.
void KLVSpotInfoPresenter::p_didPressOnRetryButton() {
    p_showThrobber();
    interactor->loadSpotInfo();
}

}  // namespace kelvra

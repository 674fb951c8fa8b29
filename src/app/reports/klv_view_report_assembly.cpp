/*
 * Builds and runs the screen that shows one weather report, split into view, presenter, interactor
 * and router. A report is either handed over or loaded by id through the interactor, and reaches
 * the presenter, which turns it into rows and a background picture for the view. Presses travel
 * back from the view as actions tagged with a row identifier, and the presenter answers them by
 * sharing, opening a profile or loading again. Configuration and view loading may happen in either
 * order, because p_reloadData() waits until the view is ready.
 */
#include "app/reports/klv_view_report_assembly.h"

#include <utility>

#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/klv_screen_routes.h"
#include "app/core/yq_session.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/reports/klv_weather_report_sharing_service.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/styles/button_style.h"
#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/view_helpers.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_view.h"
#include "platform/ui/system_facilities.h"

namespace kelvra {
namespace {

bool viewReportLoadsURL(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// Gives none when the database does not open, when the lookup gives no result and when the result
// is null. The caller gets a view model, not the stored object.
std::optional<KLVSpotViewModel> viewReportStoredSpot(std::int64_t spotID) {
    auto db = KLVRealmManager::realm();
    if (!db) return std::nullopt;
    auto spot = db->object<KLVSpot>(spotID);
    if (!spot || !*spot) return std::nullopt;
    return (*spot)->spotViewModel();
}

// The whole decimal number of the text; none for anything else (signs, blanks, overflow).
std::optional<std::int64_t> viewReportSpotNumber(const std::string& text) {
    // Eighteen digits are at most 999999999999999999, which is below the 64-bit limit of about
    // 9.22e18, so the loop cannot overflow. Leading zeros are accepted: "007" gives 7.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Shifts the digits read so far and adds the next: "42" goes from 0 to 4 to 42.
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// ---- View

KLVViewReportViewController::KLVViewReportViewController() = default;
KLVViewReportViewController::~KLVViewReportViewController() = default;

void KLVViewReportViewController::viewDidLoad() {
    setUseDefaultTheme(true);
    KLVBaseFormViewController::viewDidLoad();
    setAllowCollectionViewUnderStatusBar(true);
    setAllowCollectionViewUnderNavBar(true);
    auto layout = std::make_shared<KLVFullscreenCollectionViewLayout>();
    // shared_from_this() needs a controller that is already owned by a shared pointer, as
    // viewViewReport() creates it.
    layout->setLayoutDelegate(std::dynamic_pointer_cast<KLVFullscreenCollectionViewLayoutDelegate>(shared_from_this()));
    collectionView()->setCollectionViewLayout(layout);
    collectionView()->setScrollEnabled(false);

    auto root = view();
    // What goes into this container ends up in the shared picture, since generateSnapshot() draws
    // only this view. From back to front it holds the gradient, the photo, the dark fade and the
    // rows.
    containerView_ = View::create<View>();
    root->addSubview(containerView_);
    auto background = std::make_shared<KLVGradientBackgroundLayer>();
    background->setUseDefaultTheme(true);
    bgContainerGradientLayer_ = background;
    containerView_->addSubview(bgContainerGradientLayer_);

    bgImageView_ = View::create<ImageView>();
    bgImageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    bgImageView_->setClipsToBounds(true);
    containerView_->addSubview(bgImageView_);

    auto shadow = std::make_shared<GradientLayer>();
    shadow->setLocations({0, 1});
    shadow->setStartPoint(Point(0, 0));
    shadow->setEndPoint(Point(0, 1));
    shadow->setColors({Color::clearColor(), Color(0, 0, 0, 0.95)});
    shadow->setBackgroundColor(Color::clearColor());
    gradientShadowLayer_ = shadow;
    containerView_->addSubview(gradientShadowLayer_);

    // Moves the rows into the container, above the fade, so that they are part of the snapshot.
    containerView_->addSubview(collectionViewContainerView());

    // The button and the spinner are added to the root view, beside the container, which keeps
    // them out of the snapshot. The button stays hidden until setViewModels() finds a row for it.
    bottomButton_ = View::create<KLVButtonCell>();
    bottomButton_->setStyle(KLVButtonCellStyle::reportsMainActionButtonStyle());
    bottomButton_->setActionsDelegate(std::dynamic_pointer_cast<KLVFormCellActionsDelegate>(shared_from_this()));
    bottomButton_->setHidden(true);
    root->addSubview(bottomButton_);

    throbber_ = View::create<ActivityIndicator>(ActivityIndicator::Style::Large);
    throbber_->setColor(Color::whiteColor());
    throbber_->setHidesWhenStopped(true);
    throbber_->setHidden(true);
    root->addSubview(throbber_);

    // Must stay last. The presenter may answer at once with rows, a picture or the spinner, and
    // the methods for these skip views that do not exist yet.
    if (output) output->didTriggerViewReadyEvent();
}

void KLVViewReportViewController::viewDidLayoutSubviews() {
    KLVBaseFormViewController::viewDidLayoutSubviews();
    // A layout pass can come before viewDidLoad() has created the views.
    if (!containerView_) return;
    const Rect bounds = view()->bounds();
    const double W = bounds.size.width;
    const double H = bounds.size.height;
    const double F = filledSpaceSize_.height;
    containerView_->setFrame(bounds);
    bgImageView_->setFrame(bounds);
    bgContainerGradientLayer_->setFrame(bounds);
    // The fade is as high as the rows plus a margin above them. With H = 800 and F = 200 it starts
    // at 600 - E and reaches the bottom edge; with F = 0 it starts at 800 and has no height.
    const double E = F != 0 ? kShadowFadeHeight : 0;
    const double top = H - F - E;
    gradientShadowLayer_->setFrame(Rect(0, top, W, H - top));
    const double h = bottomButton_->sizeThatFits(bounds.size).height;
    const double B = view()->safeAreaInsets().bottom;
    // The button rests on the safe area: with H = 800, h = 60 and B = 34 it starts at y = 706.
    bottomButton_->setFrame(Rect(0, H - h - B, W, h));
    const Size spinner = throbber_->sizeThatFits(bounds.size);
    throbber_->setFrame(Rect((W - spinner.width) / 2, (H - spinner.height) / 2, spinner.width, spinner.height));
}

// Takes the row with the action button identifier out of the list and shows it in the fixed bottom
// button; the others go to the base class in their order. If several rows carry that identifier,
// the last one wins. A null list empties the form and hides the button.
void KLVViewReportViewController::setViewModels(const KLVViewModelArray& viewModels) {
    if (bottomButton_) bottomButton_->setViewModel(nullptr);
    std::vector<KLVBaseViewModelPtr> rows;
    KLVBaseViewModelPtr share;
    if (viewModels) {
        for (const auto& vm : *viewModels) {
            if (vm && vm->identifier() == KLVViewReportViewModelActionButtonID) {
                share = vm;
                continue;
            }
            rows.push_back(vm);
        }
    }
    if (bottomButton_) {
        if (share) bottomButton_->setViewModel(share);
        bottomButton_->setHidden(!share);
    }
    KLVBaseFormViewController::setViewModels(KLVMakeViewModelArray(std::move(rows)));
}

void KLVViewReportViewController::setImage(const std::optional<Image>& image) {
    if (!bgImageView_) return;
    // A download still under way would otherwise finish later and replace the image set here.
    klv_cancelImageLoad(*bgImageView_);
    bgImageView_->setImage(image);
    // With no image the view is hidden and the gradient behind it shows.
    bgImageView_->setHidden(!image);
}

void KLVViewReportViewController::setImageURL(const std::string& url) {
    if (!bgImageView_) return;
    if (!viewReportLoadsURL(url)) {
        setImage(std::nullopt);
        return;
    }
    // An earlier setImage() call without an image may have hidden the view.
    bgImageView_->setHidden(false);
    klv_setImageWithURL(*bgImageView_, url);
}

Image KLVViewReportViewController::generateSnapshot() {
    if (!containerView_) return Image();
    // Applies pending frames first, so that the picture shows the latest rows and fade and not the
    // previous layout.
    view()->layoutIfNeeded();
    return klv_snapshot(*containerView_);
}

// The rectangle is in the coordinates of the root view, which the router uses as the source view
// of the share sheet.
Rect KLVViewReportViewController::shareButtonRect() const { return bottomButton_ ? bottomButton_->frame() : Rect(); }

void KLVViewReportViewController::showThrobber() {
    if (!throbber_) return;
    throbber_->setHidden(false);
    throbber_->startAnimating();
}

void KLVViewReportViewController::hideThrobber() {
    if (!throbber_) return;
    throbber_->setHidden(true);
    throbber_->stopAnimating();
}

// Passes the action on under the row's identifier, the same pair that the presenter names when it
// registers its handlers. The bottom button arrives here too, because this controller is its
// actions delegate.
void KLVViewReportViewController::sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>&,
                                             const KLVBaseViewModelPtr& viewModel, std::any) {
    if (!viewModel || !ddm()) return;
    ddm()->actionBus()->sendActionType(action, viewModel->identifier(), nullptr);
}

bool KLVViewReportViewController::isFreeSpaceForIndexPath(CollectionView&, CollectionViewLayout&,
                                                          const IndexPath& indexPath) {
    // True for the very first row alone, so the free height has one place in the list.
    return indexPath.section == 0 && indexPath.item == 0;
}

void KLVViewReportViewController::filledSpaceSize(CollectionView&, CollectionViewLayout&, Size size) {
    // Stops a loop: a new size asks for a layout pass, and that pass can report the size again.
    if (size == filledSpaceSize_) return;
    filledSpaceSize_ = size;
    if (isViewLoaded()) view()->setNeedsLayout();
}

InterfaceOrientationMask KLVViewReportViewController::supportedInterfaceOrientations() const {
    if (DeviceProfile::current().isPad()) return InterfaceOrientationMask::All;
    return static_cast<InterfaceOrientationMask>(static_cast<unsigned>(InterfaceOrientationMask::Portrait) |
                                                 static_cast<unsigned>(InterfaceOrientationMask::PortraitUpsideDown));
}

InterfaceOrientation KLVViewReportViewController::preferredInterfaceOrientationForPresentation() const {
    const InterfaceOrientation base = KLVBaseFormViewController::preferredInterfaceOrientationForPresentation();
    // Keeps the preferred orientation within supportedInterfaceOrientations(), which offers no
    // landscape on a phone.
    if (DeviceProfile::current().isPhone() &&
        (base == InterfaceOrientation::LandscapeLeft || base == InterfaceOrientation::LandscapeRight)) {
        return InterfaceOrientation::Portrait;
    }
    return base;
}

// ---- Presenter

void KLVViewReportPresenter::configureForReport(const KLVWeatherReportPtr& report) {
    // The interactor must have the report before the reload, because building the rows asks it for
    // the spot name.
    if (interactor) interactor->configureWithReport(report);
    report_ = report;
    p_reloadData();
}

void KLVViewReportPresenter::configureForReportID(const std::string& reportID) {
    if (interactor) {
        interactor->configureWithReportID(reportID);
        interactor->loadReport();
    }
    // While report_ is still null this shows the spinner. Before the view is ready it does
    // nothing, and didTriggerViewReadyEvent() makes up for it.
    p_reloadData();
}

void KLVViewReportPresenter::setSharingEnabled(bool enabled) {
    if (enabled == sharingEnabled_) return;
    sharingEnabled_ = enabled;
    p_reloadData();
}

KLVViewReportPresenter::~KLVViewReportPresenter() {
    if (unitsToken_) NotificationCenter::defaultCenter().removeObserver(unitsToken_);
}

void KLVViewReportPresenter::didTriggerViewReadyEvent() {
    viewIsReady_ = true;
    viewModelsBuilder_ = std::make_shared<KLVViewReportViewModelsBuilder>();
    // The test keeps a repeated ready event from adding a second observer, whose token would
    // replace the first and leave that one registered after the destructor.
    if (!unitsToken_) {
        std::weak_ptr<KLVViewReportPresenter> weak = weak_from_this();
        // The wind and the date are written in the new units; the picture is left as it is.
        unitsToken_ = NotificationCenter::defaultCenter().addObserverForName(
            kEventDidUnitChanged, nullptr, &MainQueue::shared(), [weak](const Notification&) {
                auto self = weak.lock();
                auto shown = self ? self->view.lock() : nullptr;
                // p_reloadRows() dereferences report_, so a change of units during loading or
                // after an error is skipped.
                if (shown && self->report_) self->p_reloadRows(*shown);
            });
    }
    p_reloadData();
}

void KLVViewReportPresenter::didLoadReport(const KLVWeatherReportPtr& report) {
    report_ = report;
    p_reloadData();
}

// The common end of configuring, loading and the ready event. It does nothing without a ready
// view, shows the spinner without a report, and otherwise shows picture and rows.
void KLVViewReportPresenter::p_reloadData() {
    if (!viewIsReady_) return;
    auto shown = view.lock();
    if (!shown) return;
    if (!report_) {
        shown->showThrobber();
        return;
    }
    shown->hideThrobber();
    // The address takes precedence; the image held by the report is used only when there is none.
    if (report_->imageURL) {
        shown->setImageURL(*report_->imageURL);
    } else {
        shown->setImage(report_->image);
    }
    p_reloadRows(*shown);
}

// Callers must make sure that report_ is set and that the ready event has created the builder. The
// handlers hold the presenter weakly, so a press that comes after its end does nothing.
void KLVViewReportPresenter::p_reloadRows(KLVViewReportViewInput& shown) {
    shown.form().setViewModels(viewModelsBuilder_->viewModelsForReport(
        *report_, interactor ? interactor->spotName() : std::nullopt, sharingEnabled_));
    std::weak_ptr<KLVViewReportPresenter> weak = weak_from_this();
    shown.form().on(KLVFormActionEnum::buttonDidPress(), KLVViewReportViewModelActionButtonID,
                    [weak](const KLVFormActionOptionsPtr&) {
                        if (auto self = weak.lock()) self->p_share();
                    });
    shown.form().on(KLVFormActionEnum::select(), KLVViewReportViewModelDateDescID,
                    [weak](const KLVFormActionOptionsPtr&) {
                        if (auto self = weak.lock()) self->p_showDetails();
                    });
}

void KLVViewReportPresenter::p_share() {
    auto shown = view.lock();
    if (!shown) return;
    // Taken before the share sheet is presented. The completion handler keeps this image, so it
    // reports exactly the picture that was offered.
    const Image image = shown->generateSnapshot();
    const std::optional<std::string> url = interactor ? interactor->generateShareURL() : std::nullopt;
    KLVLogEventOnBothLoggers(KLVAnalyticEventsReports::shareReport());
    if (router) {
        std::weak_ptr<KLVViewReportPresenter> weak = weak_from_this();
        router->presentShareForImage(image, url, [weak, image] {
            auto self = weak.lock();
            if (self && self->onShareDidComplete_) self->onShareDidComplete_(image);
        });
    }
    // Called as soon as sharing starts, even if the user then cancels; onShareDidComplete_ follows
    // only when the sheet reports success.
    if (onShare_) onShare_(image);
}

void KLVViewReportPresenter::p_showDetails() {
    // The checks run from left to right, so no link of the chain is dereferenced before it has
    // been tested.
    if (profileViewDisabled_ || !report_ || !report_->user || !report_->user->userID || !router) return;
    router->presentProfileScreenForUser(*report_->user->userID);
}

void KLVViewReportPresenter::didFailLoadWithError(const Error& error) {
    auto shown = view.lock();
    // The builder exists only from the ready event on, and the error rows cannot be made without
    // it.
    if (!shown || !viewModelsBuilder_) return;
    shown->hideThrobber();
    shown->form().setViewModels(viewModelsBuilder_->viewModelsForError(error));
    std::weak_ptr<KLVViewReportPresenter> weak = weak_from_this();
    shown->form().on(KLVFormActionEnum::infoBannerButtonDidPress(), KLVViewReportViewModelErrorBannerID,
                     [weak](const KLVFormActionOptionsPtr&) {
                         if (auto self = weak.lock()) self->p_retry();
                     });
}

void KLVViewReportPresenter::p_retry() {
    if (auto shown = view.lock()) shown->form().setViewModels(KLVMakeViewModelArray({}));
    // Clearing the report makes the reload below show the spinner in place of the removed error
    // banner.
    report_ = nullptr;
    if (interactor) interactor->loadReport();
    p_reloadData();
}

// ---- Interactor

void KLVViewReportInteractor::loadReport() {
    if (!reportService || !reportID_) return;
    std::weak_ptr<KLVViewReportInteractor> weak = weak_from_this();
    reportService->loadReportForReportID(
        *reportID_,
        [weak](const std::vector<KLVWeatherReportPtr>& reports) {
            // The work moves to the main thread because it touches the presenter and the view. The
            // list is copied into the closure, since the callback's reference may not last until
            // then.
            KLVRunOnMainThread([weak, reports] {
                auto self = weak.lock();
                if (!self) return;
                auto out = self->output.lock();
                // empty() must be tested first, as front() on an empty vector is undefined. A null
                // first entry counts as not found too.
                if (reports.empty() || !reports.front()) {
                    // A deleted report or an unknown id: the screen says so and offers a retry, not a spinner.
                    KLVLogMessage(KlgLogLevel::error, "loadReport", nullptr, "Report %@ not shown: the backend has no such report",
                                  self->reportID_.value_or(std::string()));
                    if (out) out->didFailLoadWithError(Error::make("KLVViewReport", 404, localizedString("report_not_found")));
                    return;
                }
                // Stored before the output is told, because didLoadReport() builds the rows at
                // once and they ask spotName(), which reads this report.
                self->report_ = reports.front();
                if (out) out->didLoadReport(self->report_);
            });
        },
        [weak](const Error& error) {
            KLVRunOnMainThread([weak, error] {
                auto self = weak.lock();
                if (!self) return;
                if (auto out = self->output.lock()) out->didFailLoadWithError(error);
            });
        });
}

const std::optional<KLVSpotViewModel>& KLVViewReportInteractor::spot() {
    // A found spot is kept and returned from then on. A miss is not remembered: spot_ stays empty
    // and the next call looks again.
    if (spot_ || !report_ || !report_->spotID) return spot_;
    const auto number = viewReportSpotNumber(*report_->spotID);
    if (!number) return spot_;
    // spotLookup, when set, takes the place of the database query.
    spot_ = spotLookup ? spotLookup(*number) : viewReportStoredSpot(*number);
    return spot_;
}

std::optional<std::string> KLVViewReportInteractor::spotName() {
    const auto& found = spot();
    if (!found) return std::nullopt;
    return found->name;
}

std::optional<std::string> KLVViewReportInteractor::generateShareURL() {
    if (!report_ || !report_->reportID || !weatherReportShareService) return std::nullopt;
    const auto& found = spot();
    // The pointer refers to the cached spot inside the interactor, or is null when the report has
    // no known spot; a link is still requested then.
    return weatherReportShareService->generateShareURLForReport(*report_, found ? &*found : nullptr);
}

// ---- Router

void KLVViewReportRouter::presentProfileScreenForUser(const std::string& userID) {
    auto handler = transitionHandler.lock();
    if (!handler) return;
    auto profile = KLVScreenRoutes::makeProfileScreen(userID);
    if (!profile) return;
    auto navigation = YQNavigationController::create(profile);
    navigation->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    handler->presentViewController(navigation, true);
}

void KLVViewReportRouter::presentShareForImage(const std::optional<Image>& image, const std::optional<std::string>& url,
                                               std::function<void()> completionBlock) {
    std::vector<Image> images;
    std::vector<std::string> texts;
    if (image) images.push_back(*image);
    if (url) texts.push_back(*url);
    // With nothing to share no sheet appears, and the completion block is not called.
    if (images.empty() && texts.empty()) return;
    auto handler = transitionHandler.lock();
    if (!handler) return;
    auto sheet = std::make_shared<ActivityViewController>(std::move(images), std::move(texts));
    sheet->completionWithItemsHandler = [completionBlock](const std::string&, bool completed) {
        // A cancelled sheet arrives here with completed false, so the block runs only after a
        // finished share.
        if (completed && completionBlock) completionBlock();
    };
    // UIKit shows this sheet as a popover on an iPad and needs an anchor for it; the share
    // button's rectangle serves as one.
    if (DeviceProfile::current().isPad() && handler->isViewLoaded()) {
        sheet->sourceView = handler->view();
        if (auto input = std::dynamic_pointer_cast<KLVViewReportViewInput>(handler)) sheet->sourceRect = input->shareButtonRect();
    }
    sheet->presentFrom(*handler, true);
}

// ---- Assembly

std::shared_ptr<KLVViewReportViewController> KLVViewReportAssembly::viewViewReport(
    std::shared_ptr<KLVWeatherReportServiceInterface> reportService,
    std::shared_ptr<KLVWeatherReportSharingServiceInterface> sharingService) {
    // Ownership runs one way: the view holds the presenter, which holds the interactor and the
    // router. The references back are weak, so releasing the returned view frees the whole group.
    auto view = std::make_shared<KLVViewReportViewController>();
    auto interactor = std::make_shared<KLVViewReportInteractor>();
    // The fallback pairs an empty owner with the address of the shared instance, so the pointer
    // never deletes that object.
    interactor->weatherReportShareService =
        sharingService ? std::move(sharingService)
                       : std::shared_ptr<KLVWeatherReportSharingServiceInterface>(
                             std::shared_ptr<void>(), &KLVWeatherReportSharingService::sharedInstance());
    auto router = std::make_shared<KLVViewReportRouter>();
    router->transitionHandler = view;
    auto presenter = std::make_shared<KLVViewReportPresenter>();
    presenter->view = view;
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->output = presenter;
    interactor->reportService = reportService ? std::move(reportService)
                                              : std::shared_ptr<KLVWeatherReportServiceInterface>(
                                                    std::shared_ptr<void>(), &KLVWeatherReportService::sharedInstance());
    // Must be set before the view loads, since viewDidLoad() announces the ready event through it.
    view->output = presenter;
    view->setModuleInput(presenter);
    return view;
}

}  // namespace kelvra

/*
 * Lays out the add-report form at the bottom of the screen with the spot's map behind its upper
 * part, and wires the module together. The first rows are put in invisibly, measured, and given a
 * spacer that pushes them down; then the list fades in and the map and its veil are created. The
 * cached top space, map height and sizes are shared by the later steps: setViewModels reuses them
 * while the size is unchanged, and viewDidLayoutSubviews measures again when it is not. Scrolling
 * moves the map and switches the bar's backdrop. The assembly at the end builds the objects and
 * connects them.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_session.h"
#include "app/forecast/gfs_map_data.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/klv_form_ddm.h"
#include "app/map/klv_simple_map_view_controller.h"
#include "app/offline/klv_forecast_executor.h"
#include "app/reports/klv_add_report_module.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/styles/app_theme.h"
#include "app/styles/images.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "app/ui_foundation/screens/klv_routers.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/collection_view_layout.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {
namespace {

// Used for both ends of the veil's gradient, which makes the darkening even from top to bottom.
constexpr double kAddReportVeilOpacity = 0.7;
// The bar's backdrop once the form is under it, and the close button's ground: both dark, as the
// veiled map is in either theme.
const Color kAddReportBarBackdrop = Color::fromHex(0x1B2A35);
const Color kAddReportCloseButtonBackground = Color(0, 0, 0, 0.19);
constexpr double kAddReportFadeInDuration = 0.1;
constexpr const char* kAddReportMapSample = "map_data_sample.bin";

// The background map's frame: among the resources of an installed program, else where the build
// generated it.
std::filesystem::path addReportMapSamplePath() {
    // An empty path means that no file was found; the caller then leaves the map without data.
    if (auto path = Bundle::main().pathForResource(kAddReportMapSample); !path.empty()) return path;
#ifdef KELVRA_MAP_DATA_SAMPLE_BUILD_PATH
    const Bundle generated("", "", "", std::filesystem::path(KELVRA_MAP_DATA_SAMPLE_BUILD_PATH).parent_path());
    return generated.pathForResource(kAddReportMapSample);
#else
    return {};
#endif
}

}  // namespace

KLVAddReportViewController::KLVAddReportViewController() = default;
// The tokens are null when the view was never loaded, as the observers are added in viewDidLoad.
KLVAddReportViewController::~KLVAddReportViewController() {
    if (themeToken_) NotificationCenter::defaultCenter().removeObserver(themeToken_);
    if (unitsToken_) NotificationCenter::defaultCenter().removeObserver(unitsToken_);
}

void KLVAddReportViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    setAllowCollectionViewUnderNavBar(true);
    setAllowCollectionViewUnderStatusBar(true);
    setHideKeyboardOnScroll(true);
    setHideKeyboardOnTap(true);
    setTitle(localizedString("report_add_title"));
    // A switch of the colour theme: the rows are built again in its colours, and over the darkened
    // map the title stays white (it comes after the base screen has recoloured its title).
    std::weak_ptr<ViewController> weak = weak_from_this();
    themeToken_ = NotificationCenter::defaultCenter().addObserverForName(
        kKLVAppColorThemeDidChangeNotification, nullptr, &MainQueue::shared(), [weak](const Notification&) {
            auto me = std::static_pointer_cast<KLVAddReportViewController>(weak.lock());
            if (!me) return;
            me->p_updateBarOverMap();
            if (me->output) me->output->didUpdateColorTheme();
        });
    // Delivered on the main queue, like the theme's notification, because the answer rebuilds the
    // rows.
    unitsToken_ = NotificationCenter::defaultCenter().addObserverForName(
        kEventDidUnitChanged, nullptr, &MainQueue::shared(), [weak](const Notification&) {
            auto me = std::static_pointer_cast<KLVAddReportViewController>(weak.lock());
            if (me && me->output) me->output->didChangeUnits();
        });
    // Comes last because the presenter answers at once with the map's centre and the first rows,
    // and these should meet a list whose options are already set.
    if (output) output->didTriggerViewReadyEvent();
}

// The first call comes while the view loads, before there is a map. The centre is kept, and
// p_setupMap applies it when the map is created.
void KLVAddReportViewController::setCenterCoordinate(const KLVCoordinate2D& coordinate) {
    center_ = coordinate;
    if (mapVC_) mapVC_->centerAtCoordinate({coordinate.latitude, coordinate.longitude}, true);
}

// Finds how much space is left above the form when its rows end at the bottom of the list. With a
// list 800 high, rows of 500 in all and the gust selector ending at 200, the top space is 300 and
// the map height 200 + 300 = 500. Rows of 900 would leave -100, which becomes 1.
double KLVAddReportViewController::p_calculatedTopSpace() {
    const auto& list = collectionView();
    double sum = 0;
    double mapPart = 0;
    const auto rows = viewModels();
    if (list) {
        // The heights are read from the layout's attributes, so a pending layout has to be
        // finished first.
        list->layoutIfNeeded();
        const long sections = list->numberOfSections();
        // Starts at 1, so the first section's height is not counted among the rows. Section n is
        // matched with row n below, which holds only as long as each row has a section of its own.
        for (long section = 1; section < sections; ++section) {
            const long items = list->numberOfItemsInSection(section);
            for (long item = 0; item < items; ++item) {
                if (auto attributes = list->layoutAttributesForItemAtIndexPath(IndexPath::forItem(item, section))) {
                    sum += attributes->frame.size.height;
                }
            }
            if (rows && section < static_cast<long>(rows->size()) && (*rows)[section] &&
                (*rows)[section]->identifier() == KLVAddReportViewModelGustSelectorID) {
                // The sum so far includes the gust selector itself, so the map reaches down to
                // that row's lower edge. Without such a row this stays 0 and the map covers just
                // the top space.
                mapPart = sum;
            }
        }
    }
    const double listHeight = list ? list->frame().size.height : 0;
    // The least value is 1, not 0, because setViewModels takes a top space above 0 as the sign
    // that a measurement was made.
    cachedTopSpace_ = std::max(listHeight - sum, 1.0);
    cachedViewSize_ = isViewLoaded() ? view()->bounds().size : Size();
    cachedListHeight_ = listHeight;
    cachedMapHeight_ = mapPart + cachedTopSpace_;
    return cachedTopSpace_;
}

// Changes the spacer row in place and returns the same array. The spacer's style is replaced by a
// changed copy, so any other holder of the old style keeps its inset.
KLVViewModelArray KLVAddReportViewController::p_modifyTopSpaceViewModel(const KLVViewModelArray& viewModels) const {
    if (!viewModels) return viewModels;
    for (const auto& row : *viewModels) {
        if (!row || row->identifier() != KLVAddReportViewModelTopSpaceID) continue;
        if (auto spacer = std::dynamic_pointer_cast<KLVLineViewModel>(row); spacer && spacer->style) {
            auto style = std::make_shared<KLVLineCellStyle>(*spacer->style);
            style->contentInsets.bottom = cachedTopSpace_;
            spacer->style = style;
        }
    }
    return viewModels;
}

void KLVAddReportViewController::p_calculateTopSpaceAndLayout() {
    p_calculatedTopSpace();
    p_modifyTopSpaceViewModel(viewModels());
    // The rows are already on screen when the spacer changes, so the list has to be reloaded to
    // show the new height; without animation, the form does not visibly slide into place.
    if (ddm()) ddm()->reloadDataWithoutAnimation();
}

// Exact comparison of the sizes works because the cached values are plain copies of the same
// quantities, not results of a calculation.
bool KLVAddReportViewController::p_measuredForCurrentSize() {
    const auto& list = collectionView();
    return isViewLoaded() && cachedViewSize_ == view()->bounds().size &&
           (!list || cachedListHeight_ == list->frame().size.height);
}

// With a measurement for the current size, the cached top space goes into the new rows before they
// are shown, and no fade is needed. Otherwise the rows have to be laid out once before their
// heights are known, so the spacer is set in the completion.
void KLVAddReportViewController::setViewModels(const KLVViewModelArray& viewModels) {
    if (cachedTopSpace_ > 0 && p_measuredForCurrentSize()) {
        KLVBaseFormViewController::setViewModels(p_modifyTopSpaceViewModel(viewModels), Completion());
        p_layoutMap();
        return;
    }
    // Hides the form while the spacer still has its initial height; otherwise the rows would be
    // seen jumping to the bottom.
    if (const auto& container = collectionViewContainerView()) container->setAlpha(0);
    std::weak_ptr<KLVAddReportViewController> weak =
        std::static_pointer_cast<KLVAddReportViewController>(shared_from_this());
    KLVBaseFormViewController::setViewModels(viewModels, [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->p_calculateTopSpaceAndLayout();
        ViewAnimation::animate(
            kAddReportFadeInDuration, 0, AnimationOptions{},
            [weak] {
                auto me = weak.lock();
                if (me && me->collectionViewContainerView()) me->collectionViewContainerView()->setAlpha(1);
            },
            [weak](bool) {
                auto me = weak.lock();
                // The map is created once. A later pass through this path, for instance after a
                // change of size, just fades the form in again.
                if (!me || me->mapVC_) return;
                // The order matters: the veil is added to the map's view, the layout places both,
                // and p_updateBarOverMap does nothing without a map.
                me->p_setupMap();
                me->p_setupGradientLayer();
                me->p_layoutMap();
                me->p_updateBarOverMap();
            });
    });
}

// The map follows the form upwards but stays put when the list is pulled down: an offset of 120
// gives y = -120, an offset of -50 gives min(50, 0) = 0. The cached map height is measured inside
// the list, so the list container's top is added to reach the same edge in the screen's view.
Rect KLVAddReportViewController::mapFrame() {
    if (!isViewLoaded()) return Rect();
    const auto& list = collectionView();
    const Rect bounds = view()->bounds();
    const double offset = list ? list->contentOffset().y : 0;
    const Rect listFrame = collectionViewContainerView() ? collectionViewContainerView()->frame() : Rect();
    return Rect(bounds.origin.x, std::min(-offset, 0.0), bounds.size.width, listFrame.origin.y + cachedMapHeight_);
}

void KLVAddReportViewController::p_layoutMap() {
    if (!mapVC_ || !mapVC_->isViewLoaded()) return;
    const Rect frame = mapFrame();
    mapVC_->view()->setFrame(frame);
    // The veil is a subview of the map, so its frame starts at 0, 0 and it moves with the map by
    // itself.
    if (gradientShadowLayer_) gradientShadowLayer_->setFrame(Rect(0, 0, frame.size.width, frame.size.height));
}

void KLVAddReportViewController::p_setupMap() {
    if (mapVC_) return;
    mapVC_ = std::make_shared<KLVSimpleMapViewController>();
    mapVC_->setWindAnimationEnabled(true);
    mapVC_->setDrawingEnabled(true);
    // The map is a background; touches on it must not pan or zoom it.
    mapVC_->view()->setUserInteractionEnabled(false);
    mapVC_->setColorFunctor(KLVWindTableRowColorUtil::windSpeedColorFunctor());
    addChildViewController(mapVC_);
    view()->insertSubview(mapVC_->view(), 1);
    mapVC_->centerAtCoordinate({center_.latitude, center_.longitude}, false);

    std::weak_ptr<KLVSimpleMapViewController> weakMap = mapVC_;
    // Reading the file is kept off the main thread, while the map is touched on the main thread
    // alone. The weak reference lets the map go if the screen is closed before the file has been
    // read.
    globalQueue(QualityOfService::Background).async([weakMap] {
        const auto path = addReportMapSamplePath();
        if (path.empty()) return;
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        KLVRunOnMainThread([weakMap, bytes = std::move(bytes)]() mutable {
            auto map = weakMap.lock();
            if (!map) return;
            // The bytes are moved on to avoid a copy, which is why the lambda is mutable. Data
            // that cannot be read leaves the map as it was.
            auto data = GFSMapData::initWithPNGData(std::move(bytes));
            if (data) map->setMapData(data.value());
        });
    });
}

// Needs the map, whose view takes the veil as a subview; called after p_setupMap.
void KLVAddReportViewController::p_setupGradientLayer() {
    if (!mapVC_) return;
    auto veil = std::make_shared<GradientLayer>();
    veil->setLocations({0, 1});
    veil->setStartPoint(Point(0.5, 0));
    veil->setEndPoint(Point(0.5, 1));
    veil->setBackgroundColor(Color::clearColor());
    veil->setColors({Color(0, 0, 0, kAddReportVeilOpacity), Color(0, 0, 0, kAddReportVeilOpacity)});
    veil->setAlpha(1);
    veil->setUserInteractionEnabled(false);
    gradientShadowLayer_ = veil;
    mapVC_->view()->addSubview(veil);
}

void KLVAddReportViewController::viewDidLayoutSubviews() {
    KLVBaseFormViewController::viewDidLayoutSubviews();
    // Measuring stores the current sizes, so the layout pass that the reload brings about finds
    // them equal and stops here. Without the check, each pass would reload the list and cause the
    // next one.
    if (!p_measuredForCurrentSize() && viewModels() && !viewModels()->empty()) {
        p_calculateTopSpaceAndLayout();
        if (collectionView()) collectionView()->collectionViewLayout().invalidateLayout();
    }
    // Done on each pass, also when nothing was measured, as the container's frame may have
    // changed.
    p_layoutMap();
}

void KLVAddReportViewController::scrollViewDidScroll(ScrollView& scrollView) {
    KLVBaseFormViewController::scrollViewDidScroll(scrollView);
    p_layoutMap();
    // Not forced, so the bar gets a new image only when the form crosses its edge, not on each
    // scroll step.
    p_updateBarBackdrop(false);
}

// Over the darkened map the bar's title and buttons are white in either colour theme. Once the
// form has moved up under the bar (the keyboard pushes it there), the bar takes a solid backdrop,
// so that no row shows behind the close button and the title.
void KLVAddReportViewController::p_updateBarOverMap() {
    // Before the map exists there is nothing dark behind the bar, so its usual colours stay.
    if (!mapVC_) return;
    const Color white = Color::whiteColor();
    setTitleColor(white);
    NavigationController* nav = navigationController();
    if (!nav) return;
    NavigationBar& bar = nav->navigationBar();
    bar.setTintColor(white);
    for (const auto& item : navigationItem().leftBarButtonItems()) {
        item->setTintColor(white);
        if (auto close = std::dynamic_pointer_cast<Button>(item->customView())) {
            close->setTintColor(white);
            close->setImage(Image::namedOrPlaceholder("cmn_close").tinted(white), ControlState::Normal);
            close->setBackgroundImage(imageWithColor(kAddReportCloseButtonBackground), ControlState::Normal);
        }
    }
    // Forced because the bar belongs to the navigation controller and other screens may have
    // restyled it, so barBackdropShown_ need not match what it shows.
    p_updateBarBackdrop(true);
}

void KLVAddReportViewController::p_updateBarBackdrop(bool force) {
    NavigationController* nav = mapVC_ ? navigationController() : nullptr;
    if (!nav) return;
    const auto& list = collectionView();
    // The offset plus the top inset is the distance scrolled from rest. With an inset of 88, an
    // offset of -88 gives 0 and a clear bar, while -60 gives 28 and the solid one. The half point
    // keeps rounding from switching the backdrop at rest.
    const bool underBar = list && list->contentOffset().y + list->adjustedContentInset().top > 0.5;
    if (!force && underBar == barBackdropShown_) return;
    barBackdropShown_ = underBar;
    nav->navigationBar().setBackgroundImage(imageWithColor(underBar ? kAddReportBarBackdrop : Color::clearColor()));
}

void KLVAddReportViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    // Needed on the way back from the report screen, which shares the navigation bar. On a first
    // appearance without a map this does nothing, and the end of the fade-in does it instead.
    p_updateBarOverMap();
    if (mapVC_) {
        mapVC_->setDrawingEnabled(true);
        mapVC_->recreateAnimationIfNeeded();
    }
}

// Puts the map to rest while it is out of sight; viewWillAppear turns drawing on again and
// restores the animation released here.
void KLVAddReportViewController::viewWillDisappear(bool animated) {
    KLVBaseFormViewController::viewWillDisappear(animated);
    if (!mapVC_) return;
    mapVC_->setDrawingEnabled(false);
    mapVC_->createSnapshotAndReleaseAnimation();
    // The data is absent until the background load has delivered it, or for good if that load
    // failed.
    if (mapVC_->mapData()) mapVC_->mapData()->cleanWorldTexture();
}

InterfaceOrientationMask KLVAddReportViewController::supportedInterfaceOrientations() const {
    if (DeviceProfile::current().isPad()) return InterfaceOrientationMask::All;
    return static_cast<InterfaceOrientationMask>(static_cast<unsigned>(InterfaceOrientationMask::Portrait) |
                                                 static_cast<unsigned>(InterfaceOrientationMask::PortraitUpsideDown));
}

// On a phone a landscape preference would lie outside the supported orientations, so it is
// replaced by portrait; upside-down portrait is supported and passes through.
InterfaceOrientation KLVAddReportViewController::preferredInterfaceOrientationForPresentation() const {
    const InterfaceOrientation base = KLVBaseFormViewController::preferredInterfaceOrientationForPresentation();
    if (!DeviceProfile::current().isPad() &&
        (base == InterfaceOrientation::LandscapeLeft || base == InterfaceOrientation::LandscapeRight)) {
        return InterfaceOrientation::Portrait;
    }
    return base;
}

// --- Assembly

std::shared_ptr<KLVAddReportViewController> KLVAddReportAssembly::viewAddReport(
    std::shared_ptr<KLVWeatherReportServiceInterface> reportService, KLVForecastExecutorRef forecastExecutor) {
    auto view = std::make_shared<KLVAddReportViewController>();
    auto interactor = std::make_shared<KLVAddReportInteractor>();
    interactor->userSession = YQSession::session();
    interactor->weatherReportService = reportService ? std::move(reportService)
                                                     : KLVWeatherReportService::sharedInstance().shared_from_this();
    interactor->forecastExecutor = forecastExecutor ? std::move(forecastExecutor) : KLVForecastExecutor::fullPipelineInstance();

    auto router = std::make_shared<KLVAddReportRouter>();
    router->transitionHandler = view;
    auto popupRouter = std::make_shared<KLVPopupRouter>();
    popupRouter->setViewController(view);

    auto presenter = std::make_shared<KLVAddReportPresenter>();
    presenter->view = view;
    presenter->interactor = interactor;
    presenter->router = router;
    presenter->popupRouter = popupRouter;
    auto imagePickerRouter = std::make_shared<KLVImagePickerRouter>();
    imagePickerRouter->viewController = view;
    presenter->imagePickerRouter = imagePickerRouter;

    interactor->output = presenter;
    // Once the local pointers end, this link alone keeps the presenter alive, and with it the
    // interactor and the routers. The caller therefore has to hold the returned screen, not just
    // its moduleInput, which is weak.
    view->output = presenter;
    view->setModuleInput(presenter);
    return view;
}

}  // namespace kelvra

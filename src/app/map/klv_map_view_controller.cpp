/*
 * Runs the map screen: it builds the map view with its legend, date selector, buttons and settings
 * panel, and draws the forecast frame over the map through an animation manager. Data comes in
 * through setters that keep it and pass it to the views. Touches go out to `output_`, and choices
 * such as map type, opacity and resolution are stored in the shared session. The animation manager
 * is released when the screen has disappeared and made again on the next appearance. Delayed
 * callbacks hold the screen weakly.
 */
#include "app/map/klv_map_view_controller.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_location_manager.h"
#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/segments/klv_grouped_segment_cell.h"
#include "app/form/klv_form_action.h"
#include "app/map/klv_map_styler.h"
#include "app/map/views/klv_map_legend_cell.h"
#include "app/map/views/klv_map_status_views.h"
#include "app/offline/klv_offline_map_layer_manager.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/search/klv_favorite_manager.h"
#include "app/styles/app_theme.h"
#include "app/styles/segment_cell_style.h"
#include "app/styles/throbber_cell_style.h"
#include "app/ui_foundation/popups/alert_banner.h"
#include "app/wind_animation/klv_forecast_animation_manager.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/diagnostic_log.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"
#include "platform/graphics/image.h"
#include "platform/map/map_style.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {

constexpr const char* kScreenMapEvent = "screen_map";
constexpr const char* kChangeMapTypeEvent = "map_settings_change_map_type";
constexpr double kFadeDuration = 1.0;
constexpr double kLoadingStartProgress = 0.05;

// The analytics value of a map type; none for a type the map does not know.
const char* mapTypeEventValue(std::int64_t mapType) {
    switch (mapType) {
        case 0: return "map_settings_selected_map";
        case 1: return "map_settings_selected_satellite";
        case 2: return "map_settings_selected_hybrid";
        case 3: return "map_settings_selected_basic";
        default: return nullptr;
    }
}

// The kit's type for a stored map type: the basic map (3) is the normal one under its own tiles.
std::optional<map::MapType> kitMapType(std::int64_t mapType) {
    switch (mapType) {
        case 0:
        case 3: return map::MapType::Normal;
        case 1: return map::MapType::Satellite;
        case 2: return map::MapType::Hybrid;
        default: return std::nullopt;
    }
}

// There is no imagery for the satellite and hybrid maps: they draw the normal base map.
void ensureBaseMapForType(map::MapType type) {
    // The normal type needs nothing, as its template is the one the other types borrow.
    if (type == map::MapType::Normal) return;
    const std::string name(map::styleNameForMapType(type));
    // A style that already has a template keeps it, so a second call for the same type registers
    // nothing.
    if (map::BaseMapCatalog::templateForStyle(name)) return;
    if (auto normal = map::BaseMapCatalog::templateForStyle(map::styleNameForMapType(map::MapType::Normal))) {
        map::BaseMapCatalog::registerStyle(name, *normal);
    }
}

// Height of the settings panel when it is created: 90 on a pad, else 110 from a long side of 812
// up, so 896 gives 110 and 736 gives 90. The next layout pass replaces it with the height of the
// date panel.
double mapSettingsViewHeight() {
    const auto device = DeviceProfile::current();
    if (device.isPad()) return 90;
    return device.longSide() >= 812 ? 110 : 90;
}

}  // namespace

KLVMapViewController::KLVMapViewController() {
    // The counter goes up here and down in the destructor, so the two calls must stay paired for
    // it to match the number of live map screens.
    KLVMapViewControllerCounter::increaseMapViewControllerCounter();
    KLVLogEventOnBothLoggers(kScreenMapEvent);
}

KLVMapViewController::~KLVMapViewController() {
    diagnosticLog(DiagnosticLevel::info, "map dealloc");
    // Observers are registered under the raw `this` pointer, so the registrations are removed
    // before another object can take over that address.
    NotificationCenter::defaultCenter().removeObserver(this);
    // Covers a screen that is destroyed without `viewDidDisappear` having run.
    p_releaseForecastAnimationManager();
    KLVMapViewControllerCounter::decreaseMapViewControllerCounter();
}

// Needs the screen to be owned by a shared pointer already: in the constructor and the destructor
// `shared_from_this` throws. Setup that hands out the screen as a delegate or takes a weak
// reference therefore belongs in `viewDidLoad` or later.
std::shared_ptr<KLVMapViewController> KLVMapViewController::p_self() {
    return std::static_pointer_cast<KLVMapViewController>(shared_from_this());
}

// ---- opener

void KLVMapViewController::didSelectItemWithIndex(std::int64_t index) {
    // An index outside `dates` is ignored and the earlier choice stays: with 5 dates, 0 to 4 are
    // accepted, and with no dates nothing is.
    if (index < 0 || index >= static_cast<std::int64_t>(dates.size())) return;
    selectedTimeColumnIndex = index;
}

void KLVMapViewController::configureSelectedDate(std::optional<Date> date, std::uint64_t model) {
    configuredDate = date;
    forecastModel = model;
    // Both values are kept above in any case; the module input is held weakly and is told only
    // while it still exists.
    if (auto input = moduleInput_.lock()) input->configureSelectedDate(date, model);
}

TimeZone KLVMapViewController::timeZone() const {
    // The spot's zone is used when its name is set and known. An empty or unknown name, or a map
    // without a spot, falls back to the device's zone.
    if (spot && !spot->timeZoneName.empty()) {
        if (auto zone = TimeZone::named(spot->timeZoneName)) return *zone;
    }
    return TimeZone::system();
}

// ---- screen

void KLVMapViewController::viewDidLoad() {
    KLVNewMapTransitionHandler::viewDidLoad();
    auto root = view();
    actionBus_ = std::make_shared<KLVFormActionBus>();
    markerManagerNew_ = KLVMarkerManagerNew::sharedManager();
    markerManagerNew_->setDelegate(std::static_pointer_cast<KLVMarkerManagerNewDelegate>(p_self()));
    root->setBackgroundColor(*KLVAppTheme::colorTheme()->mainBgColor);

    // The map view comes first: the offline layer manager and the animation manager are built over
    // `mapView_`, and the subviews added later lie above it.
    p_setupMapView();
    overlayView_ = std::make_shared<ZTMMapOverlayView>();
    root->addSubview(overlayView_);
    offlineMapLayerManager_ =
        std::make_shared<KLVOfflineMapLayerManager>(KLVOfflineModeDetector::sharedInstance(), mapView_);

    datesSegmentView_ = std::make_shared<KLVGroupedSegmentCell>();
    datesSegmentView_->setStyle(KLVGroupedSegmentCellStyle::mapDatesStyle());
    datesSegmentView_->setActionsDelegate(actionBus_);
    root->addSubview(datesSegmentView_);
    bottomThrobberView_ = std::make_shared<KLVThrobberCell>();
    bottomThrobberView_->setHidden(true);
    bottomThrobberView_->setStyle(KLVThrobberCellStyle::defaultWhiteStyle());
    bottomThrobberView_->setViewModel(std::make_shared<KLVThrobberViewModel>());
    root->addSubview(bottomThrobberView_);
    offlineStatusView_ = std::make_shared<KLVOfflineStatusView>();
    offlineStatusView_->setHidden(true);
    root->addSubview(offlineStatusView_);

    // While this is set `beginRender` does nothing; `setMapData` clears it.
    isMapDataLoading_ = true;
    if (!dates.empty()) didSelectItemWithIndex(selectedTimeColumnIndex);
    p_setupMapSettingsView();
    p_setupBackButton();

    legendView_ = std::make_shared<KLVMapLegendCell>(Rect(0, 0, root->bounds().size.width, kLegendHeight));
    legendView_->setStyle(KLVMapLegendCellStyle::mapStyle());
    // The gesture, notification and timer callbacks below share this weak reference, so none of
    // them keeps the screen alive, and each does nothing once it is gone.
    std::weak_ptr<KLVMapViewController> weak = p_self();
    legendView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->p_didPressOnLegendView();
    }));
    // A legend model set before the view was loaded was only stored, so it is handed over now.
    if (topLegendViewModel_) legendView_->setViewModel(topLegendViewModel_);
    root->addSubview(legendView_);

    p_setupButtonsOverlay();

    p_setupForecastAnimationManager();

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, KLVFavoriteManager::kEventFavoriteChanged, [weak](const Notification&) {
        if (auto self = weak.lock()) self->didFavoriteSpotChanged();
    });
    center.addObserver(this, kKLVAppColorThemeDidChangeNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->p_applyColorTheme();
    });
    // Location updates are observed only when the manager's status is 0 at this moment; a later
    // change of status adds no observer here.
    if (YQLocationManager::manager()->status() == 0) {
        center.addObserver(this, kEventLocationManagerDidUpdateLocation, [weak](const Notification&) {
            if (auto self = weak.lock()) self->p_didChangeLocation();
        });
    }
    // Comes after the views and managers have been made, so that whatever the output sets in reply
    // finds them in place.
    if (output_) output_->didTriggerViewReadyEvent();
    dispatchAfter(3.0, MainQueue::shared(), [weak] {
        if (auto self = weak.lock()) self->p_showTips();
    });
}

void KLVMapViewController::viewWillAppear(bool animated) {
    KLVNewMapTransitionHandler::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
    Application::shared().setStatusBarHidden(true, false);
    if (!dates.empty()) didSelectItemWithIndex(selectedTimeColumnIndex);
    if (output_) output_->viewWillAppear();
}

void KLVMapViewController::viewDidAppear(bool animated) {
    KLVNewMapTransitionHandler::viewDidAppear(animated);
    // `viewDidDisappear` drops the manager, so a screen that is shown again, for example after
    // another one was popped off it, needs a new one. On the first appearance the one made in
    // `viewDidLoad` is still there.
    if (!forecastAnimationManager_) p_setupForecastAnimationManager();
    forecastAnimationManager_->startAnimation();
    // Comes after the start on purpose: it leads to `p_applyOpacity`, which stops the animation
    // again when the stored opacity is 0.
    setupForecastAnimationView();
    YQSession::session()->incrementMapAppears();
}

void KLVMapViewController::viewWillDisappear(bool animated) {
    // `viewWillAppear` hid the bar; it is given back here so that the next screen on the stack has
    // it.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    KLVNewMapTransitionHandler::viewWillDisappear(animated);
}

void KLVMapViewController::viewDidDisappear(bool animated) {
    KLVNewMapTransitionHandler::viewDidDisappear(animated);
    // The manager is freed rather than paused. The frame stays in `mapData_`, from which the next
    // manager is filled.
    p_releaseForecastAnimationManager();
}

void KLVMapViewController::viewWillTransitionToSize(Size size, TransitionContext* coordinator) {
    KLVNewMapTransitionHandler::viewWillTransitionToSize(size, coordinator);
    if (isViewLoaded()) view()->setNeedsLayout();
}

void KLVMapViewController::didBackButtonPressed() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLVMapViewController::p_setupMapView() {
    auto session = YQSession::session();
    // The camera starts at the spot, else at the last known location, else at the default point.
    // With neither spot nor location, `p_didChangeLocation` can still move it when a location
    // arrives.
    map::Coordinate target{kDefaultLatitude, kDefaultLongitude};
    if (spot) {
        target = {spot->lat, spot->lon};
    } else if (auto location = YQLocationManager::manager()->location()) {
        target = location->coordinate();
    }
    const double lastZoom = session->lastMapZoom();
    // A stored zoom of 0 stands for no saved zoom, so the default is used; a stored 7.5 is used as
    // it is.
    const float zoom = lastZoom == 0 ? kDefaultZoom : static_cast<float>(lastZoom);
    const Size size = view()->bounds().size;
    mapView_ = map::MapView::mapWithFrame(
        Rect(0, kLegendHeight, size.width, size.height - kBottomPanelMinHeight - kLegendHeight),
        map::CameraPosition::cameraWithTarget(target, zoom));
    mapView_->settings().rotateGestures = false;
    mapView_->settings().tiltGestures = false;
    mapView_->setMyLocationEnabled(true);
    mapView_->setMinZoom(1, 20);
    const std::int64_t mapType = session->mapType();
    // Type 3 leaves the map view with the type it was created with, and so does a stored type that
    // `kitMapType` does not know.
    if (mapType != 3) {
        if (auto type = kitMapType(mapType)) {
            // Must come before the type is set, so that the style has a template when the map view
            // switches to it.
            ensureBaseMapForType(*type);
            mapView_->setMapType(*type);
        }
    }
    KLVMapStyler().applyDefaultStyleOnMap(mapView_);
    view()->addSubview(mapView_);
    if (spot) placeCurrentMarker();
}

void KLVMapViewController::p_setupMapSettingsView() {
    auto session = YQSession::session();
    const Size size = view()->bounds().size;
    // The panel starts with its top at the view's height, just below the bottom edge, so it is out
    // of sight at first.
    mapSettingsView_ = std::make_shared<KLVMapSettingsView>(Rect(0, size.height, size.width, mapSettingsViewHeight()));
    mapSettingsView_->setDelegate(std::static_pointer_cast<KLVMapSettingsViewDelegate>(p_self()));
    mapSettingsView_->setOpacity(session->mapSliderOpacity());
    mapSettingsView_->setMapType(session->mapType());
    mapSettingsView_->setIsSpotsSelected(session->mapSpots());
    mapSettingsView_->setIsMeteostationsSelected(session->mapMeteostations());
    view()->addSubview(mapSettingsView_);
}

void KLVMapViewController::p_setupBackButton() {
    auto colorTheme = KLVAppTheme::colorTheme();
    auto theme = KLVAppTheme::defaultTheme();
    // Under the main theme the button lets a little of the map show through; under other themes it
    // is opaque.
    const double alpha = colorTheme->type == KLVColorThemeType::Main ? 0.95 : 1.0;
    backButton_ = Button::withType(Button::Type::Custom);
    backButton_->setBackgroundImage(Image::withColor(colorTheme->mainBgColor->withAlpha(alpha)),
                                    ControlState::Normal);
    backButton_->layer().setCornerRadius(theme->contentCornerRadius());
    backButton_->setClipsToBounds(true);
    backButton_->setTintColor(*colorTheme->mainTintColor);
    backButton_->setContentEdgeInsets(EdgeInsets(9, 9, 9, 9));
    backButton_->setImage(Image::namedOrPlaceholder("cmn_back"), ControlState::Normal);
    // Template rendering paints the icon in the tint colour set above instead of its own colours,
    // so it follows the theme.
    backButton_->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    backButton_->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    backButton_->sizeToFit();
    std::weak_ptr<KLVMapViewController> weak = p_self();
    backButton_->addAction(
        [weak](Control&, unsigned) {
            if (auto self = weak.lock()) self->didBackButtonPressed();
        },
        ControlEvent::TouchUpInside);
    view()->addSubview(backButton_);
}

void KLVMapViewController::p_setupButtonsOverlay() {
    buttonsOverlayView_ = std::make_shared<KLVMapButtonsOverlayView>();
    if (forecastModelsViewModel_) buttonsOverlayView_->setModelsViewModel(forecastModelsViewModel_);
    if (parameterModelsViewModel_) buttonsOverlayView_->setParametesViewModel(parameterModelsViewModel_);
    buttonsOverlayView_->setDelegate(std::static_pointer_cast<KLVMapButtonsOverlayViewDelegate>(p_self()));
    view()->addSubview(buttonsOverlayView_);
    // A new overlay does not know the stored settings, so its HD and burbs buttons are brought in
    // line with the session here. This also covers the overlay that is rebuilt on a theme change.
    updateMapResolutionButton();
    updateWindVisualisationTypeButton();
}

void KLVMapViewController::p_applyColorTheme() {
    if (!isViewLoaded()) return;
    view()->setBackgroundColor(*KLVAppTheme::colorTheme()->mainBgColor);
    if (datesSegmentView_) datesSegmentView_->setStyle(KLVGroupedSegmentCellStyle::mapDatesStyle());
    if (legendView_) legendView_->setStyle(KLVMapLegendCellStyle::mapStyle());
    // The button takes its colours only when it is built, so it is replaced rather than restyled.
    // `p_setupBackButton` overwrites `backButton_`, so the old button must leave its superview
    // first or it would stay on screen.
    if (backButton_) {
        backButton_->removeFromSuperview();
        p_setupBackButton();
    }
    if (buttonsOverlayView_) {
        // The hidden state is held by the overlay itself, so it is read before the old overlay is
        // replaced and then set on the new one.
        const bool burbsHidden = buttonsOverlayView_->burbsHidden();
        buttonsOverlayView_->removeFromSuperview();
        p_setupButtonsOverlay();
        buttonsOverlayView_->setBurbsHidden(burbsHidden);
    }
    // The rebuilt views were added above all the others, so the front order is restored. They also
    // lack their final frames, which the layout pass requested next gives them.
    setupForecastAnimationView();
    view()->setNeedsLayout();
    if (output_) output_->didUpdateColorTheme();
}

void KLVMapViewController::p_setupForecastAnimationManager() {
    forecastAnimationManager_ = std::make_shared<KLVForecastAnimationManager>(
        mapView_, std::static_pointer_cast<map::MapViewDelegate>(p_self()));
    // A frame may already be here when the manager was dropped while the screen was hidden.
    // Without a frame the manager gets an empty colour functor.
    forecastAnimationManager_->setMapData(mapData_);
    forecastAnimationManager_->setColorFunctor(mapData_ ? mapData_->klv_colorFunctorForCurrentLayer()
                                                        : KLVColorFunctor());
    forecastAnimationManager_->startAnimation();
}

void KLVMapViewController::p_releaseForecastAnimationManager() {
    // With no manager there is nothing to undo, so the destructor may call this after
    // `viewDidDisappear` already has.
    if (!forecastAnimationManager_) return;
    forecastAnimationManager_->stopAnimation();
    forecastAnimationManager_.reset();
    // The manager hands the map view back to its screen delegate; a hidden screen takes no map
    // messages until the manager is made again.
    if (mapView_) mapView_->setDelegate({});
}

void KLVMapViewController::viewWillLayoutSubviews() {
    KLVNewMapTransitionHandler::viewWillLayoutSubviews();
    if (forecastAnimationManager_) forecastAnimationManager_->layoutSubviews();
    auto root = view();
    const Size size = root->bounds().size;
    // Layout can run many times, so the map is centred on the selected marker only when the size
    // has changed, as on rotation. Otherwise every pass would undo the user's panning.
    if (size != cachedViewSize_) {
        cachedViewSize_ = size;
        if (selectedMarker) {
            centerMapWithCoordinate(selectedMarker->position());
            p_layoutMapDetailView();
        }
    }

    const EdgeInsets insets = root->safeAreaInsets();
    double panelBase = kBottomPanelMinHeight;
    if (insets.bottom > 0) {
        panelBase += insets.bottom;
        // With a bottom inset the status bar that `viewWillAppear` hid is shown again; without one
        // this pass leaves it as it is.
        Application::shared().setStatusBarHidden(false, false);
    }
    const double width = size.width;
    const double height = size.height;

    // The frames build on each other: the legend gives the top of the map and the selector gives
    // its bottom, so both are placed before the map, the badge and the buttons.
    if (legendView_) legendView_->setFrame(Rect(insets.left, insets.top, width - insets.left - insets.right, kLegendHeight));
    const double legendBottom = legendView_ ? legendView_->frame().maxY() : kLegendHeight;

    // The selector keeps its fitting height above the bottom inset: measured against the panel
    // base with the inset added, it would lose the inset's height whenever it fits more than 91.
    double panelHeight = panelBase;
    if (datesSegmentView_) {
        const double fitting = datesSegmentView_->sizeThatFits(Size(width, HUGE_VAL)).height;
        // With a base of 91 and a bottom inset of 34, `panelBase` is 125. A selector that fits 120
        // gives a panel height of 154 and keeps its 120; one that fits 80 gives the minimum of 125
        // and is stretched to 91.
        panelHeight = std::max(fitting + insets.bottom, panelBase);
        const Rect panel(0, height - panelHeight, width, panelHeight - insets.bottom);
        datesSegmentView_->setFrame(panel);
        // The throbber takes the same rectangle, because `startLoadingDates` and
        // `stopLoadingDates` swap the two in place.
        if (bottomThrobberView_) bottomThrobberView_->setFrame(panel);
    }

    if (mapView_) {
        mapView_->setFrame(Rect(0, legendBottom, width, height - legendBottom - panelHeight));
        if (overlayView_) overlayView_->setFrame(mapView_->frame());
    }
    if (offlineStatusView_) {
        const Size badge = offlineStatusView_->sizeThatFits(Size(width, HUGE_VAL));
        // The badge lies over the lower right corner of the map, 12 points in from the edge and 2
        // points above the panel.
        offlineStatusView_->setFrame(
            Rect(width - badge.width - 12, height - panelHeight - badge.height - 2, badge.width, badge.height));
    }
    if (buttonsOverlayView_) {
        const double top = legendBottom + 10;
        double overlayWidth = width;
        // In this orientation the overlay ends where the right inset begins; in the others it
        // spans the full width.
        if (Application::shared().statusBarOrientation() == InterfaceOrientation::LandscapeLeft) {
            overlayWidth -= insets.right;
        }
        buttonsOverlayView_->setFrame(Rect(0, top, overlayWidth, height - top - panelHeight - 5));
    }
    if (backButton_) {
        const Size button = backButton_->sizeThatFits(size);
        backButton_->setFrame(Rect(KLVAppTheme::defaultTheme()->screenLeftPadding(), legendBottom + 10, button.width,
                                   button.height));
    }
    if (mapSettingsView_) {
        // The flag picks the place, so a layout pass does not undo a shown or hidden panel: it
        // either covers the date panel or lies just below the bottom edge.
        mapSettingsView_->setFrame(
            Rect(0, isMapSettingsViewOnScreen_ ? height - panelHeight : height, width, panelHeight));
    }
    if (loadingView_) {
        // Two thirds of the width, centred: a width of 375 gives 250, starting at 62.5.
        // `startLoading` uses the same rule for its first frame, but only this pass adds the top
        // inset.
        const double loadingWidth = width / 1.5;
        loadingView_->setFrame(Rect((width - loadingWidth) / 2, insets.top + 32, loadingWidth, 40));
    }
}

// ---- view input

void KLVMapViewController::startLoadingDates() {
    if (datesSegmentView_) datesSegmentView_->setHidden(true);
    if (bottomThrobberView_) bottomThrobberView_->setHidden(false);
}

void KLVMapViewController::stopLoadingDates() {
    if (datesSegmentView_) datesSegmentView_->setHidden(false);
    if (bottomThrobberView_) bottomThrobberView_->setHidden(true);
}

void KLVMapViewController::startLoading() {
    auto root = view();
    // The view is made on first use and kept afterwards, since `stopLoading` only hides it. Until
    // then `setLoadingProgress` and `stopLoading` have nothing to act on and do nothing.
    if (!loadingView_) {
        const double width = root->bounds().size.width / 1.5;
        loadingView_ = std::make_shared<ZTMLoadingView>(
            Rect((root->bounds().size.width - width) / 2, 32, width, 40));
        loadingView_->setLoadingDescription(localizedString("loading_map_data"));
        loadingView_->setProgress(kLoadingStartProgress);
        loadingView_->setAlpha(0);
        loadingView_->setHidden(true);
        root->addSubview(loadingView_);
    }
    loadingView_->setProgress(kLoadingStartProgress);
    // A hidden view starts transparent so that it fades in. One that is already visible gets full
    // alpha, so a second `startLoading` does not make it blink.
    loadingView_->setAlpha(loadingView_->isHidden() ? 0 : 1);
    loadingView_->setHidden(false);
    std::weak_ptr<ZTMLoadingView> weakLoading = loadingView_;
    ViewAnimation::animate(kFadeDuration, [weakLoading] {
        if (auto loading = weakLoading.lock()) loading->setAlpha(1);
    });
}

void KLVMapViewController::setLoadingProgress(double progress) {
    if (loadingView_) loadingView_->setProgress(progress);
}

void KLVMapViewController::stopLoading() {
    if (!loadingView_) return;
    std::weak_ptr<ZTMLoadingView> weakLoading = loadingView_;
    ViewAnimation::animate(
        kFadeDuration,
        [weakLoading] {
            if (auto loading = weakLoading.lock()) loading->setAlpha(0);
        },
        [weakLoading](bool) {
            if (auto loading = weakLoading.lock()) loading->setHidden(true);
        });
}

void KLVMapViewController::showNoInternetConnection() {
    if (!isViewLoaded()) return;
    // The window is preferred as host, so that the alert is not limited to this view's bounds. A
    // view that is loaded but not in a window hosts the alert itself.
    View* host = view()->window() ? static_cast<View*>(view()->window()) : view().get();
    std::weak_ptr<KLVMapViewController> weak = p_self();
    YQAlertView::showInView(*host, localizedString("alert_view_no_internet"), [weak] {
        if (auto self = weak.lock(); self && self->output_) self->output_->didPressOnNoInternetError();
    });
}

void KLVMapViewController::showLoadFailure(const std::string& description) {
    if (!isViewLoaded()) return;
    View* host = view()->window() ? static_cast<View*>(view()->window()) : view().get();
    // The text is put inside a longer sentence, so its trailing dots and spaces are dropped:
    // "Timed out. " becomes "Timed out". A text made only of dots and spaces ends up empty.
    std::string reason = description;
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
    std::weak_ptr<KLVMapViewController> weak = p_self();
    YQAlertView::showInView(*host, stringWithFormat(localizedString("map_load_failed_tap_to_retry"), {reason}), [weak] {
        // Leads to the same output call as the alert for a missing connection, so both failures
        // share one path.
        if (auto self = weak.lock(); self && self->output_) self->output_->didPressOnNoInternetError();
    });
}

LocationCoordinate2D KLVMapViewController::cameraCurrentCenterCoordinates() {
    // Without a map view the answer is a value-initialised coordinate, not an error.
    return mapView_ ? mapView_->camera().target : LocationCoordinate2D{};
}

void KLVMapViewController::setForecastModelsViewModel(std::shared_ptr<KLVSegmentViewModel> viewModel) {
    // Compares the pointers, not the contents, so changes made inside the same model object are
    // not passed on here. A new model set before the overlay exists is only stored, and
    // `p_setupButtonsOverlay` applies it.
    if (viewModel == forecastModelsViewModel_) return;
    forecastModelsViewModel_ = std::move(viewModel);
    if (buttonsOverlayView_) buttonsOverlayView_->setModelsViewModel(forecastModelsViewModel_);
}

void KLVMapViewController::setParameterModelsViewModel(std::shared_ptr<KLVSegmentViewModel> viewModel) {
    if (viewModel == parameterModelsViewModel_) return;
    parameterModelsViewModel_ = std::move(viewModel);
    if (buttonsOverlayView_) buttonsOverlayView_->setParametesViewModel(parameterModelsViewModel_);
}

void KLVMapViewController::setTopLegendViewModel(std::shared_ptr<KLVMapLegendViewModel> viewModel) {
    if (viewModel == topLegendViewModel_) return;
    topLegendViewModel_ = std::move(viewModel);
    if (legendView_) legendView_->setViewModel(topLegendViewModel_);
}

void KLVMapViewController::setDatesViewModel(std::shared_ptr<KLVGroupedSegmentViewModel> viewModel) {
    if (viewModel == datesViewModel_) return;
    datesViewModel_ = std::move(viewModel);
    if (!datesSegmentView_) return;
    datesSegmentView_->setViewModel(datesViewModel_);
    // New items can change the selector's fitting height, on which the panel, map and button
    // frames depend, so the layout is redone at once.
    viewWillLayoutSubviews();
}

void KLVMapViewController::setMapData(GFSMapDataPtr mapData) {
    std::weak_ptr<KLVMapViewController> weak = p_self();
    // Everything in the lambda touches views or the manager, so it runs on the main thread. A
    // frame that arrives after the screen is gone is dropped.
    KLVRunOnMainThread([weak, mapData = std::move(mapData)] {
        auto self = weak.lock();
        if (!self) return;
        self->mapData_ = mapData;
        // Cleared for a null frame too, so an empty result also ends the loading state.
        self->isMapDataLoading_ = false;
        self->stopLoading();
        self->updateWindVisualisationTypeButton();
        self->updateWindVisualisation();
        // Without a manager, as on a hidden screen, the frame just stays in `mapData_`, and
        // `p_setupForecastAnimationManager` picks it up later.
        if (auto& manager = self->forecastAnimationManager_) {
            manager->setColorFunctor(mapData ? mapData->klv_colorFunctorForCurrentLayer() : KLVColorFunctor());
            manager->setMapData(mapData);
            manager->setForcedAlpha(YQSession::session()->mapSliderOpacity());
            manager->startAnimation();
        }
    });
}

void KLVMapViewController::setDatesFromOffline(bool fromOffline) {
    if (fromOffline == datesFromOffline_) return;
    datesFromOffline_ = fromOffline;
    std::weak_ptr<KLVMapViewController> weak = p_self();
    // The flag changes at once, while the badge follows on the main queue. Each block carries its
    // own value, so after two quick changes the last one stands.
    MainQueue::shared().async([weak, fromOffline] {
        if (auto self = weak.lock(); self && self->offlineStatusView_) self->offlineStatusView_->setHidden(!fromOffline);
    });
}

void KLVMapViewController::setShowBurbsButton(bool show) {
    if (buttonsOverlayView_) buttonsOverlayView_->setBurbsHidden(!show);
}

// Before the overlay exists there is no button to show, so the answer is false.
bool KLVMapViewController::showBurbsButton() const { return buttonsOverlayView_ && !buttonsOverlayView_->burbsHidden(); }

void KLVMapViewController::setSelectedDate(std::optional<Date> date) {
    selectedDate_ = date;
    if (!datesSegmentView_) return;
    if (date) {
        // Items are selected by their date in seconds as text: 1700000000.0 becomes "1700000000".
        // The format rounds to whole seconds, so a fraction does not appear in the identifier. No
        // date gives the empty identifier.
        datesSegmentView_->setSelectedItemIdentifier(stringWithFormat("%.0lf", {date->seconds}));
    } else {
        datesSegmentView_->setSelectedItemIdentifier(KLVIdentifier());
    }
}

map::MapCore* KLVMapViewController::mapView() { return mapView_.get(); }

// ---- wind overlay, buttons and settings

void KLVMapViewController::setupForecastAnimationView() {
    updateWindVisualisation();
    // The views are raised one after another, so the list is also the stacking order:
    // `overlayView_` ends up lowest of these and the buttons end up on top. Views that have not
    // been made yet are skipped.
    for (const std::shared_ptr<View>& front :
         std::initializer_list<std::shared_ptr<View>>{overlayView_, legendView_, backButton_, bottomThrobberView_,
                                                      datesSegmentView_, mapSettingsView_, offlineStatusView_,
                                                      buttonsOverlayView_}) {
        if (front) view()->bringSubviewToFront(front.get());
    }
}

void KLVMapViewController::updateWindVisualisation() {
    if (!forecastAnimationManager_) return;
    auto session = YQSession::session();
    p_applyOpacity(session->mapSliderOpacity());
    // Without a frame the map counts as a wind layer. Wind and gust get the animation and the
    // stored type. Another layer gets type 0, while the session keeps the user's choice for the
    // next wind frame.
    const bool windLayer =
        !mapData_ || mapData_->layer() == KLVMapForecastLayerWind || mapData_->layer() == KLVMapForecastLayerGust;
    forecastAnimationManager_->setWindAnimationEnabled(windLayer);
    forecastAnimationManager_->setVisualizationType(windLayer ? static_cast<int>(session->windVisualizationType()) : 0);
}

void KLVMapViewController::updateMapResolutionButton() {
    // Only resolution 2 shows the button as on; 0 and 1 both show it as off.
    if (buttonsOverlayView_) buttonsOverlayView_->setHdEnabled(YQSession::session()->mapResolution() == 2);
}

void KLVMapViewController::updateWindVisualisationTypeButton() {
    if (buttonsOverlayView_) buttonsOverlayView_->setBurbsEnabled(YQSession::session()->windVisualizationType() == 1);
}

void KLVMapViewController::hideMapSettingsView() {
    // Cleared before the animation, so that a layout pass during it places the panel below the
    // edge instead of bringing it back.
    isMapSettingsViewOnScreen_ = false;
    if (!mapSettingsView_) return;
    std::weak_ptr<KLVMapSettingsView> weakPanel = mapSettingsView_;
    const double bottom = view()->bounds().size.height;
    ViewAnimation::animate(0.1, [weakPanel, bottom] {
        auto panel = weakPanel.lock();
        if (!panel) return;
        Rect frame = panel->frame();
        frame.origin.y = bottom;
        panel->setFrame(frame);
    });
}

void KLVMapViewController::beginRender() {
    // Called when the camera has come to rest. While a frame is still awaited, or after the
    // manager was released, the call is ignored.
    if (forecastAnimationManager_ && !isMapDataLoading_) forecastAnimationManager_->startAnimation();
}

void KLVMapViewController::p_didChangeLocation() {
    // The flag is set on the first use and not cleared here, so later updates leave the user's
    // camera alone. A map with a spot stays on it.
    if (isCenteringOnLocation_ || spot || !mapView_) return;
    auto location = YQLocationManager::manager()->location();
    if (!location) return;
    isCenteringOnLocation_ = true;
    mapView_->setCamera(map::CameraPosition::cameraWithTarget(location->coordinate(), mapView_->camera().zoom));
}

void KLVMapViewController::p_didPressOnLegendView() {
    if (output_) output_->didPressOnLegendView();
}

std::shared_ptr<View> KLVMapViewController::tipsContainer() const { return buttonsOverlayView_; }

std::vector<std::shared_ptr<KLVTip>> KLVMapViewController::p_showTips() {
    std::vector<std::shared_ptr<KLVTip>> scheduled;
    if (!buttonsOverlayView_) return scheduled;
    auto queue = KLVTipsQueue::sharedInstance();
    auto search = KLVTip::klv_mapSearchButton();
    queue->scheduleTip(search, buttonsOverlayView_->searchButton(), tipsContainer());
    scheduled.push_back(search);
    auto session = YQSession::session();
    // The settings tip needs the test to be on and either a second appearance of the map or a
    // launch after an update. With a count of 1 and no update, only the search tip is scheduled.
    if (KLVABTestingService::sharedInstance().abTipsOnSportFilter() &&
        (session->numberOfMapAppears() >= 2 || session->isLaunchAfterUpdate())) {
        auto settings = KLVTip::klv_mapSettingsButton();
        queue->scheduleTip(settings, buttonsOverlayView_->settingsButton(), tipsContainer());
        scheduled.push_back(settings);
    }
    return scheduled;
}

void KLVMapViewController::buttonOverlayDidPressOnSearchButton(KLVMapButtonsOverlayView& /*overlay*/) {
    // The user has just found the button the tip points to, so the tip is taken away.
    KLVTipsQueue::sharedInstance()->dismissTip(KLVTip::klv_mapSearchButton());
    if (output_) output_->didPressOnSearch();
}

void KLVMapViewController::buttonOverlayDidPressOnHDButton(KLVMapButtonsOverlayView& /*overlay*/) {
    auto session = YQSession::session();
    std::int64_t resolution = session->mapResolution();
    // From 0 a press gives 1; after that, presses alternate between 2 and 1. Another value is
    // stored back unchanged. The session is written first because `updateMapResolutionButton`
    // reads it.
    if (resolution == 0) {
        resolution = 1;
    } else if (resolution == 1) {
        resolution = 2;
    } else if (resolution == 2) {
        resolution = 1;
    }
    session->setMapResolution(resolution);
    updateMapResolutionButton();
    if (output_) output_->didChangeResolution();
}

void KLVMapViewController::buttonOverlayDidPressOnBurbs(KLVMapButtonsOverlayView& /*overlay*/) {
    auto session = YQSession::session();
    const std::uint32_t type = session->windVisualizationType();
    // `1 - type` swaps 0 and 1. A larger type is left alone, as the unsigned subtraction would
    // wrap: 1 - 2 gives 4294967295.
    if (type == 0 || type == 1) session->setWindVisualizationType(1 - type);
    updateWindVisualisationTypeButton();
    updateWindVisualisation();
}

void KLVMapViewController::buttonOverlayDidPressOnUserLocation(KLVMapButtonsOverlayView& /*overlay*/) {
    auto location = YQLocationManager::manager()->location();
    if (!location || !mapView_) return;
    // The update names only a target and no zoom. Without a known location the press has no
    // effect.
    mapView_->animateWithCameraUpdate(map::CameraUpdate::setTarget(location->coordinate()));
}

void KLVMapViewController::buttonOverlayDidPressOnOffline(KLVMapButtonsOverlayView& /*overlay*/) {
    if (output_) output_->didPressOnOffline();
}

void KLVMapViewController::buttonOverlayDidPressOnSettings(KLVMapButtonsOverlayView& /*overlay*/) {
    if (output_) output_->showMapSettings();
}

void KLVMapViewController::buttonOverlayDidSelectParameterModelViewModel(KLVMapButtonsOverlayView& /*overlay*/,
                                                                         const KLVSegmentItemViewModelPtr& item) {
    // The output takes the item by reference, so null is ruled out first. An item with an empty
    // identifier names no model and is not passed on.
    if (item && !item->identifier().empty() && output_) output_->didSelectParameterModel(*item);
}

void KLVMapViewController::buttonOverlayDidSelectForecastModelViewModel(KLVMapButtonsOverlayView& /*overlay*/,
                                                                        const KLVSegmentItemViewModelPtr& item) {
    if (item && !item->identifier().empty() && output_) output_->didSelectForecastModel(*item);
}

void KLVMapViewController::didMapTypeChangedWithMapType(long mapType) {
    YQSession::session()->setMapType(static_cast<std::int32_t>(mapType));
    if (output_) output_->didChangeMapType(mapType);
    p_applyMapType(mapType);
}

void KLVMapViewController::p_applyMapType(std::int64_t mapType) {
    const auto type = kitMapType(mapType);
    const char* value = mapTypeEventValue(mapType);
    // Both lookups must give a value: an unknown type changes neither the map nor the analytics.
    if (!type || value == nullptr) return;
    if (mapView_) {
        ensureBaseMapForType(*type);
        mapView_->setMapType(*type);
    }
    const nlohmann::json parameters = {{"mapType", value}};
    KLVLogEventOnBothLoggers(kChangeMapTypeEvent, parameters);
}

void KLVMapViewController::didSpotsOnMapLabelTapped() {
    if (output_) output_->showMapLayersSettings();
}

void KLVMapViewController::didColorProfileLabelTapped() {
    if (output_) output_->didPressOnLegendView();
}

void KLVMapViewController::didSliderValueChangedWithValue(double value) { didOpacityChangedWithOpacity(value); }

void KLVMapViewController::didOpacityChangedWithOpacity(double opacity) {
    // Stored as well as applied, because `updateWindVisualisation` reads the opacity from the
    // session, for example after a new manager has been made.
    YQSession::session()->setMapSliderOpacity(opacity);
    p_applyOpacity(opacity);
}

void KLVMapViewController::p_applyOpacity(double opacity) {
    if (!forecastAnimationManager_) return;
    forecastAnimationManager_->setForcedAlpha(opacity);
    // A fully transparent overlay is stopped rather than drawn.
    if (opacity == 0) {
        forecastAnimationManager_->stopAnimation();
    } else {
        forecastAnimationManager_->startAnimation();
    }
}

void KLVMapViewController::didMarkerChanged() {
    auto session = YQSession::session();
    // The panel's two switches are written to the session before the annotations are updated;
    // without a panel the stored values stand.
    if (mapSettingsView_) {
        session->setMapSpots(mapSettingsView_->isSpotsSelected());
        session->setMapMeteostations(mapSettingsView_->isMeteostationsSelected());
    }
    updateAnnotations();
}

void KLVMapViewController::didSpotTypeToggle() { updateAnnotations(); }

void KLVMapViewController::didMeteostationsToggle() { updateAnnotations(); }

void KLVMapViewController::markerManagerReadyToWork(KLVMarkerManagerNew& /*manager*/) { updateAnnotations(); }

void KLVMapViewController::mapViewDidChangeCameraPosition(map::MapCore& /*map*/, const map::CameraPosition& position) {
    p_layoutMapDetailView();
    // Stored only when it changed: a camera frame must not cost a write.
    auto session = YQSession::session();
    // The saved zoom is the one `p_setupMapView` gives the next map. While the user only pans, the
    // zoom stays equal and nothing is written.
    if (session->lastMapZoom() != position.zoom) session->setLastMapZoom(position.zoom);
}

void KLVMapViewController::mapViewIdleAtCameraPosition(map::MapCore& /*map*/, const map::CameraPosition& /*position*/) {
    // The annotations are updated once the camera rests, not on each camera change, which would
    // repeat the work all through a drag.
    updateAnnotations();
    p_layoutMapDetailView();
    beginRender();
}

}  // namespace kelvra

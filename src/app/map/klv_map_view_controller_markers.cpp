// The map screen's markers, taps, the pinned point's popup and adding a new spot.

#include <algorithm>
#include <any>
#include <atomic>
#include <limits>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/categories/localized_string.h"
#include "app/categories/safe_values.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_features.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_sync.h"
#include "app/map/klv_map_view_controller.h"
#include "app/map/views/klv_map_status_views.h"
#include "app/search/klv_add_new_spot_prompt_view.h"
#include "app/search/klv_favorite_manager.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/popups/yq_hud.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/dispatch.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

// Written only on the main queue, at the start of a pass; read on both queues.
std::atomic<std::int64_t> gMarkersGeneration{0};

// Degrees of latitude; `centerMapWithCoordinate` limits both the latitude it reads off the screen
// and the camera target with it.
constexpr double kMaxCenteredLatitude = 80;
// An anchor is the point of the icon that sits on the coordinate, as a share of its width and
// height. A y of 0.95 stands a pin on its lower end, while the group icon is centred on its
// position.
constexpr Point kSpotAnchor{0.5, 0.95};
constexpr Point kStationAnchor{0.3, 0.95};
constexpr Point kGroupAnchor{0.5, 0.5};
constexpr Point kPlainPinAnchor{0.25, 0.95};

// One sport's pin images. `tag` is a bit mask that may hold several bits: 36 is 4 + 32, so either
// bit matches that row when tested with `&`.
struct SportPin {
    std::int64_t tag;
    const char* image;
    const char* highlightedImage;
};
// In the order they are tried.
constexpr SportPin kSportPins[] = {
    {8, "kite-pin", "kite-pin-highlighted"},  {16, "surf-pin", "surf-pin-highlighted"},
    {128, "sail-pin", "sail-pin-highlighted"}, {64, "fish-pin", "fish-pin-highlighted"},
    {2, "snow-pin", "snow-pin-highlighted"},   {36, "nosport-pin", "nosport-pin"},
};

// Points into the marker's own user data, so it is valid only while the marker keeps that value.
// The pointer form of `any_cast` gives null, not an exception, for empty data or data of another
// type.
const KLVSpotViewModel* markerSpot(const map::Marker& marker) {
    return std::any_cast<KLVSpotViewModel>(&marker.userData());
}

// Tells the plain pin and group markers, which carry no data, from spot and station markers. A
// null marker counts as having none, and `p_reloadPinDetails` relies on that to make the first
// pin.
bool markerHasNoUserData(const std::shared_ptr<map::Marker>& marker) {
    return !marker || !marker->userData().has_value();
}

// The result is on no map and has no user data. A caller that wants a tap on it to open a spot
// must set the data itself.
std::shared_ptr<map::Marker> makeMapMarker(LocationCoordinate2D coordinate, const Image& icon, Point anchor) {
    auto marker = map::Marker::markerWithPosition(coordinate);
    marker->setIcon(icon);
    marker->setGroundAnchor(anchor);
    return marker;
}

// The favourite spots, then the favourite stations, as markers at their stored positions; an item
// the spots database does not hold has no position and is left out.
std::vector<KLVMarker> favoriteMapMarkers() {
    // Called on the global queue by `updateMarkers` while the dates come from the offline store.
    // It ignores the visible region and the session's marker filters. With no database the list is
    // empty and the pass draws nothing.
    std::vector<KLVMarker> list;
    auto db = KLVRealmManager::realm();
    if (!db) return list;
    for (const auto& item : KLVFavoriteManager::sharedInstance().favoritedItems()) {
        std::optional<KLVSpotViewModel> stored;
        if (item.type == KLVSpotViewModelTypeSpot) {
            // Spots are looked up by an integer made from the item's ID, stations by the ID
            // itself. Both lookups are checked twice, for a missing result and for an empty one
            // inside it.
            if (auto spot = db->object<KLVSpot>(intValueSafe(nlohmann::json(item.ID))); spot && *spot)
                stored = (*spot)->spotViewModel();
        } else if (auto station = db->object<KLVMeteostation>(item.ID); station && *station) {
            stored = (*station)->spotViewModel();
        }
        if (!stored) continue;
        // The flag follows from the item being in the favourites list, whatever the database row
        // says.
        stored->favorited = true;
        KLVMarker marker;
        marker.type = item.type != KLVSpotViewModelTypeSpot ? KLVMarkerTypeMet : KLVMarkerTypeSpot;
        // The position has to be read before the next statement moves `stored` away.
        marker.coord = stored->coordinate();
        marker.spotViewModel = std::make_shared<const KLVSpotViewModel>(std::move(*stored));
        list.push_back(std::move(marker));
    }
    return list;
}

}  // namespace

std::int64_t KLVMapViewController::markersGeneration() { return gMarkersGeneration.load(); }

// ---- markers

void KLVMapViewController::updateAnnotations() {
    // The filters go in before the pass starts, because its background step asks the manager for
    // markers and `spotMarkerWithCoord` later reads the tags again to choose an icon.
    if (markerManagerNew_) {
        const auto session = YQSession::session();
        markerManagerNew_->setShowsSpots(session->mapSpots());
        markerManagerNew_->setShowsMeteostations(session->mapMeteostations());
        markerManagerNew_->setShowSpotWithTags(session->mapSpotsTypes());
    }
    updateMarkers();
}

void KLVMapViewController::updateMarkers() {
    // Leaves before the count goes up, so a call that cannot draw does not make a running pass
    // give up.
    if (!mapView_ || !markerManagerNew_) return;
    // Raising the count is what cancels older passes: each one compares its own number with it
    // before listing is handed on, while drawing and before storing. If pass 7 is still listing
    // when pass 8 starts, 7 finds 8 and stops.
    const std::int64_t generation = ++gMarkersGeneration;
    // The corners and zoom are read here, on the main thread, so that the background step works on
    // plain values and never touches the map view.
    const auto projection = mapView_->projection();
    const Size size = mapView_->mapSize();
    const auto upperLeft = projection.coordinateForPoint(Point(0, 0));
    const auto bottomRight = projection.coordinateForPoint(Point(size.width, size.height));
    const float zoom = mapView_->camera().zoom;
    // The old markers leave the map at once, but the vector keeps them until a pass finishes. If
    // this pass is superseded, the next one takes the same markers off again.
    for (const auto& marker : markers) marker->setMap(nullptr);

    const bool fromOffline = datesFromOffline();
    const std::weak_ptr<KLVMapViewController> weakSelf = p_self();
    auto manager = markerManagerNew_;
    // The copied `manager` pointer keeps the marker manager alive during the listing, while the
    // controller is held only weakly. Use no member in this body: `[=]` would then capture a bare
    // `this`, which may be gone by the time it runs.
    globalQueue(QualityOfService::Default).async([=] {
        auto list = fromOffline ? favoriteMapMarkers()
                                : manager->markersForUpperLeft({upperLeft.latitude, upperLeft.longitude},
                                                               {bottomRight.latitude, bottomRight.longitude}, zoom);
        if (gMarkersGeneration.load() != generation) return;
        // Drawing and storing are one step, so a pass that is superseded later still hands its
        // markers to the pass that takes them off.
        MainQueue::shared().async([weakSelf, generation, list = std::move(list)] {
            // If the screen was closed during the listing, the list is simply dropped.
            auto self = weakSelf.lock();
            if (!self || !self->mapView_) return;
            std::vector<std::shared_ptr<map::Marker>> drawn;
            drawn.reserve(list.size());
            for (const auto& element : list) {
                // A newer pass that began before this step ran stops it at the first element, with
                // nothing drawn.
                if (gMarkersGeneration.load() != generation) break;
                std::shared_ptr<map::Marker> marker;
                const LocationCoordinate2D coordinate{element.coord.latitude, element.coord.longitude};
                switch (element.type) {
                case KLVMarkerTypeTopMet:
                case KLVMarkerTypeMet:
                    // An element without a spot model yields no marker and is skipped below. The
                    // "top" types are drawn just like the plain ones.
                    if (element.spotViewModel)
                        marker = self->meteostationMarkerWithCoord(coordinate, *element.spotViewModel);
                    break;
                case KLVMarkerTypeGroup:
                    marker = self->groupMarkerWithCoord(coordinate);
                    break;
                case KLVMarkerTypeTopSpot:
                case KLVMarkerTypeSpot:
                    if (element.spotViewModel) marker = self->spotMarkerWithCoord(coordinate, *element.spotViewModel);
                    break;
                default:
                    break;
                }
                if (!marker) continue;
                marker->setMap(self->mapView_.get());
                drawn.push_back(std::move(marker));
            }
            // Replacing the vector loses no marker that is still on the map: this pass took the
            // old ones off when it started, and an older pass cannot have stored any since, as its
            // number no longer matches.
            if (gMarkersGeneration.load() == generation) {
                self->markers = std::move(drawn);
            } else {
                for (const auto& marker : drawn) marker->setMap(nullptr);
            }
        });
    });
}

std::shared_ptr<map::Marker> KLVMapViewController::spotMarkerWithCoord(LocationCoordinate2D coordinate,
                                                                       const KLVSpotViewModel& spotModel) const {
    Image icon;
    if (spotModel.isFavorited()) {
        icon = Image::namedOrPlaceholder("favorite_marker");
        const auto theme = KLVAppTheme::colorTheme();
        // The favourite icon keeps its own colours under a theme of type 0 or one without an
        // accent colour.
        if (theme && theme->type != 0 && theme->mainAccentColor) icon = icon.tinted(*theme->mainAccentColor);
    } else {
        // With no marker manager every tag counts as selected, so the spot's own tags decide the
        // icon.
        const std::int64_t selected =
            markerManagerNew_ ? markerManagerNew_->showSpotWithTags() : KLVMarkerManagerNew::kAllSpotTags;
        icon = Image::namedOrPlaceholder(p_getImageNameForSelectedTags(selected, spotModel.tags));
    }
    auto marker = makeMapMarker(coordinate, icon, kSpotAnchor);
    // `mapViewDidTapMarker` finds the spot through this data; without it a tap would be handled
    // like one on a group.
    marker->setUserData(spotModel);
    return marker;
}

std::shared_ptr<map::Marker> KLVMapViewController::meteostationMarkerWithCoord(LocationCoordinate2D coordinate,
                                                                               const KLVSpotViewModel& spotModel) const {
    auto marker = makeMapMarker(coordinate, Image::namedOrPlaceholder("pinMeteostation"), kStationAnchor);
    marker->setUserData(spotModel);
    return marker;
}

std::shared_ptr<map::Marker> KLVMapViewController::groupMarkerWithCoord(LocationCoordinate2D coordinate) const {
    // User data is left empty on purpose of the tap handling: an empty marker stands for no spot.
    return makeMapMarker(coordinate, Image::namedOrPlaceholder("map_group"), kGroupAnchor);
}

std::string KLVMapViewController::p_getImageNameForSelectedTags(std::int64_t selectedTags, std::int64_t spotTags) {
    // A sport must be in both masks. With selected 80 (16 + 64) and spot 24 (8 + 16), 8 is not
    // selected and 16 is shared, giving "surf-pin".
    for (const auto& pin : kSportPins)
        if ((selectedTags & spotTags & pin.tag) != 0) return p_getImageNameForTagNumber(pin.tag);
    // Nothing is shared, so the spot's own sports decide. With selected 16 and spot 72 (8 + 64),
    // the first match is 8, giving the kite pin.
    for (const auto& pin : kSportPins)
        if ((spotTags & pin.tag) != 0) return p_getImageNameForTagNumber(pin.tag);
    return "nosport-pin";
}

std::string KLVMapViewController::p_getImageNameForTagNumber(std::int64_t tag) {
    // Compares the whole value, not single bits: 36 is found, while 4 or 32 alone is not and falls
    // back to "nosport-pin", the same image the row for 36 holds.
    const auto pin = std::find_if(std::begin(kSportPins), std::end(kSportPins),
                                  [tag](const SportPin& p) { return p.tag == tag; });
    if (pin == std::end(kSportPins)) return "nosport-pin";
    const bool highlighted = KLVABTestingService::sharedInstance().abColoredPinsOnMap() &&
                             (YQSession::session()->spotTypesAccordingToSelectedActivities() & tag) != 0;
    return highlighted ? pin->highlightedImage : pin->image;
}

Image KLVMapViewController::currentPinIcon() const {
    const bool station = spot && spot->type == KLVSpotViewModelTypeMeteostation;
    return Image::namedOrPlaceholder(station ? "pinMeteostation" : "pinCurrent");
}

void KLVMapViewController::placeCurrentMarker() {
    if (!spot || !mapView_) return;
    const bool station = spot->type == KLVSpotViewModelTypeMeteostation;
    auto marker = makeMapMarker({spot->lat, spot->lon}, currentPinIcon(), station ? kStationAnchor : kSpotAnchor);
    marker->setUserData(*spot);
    // A refresh pass may draw the same spot again at this position. Its markers set no z-index, so
    // this one stays on top.
    marker->setZIndex(kCurrentMarkerZIndex);
    marker->setMap(mapView_.get());
    currentMarker = std::move(marker);
}

// ---- camera

void KLVMapViewController::centerMapWithCoordinate(LocationCoordinate2D coordinate) {
    if (!mapView_) return;
    const Size size = mapView_->mapSize();
    // The coordinate is to land 60 points below the centre and 15 left of it, which leaves more
    // room above for the popup. On a 375 x 667 map that is the point (172.5, 393.5).
    double y = size.height / 2 + 60;
    const auto device = DeviceProfile::current();
    const auto orientation = Application::shared().statusBarOrientation();
    const bool landscape =
        orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
    // On a short phone lying on its side, 60 points are too few: with a height of 320, y goes from
    // 220 to 310, near the lower edge.
    if (device.isPhone() && device.longSide() <= 568 && landscape) y = size.height - 10;
    const auto projection = mapView_->projection();
    const auto atPoint = projection.coordinateForPoint(Point(size.width / 2 - 15, y));
    const auto atCenter = projection.coordinateForPoint(Point(size.width / 2, size.height / 2));
    // Shifts the target by the distance in degrees between the centre and the wanted point. With
    // the centre at 40, the point at 39.5 and the coordinate at 41, the camera goes to 41.5. The
    // shift is measured at the present camera position, so the landing point is approximate where
    // the map's scale changes with latitude.
    const double latitude =
        std::clamp(coordinate.latitude + atCenter.latitude -
                       std::clamp(atPoint.latitude, -kMaxCenteredLatitude, kMaxCenteredLatitude),
                   -kMaxCenteredLatitude, kMaxCenteredLatitude);
    const double longitude = coordinate.longitude + atCenter.longitude - atPoint.longitude;
    mapView_->animateToCameraPosition(
        map::CameraPosition::cameraWithLatitude(latitude, longitude, mapView_->camera().zoom));
}

// ---- taps

bool KLVMapViewController::mapViewDidTapMarker(map::MapCore&, const std::shared_ptr<map::Marker>& marker) {
    if (!marker) return false;
    // A selected marker without data is taken off the map before another is chosen. Spot markers
    // stay, as they belong to the refresh passes or to `currentMarker`.
    if (selectedMarker && markerHasNoUserData(selectedMarker)) {
        selectedMarker->setMap(nullptr);
        selectedMarker.reset();
    }
    const KLVSpotViewModel* tapped = markerSpot(*marker);
    if (markerHasNoUserData(marker) || tapped) {
        // Set before the output is told: if it answers with `setPinDetails` during the call,
        // `p_reloadPinDetails` must already see this marker, or it would add a plain pin for a
        // spot that has one.
        selectedMarker = marker;
        if (output_) {
            // A group marker stands for no spot: the presenter unpins, as for a closed popup.
            if (tapped) output_->didTapOnSpot(*tapped);
            else output_->didCloseDetailedInfo();
        }
    }
    centerMapWithCoordinate(marker->position());
    return false;
}

void KLVMapViewController::mapViewDidTapAtCoordinate(map::MapCore&, map::Coordinate coordinate) {
    // One tap undoes one thing, in this order: the settings sheet, the expanded buttons, then the
    // popup. Only when none of these is open does it pin a new point.
    if (isMapSettingsViewOnScreen()) {
        hideMapSettingsView();
        if (buttonsOverlayView_) buttonsOverlayView_->collapseAllButtons();
    } else if (buttonsOverlayView_ && buttonsOverlayView_->isButtonsExpanded()) {
        buttonsOverlayView_->collapseAllButtons();
    } else if (!isMapDetailViewOnScreen) {
        centerMapWithCoordinate(coordinate);
        if (output_) output_->didTapOnCoordinate(coordinate);
    } else if (output_) {
        output_->didCloseDetailedInfo();
    }
}

void KLVMapViewController::mapViewDidLongPressAtCoordinate(map::MapCore& map, map::Coordinate coordinate) {
    mapViewDidTapAtCoordinate(map, coordinate);
}

void KLVMapViewController::showSpot(const KLVSpotViewModel& spotToShow) {
    if (!mapView_) return;
    // The marker made here is never put on the map. It serves as the selected marker and carries
    // the spot, so the popup opens as for a real tap and no plain pin is drawn.
    mapViewDidTapMarker(*mapView_, spotMarkerWithCoord({spotToShow.lat, spotToShow.lon}, spotToShow));
}

// ---- popup

void KLVMapViewController::setPinDetails(std::optional<KLVMapSpotDetailViewModel> details) {
    // Clearing what is already clear does nothing, so a marker chosen without a popup stays
    // selected.
    if (!details && !pinDetails) return;
    pinDetails = details ? std::make_shared<KLVMapSpotDetailViewModel>(std::move(*details)) : nullptr;
    p_reloadPinDetails();
}

void KLVMapViewController::p_reloadPinDetails() {
    if (!pinDetails) {
        // Only a marker without data is removed from the map; a tapped spot or station marker is
        // merely deselected.
        if (selectedMarker && markerHasNoUserData(selectedMarker)) selectedMarker->setMap(nullptr);
        selectedMarker.reset();
        if (mapDetailView) mapDetailView->removeFromSuperview();
        mapDetailView.reset();
        isMapDetailViewOnScreen = false;
        return;
    }
    // True for a pinned point with no marker yet and for an earlier plain pin, which is remade
    // because the coordinate may have changed. A selected spot or station marker is kept instead.
    if (markerHasNoUserData(selectedMarker)) {
        if (selectedMarker) selectedMarker->setMap(nullptr);
        selectedMarker = makeMapMarker(pinDetails->coordinate, Image::namedOrPlaceholder("pin"), kPlainPinAnchor);
        if (mapView_) selectedMarker->setMap(mapView_.get());
    }
    // The popup view is built once and reused while details follow one another; it is dropped only
    // when they are cleared.
    if (!mapDetailView) {
        auto popup = std::make_shared<KLVMapSpotDetailView>();
        popup->setStyle(KLVMapSpotDetailStyle::defaultStyle());
        // The controller owns the popup and the popup owns these blocks, so a strong capture would
        // keep both alive for good.
        const std::weak_ptr<KLVMapViewController> weakSelf = p_self();
        popup->setTapOnFavoriteBlock([weakSelf] {
            if (auto self = weakSelf.lock(); self && self->output_)
                self->output_->didPressOnFavoriteButtonInDetailView();
        });
        popup->setTapOnDetailBlock([weakSelf] {
            if (auto self = weakSelf.lock(); self && self->output_) self->output_->didPressOnDetailView();
        });
        if (overlayView_) overlayView_->addSubview(popup);
        // Set before the fade starts, since `p_layoutMapDetailView` at the end of this method
        // returns early without it and a tap on the map must already count as closing the popup.
        isMapDetailViewOnScreen = true;
        popup->setAlpha(0);
        const std::weak_ptr<KLVMapSpotDetailView> weakPopup = popup;
        ViewAnimation::animate(
            0.2, [popup] { popup->setAlpha(1); },
            [weakSelf, weakPopup](bool) {
                // Only while this popup is still the one shown: a popup closed during its fade-in
                // must not mark the map as showing one.
                auto self = weakSelf.lock();
                // The first check on `mapDetailView` matters: with both popups gone, the
                // comparison alone would find null equal to null.
                if (self && self->mapDetailView && self->mapDetailView == weakPopup.lock())
                    self->isMapDetailViewOnScreen = true;
            });
        mapDetailView = popup;
    }
    // The content goes in before the layout, which measures the view to find its height.
    mapDetailView->setViewModel(pinDetails);
    p_layoutMapDetailView();
}

void KLVMapViewController::p_layoutMapDetailView() {
    if (!isMapDetailViewOnScreen || !mapDetailView || !pinDetails || !mapView_) return;
    // The point is in the map view's coordinates but is used for a frame inside `overlayView_`, so
    // the two views must share an origin.
    const Point pin = mapView_->projection().pointForCoordinate(pinDetails->coordinate);
    const double height = std::min(
        mapDetailView->sizeThatFits(Size(kMapDetailViewWidth, std::numeric_limits<double>::max())).height,
        kMapDetailViewMaxHeight);
    // Leaves 32 points between popup and pin. With the pin at y 300 and a height of 200, the top
    // is 68 and the popup ends at 268.
    const double top = pin.y - (height + 32);
    const double left = pin.x - kMapDetailViewWidth / 2;
    if (top >= 1) {
        mapDetailView->setArrowToBottom(true);
        mapDetailView->setFrame(Rect(left, top, kMapDetailViewWidth, height));
    } else {
        // Below the pin, the arrow pointing up at it: 18 points under the pin.
        mapDetailView->setArrowToBottom(false);
        // With the pin at y 150 and a height of 200, `top` is -82, so the popup starts at -82 +
        // 200 + 50 = 168.
        mapDetailView->setFrame(Rect(left, top + height + 50, kMapDetailViewWidth, height));
    }
}

void KLVMapViewController::didFavoriteSpotChanged() {
    if (!MainQueue::shared().isCurrent()) {
        // The favourites post their change on the thread that made it.
        const std::weak_ptr<KLVMapViewController> weakSelf = p_self();
        // Calls itself again on the main queue, where the check above passes and the popup is
        // updated, if it is still there.
        MainQueue::shared().async([weakSelf] {
            if (auto self = weakSelf.lock()) self->didFavoriteSpotChanged();
        });
        return;
    }
    if (mapDetailView) mapDetailView->update();
}

// ---- adding a spot

void KLVMapViewController::showAddNewSpotPrompt() {
    auto prompt = YQModalPromptView::createWithWindow<KLVAddNewSpotPromptView>(Application::shared().keyWindow());
    prompt->setContentInset(EdgeInsets(72, 30, 50, 30));
    const std::weak_ptr<KLVMapViewController> weakSelf = p_self();
    // Confirming a name does not close the prompt; it stays up under the HUD until the spot has
    // been saved.
    prompt->setCompletionBlock([weakSelf](const std::string& name) {
        if (auto self = weakSelf.lock()) self->addNewSpotWithName(name);
    });
    // The prompt stores this block, so holding itself strongly in it would be a cycle.
    const std::weak_ptr<KLVAddNewSpotPromptView> weakPrompt = prompt;
    prompt->setCancelBlock([weakPrompt] {
        if (auto shown = weakPrompt.lock()) shown->hide();
    });
    prompt->show();
    // Kept because `addNewSpotWithName` shows the HUD over this view and hides it after a success.
    addNewSpotPromptView = std::move(prompt);
}

void KLVMapViewController::addNewSpotWithName(const std::string& name) {
    if (!pinDetails) return;
    // Copied now, as the pinned point may change or be cleared before the service answers.
    const LocationCoordinate2D coordinate = pinDetails->coordinate;
    // Made once and reused. Both answers below use `hud` without a check, so it must not be reset
    // while a request is running.
    if (!hud) hud = std::make_shared<YQHud>();
    // Over the prompt shown now (a later prompt is another view).
    hud->setViewForHud(addNewSpotPromptView);
    hud->show();
    const std::weak_ptr<KLVMapViewController> weakSelf = p_self();
    KLVAPIFeatures::shared().addNewSpotWithName(
        name, {coordinate.latitude, coordinate.longitude},
        [weakSelf, coordinate](const KLVSpotViewModel& added) {
            // The work is passed to the main queue because it touches views and markers, and it is
            // dropped if the screen has gone by then.
            MainQueue::shared().async([weakSelf, coordinate, added] {
                auto self = weakSelf.lock();
                if (!self) return;
                if (self->output_) self->output_->didAddSpot(added);
                const std::weak_ptr<KLVAddNewSpotPromptView> prompt = self->addNewSpotPromptView;
                // The prompt is hidden from the HUD's completion, and weakly held, since it may
                // have been closed already.
                self->hud->hideSuccessfulyWithTitle(YQLocalizedString::stringForKey("add_new_spot_saved"), [prompt] {
                    if (auto shown = prompt.lock()) shown->hide();
                });
                KLVSpotSyncService::sharedInstance().syncAllNewSpotsAndMeteostations();
                // Shows the new spot at once, at the point that was pinned when the request was
                // sent.
                if (self->mapView_) self->spotMarkerWithCoord(coordinate, added)->setMap(self->mapView_.get());
            });
        },
        [weakSelf](const Error&) {
            // The prompt is not hidden after a failure, so the user can try again from it.
            MainQueue::shared().async([weakSelf] {
                auto self = weakSelf.lock();
                if (!self) return;
                self->showNoInternetConnection();
                self->hud->hideUnsuccessfulyWithTitle(YQLocalizedString::stringForKey("add_new_spot_save"),
                                                      [] {});
            });
        });
}

}  // namespace kelvra

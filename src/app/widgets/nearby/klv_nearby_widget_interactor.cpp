/*
 * Turns the user's position into a list of nearby spots, or into a state that says why there is
 * none. A reload passes a row of checks in order: a nearby query, permission, a position, the
 * cached result, and then the data source. The reply is filtered where it arrives and handed over
 * through a main-queue wrapper bound to its query. The cached result is a pair of entries, the
 * position key and the spots, which are written and removed together.
 */
#include "app/widgets/nearby/klv_nearby_widget_interactor.h"

#include <cstdio>

#include "app/core/yq_location_manager.h"
#include "app/data/klv_spot_data_source.h"
#include "app/widgets/nearby/klv_nearby_widget_state.h"
#include "platform/services/location_source.h"

namespace kelvra {
namespace {

// Fills just the empty members, so a caller can replace one step and keep the application's own
// for the rest. The later calls therefore need no null checks.
KLVNearbyWidgetInteractor::NearbyServices withApplicationNearbyServices(KLVNearbyWidgetInteractor::NearbyServices s) {
    if (!s.authorizationStatus) s.authorizationStatus = [] { return YQLocationManager::manager()->status(); };
    if (!s.requestWhenInUseAuthorization) {
        s.requestWhenInUseAuthorization = [] { YQLocationManager::manager()->requestLocationAuthorization(); };
    }
    if (!s.spotsInBox) {
        s.spotsInBox = [](KLVCoordinate2D from, KLVCoordinate2D to, KLVNearbyWidgetInteractor::BoxBlock block) {
            KLVSpotDataSource::sharedDataSource().spotsByFromCoord(
                from, to,
                [block = std::move(block)](const std::vector<KLVSpotViewModel>& list, KLVCoordinate2D, KLVCoordinate2D) {
                    block(list);
                });
        };
    }
    return s;
}

// The spots cache holds lists only: the position key travels as the identifier of one entry.
std::vector<KLVSpotViewModel> nearbyKeyEntry(const std::string& key) {
    // The cache lookup in p_loadNearby expects this exact shape: one entry whose ID is the key.
    KLVSpotViewModel holder;
    holder.ID = key;
    return {holder};
}

}  // namespace

KLVNearbyWidgetInteractor::KLVNearbyWidgetInteractor() : KLVNearbyWidgetInteractor(Services{}, NearbyServices{}) {}

KLVNearbyWidgetInteractor::KLVNearbyWidgetInteractor(Services services, NearbyServices nearby)
    : KLVSpotsWidgetInteractor(std::move(services)), nearby_(withApplicationNearbyServices(std::move(nearby))) {}

std::string KLVNearbyWidgetInteractor::locationKey(KLVCoordinate2D position, std::int32_t searchType) {
    char buffer[128];
    // Six decimals are printed: 54.5, 18.55 and type 0 give "54.500000,18.550000-0". A change in
    // the sixth decimal already makes a new key and so a new load.
    std::snprintf(buffer, sizeof buffer, "%lf,%lf-%i", position.latitude, position.longitude, searchType);
    return buffer;
}

bool KLVNearbyWidgetInteractor::canRequestGPSEnable() const {
    return nearby_.authorizationStatus() == static_cast<std::int32_t>(LocationAuthorizationStatus::NotDetermined);
}

void KLVNearbyWidgetInteractor::enableGPS() { nearby_.requestWhenInUseAuthorization(); }

void KLVNearbyWidgetInteractor::reloadSpots() {
    // With no last query, or one of another kind, the cast gives null and the reload does nothing;
    // no state is sent.
    if (const auto query = std::dynamic_pointer_cast<const KLVSpotsWidgetNearbyQuery>(lastQuery())) p_loadNearby(query);
}

void KLVNearbyWidgetInteractor::p_loadNearby(const std::shared_ptr<const KLVSpotsWidgetNearbyQuery>& query) {
    // Permission is checked before the position, because a stored position may still exist when
    // location use is not allowed.
    const auto status = static_cast<LocationAuthorizationStatus>(nearby_.authorizationStatus());
    if (status == LocationAuthorizationStatus::NotDetermined) {
        p_publish(KLVNearbyWidgetState::stateWithNeedRequestGPSAccess());
        return;
    }
    if (status == LocationAuthorizationStatus::Restricted || status == LocationAuthorizationStatus::Denied) {
        p_publish(KLVNearbyWidgetState::stateWithGSPDisabled());
        return;
    }
    const auto position = services().position();
    if (!position) {
        // No fix and none stored: a box around (0, 0) would list strangers' spots as near.
        p_publish(std::make_shared<KLVNearbyWidgetState>());
        return;
    }
    const std::string key = locationKey(*position, query->searchType());
    const auto& cache = services().spotsCache;
    // Both entries must be there and the key must match; otherwise the load goes on to the data
    // source. The cached list is filtered but not yet cut, so it takes the same handleSpots step
    // as a fresh one.
    if (const auto last = cache->objectForKey(kLastLocationKey); last && last->size() == 1 && last->front().ID == key) {
        if (auto spots = cache->objectForKey(kLastLocationSpotsKey)) {
            handleSpots(*spots, 3, kNearbyLimit);
            return;
        }
    }
    // At 54.5, 18.5 the corners are 53, 17 and 56, 20.
    const KLVCoordinate2D from{position->latitude - kBoxHalfSide, position->longitude - kBoxHalfSide};
    const KLVCoordinate2D to{position->latitude + kBoxHalfSide, position->longitude + kBoxHalfSide};
    // The wrapper and the key are made now, not when the reply comes, so the result is stored
    // under the position it was asked for even if the user has moved since.
    nearby_.spotsInBox(from, to, [onMain = p_onMainForQuery(query), query, key](const std::vector<KLVSpotViewModel>& list) {
        auto kept = KLVSpotViewModel::filterSpots(list, query->searchType()).value_or(std::vector<KLVSpotViewModel>{});
        onMain([key, kept = std::move(kept)](KLVSpotsWidgetInteractor& interactor) {
            interactor.handleSpots(kept, 3, kNearbyLimit);
            const auto& spotsCache = interactor.services().spotsCache;
            // An empty result also drops the remembered one, so the next reload asks the data
            // source again.
            if (kept.empty()) {
                spotsCache->removeObjectForKey(kLastLocationKey);
                spotsCache->removeObjectForKey(kLastLocationSpotsKey);
            } else {
                spotsCache->setObject(kLastLocationKey, nearbyKeyEntry(key));
                spotsCache->setObject(kLastLocationSpotsKey, kept);
            }
        });
    });
}

}  // namespace kelvra

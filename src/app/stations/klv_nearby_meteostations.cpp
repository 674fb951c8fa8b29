#include "app/stations/klv_nearby_meteostations.h"

#include <algorithm>

namespace kelvra {

KLVNearbyMeteostationsState KLVNearbyMeteostationsState::mutateWithLocation(KLVCoordinate2D center) const {
    KLVNearbyMeteostationsState copy = *this;
    copy.centerLocation = center;
    return copy;
}

KLVNearbyMeteostationsState KLVNearbyMeteostationsState::mutateWithMeteostations(
    std::vector<KLVSpotViewModel> stations) const {
    KLVNearbyMeteostationsState copy = *this;
    copy.meteostations = std::move(stations);
    return copy;
}

KLVNearbyMeteostationsState KLVNearbyMeteostationsState::mutateWithAddingDataAndRatePack(
    const KlvMeteostationDataAndRatePack& pack, Date now) const {
    KLVNearbyMeteostationsState copy = *this;
    for (const auto& [id, data] : pack.dataById) {
        if (!data || data->meterings().empty()) continue;
        const Date last = data->meterings().back().date();  // sorted by date
        if (now.timeIntervalSince1970() - last.timeIntervalSince1970() >= kFreshDataInterval) continue;
        copy.dataByID[id] = data;
        const auto rates = pack.ratesById.find(id);
        if (rates != pack.ratesById.end() && rates->second) {
            copy.ratesByID[id] = rates->second;
        } else {
            copy.ratesByID.erase(id);
        }
    }
    return copy;
}

std::vector<std::string> KLVChosenNearbyMeteostationIDs(const std::vector<KLVSpotViewModel>& stations,
                                                         const std::function<bool(const KLVSpotViewModel&)>& isFavorite) {
    std::vector<std::string> chosen;
    const auto add = [&chosen](const std::string& id) {
        if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) chosen.push_back(id);
    };
    for (const auto& station : stations) {
        if (isFavorite(station)) add(station.ID);
    }
    if (chosen.size() <= 2) {
        for (const auto& station : stations) {
            if (chosen.size() >= 3) break;
            add(station.ID);
        }
    }
    return chosen;
}

void KLVNearbyMeteostationsPresenter::configureWithCenter(KLVCoordinate2D center) {
    center_ = center;
    if (isActive()) p_load();
}

void KLVNearbyMeteostationsPresenter::start() {
    if (isActive()) return;
    KLVBaseFormWidget::start();
    if (center_) p_load();
}

void KLVNearbyMeteostationsPresenter::p_load() { ++loads_; }

std::shared_ptr<KLVNearbyMeteostationsPresenter> KLVNearbyMeteostationsAssembly::viewNearbyMeteostations() {
    return std::make_shared<KLVNearbyMeteostationsPresenter>();
}

}  // namespace kelvra

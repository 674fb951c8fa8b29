#include "app/spot/detail/klv_spot_interactor.h"

#include <charconv>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_data_source.h"

namespace kelvra {

std::optional<long long> KlvSpotInteractor::spotNumber(const std::string& spotID) {
    long long value = 0;
    const char* begin = spotID.data();
    const char* end = begin + spotID.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
    return value;
}

KLVWindAlertsManager& KlvSpotInteractor::alerts() const {
    return windAlertService ? *windAlertService : KLVWindAlertsManager::sharedInstance();
}

void KlvSpotInteractor::setSpot(std::optional<KLVSpotViewModel> spot) {
    spot_ = std::move(spot);
    if (!spot_) return;
    if (auto d = delegate.lock()) d->didLoadSpot(*spot_);
}

std::optional<KLVWindAlert> KlvSpotInteractor::windAlert() const {
    if (!spot_ || spot_->ID.empty()) return std::nullopt;
    if (auto stored = alerts().windAlertForSpotID(spot_->ID)) return stored;
    // Nothing stored: a new alert, which is off, so the menu offers to switch it on.
    return alerts().defaultWindAlert();
}

void KlvSpotInteractor::loadSpot(const std::string& spotID) {
    if (const auto number = spotNumber(spotID)) {
        std::optional<KLVSpotViewModel> stored;
        if (storedSpot) {
            stored = storedSpot(*number);
        } else if (auto db = KLVRealmManager::realm()) {
            if (auto found = db->object<KLVSpot>(*number); found && *found) stored = (*found)->spotViewModel();
        }
        if (stored) {
            setSpot(std::move(stored));
            return;
        }
    }
    // The screen may be gone when the answer comes.
    auto alive = std::weak_ptr<int>(token_ ? token_ : (token_ = std::make_shared<int>(0)));
    SpotBlock success = [this, alive](const KLVSpotViewModel& spot) {
        if (alive.lock()) setSpot(spot);
    };
    ErrorBlock failure = [](const Error&) {};
    if (spotService) {
        spotService(spotID, std::move(success), std::move(failure));
    } else {
        KLVSpotDataSource::sharedDataSource().loadSpotWithSpotID(spotID, std::move(success), std::move(failure));
    }
}

void KlvSpotInteractor::disableWindAlert() {
    if (!spot_ || spot_->ID.empty()) return;
    auto alert = alerts().windAlertForSpotID(spot_->ID);
    if (!alert) return;
    alert->enabled = false;
    alert->updateModificationTimestamp();
    alerts().addWindAlert(*alert);
    alerts().syncWindAlerts();
}

}  // namespace kelvra

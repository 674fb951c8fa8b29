/*
 * Keeps the spot of the screen and sees that simultaneous requests share one lookup. Callers queue
 * up while it runs; the answer is stored, announced to the delegate and then passed to the queue.
 * The wind alert methods work on the stored spot and do nothing useful until it has an id.
 */
#include "app/spot/detail/klv_spot_interactor.h"

#include <utility>

namespace kelvra {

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

void KlvSpotInteractor::loadSpot(const std::string& spotID) { spotWithID(spotID, {}, {}); }

void KlvSpotInteractor::spotWithID(const std::string& spotID, KLVSpotFoundBlock found,
                                   KLVSpotLookupFailedBlock failed) {
    // Compares with the id that was asked for, not with the id inside the found spot.
    if (spot_ && foundForID_ == spotID) {
        if (found) found(*spot_);
        return;
    }
    if (!lookUpSpot) return;
    waiting_.push_back({std::move(found), std::move(failed)});
    // A lookup is already running, so this caller is served from the queue when it answers.
    if (lookingUp_) return;
    lookingUp_ = true;
    // The screen may be gone when the answer comes.
    auto alive = std::weak_ptr<int>(token_ ? token_ : (token_ = std::make_shared<int>(0)));
    lookUpSpot(
        spotID,
        [this, alive, spotID](const KLVSpotViewModel& spot) {
            // Must come before any member is touched, since the token dies with the interactor.
            if (!alive.lock()) return;
            lookingUp_ = false;
            foundForID_ = spotID;
            // The id is recorded and the queue emptied before anyone is told, so a delegate or
            // block that asks again for this id is answered at once and does not alter the list
            // being walked.
            auto waiting = std::exchange(waiting_, {});
            setSpot(spot);
            for (const auto& w : waiting) {
                if (w.found) w.found(spot);
            }
        },
        [this, alive](const Error& error) {
            if (!alive.lock()) return;
            lookingUp_ = false;
            // A later request looks the spot up again (the forecast module's retry).
            for (const auto& w : std::exchange(waiting_, {})) {
                if (w.failed) w.failed(error);
            }
        });
}

void KlvSpotInteractor::disableWindAlert() {
    if (!spot_ || spot_->ID.empty()) return;
    auto alert = alerts().windAlertForSpotID(spot_->ID);
    if (!alert) return;
    alert->enabled = false;
    // The changed alert is stamped and handed back to the manager before the sync is requested.
    alert->updateModificationTimestamp();
    alerts().addWindAlert(*alert);
    alerts().syncWindAlerts();
}

}  // namespace kelvra

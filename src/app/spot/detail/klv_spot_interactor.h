#pragma once
// The data side of the spot screen's container: finds the spot the screen names (the spots
// database first, else the backend), once for the whole screen: the forecast module inside asks
// for it through `spotWithID` and gets the same spot. Reads or switches off the spot's wind alert.
// Main thread only; the lookup answers on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/spot/klv_spot_lookup.h"

namespace kelvra {

class KlvSpotInteractorDelegate {
public:
    virtual ~KlvSpotInteractorDelegate() = default;
    virtual void didLoadSpot(const KLVSpotViewModel& spot) = 0;
};

class KlvSpotInteractorInput {
public:
    virtual ~KlvSpotInteractorInput() = default;
    virtual const std::optional<KLVSpotViewModel>& spot() const = 0;
    // Stores the spot and, when there is one, tells the delegate.
    virtual void setSpot(std::optional<KLVSpotViewModel> spot) = 0;
    // None without a spot or without its id; else its stored alert, or a default alert that is off.
    virtual std::optional<KLVWindAlert> windAlert() const = 0;
    virtual void loadSpot(const std::string& spotID) = 0;
    // The screen's spot: at once when it is known, else when the one lookup in flight (started now
    // when there is none) answers.
    virtual void spotWithID(const std::string& spotID, KLVSpotFoundBlock found, KLVSpotLookupFailedBlock failed) = 0;
    virtual void disableWindAlert() = 0;
};

class KlvSpotInteractor final : public KlvSpotInteractorInput {
public:
    std::weak_ptr<KlvSpotInteractorDelegate> delegate;
    // Finds a spot by its id (set by the assembly).
    KLVSpotLookupFunction lookUpSpot;
    // The shared wind-alert manager when null.
    KLVWindAlertsManager* windAlertService = nullptr;

    const std::optional<KLVSpotViewModel>& spot() const override { return spot_; }
    void setSpot(std::optional<KLVSpotViewModel> spot) override;
    std::optional<KLVWindAlert> windAlert() const override;
    void loadSpot(const std::string& spotID) override;
    void spotWithID(const std::string& spotID, KLVSpotFoundBlock found, KLVSpotLookupFailedBlock failed) override;
    void disableWindAlert() override;

private:
    struct Waiting {
        KLVSpotFoundBlock found;
        KLVSpotLookupFailedBlock failed;
    };

    KLVWindAlertsManager& alerts() const;
    std::optional<KLVSpotViewModel> spot_;
    // Those waiting for the lookup in flight.
    std::vector<Waiting> waiting_;
    bool lookingUp_ = false;
    // The id the spot was found for.
    std::string foundForID_;
    // Tells late backend answers whether this interactor still exists.
    std::shared_ptr<int> token_;
};

}  // namespace kelvra

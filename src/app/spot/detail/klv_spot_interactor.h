#pragma once
// The data side of the spot screen's container: finds the spot the screen names (the spots
// database first, else the backend) and reads or switches off its wind alert. Main thread only;
// the backend's answers arrive on the main queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"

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
    virtual void disableWindAlert() = 0;
};

class KlvSpotInteractor final : public KlvSpotInteractorInput {
public:
    using SpotBlock = std::function<void(const KLVSpotViewModel&)>;
    using ErrorBlock = std::function<void(const Error&)>;

    std::weak_ptr<KlvSpotInteractorDelegate> delegate;
    // The stored spot with this number, or none (default: the spots database).
    std::function<std::optional<KLVSpotViewModel>(long long spotID)> storedSpot;
    // Asks the backend for the spot (default: the shared spot data source).
    std::function<void(const std::string& spotID, SpotBlock success, ErrorBlock failure)> spotService;
    // The shared wind-alert manager when null.
    KLVWindAlertsManager* windAlertService = nullptr;

    const std::optional<KLVSpotViewModel>& spot() const override { return spot_; }
    void setSpot(std::optional<KLVSpotViewModel> spot) override;
    std::optional<KLVWindAlert> windAlert() const override;
    void loadSpot(const std::string& spotID) override;
    void disableWindAlert() override;

    // The whole text as a decimal integer, or none.
    static std::optional<long long> spotNumber(const std::string& spotID);

private:
    KLVWindAlertsManager& alerts() const;
    std::optional<KLVSpotViewModel> spot_;
    // Tells late backend answers whether this interactor still exists.
    std::shared_ptr<int> token_;
};

}  // namespace kelvra

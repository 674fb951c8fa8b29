#pragma once
// Keeps a wind bar and a forecast table of one list screen in step: moving the bar's window sets
// the table's selection range (the table scrolls there on its reload), scrolling the table sets
// the bar's window. Ranges pass unchanged. The connector knows neither screen nor cells: it
// listens to the two rows' scroll actions through its observers (added by the owner to the
// screen's action bus, holding the connector weakly) and reaches their view models through the
// owner's blocks. A missing view model changes nothing; the reload is asked all the same.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"

namespace kelvra {

class KLVSpotWindBarAndTableScrollConnector : public std::enable_shared_from_this<KLVSpotWindBarAndTableScrollConnector> {
public:
    using GetComponentBlock = std::function<KLVBaseViewModelPtr(const std::string& identifier)>;
    using ReloadComponentBlock = std::function<void(const std::string& identifier)>;

    static std::shared_ptr<KLVSpotWindBarAndTableScrollConnector> initWithWindBarIdentifier(
        std::string windBarIdentifier, std::string forecastTableIdentfier, ReloadComponentBlock reloadBlock,
        GetComponentBlock getComponentBlock);

    const std::string& windBarIdentifier() const { return windBarIdentifier_; }
    const std::string& forecastTableIdentifier() const { return forecastTableIdentifier_; }
    const GetComponentBlock& getComponent() const { return getComponent_; }
    const ReloadComponentBlock& reloadComponent() const { return reloadComponent_; }
    // The bar observer, then the table observer.
    const std::vector<KLVFormActionPtr>& observers() const { return observers_; }

    void p_didScrollBarFrom(double from, double to);
    void p_didScrollTableFrom(double from, double to);

private:
    KLVSpotWindBarAndTableScrollConnector() = default;
    void p_generateHandlers();

    std::string windBarIdentifier_;
    std::string forecastTableIdentifier_;
    GetComponentBlock getComponent_;
    ReloadComponentBlock reloadComponent_;
    std::vector<KLVFormActionPtr> observers_;
};

}  // namespace kelvra

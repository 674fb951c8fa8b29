#pragma once
// Keeps the history table in step with the wind calendar: a tap on a calendar day (the calendar's
// "historyCalendar-didSelectDay") centres the table's selection range, at its current width, on
// the day's place; the table then scrolls there on its reload. Scrolling the table does not move
// the calendar. The connector knows neither screen nor cells: it reaches the view models through
// its owner's blocks and offers its observers for the owner's action bus. The observers hold the
// connector weakly. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"

namespace kelvra {

class KLVSpotCalendarAndTableScrollConnector : public std::enable_shared_from_this<KLVSpotCalendarAndTableScrollConnector> {
public:
    using GetComponentBlock = std::function<KLVBaseViewModelPtr(const std::string& identifier)>;
    using ReloadComponentBlock = std::function<void(const std::string& identifier)>;

    // The selection width used when the table's range is empty.
    static constexpr double kDefaultHalfWidth = 0.025;

    static std::shared_ptr<KLVSpotCalendarAndTableScrollConnector> initWithCalendarIdentifier(
        std::string calendarIdentifier, std::string forecastTableIdentfier, ReloadComponentBlock reloadBlock,
        GetComponentBlock getComponentBlock);

    const std::string& calendarIdentifier() const { return calendarIdentifier_; }
    const std::string& forecastTableIdentifier() const { return forecastTableIdentifier_; }
    const GetComponentBlock& getComponent() const { return getComponent_; }
    const ReloadComponentBlock& reloadComponent() const { return reloadComponent_; }
    const std::vector<KLVFormActionPtr>& observers() const { return observers_; }

    void p_didSelectDay(double fraction);

private:
    KLVSpotCalendarAndTableScrollConnector() = default;
    void p_generateHandlers();

    std::string calendarIdentifier_;
    std::string forecastTableIdentifier_;
    GetComponentBlock getComponent_;
    ReloadComponentBlock reloadComponent_;
    std::vector<KLVFormActionPtr> observers_;
};

}  // namespace kelvra

/*
 * Turns a tapped calendar day into a new selection range for the forecast table. The factory
 * stores the two identifiers and the owner's blocks, then builds one observer for the calendar's
 * action. When a day fraction arrives there, the table's view model is fetched through the owner,
 * its range is moved and a reload is requested. The view model is looked up again on each tap and
 * not kept.
 */
#include "app/spot_info/history/klv_spot_calendar_and_table_scroll_connector.h"

#include "app/spot_info/history/klv_history_calendar_cell.h"
#include "app/table/view/klv_forecast_table_cell.h"

namespace kelvra {

std::shared_ptr<KLVSpotCalendarAndTableScrollConnector> KLVSpotCalendarAndTableScrollConnector::initWithCalendarIdentifier(
    std::string calendarIdentifier, std::string forecastTableIdentfier, ReloadComponentBlock reloadBlock,
    GetComponentBlock getComponentBlock) {
    std::shared_ptr<KLVSpotCalendarAndTableScrollConnector> connector(new KLVSpotCalendarAndTableScrollConnector());
    connector->calendarIdentifier_ = std::move(calendarIdentifier);
    connector->forecastTableIdentifier_ = std::move(forecastTableIdentfier);
    connector->reloadComponent_ = std::move(reloadBlock);
    connector->getComponent_ = std::move(getComponentBlock);
    // Must follow the creation of the shared_ptr: in the constructor weak_from_this() would still
    // be empty, and the observer could not reach its connector.
    connector->p_generateHandlers();
    return connector;
}

void KLVSpotCalendarAndTableScrollConnector::p_generateHandlers() {
    std::weak_ptr<KLVSpotCalendarAndTableScrollConnector> weakSelf = weak_from_this();
    observers_ = {std::make_shared<KLVFormAction>(
        calendarIdentifier_, KLVHistoryCalendarActionsEnum::didSelectDayActionType(),
        KLVHistoryCalendarActionsEnum::actionForSelectDay([weakSelf](const KLVFormActionOptionsPtr& options) {
            auto self = weakSelf.lock();
            const double* fraction = options ? options->userDataAs<double>() : nullptr;
            if (self && fraction) self->p_didSelectDay(*fraction);
        }))};
}

void KLVSpotCalendarAndTableScrollConnector::p_didSelectDay(double fraction) {
    auto table = getComponent_ ? std::dynamic_pointer_cast<KLVForecastTableViewModel>(getComponent_(forecastTableIdentifier_))
                               : nullptr;
    if (table) {
        const KLVDoubleRange range = table->selectionRange;
        const double width = range.to - range.from;
        // The width stays and the centre moves: 0.2 ... 0.3 with fraction 0.5 becomes 0.45 ...
        // 0.55. An empty range would stay empty, so it gets the default half width on both sides.
        const double half = width == 0 ? kDefaultHalfWidth : width * 0.5;
        table->selectionRange = KLVDoubleRange{fraction - half, fraction + half};
    }
    if (reloadComponent_) reloadComponent_(forecastTableIdentifier_);
}

}  // namespace kelvra

/*
 * Hands the visible range of one row to the other as its selection range and asks for that other
 * row to be reloaded. The factory stores the identifiers and blocks, then builds the two
 * observers; a scroll action reaches its observer, which unpacks the range and calls the matching
 * p_didScroll method. The connector keeps no range of its own.
 */
#include "app/spot_info/history/module/klv_spot_wind_bar_and_table_scroll_connector.h"

#include "app/spot/forecast/cells/klv_wind_bar_cell.h"
#include "app/table/view/klv_forecast_table_cell.h"

namespace kelvra {

std::shared_ptr<KLVSpotWindBarAndTableScrollConnector> KLVSpotWindBarAndTableScrollConnector::initWithWindBarIdentifier(
    std::string windBarIdentifier, std::string forecastTableIdentfier, ReloadComponentBlock reloadBlock,
    GetComponentBlock getComponentBlock) {
    // The private constructor rules out make_shared. The shared_ptr must exist before
    // p_generateHandlers runs: until then weak_from_this is empty and the handlers would do
    // nothing.
    std::shared_ptr<KLVSpotWindBarAndTableScrollConnector> connector(new KLVSpotWindBarAndTableScrollConnector());
    connector->windBarIdentifier_ = std::move(windBarIdentifier);
    connector->forecastTableIdentifier_ = std::move(forecastTableIdentfier);
    connector->reloadComponent_ = std::move(reloadBlock);
    connector->getComponent_ = std::move(getComponentBlock);
    connector->p_generateHandlers();
    return connector;
}

void KLVSpotWindBarAndTableScrollConnector::p_generateHandlers() {
    using Reaction = void (KLVSpotWindBarAndTableScrollConnector::*)(double, double);
    std::weak_ptr<KLVSpotWindBarAndTableScrollConnector> weakSelf = weak_from_this();
    // The connector owns observers_, so a strong capture would form a cycle and keep it alive.
    // Null options, or options that yield no KLVDoubleRangeValue, are ignored.
    const auto rangeBlock = [weakSelf](Reaction reaction) {
        return [weakSelf, reaction](const KLVFormActionOptionsPtr& options) {
            auto self = weakSelf.lock();
            const auto* value = options ? options->userDataAs<KLVDoubleRangeValue>() : nullptr;
            if (self && value) ((*self).*reaction)(value->range().from, value->range().to);
        };
    };
    observers_ = {
        std::make_shared<KLVFormAction>(windBarIdentifier_, KLVWindBarActions::scrollActionType(),
                                        KLVWindBarActions::actionHandlerForScroll(
                                            rangeBlock(&KLVSpotWindBarAndTableScrollConnector::p_didScrollBarFrom))),
        std::make_shared<KLVFormAction>(forecastTableIdentifier_, KLVForecastTableActions::scrollActionType(),
                                        KLVForecastTableActions::actionScroll(
                                            rangeBlock(&KLVSpotWindBarAndTableScrollConnector::p_didScrollTableFrom))),
    };
}

void KLVSpotWindBarAndTableScrollConnector::p_didScrollBarFrom(double from, double to) {
    auto table = getComponent_ ? std::dynamic_pointer_cast<KLVForecastTableViewModel>(getComponent_(forecastTableIdentifier_))
                               : nullptr;
    // Written before the reload is asked, so that the reload finds the new range: a bar window of
    // 0.25 to 0.5 becomes {0.25, 0.5} here.
    if (table) table->selectionRange = KLVDoubleRange{from, to};
    if (reloadComponent_) reloadComponent_(forecastTableIdentifier_);
}

void KLVSpotWindBarAndTableScrollConnector::p_didScrollTableFrom(double from, double to) {
    auto bar = getComponent_ ? std::dynamic_pointer_cast<KLVWindBarViewModel>(getComponent_(windBarIdentifier_)) : nullptr;
    if (bar) bar->selectionRange = KLVDoubleRange{from, to};
    if (reloadComponent_) reloadComponent_(windBarIdentifier_);
}

}  // namespace kelvra

#pragma once
// The forecast table as one row of a form list: the view model carries what the table builder made
// plus the screen's period settings and the part of the table to show; the cell hosts one
// KLVWindTableView, hands it the view model's parts and turns its events into form actions.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"
#include "app/form/klv_form_cell.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "app/table/view/klv_wind_table_view.h"

namespace kelvra {

class KLVFormSectionControllerBuilder;

// The cell's style; it has no fields yet.
class KLVForecastTableCellStyle {};

struct KLVForecastTableViewModel : KLVBaseViewModel {
    // Set by the table builder.
    std::vector<std::shared_ptr<KLVWindTableColumn>> columns;
    std::vector<std::shared_ptr<KLVWindTableDayView>> dayViews;
    std::shared_ptr<KLVTideView> tideView;
    std::shared_ptr<KLVWindTableLegendViewModel> legendViewModel;
    // The visible part as fractions of the scrollable width; the cell scrolls to `from`.
    KLVDoubleRange selectionRange;
    // Seconds of one step: 3600 or 10800.
    unsigned long period = 0;
    bool availableChangePeriod = false;
    std::shared_ptr<KLVForecastTableCellStyle> style;
};

// The form actions of the table cell.
class KLVForecastTableActions {
public:
    static std::string didSelectActionType() { return "forecastTable-select"; }
    static std::string didDeselectActionType() { return "forecastTable-deselect"; }
    static std::string scrollActionType() { return "forecastTable-scroll"; }
    static std::string didPressOnPeriodButton() { return "forecastTable-periodButton"; }

    // Each wraps the block in a form action handler.
    static std::shared_ptr<KLVFormActionHandler> actionDidSelect(KLVFormActionBlock block);
    static std::shared_ptr<KLVFormActionHandler> actionDidDeselect(KLVFormActionBlock block);
    static std::shared_ptr<KLVFormActionHandler> actionScroll(KLVFormActionBlock block);
};

// Sends: "forecastTable-select" with the column index (long), "forecastTable-deselect" and
// "forecastTable-periodButton" with no user data, "forecastTable-scroll" with a KLVDoubleRangeValue.
class KLVForecastTableCell : public KLVFormCell<KLVForecastTableViewModel, KLVForecastTableCellStyle>,
                             public KLVWindTableViewDelegate {
public:
    explicit KLVForecastTableCell(const Rect& frame = {});

    static void registerRow(KLVFormSectionControllerBuilder& builder);
    // Adds the row to every default registry made from now on.
    static void registerDefaultRow();

    // The same view model object again only scrolls to its selection range.
    void setViewModel(const KLVBaseViewModelPtr& viewModel) override;

    // Made on the first reload of a cell that is not a prototype.
    const std::shared_ptr<KLVWindTableView>& windTableView() const { return windTableView_; }
    const std::shared_ptr<View>& topLine() const { return topLine_; }
    const std::shared_ptr<View>& bottomLine() const { return bottomLine_; }

    void windTableViewDidScrollToPosition(KLVWindTableView& view, double from, double to) override;
    void windTableViewDidSelectColumnWithIndex(KLVWindTableView& view, long index) override;
    void windTableViewDidDeselectColumnWithIndex(KLVWindTableView& view, long index) override;
    void windTableViewDidPressOnPeriodButton(KLVWindTableView& view) override;

    // The offered width; the height of the first column (0 without columns).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVForecastTableCell"; }

protected:
    void reload() override;

private:
    void scrollToSelectionRange();

    std::shared_ptr<KLVWindTableView> windTableView_;
    std::shared_ptr<View> topLine_;
    std::shared_ptr<View> bottomLine_;
};

}  // namespace kelvra

#pragma once
// The wind bar row above the spot forecast table: the summary strip (KLVWindSummaryView) over the
// forecast pages, with the marked part of the page that the table shows.
//
// Actions, sent with the cell and its view model:
//   previous-page arrow -> "pressOnPrev", next-page arrow -> "pressOnNext" (no user data);
//   a touch or drag on the band -> "scroll" with a KLVDoubleRangeValue: the marker keeps its
//   width and is placed around the touched position, held inside 0 … 1.
// The row never moves the marker itself: the screen answers with a new selection range. A range
// of 0 to 0 leaves the marker where it is. Moving the marker over the page shown rebuilds no page.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_action.h"
#include "app/form/klv_form_cell.h"
#include "app/spot/forecast/klv_wind_summary.h"
#include "app/spot/forecast/klv_wind_summary_view.h"
#include "app/styles/wind_bar_cell_style.h"
#include "app/table/klv_wind_table_value_rows.h"

namespace kelvra {

class KLVFormSectionControllerBuilder;

struct KLVWindBarViewModel : KLVBaseViewModel {
    std::vector<KLVWindSummaryPage> pages;  // oldest first
    std::uint64_t selectedPageIndex = 0;
    KLVDoubleRange selectionRange;           // fractions of the page, 0 to 1
    std::int64_t animationType = 0;          // 0 at once, 1 to an earlier page, 2 to a later page
    KLVWindSummaryColorSource colorSource;
    std::shared_ptr<KLVWindBarCellStyle> style;

    CellClass defaultCellClass() const override;
};

class KLVWindBarActions {
public:
    static std::string pressOnNextButtonActionType() { return "pressOnNext"; }
    static std::string pressOnPrevButtonActionType() { return "pressOnPrev"; }
    static std::string scrollActionType() { return "scroll"; }
    static KLVFormActionHandlerPtr actionHandlerForScroll(KLVFormActionBlock block) {
        return KLVFormActionHandler::handlerWithBlock(std::move(block));
    }
};

class KLVWindBarCell : public KLVFormCell<KLVWindBarViewModel, KLVWindBarCellStyle>,
                       public KLVWindSummaryViewDelegate {
public:
    static constexpr double kHeight = 60;

    KLVWindBarCell();
    ~KLVWindBarCell() override;

    // Reloads also for the object already held.
    void setViewModel(const KLVBaseViewModelPtr& viewModel) override;

    // None for a prototype cell.
    const std::shared_ptr<KLVWindSummaryView>& windSummaryView() const { return windSummaryView_; }

    // The range a touch at `position` selects for a marker `width` wide.
    static KLVDoubleRange rangeForTouchAtPosition(double position, double width);

    Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindBarCell"; }

    void summaryViewDidPressOnPrevButton(KLVWindSummaryView& view) override;
    void summaryViewDidPressOnNextButton(KLVWindSummaryView& view) override;
    void didScrollToPosition(double position) override;
    void didStartDragging() override {}
    void didEndDragging() override {}

    static void registerRow(KLVFormSectionControllerBuilder& builder);

protected:
    void reload() override;

private:
    std::shared_ptr<KLVWindSummaryView> windSummaryView_;
    std::weak_ptr<KLVWindBarViewModel> colorSourceFrom_;  // whose colour scale the strip has
};

}  // namespace kelvra

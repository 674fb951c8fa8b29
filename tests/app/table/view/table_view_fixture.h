/*
 * Sets up a KLVWindTableView in a window with known columns, day headers and legend lines, so
 * tests can check positions by plain arithmetic. TableFixture puts the parts together in its
 * constructor: delegate first, then day views, then columns with their legend, then one layout
 * pass. Tests drive it with tap, scrollTo and settle, which work on the same view, the first and
 * last also moving the virtual clock. Results are read from the view or from the lists the
 * delegate fills.
 */
#pragma once
// A small hand-made table for the table view's tests: columns of a day row, an hour row, (when
// asked) a tide row, a swell row and a 40-point value row, the legend lines that go with them and
// a delegate that records.

#include <memory>
#include <utility>
#include <vector>

#include "app/table/klv_wind_table_day_view.h"
#include "app/table/klv_wind_table_drawn_row.h"
#include "app/table/klv_wind_table_wind_rows.h"
#include "app/table/view/klv_wind_table_view.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra::tabletest {

struct RecordingDelegate : KLVWindTableViewDelegate {
    void windTableViewDidScrollToPosition(KLVWindTableView&, double from, double to) override {
        scrolls.emplace_back(from, to);
    }
    void windTableViewDidSelectColumnWithIndex(KLVWindTableView&, long index) override { selected.push_back(index); }
    void windTableViewDidDeselectColumnWithIndex(KLVWindTableView&, long index) override { deselected.push_back(index); }
    void windTableViewDidPressOnPeriodButton(KLVWindTableView&) override { ++periodPresses; }

    std::vector<std::pair<double, double>> scrolls;
    std::vector<long> selected;
    std::vector<long> deselected;
    int periodPresses = 0;
};

struct PlainRow : KLVWindTableRow {
    double rowHeight() const override { return 40; }
};

// With `withTide` a tide row follows the hour row.
inline std::shared_ptr<KLVWindTableColumn> makeColumn(int index, bool firstInDay, bool withTide = false) {
    auto column = View::create<KLVWindTableColumn>(Rect(index * 32.0, 0, 32, 0));
    column->setTag(index);
    column->isFirstColumnInDay = firstInDay;
    auto day = std::make_shared<KLVWindTableWindDayRow>();
    day->frame = Rect(0, 0, 32, 30);
    auto hour = std::make_shared<KLVWindTableWindHourRow>();
    hour->frame = Rect(0, 0, 32, 20);
    // Three hours (10800 s) per column, so column 8 falls on 8 * 10800 = 86400 s, the date
    // TableFixture gives its second day view.
    hour->date = Date(1717200000 + index * 10800.0);
    auto sea = std::make_shared<KLVWindTableSeaRow>();
    sea->frame = Rect(0, 0, 32, KLVWindTableSeaRow::height());
    sea->swellSizeScaleMax = 3;
    auto plain = std::make_shared<PlainRow>();
    plain->frame = Rect(0, 0, 32, 40);
    std::vector<std::shared_ptr<KLVWindTableRow>> rows = {day, hour, sea, plain};
    if (withTide) {
        auto tide = std::make_shared<KLVWindTableTideRow>();
        tide->frame = Rect(0, 0, 32, KLVWindTableTideRow::height());
        // Index 2 is just behind day and hour, which pushes swell and plain to 3 and 4. This has
        // to come before the addRow loop.
        rows.insert(rows.begin() + 2, tide);
    }
    for (const auto& row : rows) column->addRow(row);
    Rect frame = column->frame();
    // The row frames above all start at y 0, so this height relies on addRow having stacked them;
    // the bottom of the last row is then the full height.
    frame.size.height = column->rows().back()->frame.maxY();
    column->setFrame(frame);
    return column;
}

inline std::shared_ptr<KLVWindTableLegendRowViewModel> legendLine(const char* title, double height) {
    auto line = std::make_shared<KLVWindTableLegendRowViewModel>();
    line->title = title;
    line->rowHeight = height;
    return line;
}

inline std::shared_ptr<KLVWindTableLegendViewModel> makeLegend() {
    auto legend = std::make_shared<KLVWindTableLegendViewModel>();
    legend->detailedRows = {legendLine("Time, local", 20), legendLine("Swell height, m", 46),
                            legendLine("Wind speed, knots", 40)};
    // Same order and heights as the detailed lines, so a swap between the two forms moves no line.
    legend->compactRows = {legendLine("h", 20), legendLine("m", 46), legendLine("kn", 40)};
    return legend;
}

// A table of `count` three-hour columns (eight a day) in a view 320 x 200 in a window, laid out,
// on a virtual clock.
struct TableFixture {
    // `width` sizes the view only; the window stays 320 wide.
    explicit TableFixture(int count = 24, double width = 320, const UserDefaults* defaults = nullptr,
                          bool withTide = false) {
        view = View::create<KLVWindTableView>(Rect(0, 0, width, 200), defaults);
        window->addSubview(view);
        delegate = std::make_shared<RecordingDelegate>();
        view->setDelegate(delegate);
        for (int i = 0; i < count; ++i) columns.push_back(makeColumn(i, i % 8 == 0, withTide));
        for (int d = 0; d * 8 < count; ++d) {
            auto day = View::create<KLVWindTableDayView>(Rect(d * 8 * 32.0, 0, 0, 30));
            day->setDate(Date(1717200000 + d * 86400.0), 0);
            Rect frame = day->frame();
            // The last day may be short: with 20 columns the third day gets 32 * min(8, 4) = 128
            // points.
            frame.size.width = 32.0 * std::min(8, count - d * 8);
            day->setFrame(frame);
            dayViews.push_back(day);
        }
        view->setDayViews(dayViews);
        view->setColumns(columns, makeLegend());
        view->layoutIfNeeded();
    }

    // Runs what is due and lets animations run to their end.
    void settle() {
        // Sixty steps make one second of virtual time. The run loop is drained after each step, so
        // work queued by other work runs before the clock moves on.
        for (int i = 0; i < 60; ++i) {
            clock.advance(1.0 / 60);
            while (RunLoop::runPending() > 0) {
            }
        }
        view->layoutIfNeeded();
    }
    // Leaves without a layout pass or further clock time, so call settle() when the tap starts an
    // animation.
    void tap(Point at) {
        window->handlePointer(PointerPhase::Down, at);
        clock.advance(0.05);
        window->handlePointer(PointerPhase::Up, at);
        while (RunLoop::runPending() > 0) {
        }
    }

    double legendWidth() const { return view->legendViewLeft()->bounds().width(); }
    double margin() const { return view->leftMargin(); }
    double contentWidth() const { return view->scrollView()->contentSize().width; }
    double offset() const { return view->contentOffset().x; }
    void scrollTo(double x) {
        view->setContentOffset(Point(x, 0));
        view->layoutIfNeeded();
    }

    // Declared first, so it is in place before the window and view are made and outlives them.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    std::shared_ptr<KLVWindTableView> view;
    std::shared_ptr<RecordingDelegate> delegate;
    std::vector<std::shared_ptr<KLVWindTableColumn>> columns;
    std::vector<std::shared_ptr<KLVWindTableDayView>> dayViews;
};

}  // namespace kelvra::tabletest

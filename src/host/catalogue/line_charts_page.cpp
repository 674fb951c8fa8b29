/*
 * Builds a plain view, with no controller, that shows a line chart comparing three sample models
 * and, under it, two colour bars. Sections are stacked from top to bottom by a running y position
 * that each one advances by its own height and gap. The curves are sine waves worked out on the
 * spot, so the page looks the same on every run at a given size. The chart sits in a scroll view
 * whose delegate passes each scroll on as a notification.
 */
#include "host/catalogue/line_charts_page.h"

#include <algorithm>
#include <cmath>

#include "app/charts/line_chart_cell.h"
#include "app/charts/line_chart_view.h"
#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace kelvra::catalogue {
namespace {

// Samples base + amplitude * sin(k / 3 + phase) once per column, with x in steps of 10800. A base
// of 14 and an amplitude of 8 keep the values between 6 and 22. One wave takes about 19 columns.
KLVLineChartDataSet::Ref series(int columns, double base, double amplitude, double phase, std::uint32_t hex,
                                const std::string& title) {
    auto set = std::make_shared<KLVLineChartDataSet>();
    set->title = title;
    set->lineColor = colorRefWithHex(hex);
    set->legendColor = set->lineColor;
    for (int k = 0; k < columns; ++k)
        set->values.push_back(
            KLVLineChartDataValue::valueWithXY(10800.0 * k, base + amplitude * std::sin(k / 3.0 + phase)));
    return set;
}

// Posts the table's scroll position the way the forecast table does.
class ScrollPoster : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView& scrollView) override {
        // The offset travels inside a std::any, so an observer has to cast it back to the exact
        // type of that field.
        NotificationCenter::defaultCenter().post(
            Notification{"kWindTableViewDidScroll", std::any(scrollView.contentOffset().x), nullptr, nullptr});
    }
};

class LineChartsPage : public View {
public:
    // Held by the page, so the scroll view's delegate lives at least as long as the page does.
    std::shared_ptr<ScrollPoster> poster = std::make_shared<ScrollPoster>();
};

}  // namespace

std::shared_ptr<View> lineChartsCataloguePage(Size size) {
    auto page = std::make_shared<LineChartsPage>();
    page->setFrame(Rect(0, 0, size.width, size.height));
    page->setBackgroundColor(Color::fromHex(0x1B3344));

    // Below the status bar: the page's heading and, per section, a caption.
    constexpr double kSide = 16;
    double y = 56;
    // Captures y by reference and moves it on: the 28-point heading at 56 leaves y at 56 + 28 + 18
    // = 102. Sizes above 20 get the bold white look, smaller ones the muted one.
    const auto caption = [&](const std::string& text, double fontSize) {
        auto label = std::make_shared<Label>();
        label->setText(text);
        label->setFont(Font::systemFont(fontSize, fontSize > 20 ? FontWeight::Bold : FontWeight::Semibold));
        label->setTextColor(fontSize > 20 ? Color::whiteColor() : Color::fromHex(0x8FB3C7));
        label->setFrame(Rect(kSide, y, size.width - 2 * kSide, fontSize + 10));
        page->addSubview(label);
        y += fontSize + 18;
    };
    caption("Line charts", 28);
    caption("MODEL COMPARISON WITH ITS FLOATING LEGEND", 13);

    // As many columns as the page holds, so that every curve ends inside it; the last model
    // stops two columns short of the others.
    const int columns = std::max(4, static_cast<int>((size.width - 2 * kSide) / KLVLineChartView::kColumnWidth));
    // The column count is at least 4, which leaves the shortened third series two points or more.
    const double chartWidth = columns * KLVLineChartView::kColumnWidth;
    auto vm = std::make_shared<KLVLineChartViewModel>();
    auto ecmwf = series(columns, 14, 8, 0, 0xF5A623, "ecmwf");
    // Moves from blue to red as the value grows: 0 gives (0, 0.55, 1), 12.5 gives (0.5, 0.55,
    // 0.5), and from 25 up it stays at (1, 0.55, 0).
    ecmwf->colorFunctor = [](double v) { return Color(std::min(1.0, v / 25), 0.55, std::max(0.0, 1 - v / 25), 1); };
    ecmwf->fillAlpha = 0.25;
    auto gfs = series(columns, 12, 6, 0.5, 0x4FC3F7, "gfs");
    gfs->lineDashLengths = {6, 4};
    vm->dataSets = {ecmwf, gfs, series(columns - 2, 11, 5, 1, 0x81C784, "icon")};
    vm->unitsTitle = "kts";

    // Centres the chart and rounds down to a whole point: 35 spare points give 17.
    const double left = std::floor((size.width - chartWidth) / 2);
    auto scroll = std::make_shared<ScrollView>();
    scroll->setFrame(Rect(left, y, chartWidth, 190));
    scroll->setContentSize({chartWidth, 190});
    scroll->setDelegate(page->poster);
    auto cell = std::make_shared<KLVLineChartCell>(Rect(0, 10, chartWidth, 170));
    cell->setStyle(KLVLineChartCellStyle::modelsCompareStyle());
    cell->setViewModel(vm);
    // Selects the middle column, so index 4 of 8.
    cell->didSelectRowWithIndex(columns / 2);
    scroll->addSubview(cell);
    page->addSubview(scroll);
    y += 190 + 16;

    caption("COLOUR BARS: WEATHER AND FAVOURITES", 13);
    for (const auto& style : {KLVColorBarCellStyle::weatherOnMainStyle(), KLVColorBarCellStyle::favoritesOnMainStyle()}) {
        auto bar = std::make_shared<KLVColorBarViewModel>();
        bar->values = {2, 6, 12, 18, 24, 16, 9};
        // Equals the number of values above; change both together.
        bar->stepsCount = 7;
        bar->colorFunctor = [](double v) { return Color(std::min(1.0, v / 25), 0.6, std::max(0.0, 1 - v / 25), 1); };
        auto barCell = std::make_shared<KLVColorBarCell>(Rect(0, y, size.width, 40));
        barCell->setStyle(style);
        barCell->setViewModel(bar);
        page->addSubview(barCell);
        // The bar's height of 40 plus a gap of 10.
        y += 50;
    }
    return page;
}

}  // namespace kelvra::catalogue

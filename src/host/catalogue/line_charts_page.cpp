#include "host/catalogue/line_charts_page.h"

#include <cmath>

#include "app/charts/line_chart_cell.h"
#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/scroll_view.h"

namespace kelvra::catalogue {
namespace {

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
        NotificationCenter::defaultCenter().post(
            Notification{"kWindTableViewDidScroll", std::any(scrollView.contentOffset().x), nullptr, nullptr});
    }
};

class LineChartsPage : public View {
public:
    std::shared_ptr<ScrollPoster> poster = std::make_shared<ScrollPoster>();
};

}  // namespace

std::shared_ptr<View> lineChartsCataloguePage(Size size) {
    auto page = std::make_shared<LineChartsPage>();
    page->setFrame(Rect(0, 0, size.width, size.height));
    page->setBackgroundColor(Color::fromHex(0x1B3344));

    auto vm = std::make_shared<KLVLineChartViewModel>();
    auto ecmwf = series(40, 14, 8, 0, 0xF5A623, "ecmwf");
    ecmwf->colorFunctor = [](double v) { return Color(std::min(1.0, v / 25), 0.55, std::max(0.0, 1 - v / 25), 1); };
    ecmwf->fillAlpha = 0.25;
    auto gfs = series(40, 12, 6, 0.5, 0x4FC3F7, "gfs");
    gfs->lineDashLengths = {6, 4};
    vm->dataSets = {ecmwf, gfs, series(34, 11, 5, 1, 0x81C784, "icon")};
    vm->unitsTitle = "kts";

    auto scroll = std::make_shared<ScrollView>();
    scroll->setFrame(Rect(0, 20, size.width, 190));
    scroll->setContentSize({40 * 32, 190});
    scroll->setDelegate(page->poster);
    auto cell = std::make_shared<KLVLineChartCell>(Rect(0, 10, 40 * 32, 170));
    cell->setStyle(KLVLineChartCellStyle::modelsCompareStyle());
    cell->setViewModel(vm);
    cell->didSelectRowWithIndex(5);
    scroll->addSubview(cell);
    page->addSubview(scroll);

    double y = 230;
    for (const auto& style : {KLVColorBarCellStyle::weatherOnMainStyle(), KLVColorBarCellStyle::favoritesOnMainStyle()}) {
        auto bar = std::make_shared<KLVColorBarViewModel>();
        bar->values = {2, 6, 12, 18, 24, 16, 9};
        bar->stepsCount = 7;
        bar->colorFunctor = [](double v) { return Color(std::min(1.0, v / 25), 0.6, std::max(0.0, 1 - v / 25), 1); };
        auto barCell = std::make_shared<KLVColorBarCell>(Rect(0, y, size.width, 40));
        barCell->setStyle(style);
        barCell->setViewModel(bar);
        page->addSubview(barCell);
        y += 50;
    }
    return page;
}

}  // namespace kelvra::catalogue

/*
 * Exercises the line chart cell as a table row: reloading from a view model, following the table's
 * scrolling, and showing a selected column. The tests build three sine lines, give the cell a
 * style and a view model, and then read the frames and values of its subviews. Scrolling reaches
 * the cell through a notification on the default centre, not through a method call. The last test
 * covers the selection legend by itself, where labels that would overlap are pushed apart.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/charts/line_chart_cell.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/engine.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"
#include "screens.h"

namespace kelvra {
namespace {

// With amplitude 8 around 12 the first model swings between about 4 and 20, which is why the axis
// legend is expected to show 5, 10, 15 and 20.
KLVLineChartDataSet::Ref series(int columns, double base, double amplitude, Color color, const std::string& title) {
    auto set = std::make_shared<KLVLineChartDataSet>();
    set->title = title;
    set->lineColor = makeColor(color);
    set->legendColor = set->lineColor;
    for (int k = 0; k < columns; ++k)
        set->values.push_back(KLVLineChartDataValue::valueWithXY(10800.0 * k, base + amplitude * std::sin(k / 3.0)));
    return set;
}

// The third line is five columns shorter than the others, so the last five columns have only two
// values to select. Pass more than 5 columns, or that line is empty.
KLVLineChartViewModelPtr models(int columns) {
    auto vm = std::make_shared<KLVLineChartViewModel>();
    vm->dataSets = {series(columns, 12, 8, Color::fromHex(0xF5A623), "ecmwf"),
                    series(columns, 10, 6, Color::fromHex(0x4FC3F7), "gfs"),
                    series(columns - 5, 9, 5, Color::fromHex(0x81C784), "icon")};
    vm->unitsTitle = "kts";
    return vm;
}

// The payload is a double inside std::any, so a receiver has to cast it to exactly that type. The
// tests read the new position straight after posting, without a layout pass in between.
void scrollTo(double x) {
    NotificationCenter::defaultCenter().post(Notification{"kWindTableViewDidScroll", std::any(x), nullptr, nullptr});
}

class LineChartCellTest : public ::testing::Test {
protected:
    // Layout and text measuring may depend on the screen scale, so it is fixed before each test.
    void SetUp() override { graphics::setScreenScale(2); }
};

TEST_F(LineChartCellTest, ReloadBuildsRangeGridAndAxisLegend) {
    // Forty columns of 32 points make the cell 1280 wide; the selection and scroll positions below
    // are worked out from that width.
    auto cell = std::make_shared<KLVLineChartCell>(Rect(0, 0, 40 * 32, 170));
    cell->setStyle(KLVLineChartCellStyle::modelsCompareStyle());
    auto vm = models(40);
    cell->setViewModel(vm);
    const auto expected = KLVLineChartDrawnRange(*vm);
    EXPECT_EQ(cell->minY(), expected.minY);
    EXPECT_EQ(cell->maxY(), expected.maxY);
    EXPECT_EQ(cell->chartView()->minValue(), expected.minY);
    EXPECT_EQ(cell->leftLegend()->values(), (std::vector<double>{5, 10, 15, 20}));
    EXPECT_EQ(cell->leftLegend()->rowViews().front()->titleLabel()->text(), "5 kts");
    EXPECT_EQ(cell->smallLegendView(), cell->leftLegend());
    // The cell hands out its axis legend without adding it to a view, so whoever shows it has to
    // place it.
    EXPECT_EQ(cell->leftLegend()->superview(), nullptr);

    // A style on the view model wins over the cell's.
    auto own = KLVLineChartCellStyle::modelsCompareStyle();
    own->hideBottomLegend = true;
    auto second = models(10);
    second->style = own;
    cell->setViewModel(second);
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->modelsLegend()->isHidden());
    // With the bottom legend hidden the chart gets the full 170 points; otherwise the legend's
    // height is taken off.
    EXPECT_EQ(cell->chartView()->frame().height(), 170);
}

TEST_F(LineChartCellTest, LegendFloatsWithTheTableAndSelectionShowsDots) {
    auto cell = std::make_shared<KLVLineChartCell>(Rect(0, 0, 40 * 32, 170));
    cell->setStyle(KLVLineChartCellStyle::modelsCompareStyle());
    cell->setViewModel(models(40));
    cell->layoutIfNeeded();
    const double legendHeight = cell->modelsLegend()->frame().height();
    EXPECT_GT(legendHeight, 10);
    EXPECT_EQ(cell->chartView()->frame().height(), 170 - legendHeight);
    EXPECT_EQ(cell->leftLegend()->bottomInset(), legendHeight);

    // The legend's x follows the table offset but stays between 0 and the cell's width: -20
    // becomes 0 and 5000 becomes 1280.
    for (const auto& [offset, x] : {std::pair{300.0, 300.0}, {-20.0, 0.0}, {5000.0, 1280.0}}) {
        scrollTo(offset);
        EXPECT_EQ(cell->modelsLegend()->frame().origin.x, x) << offset;
    }

    cell->didSelectRowWithIndex(37);  // beyond the third line
    EXPECT_EQ(cell->selectionDotsView()->values().size(), 2u);
    // Column 37 has its centre at 37 * 32 + 16 = 1200, and the dots view starts 4 points to the
    // left of it, at 1196.
    EXPECT_EQ(cell->selectionDotsView()->frame().origin.x, 37 * 32 + 12);
    cell->didSelectRowWithIndex(2);
    EXPECT_EQ(cell->selectionDotsView()->views().size(), 3u);
    cell->didDeselectRows();
    EXPECT_TRUE(cell->selectionDotsView()->isHidden());
}

TEST_F(LineChartCellTest, WritesTheScrolledComparisonRow) {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 200));
    auto scroll = std::make_shared<ScrollView>();
    scroll->setFrame(Rect(0, 0, 375, 200));
    scroll->setContentSize({40 * 32, 200});
    auto cell = std::make_shared<KLVLineChartCell>(Rect(0, 15, 40 * 32, 170));
    cell->setStyle(KLVLineChartCellStyle::modelsCompareStyle());
    cell->setViewModel(models(40));
    scroll->addSubview(cell);
    window->addSubview(scroll);
    window->setBackgroundColor(Color::fromHex(0x1B3344));
    scroll->setContentOffset({400, 0});
    // Moving the scroll view and telling the cell are separate steps here. Both use 400, so the
    // legend lands at the left edge of the visible part.
    scrollTo(400);
    window->layoutIfNeeded();
    // Column 15 spans 480 to 512, inside the visible 400 to 775, so the selection appears in the
    // saved picture.
    cell->didSelectRowWithIndex(15);
    window->layoutIfNeeded();
    EXPECT_EQ(cell->modelsLegend()->frame().origin.x, 400);
    EXPECT_TRUE(testing::saveScreen("line_chart_row_scrolled.png", window->renderImage(2).pngData()));
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

TEST(LineChartSelectionLegend, OrdersAndPushesLabelsApart) {
    auto legend = std::make_shared<KLVLineChartCellSelectionLegendView>();
    legend->setFrame(Rect(0, 0, 80, 100));
    legend->setMinMax(0, 100);
    using Row = KLVLineChartCellSelectionLegendView::Row;
    // Rows and values are parallel lists and must be sorted together. Equal values keep their
    // given order, so b stays before c.
    legend->setRows({Row{"40", "b", nullptr}, Row{"20", "a", nullptr}, Row{"40", "c", nullptr}}, {40, 20, 40});
    EXPECT_EQ(legend->doubleValues(), (std::vector<double>{20, 40, 40}));
    EXPECT_EQ(legend->rows()[1].model, "b");
    legend->layoutIfNeeded();
    const auto& views = legend->rowViews();
    const double h = views[0]->frame().height();
    // On a 0 to 100 range over 100 points, the value 20 lies at y = 80 and its label is centred
    // there.
    EXPECT_NEAR(views[0]->frame().origin.y, 80 - h / 2, 1e-9);
    EXPECT_NEAR(views[1]->frame().origin.y, 60 - h / 2, 1e-9);
    // The same value again: moved up above the other with a 3-point gap.
    EXPECT_NEAR(views[2]->frame().origin.y, views[1]->frame().origin.y - h - 3, 1e-9);
    // Each row is a legend row with the model as its chip, against the right edge in right to left.
    EXPECT_EQ(views[0]->titleLabel()->text(), "20");
    EXPECT_EQ(views[0]->modelLabel()->text(), "a");
    EXPECT_EQ(views[0]->frame().origin.x, 0);
    legend->setRightToLeft(true);
    legend->layoutIfNeeded();
    EXPECT_NEAR(views[0]->frame().maxX(), 80, 1e-9);
    EXPECT_TRUE(views[0]->rightToLeft());

    // Near the top: every label shifts down; those then past the bottom are hidden.
    legend->setRows({Row{"1", "a", nullptr}, Row{"2", "b", nullptr}, Row{"3", "c", nullptr}}, {99, 99, 99});
    // Three labels with 3-point gaps need 3h + 6, more than this height of 2h + 4. With the top
    // one at 3 or lower, the bottom one starts at 2h + 9 or below, which is outside.
    legend->setFrame(Rect(0, 0, 80, 2 * h + 4));
    legend->layoutIfNeeded();
    EXPECT_GE(legend->rowViews()[2]->frame().origin.y, 3 - 1e-9);
    // Rows run upwards from the smallest value, so index 0 is the lowest label and index 2 the
    // topmost.
    EXPECT_TRUE(legend->rowViews()[0]->isHidden());
    EXPECT_FALSE(legend->rowViews()[2]->isHidden());
}

}  // namespace
}  // namespace kelvra

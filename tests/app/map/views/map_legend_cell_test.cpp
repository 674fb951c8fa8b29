// The map legend: the colour bar's values for a range, the strip's geometry, where the marks
// stand and how crowded marks are thinned; and the map settings row preset.

#include "app/map/views/klv_map_legend_cell.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../form/form_fixture.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/detailed_label_cell_style.h"

namespace kelvra::formtest {
namespace {

// Builds legend cells in the fixture's window and compares their frames, visibility and colours
// with values worked out from the range and the cell's width. legend() makes a view model from a
// range and marks, and legendOf() turns it into a styled cell that is already laid out. Setting
// another view model on the same cell calls for a new layoutIfNeeded() before any frame is read.
// The last test needs no window and checks only the values of a style preset.
class MapLegendCellTest : public FormFixture {
protected:
    // The default width of 400 makes each side gap a round 400 / 40 = 10 points.
    std::shared_ptr<KLVMapLegendCell> legendOf(std::shared_ptr<KLVMapLegendViewModel> vm, double width = 400) {
        auto cell = View::create<KLVMapLegendCell>(Rect(0, 0, width, 24));
        cell->setStyle(KLVMapLegendCellStyle::mapStyle());
        cell->setViewModel(std::move(vm));
        window->addSubview(cell);
        cell->layoutIfNeeded();
        return cell;
    }
    // The colour function and the style stay unset, so a test that needs either one adds it
    // itself.
    static std::shared_ptr<KLVMapLegendViewModel> legend(KLVDoubleRange range, std::vector<KLVMapLegendMarkViewModel> marks) {
        auto vm = std::make_shared<KLVMapLegendViewModel>();
        vm->valueRange = range;
        vm->marks = std::move(marks);
        vm->leftTitle = "kts";
        return vm;
    }
};

TEST_F(MapLegendCellTest, BarValuesFollowTheSpanUpToFortySteps) {
    // A span of 40 gives 40 steps and so 41 values. A span of 100 is capped at 40 steps of 2.5,
    // and 2.5 gives three steps and four values. An empty or reversed range gives no values.
    const struct {
        KLVDoubleRange range;
        std::size_t count;
        double last;
    } cases[] = {
        {{0, 40}, 41, 40},
        {{0, 100}, 41, 100},
        {{0, 2.5}, 4, 2.5},
        {{5, 5}, 0, 0},
        {{10, 2}, 0, 0},
    };
    for (const auto& c : cases) {
        const auto values = klvMapLegendBarValues(c.range);
        ASSERT_EQ(values.size(), c.count) << c.range.from << ".." << c.range.to;
        // Calling front() or back() on an empty vector is undefined, so the cases without values
        // stop here.
        if (c.count == 0) continue;
        EXPECT_EQ(values.front(), c.range.from);
        EXPECT_DOUBLE_EQ(values.back(), c.last);
    }
    EXPECT_DOUBLE_EQ(klvMapLegendBarValues({0, 2.5})[1], 2.5 / 3);

    auto cell = legendOf(legend({0, 40}, {}));
    ASSERT_TRUE(cell->colorBar()->viewModel());
    EXPECT_EQ(cell->colorBar()->viewModel()->values.size(), 41u);
}

TEST_F(MapLegendCellTest, StripHasSideGapsOfAFortiethAndTheBarBetweenTitleAndRightEnd) {
    auto cell = legendOf(legend({0, 40}, {}), 400);
    // The title is measured, not written as a number, because its width depends on the font.
    const double titleWidth = cell->leftLabel()->sizeThatFits(Size(400, 24)).width;
    EXPECT_EQ(cell->leftLabel()->frame(), Rect(10, 0, titleWidth + 20, 24));
    EXPECT_EQ(cell->leftBgView()->frame(), Rect(0, 0, titleWidth + 30, 24));
    EXPECT_EQ(cell->rightBgView()->frame(), Rect(390, 0, 10, 24));
    // The pieces meet without gaps: the left background ends at titleWidth + 30, where the bar
    // starts, and the bar ends at 390, where the right background starts.
    EXPECT_EQ(cell->colorBar()->frame(), Rect(titleWidth + 30, 0, 400 - titleWidth - 40, 24));
}

TEST_F(MapLegendCellTest, EndMarksStayInsideTheBar) {
    // The two marks stand at the very ends of the range, so their labels must sit flush with the
    // bar's edges and not stick out over the neighbouring strips.
    auto cell = legendOf(legend({0, 40}, {{"0", 0}, {"40", 40}}));
    const Rect bar = cell->colorBar()->frame();
    ASSERT_EQ(cell->markLabels().size(), 2u);
    EXPECT_EQ(cell->markLabels()[0]->frame().minX(), bar.minX());
    EXPECT_EQ(cell->markLabels()[1]->frame().maxX(), bar.maxX());
    EXPECT_FALSE(cell->markLabels()[0]->isHidden());
    EXPECT_FALSE(cell->markLabels()[1]->isHidden());
}

TEST_F(MapLegendCellTest, CrowdedMarksAreThinnedFromTheLeft) {
    // 10, 10.5 and 11 overlap one another; 30 is clear of them.
    auto cell = legendOf(legend({0, 40}, {{"10", 10}, {"10.5", 10.5}, {"11", 11}, {"30", 30}}));
    std::vector<bool> hidden;
    for (const auto& label : cell->markLabels()) hidden.push_back(label->isHidden());
    // Each label is measured against the last one still shown. 10 stays, 10.5 and 11 overlap it
    // and go, and 30 is clear.
    EXPECT_EQ(hidden, (std::vector<bool>{false, true, true, false}));

    // A third mark that clears the first shown one is shown, even when it overlaps the hidden one.
    cell->setViewModel(legend({0, 40}, {{"10", 10}, {"12", 11.4}, {"14", 12.9}}));
    cell->layoutIfNeeded();
    const auto& labels = cell->markLabels();
    ASSERT_EQ(labels.size(), 3u);
    // These three checks confirm the premise, which depends on the font's widths. If the text size
    // changes, the test stops here instead of failing on visibility for an unclear reason.
    ASSERT_TRUE(labels[1]->frame().intersects(labels[0]->frame()));
    ASSERT_TRUE(labels[2]->frame().intersects(labels[1]->frame()));
    ASSERT_FALSE(labels[2]->frame().intersects(labels[0]->frame()));
    EXPECT_FALSE(labels[0]->isHidden());
    EXPECT_TRUE(labels[1]->isHidden());
    EXPECT_FALSE(labels[2]->isHidden());
}

TEST_F(MapLegendCellTest, RangeWithoutWidthPutsEveryMarkAtItsStart) {
    // With from equal to to there is no span to divide by, so even the mark at 6, outside the
    // range, lands at the bar's start. There it overlaps the first label and is hidden.
    auto cell = legendOf(legend({5, 5}, {{"5", 5}, {"6", 6}}));
    EXPECT_TRUE(cell->colorBar()->viewModel()->values.empty());
    const double start = cell->colorBar()->frame().minX();
    for (const auto& label : cell->markLabels()) EXPECT_EQ(label->frame().minX(), start);
    EXPECT_FALSE(cell->markLabels()[0]->isHidden());
    EXPECT_TRUE(cell->markLabels()[1]->isHidden());
}

TEST_F(MapLegendCellTest, EndViewsTakeTheEndColoursOnlyFromAColourFunction) {
    auto vm = legend({0, 40}, {});
    // The threshold of 1 separates the ends: 0 gives blue on the left and 40 gives red on the
    // right.
    vm->colorFunctor = [](double v) { return v < 1 ? Color::blueColor() : Color::redColor(); };
    auto cell = legendOf(vm);
    EXPECT_EQ(cell->leftBgView()->backgroundColor(), Color::blueColor());
    EXPECT_EQ(cell->rightBgView()->backgroundColor(), Color::redColor());

    // This view model has no colour function, so the cell keeps the colours it had and does not
    // reset them.
    cell->setViewModel(legend({0, 10}, {}));
    EXPECT_EQ(cell->leftBgView()->backgroundColor(), Color::blueColor());
    EXPECT_EQ(cell->rightBgView()->backgroundColor(), Color::redColor());
}

TEST_F(MapLegendCellTest, MarksAreRebuiltAndAViewModelStyleWins) {
    auto cell = legendOf(legend({0, 40}, {{"0", 0}, {"20", 20}, {"40", 40}}));
    std::vector<std::string> titles;
    for (const auto& label : cell->markLabels()) {
        EXPECT_EQ(label->superview(), cell.get());
        titles.push_back(label->attributedText()->string());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"0", "20", "40"}));

    auto vm = legend({0, 40}, {{"5", 5}});
    vm->style = std::make_shared<KLVMapLegendCellStyle>();
    vm->style->topOffset = 6;
    // This copies the shared pointers, which keeps the old labels alive after the cell drops them,
    // so their superview can still be read.
    const auto old = cell->markLabels();
    cell->setViewModel(vm);
    cell->layoutIfNeeded();
    for (const auto& label : old) EXPECT_EQ(label->superview(), nullptr);
    ASSERT_EQ(cell->markLabels().size(), 1u);
    EXPECT_EQ(cell->style(), vm->style);
    EXPECT_EQ(cell->markLabels()[0]->frame().minY(), 6);
    // The top offset comes off the height of the strip: 24 - 6 = 18.
    EXPECT_EQ(cell->leftLabel()->frame().size.height, 18);
}

TEST(MapSettingsRowStyle, StacksTitleAndDetailsWithAnArrow) {
    const auto s = KLVDetailedLabelCellStyle::mapSettingsStyle();
    const auto theme = KLVAppTheme::defaultTheme();
    const auto colors = KLVAppTheme::colorTheme();
    EXPECT_EQ(s->contentInsets, theme->elementDoubleHorizontalInsets());
    EXPECT_EQ(s->bgContentInsets, EdgeInsets(0, theme->screenLeftPadding(), 1, theme->screenRightPadding()));
    EXPECT_EQ(s->verticalGap, 6);
    EXPECT_EQ(s->horizontalGap, 8);
    EXPECT_EQ(s->alignment, KLVDetailedLabelAlignment::Vertical);
    EXPECT_EQ(s->fixedArrowImageWidth, 20);
    EXPECT_TRUE(s->arrowImage);
    EXPECT_EQ(colorOf(s->highlightedBackgroundColor), colors->mainTintColor->withAlpha(0.07));
    EXPECT_EQ(colorOf(s->backgroundColor), Color::clearColor());
    EXPECT_EQ(s->titleAttributes->font->pointSize(), 15);
    EXPECT_EQ(s->detailsAttributes->foregroundColor, colors->mainTintColor->withAlpha(0.7));
    // Each call returns a separate object, so changing one row's style can't alter another's.
    EXPECT_NE(s, KLVDetailedLabelCellStyle::mapSettingsStyle());
}

}  // namespace
}  // namespace kelvra::formtest

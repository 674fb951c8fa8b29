/*
 * Checks the wind table's legend row cell and its view model by laying cells out in memory and
 * reading back texts, frames and measured sizes. Most tests build a view model with row() and pass
 * it to legendCellWith(), which applies style, view model and layout in that order. A test that
 * then changes the model, style or direction runs layoutIfNeeded() again before it reads frames,
 * since those come from the layout pass. The wrapping test makes its own cells, because there the
 * frame height has to come from the cell's measurement.
 */
#include "app/form/cells/charts/klv_wind_table_legend_row_cell.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "app/styles/app_theme.h"

namespace kelvra {
namespace {

using Style = KLVWindTableLegendRowCellStyle;

// Keeps an absent text and an empty one apart, as the cell is tested with both. Icon, row height,
// legend view and style stay at their defaults; a test that needs them sets them on the result
// before the cell gets it.
std::shared_ptr<KLVWindTableLegendRowViewModel> row(std::optional<std::string> title, std::optional<std::string> units,
                                                    std::optional<std::string> model = std::nullopt) {
    auto vm = std::make_shared<KLVWindTableLegendRowViewModel>();
    vm->title = std::move(title);
    vm->units = std::move(units);
    vm->model = std::move(model);
    return vm;
}

// The frame is fixed and not fitted to the content, so expected edges can be worked out from 320
// by 30. The style given here counts only while the view model carries none of its own.
std::shared_ptr<KLVWindTableLegendRowCell> legendCellWith(const std::shared_ptr<KLVWindTableLegendRowViewModel>& vm,
                                                    Style::Ref style = Style::detailedLegend(),
                                                    Rect frame = Rect(0, 0, 320, 30)) {
    auto cell = std::make_shared<KLVWindTableLegendRowCell>(frame);
    cell->setStyle(style);
    cell->setViewModel(vm);
    cell->layoutIfNeeded();
    return cell;
}

TEST(WindTableLegendRowCell, TextJoinsTitleAndUnitOnlyWhenBothAreThere) {
    // An empty title counts as a missing one: "" with "kts" must give "kts" and not ", kts". With
    // neither part the label text is empty.
    const struct {
        std::optional<std::string> title, units;
        std::string text;
    } cases[] = {
        {"Wind", "kts", "Wind, kts"}, {"Wind", std::nullopt, "Wind"}, {std::nullopt, "kts", "kts"},
        {"", "kts", "kts"},           {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto cell = legendCellWith(row(c.title, c.units));
        EXPECT_EQ(cell->titleLabel()->text(), c.text);
    }
}

TEST(WindTableLegendRowCell, ChipShownOnlyWithModelTextAndLaidOutAtTheEnd) {
    auto cell = legendCellWith(row("Wind", "kts", "GFS"));
    EXPECT_FALSE(cell->modelLabel()->isHidden());
    // Default justification is to the end: the chip ends at the right inset.
    EXPECT_NEAR(cell->modelLabel()->frame().maxX(), 320 - 10, 0.5);
    EXPECT_LT(cell->titleLabel()->frame().maxX(), cell->modelLabel()->frame().minX());

    // An empty model string hides the chip just as a missing one does. The same cell is reused, so
    // this also shows that a chip from the previous row goes away.
    cell->setViewModel(row("Wind", "kts", ""));
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->modelLabel()->isHidden());
    // Without the chip the text (and its trailing gap) reaches the inset.
    EXPECT_NEAR(cell->titleLabel()->frame().maxX(), 320 - 10 - 2, 0.5);
}

TEST(WindTableLegendRowCell, RightToLeftMirrorsTheLine) {
    auto vm = row("Wind", "kts", "GFS");
    // With an icon the line has three parts, which run icon, title, chip from the left until the
    // direction is switched.
    vm->icon = Image::withColor(Color::blackColor(), Size(10, 10), 1);
    auto cell = legendCellWith(vm);
    EXPECT_LT(cell->iconView()->frame().maxX(), cell->titleLabel()->frame().minX());
    EXPECT_LT(cell->titleLabel()->frame().maxX(), cell->modelLabel()->frame().minX());

    cell->setRightToLeft(true);
    cell->layoutIfNeeded();
    // Mirrored, the chip starts at the left inset of 10, the title follows and the icon comes
    // last, 2 points to the right of the text.
    EXPECT_NEAR(cell->modelLabel()->frame().minX(), 10, 0.5);
    EXPECT_LT(cell->modelLabel()->frame().maxX(), cell->titleLabel()->frame().minX());
    EXPECT_NEAR(cell->iconView()->frame().minX() - cell->titleLabel()->frame().maxX(), 2, 0.5);
}

TEST(WindTableLegendRowCell, IconWidthDependsOnText) {
    auto vm = row(std::nullopt, std::nullopt);
    // The image is 30 points wide, more than any width expected below, so the width read back is
    // the cell's limit and not the image's own: 18 without text, 16 beside text, 12 under the
    // style's maximum.
    vm->icon = Image::withColor(Color::blackColor(), Size(30, 30), 1);
    auto cell = legendCellWith(vm);
    EXPECT_NEAR(cell->iconView()->frame().width(), 18, 0.5);
    vm = row("Wind", std::nullopt);
    vm->icon = Image::withColor(Color::blackColor(), Size(30, 30), 1);
    cell->setViewModel(vm);
    cell->layoutIfNeeded();
    EXPECT_NEAR(cell->iconView()->frame().width(), 16, 0.5);
    // A style maximum wins in both cases.
    auto selection = Style::compareModelsSelectionLegendStyleForModelColor(makeColor(Color::whiteColor()));
    // The view model has no style, so the one set on the cell takes effect without a new view
    // model.
    cell->setStyle(selection);
    cell->layoutIfNeeded();
    EXPECT_NEAR(cell->iconView()->frame().width(), 12, 0.5);
}

// The lines a label draws in its frame, and whether it drew them at its font size.
TextMetrics drawnText(const Label& label) {
    // Measures against the bounds the label has now, so the cell must be laid out first; before
    // that the result says nothing about the final lines.
    return measureText(label.effectiveText(), label.bounds().size, label.layoutOptions());
}

// The compact legend's line (small preset, centred, natural height) at 320 points, with content
// too wide for one line.
TEST(WindTableLegendRowCell, CanWrapPutsWhatDoesNotFitOnFurtherLinesAtItsFontSize) {
    const std::string longTitle = "Precipitation, rain and snowfall accumulated over the last three hours";
    const struct {
        const char* name;
        std::string title;
        std::optional<std::string> model;
        bool canWrap;
    } cases[] = {
        {"one line: the chip squeezes the text beside it", longTitle, "ICON-EU", false},
        {"may wrap: the text keeps its width, the chip takes the second line", longTitle, "ICON-EU", true},
        {"may wrap: a text wider than the line breaks inside the label",
         "Precipitation, rain, sleet and snowfall accumulated over the last three hours at the spot", std::nullopt,
         true},
    };
    constexpr double kWidth = 320;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = std::make_shared<KLVWindTableLegendRowCell>();
        cell->setStyle(Style::smallLegend());
        cell->setAlign(KLVLegendRowAlign::Center);
        cell->setCanWrap(c.canWrap);
        cell->setViewModel(row(c.title, "mm", c.model));
        // Guards the premise: if the content fitted into 320 points, the cases would pass or fail
        // without any wrapping having taken place.
        ASSERT_GT(cell->sizeThatFits(Size(DBL_MAX, DBL_MAX)).width, kWidth) << "the content must not fit on one line";
        // The height is measured for the fixed width and then becomes the frame, so the height
        // checks and the frame checks below describe the same layout.
        const Size fit = cell->sizeThatFits(Size(kWidth, DBL_MAX));
        cell->setFrame(Rect(0, 0, kWidth, fit.height));
        cell->layoutIfNeeded();

        const Label& title = *cell->titleLabel();
        const Rect text = title.frame();
        const Rect chip = cell->modelLabel()->frame();
        // Width of the title on a single line with no limit, the yardstick for whether the cell
        // narrowed the label.
        const double naturalTextWidth = title.sizeThatFits(Size(DBL_MAX, DBL_MAX)).width;
        const TextMetrics drawn = drawnText(title);
        EXPECT_EQ(fit.width, kWidth);
        // The text must end by 318, which leaves its trailing gap of 2 inside the line.
        EXPECT_LE(text.maxX(), kWidth - 2);
        EXPECT_EQ(drawn.scaleFactor, 1) << "at its font size";
        EXPECT_FALSE(drawn.truncated);
        if (!c.canWrap) {
            EXPECT_NEAR(chip.midY(), text.midY(), 0.5) << "one line";
            // The label is narrower than its one-line text, yet the checks above demand full font
            // size and no truncation, so the text has to break inside the label while the chip
            // stays beside it.
            EXPECT_LT(text.width(), naturalTextWidth);
        } else if (c.model) {
            // Wrapping moves the chip before it narrows the title: the text keeps its full width
            // on one line, and the height is the two parts stacked between insets of 3, with no
            // extra gap.
            EXPECT_EQ(text.width(), naturalTextWidth);
            EXPECT_EQ(drawn.lineCount, 1);
            EXPECT_GE(chip.minY(), text.maxY()) << "the chip on the second line";
            EXPECT_NEAR(chip.midX(), kWidth / 2, 0.5) << "each line centred";
            EXPECT_NEAR(fit.height, 3 + text.height() + chip.height() + 3, 0.5);
        } else {
            EXPECT_EQ(drawn.lineCount, 2);
            EXPECT_NEAR(fit.height, 3 + text.height() + 3, 0.5);
        }
    }
}

TEST(WindTableLegendRowCell, RowHeightOverridesMeasuredHeight) {
    auto vm = row("Wind", "kts");
    auto cell = legendCellWith(vm);
    const double natural = cell->sizeThatFits(Size(320, 1e9)).height;
    EXPECT_GT(natural, 6);  // content plus 3 + 3 insets
    vm = row("Wind\nGusts\nMore", "kts");
    // The answer must be exactly 26: the three-line title does not raise it and the insets of 3 +
    // 3 are not added on top.
    vm->rowHeight = 26;
    cell->setViewModel(vm);
    EXPECT_EQ(cell->sizeThatFits(Size(320, 1e9)).height, 26);
}

TEST(WindTableLegendRowCell, AShortRowDrawsItsWholeTitleInsideItself) {
    // The gust row of the compact table is 18 pt high: 12 pt of content between the insets, less
    // than one line of the detailed title.
    auto vm = row("Wind gusts", "knots", "GFS 27 km");
    vm->rowHeight = 18;
    auto cell = legendCellWith(vm, Style::detailedLegend(), Rect(0, 0, 200, 18));
    const auto& label = *cell->titleLabel();
    // The text rectangle is in the label's coordinates; it is converted to the cell's so that it
    // can be held against the row's 0 to 18, whose middle is 9.
    const Rect drawn = label.convertRectToView(label.textRect(), cell.get());
    // The line box (leading included) may pass the row by a hair; the glyphs stay inside.
    EXPECT_GE(drawn.minY(), -0.25);
    EXPECT_LE(drawn.maxY(), 18.25);
    EXPECT_NEAR(drawn.midY(), 9, 0.5);
}

TEST(WindTableLegendRowCell, LegendViewReplacesContentAndLeavesOnReload) {
    // Reports the same size whatever it is offered, so 120 and 40 can be traced in the results.
    class Fixed : public View {
    public:
        Size sizeThatFits(Size) const override { return {120, 40}; }
    };
    auto legend = std::make_shared<Fixed>();
    auto vm = row("Wind", "kts", "GFS");
    vm->legendView = legend;
    vm->rowHeight = 22;
    auto cell = legendCellWith(vm);
    EXPECT_EQ(cell->customContainer(), legend);
    EXPECT_TRUE(cell->contentContainer()->isHidden());
    EXPECT_EQ(legend->frame(), cell->bounds());
    // The width comes from the legend view, while the row height of 22 wins over the view's own
    // 40.
    EXPECT_EQ(cell->sizeThatFits(Size(320, 1e9)), Size(120, 22));

    // A measuring cell does not take the view, yet measures by it.
    auto proto = std::make_shared<KLVWindTableLegendRowCell>();
    // The flag is set before the view model, because setViewModel is where a normal cell takes the
    // legend view over; here that would pull it out of the cell showing it.
    proto->setIsPrototypeCell(true);
    proto->setViewModel(vm);
    EXPECT_EQ(proto->customContainer(), nullptr);
    EXPECT_EQ(proto->sizeThatFits(Size(320, 1e9)), Size(120, 22));

    // A row without a legend view must detach the old view and show the normal content again,
    // already before the next layout.
    cell->setViewModel(row("Wind", "kts"));
    EXPECT_EQ(legend->superview(), nullptr);
    EXPECT_FALSE(cell->contentContainer()->isHidden());
}

TEST(WindTableLegendRowCell, ViewModelStyleOverridesCellStyleAndSeparatorFollowsIt) {
    auto vm = row("Wind", "kts");
    auto cell = legendCellWith(vm, Style::detailedLegend());
    // The separator sits at the bottom edge of the 30-point cell, so its thickness sets its
    // origin: 30 - 1 = 29 here, 30 - 2 = 28 with the compare style.
    EXPECT_EQ(cell->separatorView()->frame(), Rect(0, 29, 320, 1));
    vm = row("Wind", "kts");
    vm->style = Style::compareModelsLegendStyle();
    cell->setViewModel(vm);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->style(), vm->style);
    EXPECT_EQ(cell->separatorView()->frame(), Rect(0, 28, 320, 2));
}

TEST(WindTableLegendRowViewModel, CopyKeepsContentButDropsStyle) {
    auto vm = row("Wind", "kts", "GFS");
    vm->rowHeight = 26;
    vm->legendView = std::make_shared<View>();
    vm->style = Style::smallLegend();
    // The copy is a new object under the same identifier. It shares the legend view instead of
    // cloning it, and its style is null, so a cell showing it falls back on its own.
    auto copy = vm->copy();
    EXPECT_NE(copy, vm);
    EXPECT_EQ(copy->identifier(), vm->identifier());
    EXPECT_EQ(copy->title, vm->title);
    EXPECT_EQ(copy->units, vm->units);
    EXPECT_EQ(copy->model, vm->model);
    EXPECT_EQ(copy->rowHeight, 26);
    EXPECT_EQ(copy->legendView, vm->legendView);
    EXPECT_EQ(copy->style, nullptr);
    EXPECT_EQ(vm->description(), "KLVWindTableLegendRowViewModel " + vm->identifier() + ", 26.000000");
}

}  // namespace
}  // namespace kelvra

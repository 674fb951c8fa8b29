// Line, logo, gap, manual-view and tags rows: their heights, frames and reload rules.

#include <limits>

#include "../form_fixture.h"
#include "app/form/cells/klv_card_shadow.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/offers/klv_tags_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/images.h"

namespace kelvra {
namespace {


// Measures with an unbounded height, so the result is what the cell itself asks for at that width.
// Nothing is framed here; layOut below turns the measured height into a frame.
template <class Cell>
double heightAt(Cell& cell, double width) {
    return cell.sizeThatFits(Size(width, kUnbounded)).height;
}

// Gives the cell exactly the height it measures and lays it out at once. Set the view model first,
// because both the height and the subview frames depend on it, and read subview frames only after
// this call.
template <class Cell>
void layOut(Cell& cell, double width) {
    cell.setFrame(Rect(0, 0, width, heightAt(cell, width)));
    cell.layoutIfNeeded();
}

TEST(LineCellTest, HeightsOfThePresetsAndTheLineFrame) {
    struct Case {
        const char* name;
        KLVLineCellStyle::Ref style;
        double height;
        // Top of the line inside the row. It may be negative: the appSettingsStyle case draws its
        // line half a point above a row that takes no height.
        double lineY;
    };
    // The factory must return a new object on each call. The bottom inset changed here would
    // otherwise show up in the first case, which calls the same factory again and expects a height
    // of 0.
    auto gap24 = KLVLineCellStyle::reportsEmptyStyle();
    gap24->contentInsets.bottom = 24;
    const Case cases[] = {
        {"reportsEmptyStyle", KLVLineCellStyle::reportsEmptyStyle(), 0, 0},
        {"defaultEmptyStyle", KLVLineCellStyle::defaultEmptyStyle(), 0, 0},
        {"reportsEmptyStyle, bottom 24", gap24, 24, 0},
        {"mainEmptyStyle", KLVLineCellStyle::mainEmptyStyle(), 21, 0},
        {"appSettingsStyle", KLVLineCellStyle::appSettingsStyle(), 0, -0.5},
        {"defaultStyle", KLVLineCellStyle::defaultStyle(), 13, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto vm = std::make_shared<KLVLineViewModel>();
        vm->style = c.style;
        KLVLineCell cell;
        cell.setViewModel(vm);
        EXPECT_EQ(heightAt(cell, 320), c.height);
        // The row gets 30 points whatever it measured, so presets that measure 0 are laid out too.
        // The line must still keep the style's own lineHeight and not stretch to the 30 points.
        cell.setFrame(Rect(0, 0, 320, 30));
        cell.layoutIfNeeded();
        const Rect line = cell.lineView()->frame();
        EXPECT_EQ(line.origin.y, c.lineY);
        EXPECT_EQ(line.size.height, c.style->lineHeight);
        EXPECT_EQ(line.size.width, 320 - c.style->contentInsets.left - c.style->contentInsets.right);
        EXPECT_EQ(cell.lineView()->backgroundColor(), *c.style->lineColor);
    }
    // No style at all: a row of height 0.
    KLVLineCell bare;
    bare.setViewModel(std::make_shared<KLVLineViewModel>());
    EXPECT_EQ(heightAt(bare, 320), 0);
}

TEST(LineCellTest, ShadowPathThresholdIsOneAndAHalfPoints) {
    // The two insets fall on either side of the threshold. With 0 the path reaches 10 points past
    // the line at top and bottom; with 2 it covers only the band from 1 to 3 points below the
    // line's top.
    for (double inset : {0.0, 2.0}) {
        SCOPED_TRACE(inset);
        auto vm = std::make_shared<KLVLineViewModel>();
        vm->style = KLVLineCellStyle::defaultStyle();
        vm->style->contentInsets = {inset, 0, inset, 0};
        vm->style->dropBgShadow = true;
        KLVLineCell cell;
        cell.setViewModel(vm);
        layOut(cell, 320);
        const Rect line = cell.lineView()->frame();
        const auto& path = KLVCardShadow::caster(*cell.shadowView()).layer().shadowPath();
        ASSERT_TRUE(path);
        if (inset > 1.5) {
            // The rectangle starts 3 points below the line's top and is 1 - 3 high: for a 1-point
            // line it spans back up to 1 point below the top.
            EXPECT_DOUBLE_EQ(path->bounds().maxY(), line.minY() + 3);
            EXPECT_DOUBLE_EQ(path->bounds().minY(), line.minY() + 1);
        } else {
            EXPECT_DOUBLE_EQ(path->bounds().minY(), line.minY() - 10);
            EXPECT_DOUBLE_EQ(path->bounds().maxY(), line.maxY() + 10);
        }
        EXPECT_EQ(cell.cachedLineViewFrame(), line);
    }
}

class LogoCellTest : public ::testing::Test {
protected:
    // The image is 50 by 50, smaller than each circle expected below, so a side of 80 or more
    // cannot come from the image's own size. A null style is allowed and gives the empty row.
    std::shared_ptr<KLVLogoViewModel> logo(KLVLogoCellStyle::Ref style) {
        auto vm = std::make_shared<KLVLogoViewModel>();
        vm->logo = imageWithColor(Color::redColor(), Size(50, 50));
        vm->style = std::move(style);
        return vm;
    }
};

TEST_F(LogoCellTest, CircleShrinksToTheRowAndStaysCentred) {
    struct Case {
        double width;
        // 0 means no custom height: the row then keeps its usual 224 points.
        double customHeight;
        double height;
        double side;
    };
    // The sides match the smaller of the width less 40 and the row height less 20. For 320 by 224
    // that is min(280, 204) = 204, for 200 by 224 it is min(160, 204) = 160, and for 320 by 100 it
    // is min(280, 80) = 80.
    for (const Case c : {Case{320, 0, 224, 204}, Case{200, 0, 224, 160}, Case{320, 100, 100, 80}}) {
        SCOPED_TRACE(c.width);
        auto style = KLVLogoCellStyle::defaultStyle();
        style->customHeight = c.customHeight;
        KLVLogoCell cell;
        cell.setViewModel(logo(style));
        EXPECT_EQ(heightAt(cell, c.width), c.height);
        layOut(cell, c.width);
        const Rect frame = cell.logoView()->frame();
        EXPECT_EQ(frame.size, (Size{c.side, c.side}));
        EXPECT_EQ(frame.center(), cell.bounds().center());
        EXPECT_EQ(cell.circleView()->frame(), frame);
        EXPECT_EQ(cell.logoView()->layer().cornerRadius(), std::floor(c.side / 2));
        EXPECT_EQ(cell.circleView()->layer().borderWidth(), 6);
    }
}

TEST_F(LogoCellTest, TintMakesATemplateAndNoStyleShowsNothing) {
    auto style = KLVLogoCellStyle::defaultStyle();
    style->tintColor = makeColor(Color::blueColor());
    KLVLogoCell tinted;
    tinted.setViewModel(logo(style));
    EXPECT_EQ(tinted.logoView()->renderingMode(), ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(tinted.logoView()->tintColor(), Color::blueColor());

    KLVLogoCell bare;
    bare.setViewModel(logo(nullptr));
    EXPECT_EQ(heightAt(bare, 320), 0);
    layOut(bare, 320);
    EXPECT_EQ(bare.logoView()->frame().size, Size());
}

TEST(GapCellTest, FactoriesTakeTheThemeGaps) {
    auto app = KLVAppTheme::defaultTheme();
    struct Case {
        std::shared_ptr<KLVGapViewModel> vm;
        double height;
    };
    for (const auto& c : {Case{KLVGapViewModel::defaultVerticalSectionsGap(), app->verticalGap4()},
                          Case{KLVGapViewModel::defaultVerticalElementsGap(), app->verticalGap2()},
                          Case{KLVGapViewModel::defaultHalfVerticalElementsGap(), app->verticalGap1()}}) {
        KLVGapCell cell;
        cell.setViewModel(c.vm);
        EXPECT_GT(c.height, 0);
        EXPECT_EQ(heightAt(cell, 320), c.height);
        layOut(cell, 320);
        EXPECT_EQ(cell.bgView()->frame(), cell.bounds());
        EXPECT_FALSE(cell.bgView()->backgroundColor());
    }
    // Two calls must give two style objects; with a shared one, changing a single gap would change
    // the others made by the same factory.
    EXPECT_NE(KLVGapViewModel::defaultVerticalSectionsGap()->style, KLVGapViewModel::defaultVerticalSectionsGap()->style);
}

TEST(ManualViewCellTest, CallbackRunsOncePerNewViewModelAndOldViewLeaves) {
    int calls = 0;
    auto make = [&calls](double height) {
        auto vm = std::make_shared<KLVManualViewViewModel>();
        // The height is captured by value because the callback runs after make has returned. The
        // counter is captured by reference, so it adds up over the view models made here.
        vm->configureBlock = [&calls, height](KLVManualViewCell&) -> std::shared_ptr<View> {
            ++calls;
            return View::create(Rect(0, 0, 10, height));
        };
        return vm;
    };
    KLVManualViewCell cell;
    auto first = make(42);
    cell.setViewModel(first);
    EXPECT_EQ(calls, 1);
    auto firstView = cell.subview();
    ASSERT_TRUE(firstView);
    EXPECT_EQ(firstView->superview(), &cell.contentView());
    EXPECT_EQ(heightAt(cell, 320), 42);

    // Setting the same instance again builds nothing and keeps the view that is already there.
    cell.setViewModel(first);
    EXPECT_EQ(calls, 1);

    cell.setViewModel(make(17));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(firstView->superview(), nullptr);
    layOut(cell, 320);
    // Layout stretches the view over the content view, replacing the 10-point width the callback
    // gave it.
    EXPECT_EQ(cell.subview()->frame(), cell.contentView().bounds());

    // No callback, or one that builds nothing: an empty row of height 0.
    cell.setViewModel(std::make_shared<KLVManualViewViewModel>());
    EXPECT_FALSE(cell.subview());
    EXPECT_EQ(heightAt(cell, 320), 0);
    auto nothing = std::make_shared<KLVManualViewViewModel>();
    nothing->configureBlock = [](KLVManualViewCell&) -> std::shared_ptr<View> { return nullptr; };
    cell.setViewModel(nothing);
    EXPECT_EQ(heightAt(cell, 320), 0);
}

TEST(TagsCellTest, HeightIsTitleGapAndWrappedChips) {
    auto vm = std::make_shared<KLVTagsViewModel>();
    vm->title = std::string("Sports");
    KLVTagsCell cell;
    cell.setViewModel(vm);
    auto style = KLVTagsCellStyle::defaultStyle();
    cell.setStyle(style);
    EXPECT_EQ(cell.tagsView()->style(), style->tagsStyle);
    // The title is measured at 288 points, the 320 of the row less 16 on each side.
    const double lh = cell.titleLabel()->sizeThatFits(Size(288, kUnbounded)).height;
    ASSERT_GT(lh, 0);
    // No tags: the tags view reports 0.
    EXPECT_EQ(heightAt(cell, 320), 8 + lh + 8 + 0 + 8);

    auto many = std::make_shared<KLVTagsViewModel>();
    many->title = std::string("Sports");
    many->tags = {"Kitesurfing", "Windsurfing", "Wing foil", "SUP", "Surfing", "Sailing", "Kayak"};
    cell.setViewModel(many);
    ASSERT_EQ(cell.tagsView()->labels().size(), 7u);
    EXPECT_EQ(cell.tagsView()->labels()[3]->text(), "SUP");
    // One row of chips counts as a chip's height plus 8. Measuring a real chip keeps the expected
    // values independent of the font.
    const double oneRow = cell.tagsView()->labels()[0]->sizeThatFits(Size(kUnbounded, kUnbounded)).height + 8;
    const double narrow = heightAt(cell, 200);
    const double wide = heightAt(cell, 1000);
    EXPECT_EQ(wide, 8 + lh + 8 + oneRow + 8);
    EXPECT_GT(narrow, wide + oneRow);  // wrapped into at least three rows
    layOut(cell, 200);
    // The width of 168 is 200 less 16 on each side. The height is what remains after 8, the title
    // and 8 above, and 8 below.
    EXPECT_EQ(cell.tagsView()->frame(), Rect(16, 8 + lh + 8, 168, narrow - 16 - lh - 8));
    // Chip frames are in the tags view's own coordinates, hence the limit of 168 and not 184.
    for (const auto& chip : cell.tagsView()->labels()) EXPECT_LE(chip->frame().maxX(), 168);
}

}  // namespace
}  // namespace kelvra

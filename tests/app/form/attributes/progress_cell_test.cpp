/*
 * Checks the geometry, equality and card shadow of a progress row by giving a cell a view model, a
 * frame and a layout pass, then reading back its measurements and view frames. progressRow builds
 * the row, and cellWith gives the cell the height it asks for, so the layout tests start from a
 * finished layout. The shadow test and the one without a view model set fixed frames by hand, and
 * the equality test compares view models without a cell. The expected positions follow from the
 * style's insets and gaps at a width of 375.
 */
#include "app/form/cells/attributes/klv_form_progress_cell.h"
#include "app/form/cells/klv_card_shadow.h"

#include <gtest/gtest.h>

#include "app/ui_foundation/gradient_views.h"

namespace kelvra {
namespace {

std::shared_ptr<KLVFormProgressViewModel> progressRow(bool showProgress, double progress = 0.5,
                                                      std::string details = "Downloaded 12.4 MB of 80.0 MB") {
    auto vm = std::make_shared<KLVFormProgressViewModel>();
    vm->title = "Offline map of the whole coast from the border to the bay";
    vm->details = std::move(details);
    vm->showProgress = showProgress;
    vm->progress = progress;
    return vm;
}

// The view model goes in before the frame because the fitted height depends on its texts. The
// height of 1e9 acts as no limit, so a wrapping title gets all the lines it needs.
std::shared_ptr<KLVFormProgressCell> cellWith(const std::shared_ptr<KLVFormProgressViewModel>& vm, double width = 375) {
    auto cell = View::create<KLVFormProgressCell>();
    cell->setViewModel(vm);
    cell->setFrame(Rect(0, 0, width, cell->sizeThatFits(Size(width, 1e9)).height));
    cell->layoutIfNeeded();
    return cell;
}

TEST(ProgressCell, DefaultStyleKeepsTheTextsClearOfTheGapAndSpansTheBar) {
    auto cell = cellWith(progressRow(true));
    const auto m = cell->measureForSize(Size(375, 0));
    // The bar takes 375 - 2 * 30 = 315 points, and the texts must stop 4 points short of that, at
    // 311.
    EXPECT_LE(m.titleLabelFrame.size.width, 311);
    EXPECT_GT(m.titleLabelFrame.size.height, 30);  // wraps
    EXPECT_LE(m.detailsLabelFrame.size.width, 311);
    EXPECT_DOUBLE_EQ(m.titleLabelFrame.origin.x, 30);
    EXPECT_DOUBLE_EQ(m.titleLabelFrame.origin.y, 23);
    EXPECT_DOUBLE_EQ(m.detailsLabelFrame.origin.y, m.titleLabelFrame.maxY() + 7);
    EXPECT_EQ(m.progressViewFrame, Rect(30, m.detailsLabelFrame.maxY() + 7, 315, 5));
    EXPECT_DOUBLE_EQ(m.cellHeight, m.progressViewFrame.maxY() + 23);
    EXPECT_EQ(cell->progressView()->frame(), m.progressViewFrame);
    EXPECT_FALSE(cell->progressView()->isHidden());
    EXPECT_DOUBLE_EQ(cell->progressView()->layer().cornerRadius(), 2);
}

TEST(ProgressCell, WithoutTheBarTheRowIsGapAndBarHeightLower) {
    const double with = cellWith(progressRow(true))->frame().size.height;
    auto without = cellWith(progressRow(false));
    // The bar's height of 5 and the gap of 7 above it disappear together: 5 + 7 = 12.
    EXPECT_DOUBLE_EQ(with - without->frame().size.height, 12);
    EXPECT_TRUE(without->progressView()->isHidden());
    EXPECT_EQ(without->measureForSize(Size(375, 0)).progressViewFrame, Rect());
    // An empty details text still keeps one gap below the title.
    auto empty = cellWith(progressRow(false, 0, ""));
    const auto m = empty->measureForSize(Size(375, 0));
    EXPECT_DOUBLE_EQ(m.detailsLabelFrame.origin.y, m.titleLabelFrame.maxY() + 7);
    EXPECT_DOUBLE_EQ(m.cellHeight, m.titleLabelFrame.maxY() + 7 + m.detailsLabelFrame.size.height + 23);
}

TEST(ProgressCell, BarFillsItsFraction) {
    // The filled width is the fraction times the 315-point bar, so 0.5 gives 157.5. Fractions
    // above 1 stop at the full bar: 1.7 gives 315, not 535.5.
    const struct {
        double progress;
        double filled;
    } cases[] = {{0, 0}, {0.5, 157.5}, {1, 315}, {1.7, 315}};
    for (const auto& c : cases) {
        auto cell = cellWith(progressRow(true, c.progress));
        EXPECT_DOUBLE_EQ(cell->progressView()->filledRect().size.width, c.filled) << c.progress;
    }
}

TEST(ProgressCell, EqualityIgnoresEnabledAndCornersButNotTheFraction) {
    auto a = progressRow(true, 0.25);
    auto same = progressRow(true, 0.25);
    // Equality also compares identifiers, and a new view model comes with its own. Taking over the
    // one from a leaves the changed fields as the only possible difference.
    same->setIdentifier(a->identifierObject());
    same->enabled = true;
    same->contentBGCornerType = 15;
    EXPECT_TRUE(a->isEqualToDiffableObject(*same));
    auto moved = progressRow(true, 0.26);
    moved->setIdentifier(a->identifierObject());
    EXPECT_FALSE(a->isEqualToDiffableObject(*moved));
    auto hidden = progressRow(false, 0.25);
    hidden->setIdentifier(a->identifierObject());
    EXPECT_FALSE(a->isEqualToDiffableObject(*hidden));
    EXPECT_FALSE(a->isEqualToDiffableObject(*progressRow(true, 0.25)));  // another identifier
}

TEST(ProgressCell, CardShadowReachesBeyondAnEdgeWithoutInset) {
    auto cell = View::create<KLVFormProgressCell>();
    // Works on a copy, so the record returned by defaultStyle() stays unchanged for the other
    // tests.
    auto style = std::make_shared<KLVFormProgressCellStyle>(*KLVFormProgressCellStyle::defaultStyle());
    style->dropBgShadow = true;
    style->contentBgInsets = {8, 12, 0, 12};
    cell->setStyle(style);
    auto vm = progressRow(true);
    vm->contentBGCornerType = 12;
    cell->setViewModel(vm);
    cell->setFrame(Rect(0, 0, 375, 150));
    cell->layoutIfNeeded();
    // The insets come off the 375 by 150 cell: 375 - 12 - 12 = 351 wide and 150 - 8 = 142 high.
    EXPECT_EQ(cell->contentBgView()->frame(), Rect(12, 8, 351, 142));
    EXPECT_EQ(cell->contentBgView()->cornerType(), 12u);
    // Stops the test when there is no path, since the next check dereferences it. That path runs
    // from 8 + 3 = 11 down to 150 + 10 = 160, which makes it 149 high.
    ASSERT_TRUE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
    // Top free: starts 3 below the card; bottom not free: reaches 10 below the cell.
    EXPECT_EQ(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath()->bounds(), Rect(12, 11, 351, 149));
    EXPECT_TRUE(cell->shadowView()->clipsToBounds());
    EXPECT_EQ(cell->cachedBgViewFrame(), Rect(12, 8, 351, 142));
    // Without the shadow the path goes.
    style->dropBgShadow = false;
    // The cell reads the same style record that was just edited, but writing a field does not tell
    // it so. The layout pass has to be requested, or the old path would stay.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_FALSE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
    EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
}

TEST(ProgressCell, NoViewModelShowsNothing) {
    auto cell = View::create<KLVFormProgressCell>();
    cell->setViewModel(nullptr);
    cell->setFrame(Rect(0, 0, 375, 100));
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->progressView()->isHidden());
    EXPECT_EQ(cell->measureForSize(Size(375, 0)).progressViewFrame, Rect());
}

}  // namespace
}  // namespace kelvra

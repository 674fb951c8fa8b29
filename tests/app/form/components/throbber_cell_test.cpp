// The loading row: measuring and layout arithmetic, the substrate shadow, the animation's life,
// and the section's sizing (full list when alone, content-sized otherwise).

#include <limits>

#include "../form_fixture.h"
#include "app/form/cells/klv_card_shadow.h"
#include "app/form/cells/components/klv_throbber_cell.h"

namespace kelvra {
namespace {


// Either argument may be missing, and the cell treats that as a case of its own: without text the
// gap under the indicator stays, and without a style the cell falls back to one it supplies
// itself.
std::shared_ptr<KLVThrobberViewModel> throbberRow(std::optional<std::string> text, KLVThrobberCellStyle::Ref style) {
    auto vm = std::make_shared<KLVThrobberViewModel>();
    vm->activityDescription = std::move(text);
    vm->style = std::move(style);
    return vm;
}

class ThrobberCellTest : public formtest::FormFixture {
protected:
    std::shared_ptr<KLVThrobberCell> cell = std::make_shared<KLVThrobberCell>();
    double th() { return cell->throbberView()->sizeThatFits(Size(320, kUnbounded)).height; }
};

TEST_F(ThrobberCellTest, ContentHeightKeepsTheGapWithoutDescription) {
    cell->setViewModel(throbberRow(std::nullopt, KLVThrobberCellStyle::defaultStyle()));
    ASSERT_GT(th(), 0);
    // Top inset 32, indicator, gap 16 and bottom inset 32. The gap counts even though no label
    // stands under it.
    EXPECT_EQ(cell->sizeThatFits(Size(320, kUnbounded)).height, 32 + th() + 16 + 32);

    // The indicator is centred on the whole width; while measuring it sits at the top inset.
    const auto m = cell->p_measureForSize(Size(320, kUnbounded));
    EXPECT_EQ(m.throbberFrame.origin.y, 32);
    EXPECT_EQ(m.throbberFrame.midX(), 160);
}

TEST_F(ThrobberCellTest, ForcedHeightWinsAndLayoutCentresTheIndicator) {
    auto style = KLVThrobberCellStyle::defaultStyle();
    // A forced height replaces the sum of insets, indicator and label. The indicator alone is then
    // centred in the 180 points: if it were 20 high it would start at 80, and the label at 80 + 20
    // + 16 = 116.
    style->forcedHeight = 180;
    cell->setViewModel(throbberRow(std::string("Loading a rather long description that stays on one line"), style));
    EXPECT_EQ(cell->sizeThatFits(Size(320, kUnbounded)).height, 180);

    cell->setFrame(Rect(0, 0, 320, 180));
    cell->layoutIfNeeded();
    const Rect indicator = cell->throbberView()->frame();
    EXPECT_DOUBLE_EQ(indicator.origin.y, (180 - th()) / 2);
    EXPECT_DOUBLE_EQ(cell->activityLabel()->frame().origin.y, indicator.maxY() + 16);
}

TEST_F(ThrobberCellTest, ContentSizedRowCentresAtLayoutNotAtTheTopInset) {
    cell->setViewModel(throbberRow(std::string("Loading"), KLVThrobberCellStyle::defaultStyle()));
    const double h = cell->sizeThatFits(Size(320, kUnbounded)).height;
    const double lh = cell->activityLabel()->sizeThatFits(Size(288, kUnbounded)).height;
    ASSERT_GT(lh, 0);
    cell->setFrame(Rect(0, 0, 320, h));
    cell->layoutIfNeeded();
    // The measured height is 32 + th + 16 + lh + 32, or 80 + th + lh. Centring the indicator in it
    // gives (80 + lh) / 2 = 40 + lh / 2, which is more than the top inset of 32 used while
    // measuring.
    EXPECT_DOUBLE_EQ(cell->throbberView()->frame().origin.y, 40 + lh / 2);
}

TEST_F(ThrobberCellTest, ShadowPathReachesPastEdgesThatTheBackgroundTouches) {
    struct Case {
        double inset;
        double pathTop;     // relative to the background's top
        double pathBottom;  // relative to the background's bottom
    };
    // With inset 0 the background touches the row's top and bottom, and the path goes 10 points
    // beyond it at both ends. With inset 2 the path starts 3 points below the background's top and
    // ends level with its bottom.
    for (const Case c : {Case{0, -10, 10}, Case{2, 3, 0}}) {
        SCOPED_TRACE(c.inset);
        auto style = KLVThrobberCellStyle::defaultStyle();
        style->dropBgShadow = true;
        style->bgContentInset = {c.inset, 10, c.inset, 10};
        auto throbber = std::make_shared<KLVThrobberCell>();
        throbber->setViewModel(throbberRow(std::nullopt, style));
        throbber->setFrame(Rect(0, 0, 320, 120));
        throbber->layoutIfNeeded();
        const Rect bg = throbber->bgView()->frame();
        EXPECT_EQ(bg, Rect(10, c.inset, 300, 120 - 2 * c.inset));
        const auto& path = KLVCardShadow::caster(*throbber->shadowView()).layer().shadowPath();
        ASSERT_TRUE(path);
        const Rect box = path->bounds();
        EXPECT_DOUBLE_EQ(box.minY(), bg.minY() + c.pathTop);
        EXPECT_DOUBLE_EQ(box.maxY(), bg.maxY() + c.pathBottom);
        // At inset 0 the path reaches outside the row, so the shadow view has to clip; otherwise
        // the shadow could spill over the neighbouring rows.
        EXPECT_TRUE(throbber->shadowView()->clipsToBounds());
        EXPECT_EQ(throbber->cachedBgViewFrame(), bg);
    }

    // A style set on the cell (not on the view model) casts no shadow.
    auto own = KLVThrobberCellStyle::defaultStyle();
    own->dropBgShadow = true;
    cell->setViewModel(throbberRow(std::nullopt, nullptr));
    cell->setStyle(own);
    cell->setFrame(Rect(0, 0, 320, 120));
    cell->layoutIfNeeded();
    EXPECT_FALSE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
    EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
}

TEST_F(ThrobberCellTest, AnimatesOnlyInAWindowAndAgainAfterReuse) {
    cell->setViewModel(throbberRow(std::nullopt, KLVThrobberCellStyle::defaultStyle()));
    EXPECT_FALSE(cell->throbberView()->isAnimating());
    window->addSubview(cell);
    EXPECT_TRUE(cell->throbberView()->isAnimating());
    cell->removeFromSuperview();
    EXPECT_FALSE(cell->throbberView()->isAnimating());
    // Leaving the window stopped the animation. prepareForReuse starts it again even though the
    // cell is not back in a window yet.
    cell->prepareForReuse();
    EXPECT_TRUE(cell->throbberView()->isAnimating());
    EXPECT_FALSE(cell->throbberView()->isHidden());
}

TEST_F(ThrobberCellTest, ReloadAppliesColoursAndBackground) {
    auto style = KLVThrobberCellStyle::defaultWhiteWithWhiteBgStyle();
    cell->setViewModel(throbberRow(std::nullopt, style));
    EXPECT_EQ(cell->throbberView()->color(), *style->throbberColor);
    EXPECT_EQ(cell->bgView()->cornerType(), 15u);
    EXPECT_EQ(cell->bgView()->backgroundColor(), *style->bgColor);
    // A missing description becomes an empty text, so a reused cell does not go on showing the
    // text of an earlier row.
    EXPECT_EQ(cell->activityLabel()->text(), "");
}

// --- In a list.

class ThrobberSectionTest : public formtest::DDMFixture {
protected:
    // The default builder already handles the loading row; the fixture's text rows are registered
    // on top of it. The builder is installed before the first list is shown, so the sections are
    // made with both registrations in place.
    void SetUp() override {
        DDMFixture::SetUp();
        builder = KLVFormSectionControllerBuilder::defaultSectionControllerBuilder();
        builder->registerCellClass<formtest::TextRowCell, formtest::TextRowViewModel>("TextRowCell");
        ddm->setSectionControllerBuilder(builder);
    }
    void show(std::vector<KLVBaseViewModelPtr> rows) {
        ddm->setViewModels(KLVMakeViewModelArray(std::move(rows)));
        settle();
    }
};

TEST_F(ThrobberSectionTest, LoneLoadingRowFillsTheListAndIsContentSizedBesideAnother) {
    auto loading = throbberRow(std::string("Loading"), KLVThrobberCellStyle::defaultStyle());
    show({loading});
    EXPECT_EQ(frameAt(0).size, collectionView->bounds().size);

    auto other = formtest::textRow("after");
    // The same loading instance goes from filling the list to its content height. Its size depends
    // on the rows around it, so it has to be worked out again when they change.
    show({loading, other});
    auto cell = std::dynamic_pointer_cast<KLVThrobberCell>(collectionView->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(frameAt(0).size.height, cell->sizeThatFits(Size(375, kUnbounded)).height);
    EXPECT_LT(frameAt(0).size.height, 300);

    // The loading row comes last here: being alone in the list is what counts, not being first.
    show({formtest::textRow("before"), loading});
    EXPECT_LT(frameAt(1).size.height, 300);
}

TEST_F(ThrobberSectionTest, RowWithoutStyleShowsDefaultStyleButNeverFillsTheList) {
    auto loading = throbberRow(std::string("Loading"), nullptr);
    show({loading});
    EXPECT_LT(frameAt(0).size.height, 300);
    auto cell = std::dynamic_pointer_cast<KLVThrobberCell>(collectionView->cellForItemAtIndexPath({0, 0}));
    // The cell shows insets of 32 and 16 from the default style although the view model has no
    // style. That fallback serves the display only and does not bring the full-list size with it.
    ASSERT_TRUE(cell && cell->style());
    EXPECT_EQ(cell->style()->contentInsets, (EdgeInsets{32, 16, 32, 16}));
}

}  // namespace
}  // namespace kelvra

/*
 * Checks a cell that shows the view of another view controller inside a card. Each row carries the
 * controller and a style; setting the row on a cell moves the controller's view into that cell's
 * content view, and a layout pass then places card, hosted view, corner image and shadow. One
 * controller has one view, so several cells can compete for it, and the tests pin down which one
 * ends up with it. containerRow and laidOutCell prepare the two sides, and holds tells whether a
 * cell currently has the view.
 */
#include "app/form/cells/attributes/klv_vc_container_cell.h"
#include "app/form/cells/klv_card_shadow.h"

#include <gtest/gtest.h>

#include "app/ui_foundation/gradient_views.h"

namespace kelvra {
namespace {

// Counts the appearance calls it gets (the cell must send none).
class HostedController : public ViewController {
public:
    void viewWillAppear(bool animated) override {
        ++appearanceCalls;
        ViewController::viewWillAppear(animated);
    }
    void viewDidAppear(bool animated) override {
        ++appearanceCalls;
        ViewController::viewDidAppear(animated);
    }
    // Counts both callbacks together, so a single comparison with 0 shows that neither was sent.
    int appearanceCalls = 0;
};

// The style travels with the row, not with the cell. Passing nullptr for it makes a row that
// leaves the cell's own style in charge.
std::shared_ptr<KLVVcContainerViewModel> containerRow(std::shared_ptr<ViewController> vc,
                                                      KLVVcContainerCellStyle::Ref style = KLVVcContainerCellStyle::defaultStyle()) {
    auto vm = std::make_shared<KLVVcContainerViewModel>();
    vm->vc = std::move(vc);
    vm->style = std::move(style);
    return vm;
}

// Only the frame is set here. Tests that read frames set a view model first and then call
// layoutIfNeeded themselves.
std::shared_ptr<KLVVcContainerCell> laidOutCell(double width = 375) {
    auto cell = View::create<KLVVcContainerCell>();
    cell->setFrame(Rect(0, 0, width, 250));
    return cell;
}

// Asks isViewLoaded first, so the check does not itself cause a view to be loaded.
bool holds(KLVVcContainerCell& cell, const std::shared_ptr<ViewController>& vc) {
    return vc->isViewLoaded() && vc->view()->superview() == &cell.contentView();
}

TEST(VcContainerCell, HeightIsTheStyleHeightForAnyWidth) {
    auto cell = laidOutCell();
    cell->setViewModel(containerRow(std::make_shared<HostedController>()));
    for (double width : {320.0, 375.0, 1024.0}) EXPECT_EQ(cell->sizeThatFits(Size(width, 1e9)), Size(width, 250));
    auto bare = View::create<KLVVcContainerCell>();
    EXPECT_EQ(bare->sizeThatFits(Size(375, 1e9)), Size(375, 0));  // no style at all
}

TEST(VcContainerCell, HostedViewMovesToTheLastConfiguredCellAndNeverToAPrototype) {
    auto vc = std::make_shared<HostedController>();
    auto row = containerRow(vc);
    auto a = laidOutCell();
    auto b = laidOutCell();
    a->setViewModel(row);
    EXPECT_TRUE(holds(*a, vc));

    // A prototype serves for measuring only. If it took the view, the visible cell A would be left
    // empty.
    auto prototype = laidOutCell();
    prototype->setIsPrototypeCell(true);
    prototype->setViewModel(row);
    EXPECT_TRUE(holds(*a, vc));

    // Another view model of the same controller in B: the view moves to B.
    b->setViewModel(containerRow(vc));
    EXPECT_TRUE(holds(*b, vc));
    EXPECT_FALSE(holds(*a, vc));
    // A is reused for another controller: B keeps C's view.
    auto other = std::make_shared<HostedController>();
    // A was configured with vc earlier, but its view now sits in B. Letting go of the old
    // controller must therefore not pull the view out of a cell that has taken it since.
    a->setViewModel(containerRow(other));
    EXPECT_TRUE(holds(*b, vc));
    EXPECT_TRUE(holds(*a, other));

    // The same object again does nothing; reuse keeps the view in place.
    const auto current = b->viewModel();
    b->prepareForReuse();
    b->setViewModel(current);
    EXPECT_TRUE(holds(*b, vc));
    EXPECT_EQ(vc->appearanceCalls, 0);
    // The cell borrows just the view: the controller gets no parent, and its appearance calls
    // remain the business of others.
    EXPECT_EQ(vc->parentViewController(), nullptr);
}

TEST(VcContainerCell, LayoutPlacesCardHostedViewAndTopRightImage) {
    auto vc = std::make_shared<HostedController>();
    auto row = containerRow(vc);
    row->topRightImage = Image::withColor(Color(1, 0, 0), Size(20, 20), 1);
    auto cell = laidOutCell();
    cell->setViewModel(row);
    cell->layoutIfNeeded();
    // The card leaves 8 points on each side: 375 - 2 * 8 = 359. The hosted view begins 10 points
    // further in, at 18, is 375 - 2 * 18 = 339 wide and ends 8 above the card's bottom, at 242.
    EXPECT_EQ(cell->bgView()->frame(), Rect(8, 0, 359, 250));
    EXPECT_EQ(cell->bgView()->cornerType(), 12u);
    const Rect hosted(18, 0, 339, 242);
    EXPECT_EQ(vc->view()->frame(), hosted);
    EXPECT_DOUBLE_EQ(vc->view()->layer().cornerRadius(), 6);
    EXPECT_TRUE(vc->view()->clipsToBounds());
    // The image keeps 8 points from the hosted view's top and right edges: 18 + 339 - 8 - 20 = 329
    // for x.
    EXPECT_EQ(cell->topRightImageView()->frame(), Rect(hosted.maxX() - 8 - 20, 8, 20, 20));
    // White tint: drawn as a template in white; without a tint the image keeps its colours.
    EXPECT_EQ(cell->topRightImageView()->renderingMode(), ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(cell->topRightImageView()->tintColor(), Color::whiteColor());
    auto plain = std::make_shared<KLVVcContainerCellStyle>(*KLVVcContainerCellStyle::defaultStyle());
    plain->topRightImageTintColor = nullptr;
    auto untinted = containerRow(vc, plain);
    untinted->topRightImage = row->topRightImage;
    cell->setViewModel(untinted);
    // Read without another layout pass: the rendering mode has to change as soon as the view model
    // is set.
    EXPECT_NE(cell->topRightImageView()->renderingMode(), ImageRenderingMode::AlwaysTemplate);
}

TEST(VcContainerCell, RowWithoutTopRightImageShowsNoCornerImage) {
    auto vc = std::make_shared<HostedController>();
    auto pictured = containerRow(vc);
    pictured->topRightImage = Image::withColor(Color(1, 0, 0), Size(20, 20), 1);
    auto cell = laidOutCell();
    cell->setViewModel(pictured);
    // Makes sure there was an image to remove, otherwise the last check would pass for nothing.
    ASSERT_TRUE(cell->topRightImageView()->image());
    cell->setViewModel(containerRow(vc));  // the cell is reused for a row without one
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->topRightImageView()->image());
}

TEST(VcContainerCell, ShadowFollowsTheViewModelsStyle) {
    auto shadowed = std::make_shared<KLVVcContainerCellStyle>(*KLVVcContainerCellStyle::defaultStyle());
    shadowed->dropBgShadow = true;
    shadowed->shadowRadius = 6;
    shadowed->shadowOpacity = 0.3;
    shadowed->shadowColor = makeColor(Color::blackColor());
    auto vc = std::make_shared<HostedController>();
    auto cell = laidOutCell();
    cell->setViewModel(containerRow(vc, shadowed));
    cell->layoutIfNeeded();
    ASSERT_TRUE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
    // The card spans 0 to 250. The path starts 3.5 below its top and ends level with its bottom:
    // 250 - 3.5 = 246.5.
    EXPECT_EQ(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath()->bounds(), Rect(8, 3.5, 359, 246.5));
    EXPECT_DOUBLE_EQ(KLVCardShadow::caster(*cell->shadowView()).layer().shadowRadius(), 6);
    // Compared as floats, because 0.3 rounds differently in float and in double.
    EXPECT_FLOAT_EQ(static_cast<float>(KLVCardShadow::caster(*cell->shadowView()).layer().shadowOpacity()), 0.3f);

    cell->setViewModel(containerRow(vc));
    cell->layoutIfNeeded();
    EXPECT_FALSE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
    EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
    // A record set on the cell styles it but draws no shadow.
    auto bare = laidOutCell();
    // The row brings no style here, so the card frame comes from the record set on the cell,
    // although that record asks for a shadow.
    bare->setStyle(shadowed);
    bare->setViewModel(containerRow(nullptr, nullptr));
    bare->layoutIfNeeded();
    EXPECT_FALSE(bare->shadowView()->layer().shadowPath());
    EXPECT_EQ(bare->bgView()->frame(), Rect(8, 0, 359, 250));
}

}  // namespace
}  // namespace kelvra

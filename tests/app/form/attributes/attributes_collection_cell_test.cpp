#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/klv_card_shadow.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "app/ui_foundation/gradient_views.h"

namespace kelvra {
namespace {

std::shared_ptr<KLVAttributeItemStyle> itemStyle() {
    auto s = std::make_shared<KLVAttributeItemStyle>();
    s->titleAttributes.font = Font::systemFont(15);
    s->descriptionAttributes.font = Font::systemFont(12);
    s->verticalGap = 4;
    return s;
}

std::shared_ptr<KLVAttributeItemViewModel> item(const std::string& title, const std::string& details = "details") {
    auto vm = std::make_shared<KLVAttributeItemViewModel>();
    vm->identifier = title;
    vm->title = title;
    vm->details = details;
    vm->style = itemStyle();
    return vm;
}

KLVAttributesCollectionCellStyle::Ref gridStyle() {
    auto s = std::make_shared<KLVAttributesCollectionCellStyle>();
    s->contentInsets = {16, 16, 16, 16};
    s->horizontalGap = 8;
    s->verticalGap = 12;
    s->attributesImageSize = Size(35, 35);
    s->imageHorizontalGap = 16;
    s->flexForWidth = true;
    return s;
}

std::shared_ptr<KLVAttributesCollectionViewModel> grid(std::vector<std::shared_ptr<KLVAttributeItemViewModel>> items,
                                                       long columns) {
    auto vm = std::make_shared<KLVAttributesCollectionViewModel>();
    vm->itemViewModels = std::move(items);
    vm->numberOfColumns = columns;
    vm->style = gridStyle();
    return vm;
}

// Measured as a sizing prototype would (zero frame), then laid out at the measured size.
std::shared_ptr<KLVAttributesCollectionCell> laidOut(const std::shared_ptr<KLVAttributesCollectionViewModel>& vm,
                                                     double width = 375) {
    auto cell = View::create<KLVAttributesCollectionCell>();
    cell->setViewModel(vm);
    cell->setFrame(Rect(0, 0, width, cell->sizeThatFits(Size(width, DBL_MAX)).height));
    cell->layoutIfNeeded();
    return cell;
}

// A title of two lines.
const std::string kLong = "Opening hours\n9:00 to 17:00";

TEST(AttributesCollectionCell, FiveItemsInTwoColumnsShareRowHeights) {
    auto vm = grid({item(kLong), item("Lift"), item("Height"), item("Tickets"), item("Season")}, 2);
    auto cell = laidOut(vm);
    const auto& items = cell->itemViews();
    ASSERT_EQ(items.size(), 5u);
    ASSERT_EQ(cell->columnViews().size(), 2u);
    // Item i sits in column i mod 2.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(items[i]->superview(), cell->columnViews()[i % 2].get()) << i;
    const double oneLine = items[1]->sizeThatFits(Size(cell->columnWidthForRowWidth(375), DBL_MAX)).height;
    EXPECT_GT(items[0]->frame().size.height, oneLine);  // the long title wraps at the column width
    EXPECT_DOUBLE_EQ(items[1]->frame().size.height, items[0]->frame().size.height);
    EXPECT_DOUBLE_EQ(items[2]->frame().size.height, items[3]->frame().size.height);
    EXPECT_DOUBLE_EQ(items[4]->frame().size.height, oneLine);
    // Rows after the first keep the vertical gap above them.
    EXPECT_DOUBLE_EQ(items[2]->frame().origin.y, items[0]->frame().maxY() + 12);
    EXPECT_DOUBLE_EQ(items[4]->frame().origin.y, items[2]->frame().maxY() + 12);
    EXPECT_DOUBLE_EQ(items[0]->frame().origin.y, 0);
    // Columns of exactly the column width ((375 - 16 - 8 - 16) / 2), the second after the gap.
    EXPECT_DOUBLE_EQ(cell->columnViews()[0]->frame().size.width, 167.5);
    EXPECT_DOUBLE_EQ(cell->columnViews()[1]->frame().origin.x, 167.5 + 8);
    EXPECT_DOUBLE_EQ(cell->frame().size.height, 16 + items[4]->frame().maxY() + 16);
}

TEST(AttributesCollectionCell, ColumnWidthFollowsColumnsImageAndUnlocking) {
    const struct {
        const char* name;
        long columns;
        bool image;
        bool unlocked;
        double width;
    } cases[] = {
        {"zero columns count as one", 0, false, false, 375 - 32},
        {"two columns", 2, false, false, (375 - 32 - 8) / 2.0},
        {"image narrows the columns", 2, true, false, (375 - 32 - 8 - 35 - 16) / 2.0},
        {"unlocked", 2, false, true, DBL_MAX},
    };
    for (const auto& c : cases) {
        auto vm = grid({item("A"), item("B"), item("C")}, c.columns);
        if (c.image) vm->image = Image::withColor(Color(1, 1, 1), Size(35, 35), 1);
        vm->unlockColumnWidth = c.unlocked;
        auto cell = laidOut(vm);
        EXPECT_DOUBLE_EQ(cell->columnWidthForRowWidth(375), c.width) << c.name;
        EXPECT_EQ(cell->columnViews().size(), c.columns == 0 ? 1u : 2u) << c.name;
        // Without an image the image view takes no room and no gap.
        EXPECT_DOUBLE_EQ(cell->columnsContainerView()->frame().origin.x, c.image ? 16 + 35 + 16 : 16) << c.name;
    }
}

TEST(AttributesCollectionCell, UnlockedItemsTakeTheirNaturalWidthInOneRow) {
    auto style = gridStyle();
    style->flexForWidth = false;
    auto vm = grid({item("Lift"), item("Gondola"), item("Chair")}, 3);
    vm->style = style;
    vm->unlockColumnWidth = true;
    auto cell = laidOut(vm);
    for (const auto& view : cell->itemViews()) {
        EXPECT_DOUBLE_EQ(view->frame().origin.y, 0);
        EXPECT_NEAR(view->frame().size.width, view->sizeThatFits(Size(DBL_MAX, DBL_MAX)).width, 0.5);
    }
}

TEST(AttributesCollectionCell, ColumnsFollowTheWidthTheRowIsGiven) {
    auto vm = grid({item(kLong), item("Lift"), item("Chair")}, 2);
    auto cell = laidOut(vm, 768);
    EXPECT_DOUBLE_EQ(cell->columnViews()[0]->frame().size.width, (768 - 32 - 8) / 2.0);
    for (double width : {320.0, 768.0}) {
        cell->setFrame(Rect(0, 0, width, cell->sizeThatFits(Size(width, DBL_MAX)).height));
        cell->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(cell->columnViews()[0]->frame().size.width, (width - 32 - 8) / 2.0) << width;
        EXPECT_DOUBLE_EQ(cell->columnViews()[1]->frame().maxX(), width - 32) << width;  // in the container
        EXPECT_DOUBLE_EQ(cell->itemViews()[1]->frame().size.height, cell->itemViews()[0]->frame().size.height);
        EXPECT_DOUBLE_EQ(cell->frame().size.height, 16 + cell->itemViews()[2]->frame().maxY() + 16);
    }
}

TEST(AttributesCollectionCell, ChangingOnlyTheStyleRebuildsTheGrid) {
    auto vm = grid({item("A"), item("B"), item("C")}, 2);
    auto cell = laidOut(vm);
    const auto before = cell->itemViews()[2];
    auto wider = gridStyle();
    wider->verticalGap = 30;
    vm->style = nullptr;
    cell->setStyle(wider);
    cell->setFrame(Rect(0, 0, 375, cell->sizeThatFits(Size(375, DBL_MAX)).height));
    cell->layoutIfNeeded();
    EXPECT_NE(cell->itemViews()[2], before);
    EXPECT_FALSE(before->superview());
    EXPECT_DOUBLE_EQ(cell->itemViews()[2]->frame().origin.y, cell->itemViews()[0]->frame().maxY() + 30);
}

TEST(AttributesCollectionCell, ShadowReachesBeyondEdgesWithoutInsets) {
    auto style = gridStyle();
    style->dropBgShadow = true;
    style->bgContentInsets = {0, 8, 0, 8};
    auto vm = grid({item("A")}, 1);
    vm->style = style;
    vm->bgCornerType = 3;
    auto cell = laidOut(vm);
    const double h = cell->frame().size.height;
    EXPECT_EQ(cell->bgView()->frame(), Rect(8, 0, 359, h));
    EXPECT_EQ(cell->bgView()->cornerType(), 3u);
    ASSERT_TRUE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
    EXPECT_EQ(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath()->bounds(), Rect(8, -10, 359, h + 20));
    EXPECT_EQ(cell->shadowView()->frame(), cell->bounds());
    EXPECT_TRUE(cell->shadowView()->clipsToBounds());
}

}  // namespace
}  // namespace kelvra

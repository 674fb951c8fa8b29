// The "what is" banner row: the home preset's height, the highlighted title words, the shadow built
// once per frame, and the rows it refuses or cannot size.

#include <gtest/gtest.h>

#include "app/form/cells/klv_card_shadow.h"
#include "app/widgets/what_is/klv_what_is_banner_cell.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {

// Builds banner rows and cells and checks the cell's size, title text, card frame and shadow.
// bannerRow makes a row with a 300 by 100 picture and the home preset unless told otherwise, and
// bannerCell puts it in a cell and lays it out, so frames and shadow can be read at once. Tests
// then change the style, the row or the frame and look again. A layout pass stores the card's
// frame beside the shadow, which is how a later pass knows whether to build it anew.
std::shared_ptr<KlvWhatIsBannerViewModel> bannerRow(const std::string& title = "What is **PRO**?",
                                                    KlvWhatIsBannerStyle::Ref style =
                                                        KlvWhatIsBannerStyle::onMainDefaultStyle()) {
    auto row = std::make_shared<KlvWhatIsBannerViewModel>(title, Image::withColor(Color(0, 0, 1), Size(300, 100), 1),
                                                          KlvWhatIsBannerType::Default);
    row->style = std::move(style);
    return row;
}

std::shared_ptr<KlvWhatIsBannerCell> bannerCell(const KLVBaseViewModelPtr& row, double width = 375) {
    auto cell = View::create<KlvWhatIsBannerCell>();
    cell->setFrame(Rect(0, 0, width, 110));
    cell->setViewModel(row);
    cell->layoutIfNeeded();
    return cell;
}

// Reads the path from the layer that casts the shadow. The reference points into that layer, so it
// is valid only while the cell lives.
const std::optional<Path>& shadowPathOf(KlvWhatIsBannerCell& cell) {
    return KLVCardShadow::caster(*cell.shadowView()).layer().shadowPath();
}

TEST(WhatIsBannerCell, SizeFollowsFixedHeightOrThePicturesAspect) {
    auto cell = bannerCell(bannerRow());
    // The huge height means no limit; the preset's fixed 110 comes back for every width.
    for (double width : {320.0, 375.0, 1024.0}) EXPECT_EQ(cell->sizeThatFits(Size(width, 1e9)), Size(width, 110));

    Screen::mainScreen().setBounds(Size(375, 812));
    auto free = std::make_shared<KlvWhatIsBannerStyle>();
    free->bgInsets = EdgeInsets{10, 15, 20, 15};
    // 10 + (375 - 30) / (300 / 100) + 20
    EXPECT_EQ(bannerCell(bannerRow("x", free))->sizeThatFits(Size(400, 1e9)), Size(400, 145));

    struct Case {
        const char* name;
        KLVBaseViewModelPtr row;
        Size expected;
    };
    auto noInsets = bannerRow("x", std::make_shared<KlvWhatIsBannerStyle>());
    auto flatPicture = bannerRow("x", free);
    // A picture of height 0 has no usable ratio. The expected height is 0, not the 10 + 20 = 30
    // that the insets alone would leave.
    flatPicture->backgroundImage = Image::withColor(Color(0, 0, 1), Size(300, 0), 1);
    auto noPicture = bannerRow("x", free);
    noPicture->backgroundImage = std::nullopt;
    const Case cases[] = {
        {"no style", bannerRow("x", nullptr), Size(0, 0)},
        {"neither height nor insets", noInsets, Size(375, 0)},
        {"picture of no height", flatPicture, Size(375, 0)},
        {"no picture", noPicture, Size(375, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the row without a style loses its width as well; the others keep 375 with no
        // height.
        EXPECT_EQ(bannerCell(c.row)->sizeThatFits(Size(375, 1e9)), c.expected);
    }
    // The screen is shared by the whole process, so its bounds are put back for later tests.
    Screen::mainScreen().reset();
}

TEST(WhatIsBannerCell, MarkedWordTakesTheHighlightColourWithoutAsterisks) {
    auto cell = bannerCell(bannerRow("What is **PRO**?"));
    const auto& text = cell->titleLabel()->attributedText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "What is PRO?");
    EXPECT_EQ(text->attributesAt(0).foregroundColor, Color::whiteColor());
    // Positions count the text without its asterisks: PRO takes 8 to 10 and the question mark is
    // at 11.
    EXPECT_EQ(text->attributesAt(8).foregroundColor, Color::fromHex(0xFEB940));
    EXPECT_EQ(text->attributesAt(11).foregroundColor, Color::whiteColor());
    EXPECT_EQ(text->attributesAt(8).font, text->attributesAt(0).font);  // only the colour differs
}

TEST(WhatIsBannerCell, LayoutPlacesCardAndTitleAndBuildsTheShadowOncePerFrame) {
    auto style = KlvWhatIsBannerStyle::onMainDefaultStyle();
    style->dropBgShadow = true;
    style->bgInsets = EdgeInsets{4, 12, 6, 12};
    auto cell = bannerCell(bannerRow("Title", style));
    // The cell less its insets: 375 - 12 - 12 = 351 wide and 110 - 4 - 6 = 100 high.
    const Rect card(12, 4, 351, 100);
    EXPECT_EQ(cell->bgImageView()->frame(), card);
    EXPECT_EQ(cell->titleLabel()->frame().origin, Point(20, 20));
    EXPECT_EQ(cell->cachedBgViewFrame(), card);
    ASSERT_TRUE(shadowPathOf(*cell));
    // The shadow starts 3.5 below the card's top and ends at the same bottom: 4 + 3.5 = 7.5 and
    // 7.5 + 96.5 = 104.
    EXPECT_EQ(*shadowPathOf(*cell), Path::rect(Rect(12, 7.5, 351, 96.5)));

    // A second pass over the same frame leaves the shadow alone (a cleared path stays cleared).
    KLVCardShadow::caster(*cell->shadowView()).layer().setShadowPath(std::nullopt);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_FALSE(shadowPathOf(*cell));
    // A new frame builds it again.
    cell->setFrame(Rect(0, 0, 320, 110));
    // The card is now 320 - 24 = 296 wide, so it no longer matches the stored frame.
    cell->layoutIfNeeded();
    EXPECT_TRUE(shadowPathOf(*cell));
}

TEST(WhatIsBannerCell, NoShadowWhenTheStyleDropsNone) {
    auto style = KlvWhatIsBannerStyle::onMainDefaultStyle();
    style->dropBgShadow = false;
    auto cell = bannerCell(bannerRow("Title", style));
    // The second width changes the frame, which would build a shadow if the style asked for one.
    for (double width : {375.0, 320.0}) {
        cell->setFrame(Rect(0, 0, width, 110));
        cell->layoutIfNeeded();
        EXPECT_FALSE(shadowPathOf(*cell));
        EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
    }
}

TEST(WhatIsBannerCell, RowOfAnotherClassLeavesTheCellEmpty) {
    auto cell = bannerCell(bannerRow());
    // Makes sure there is a picture to lose, so that the checks below prove it was cleared.
    ASSERT_TRUE(cell->bgImageView()->image());
    cell->setViewModel(std::make_shared<KLVBaseViewModel>());
    // The foreign row is not kept, so the cell then measures as zero, just like one without a
    // style.
    EXPECT_FALSE(cell->viewModel());
    EXPECT_FALSE(cell->bgImageView()->image());
    EXPECT_FALSE(cell->titleLabel()->attributedText());
    EXPECT_EQ(cell->sizeThatFits(Size(375, 1e9)), Size(0, 0));
}

}  // namespace
}  // namespace kelvra

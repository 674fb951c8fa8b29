// The info banner cell: how its block is measured and centred, its card's shadow, its size in a
// list and who hears a press of its button.

#include <any>
#include <limits>

#include "../form_fixture.h"
#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/form/cells/klv_card_shadow.h"
#include "app/styles/images.h"

namespace kelvra {
namespace {

// Stands for "no height limit" when measuring, so the cell answers with its natural height.
constexpr double kBannerUnbounded = std::numeric_limits<double>::max();

// The three gaps, 10, 30 and 40, differ from each other, and so do the top and bottom insets, 40
// and 35, so a mixed-up value shows in the frames. Each call returns a new object, which lets a
// test change one row's style without touching another's.
std::shared_ptr<KLVInfoBannerCellStyle> plainBannerStyle() {
    auto s = std::make_shared<KLVInfoBannerCellStyle>();
    s->contentInsets = {40, 20, 35, 20};
    s->titleToDetailGap = 10;
    s->detailsToButtonGap = 30;
    s->toImageGap = 40;
    s->buttonContentInsets = {8, 23, 8, 23};
    s->titleAttributes = textAttributes(Font::systemFont(17), nullptr);
    s->detailsAttributes = textAttributes(Font::systemFont(13), nullptr);
    s->buttonAttributes = textAttributes(Font::systemFont(11), nullptr);
    return s;
}

std::shared_ptr<KLVInfoBannerViewModel> bannerRow(std::optional<std::string> title, std::optional<std::string> details,
                                                  std::optional<std::string> action, bool withImage = false) {
    auto vm = std::make_shared<KLVInfoBannerViewModel>();
    vm->title = std::move(title);
    vm->details = std::move(details);
    vm->actionTitle = std::move(action);
    // The image is 30 by 20, a size the measuring test expects back unscaled.
    if (withImage) vm->image = imageWithColor(Color::blackColor(), Size(30, 20));
    vm->style = plainBannerStyle();
    return vm;
}

std::shared_ptr<KLVInfoBannerCell> bannerCell(const std::shared_ptr<KLVInfoBannerViewModel>& vm, double width = 375) {
    auto cell = View::create<KLVInfoBannerCell>();
    cell->setViewModel(vm);
    // The view model has to be in place before this, as the height is measured from its texts and
    // style. The frame then has exactly the fitted height, or the forced one if the style sets it.
    cell->setFrame(Rect(0, 0, width, cell->sizeThatFits(Size(width, kBannerUnbounded)).height));
    cell->layoutIfNeeded();
    return cell;
}

TEST(InfoBannerMeasure, GapsAppearOnlyBetweenPartsThatAreThere) {
    struct Case {
        const char* name;
        std::optional<std::string> title, details, action;
    };
    // An image is present in every case, so its position shows whether the parts above it left a
    // gap behind. An empty action title has to behave like a missing one.
    for (const auto& c : {Case{"all", "Title", "Some details", "RETRY"}, Case{"no action", "Title", "Some details", {}},
                          Case{"empty action", "Title", "Some details", ""},
                          Case{"no details", "Title", {}, "RETRY"}}) {
        SCOPED_TRACE(c.name);
        auto vm = bannerRow(c.title, c.details, c.action, true);
        auto cell = bannerCell(vm);
        const auto m = cell->measureForSize(Size(375, kBannerUnbounded));
        const bool hasButton = c.action && !c.action->empty();
        EXPECT_EQ(cell->actionButton()->isHidden(), !hasButton);
        EXPECT_EQ(m.titleFrame.origin.y, 40);  // unbounded height: the block starts at the top inset
        // The text column is the width less the side insets of 20 each: 375 - 40 = 335.
        EXPECT_EQ(m.titleFrame.size.width, 375 - 40);
        if (c.details) {
            EXPECT_EQ(m.detailsFrame.origin.y, m.titleFrame.maxY() + 10);
        } else {
            // Title alone: no gap, a details frame of height 0 right under it.
            EXPECT_EQ(m.detailsFrame.origin.y, m.titleFrame.maxY());
            EXPECT_EQ(m.detailsFrame.size.height, 0);
        }
        if (hasButton) {
            EXPECT_EQ(m.buttonsFrame.origin.y, m.detailsFrame.maxY() + 30);
            // The button's own insets take 8 + 8 = 16, so anything above 16 is room for its title.
            EXPECT_GT(m.buttonsFrame.size.height, 16);
            // The middle of the column is 20 + 335 / 2 = 187.5.
            EXPECT_NEAR(m.buttonsFrame.midX(), 20 + (375 - 40) / 2.0, 0.5);  // centred on the text column
        } else {
            // No button: no gap between the texts and the image.
            EXPECT_EQ(m.buttonsFrame.size.height, 0);
            EXPECT_EQ(m.buttonsFrame.origin.y, m.detailsFrame.maxY());
        }
        // The gap of 40 is counted from the button frame even when there is no button: that frame
        // then has height 0 and lies at the end of the texts, so no second formula is needed.
        EXPECT_EQ(m.imageFrame.origin.y, m.buttonsFrame.maxY() + 40);
        EXPECT_EQ(m.imageFrame.size, Size(30, 20));
        EXPECT_EQ(m.imageFrame.midX(), 20 + (375 - 40) / 2.0);
        EXPECT_EQ(m.cellHeight, m.imageFrame.maxY() + 35);
    }
}

TEST(InfoBannerMeasure, TheBlockIsCentredInTheCellsHeight) {
    // Insets 40 and 35 at the fitted height: the title starts half-way, 37.5 below the top.
    auto cell = bannerCell(bannerRow("Title", "Details", {}));
    EXPECT_EQ(cell->titleLabel()->frame().origin.y, 37.5);
    // The fitted height is 40 + block + 35. In a real frame the 75 points left over are split
    // evenly, so the title starts at 37.5 and not at the 40 that an unbounded measurement reports.
    EXPECT_EQ(cell->bounds().size.height - cell->detailsLabel()->frame().maxY(), 37.5);

    // A forced height wins whatever the texts; the block sits in its middle.
    auto vm = bannerRow("Title", "A details text long enough to wrap over a few lines of the banner", "RETRY");
    // Set before bannerCell() runs, because the cell takes its frame height from the measurement.
    vm->style->forcedHeight = 210;
    auto forced = bannerCell(vm);
    EXPECT_EQ(forced->sizeThatFits(Size(375, kBannerUnbounded)), Size(375, 210));
    EXPECT_EQ(forced->bounds().size.height, 210);
    const double top = forced->titleLabel()->frame().origin.y;
    // A positive top shows that the wrapped text and the button do fit into 210; equal space above
    // and below would also hold for a block that sticks out at both ends.
    EXPECT_GT(top, 0);
    EXPECT_DOUBLE_EQ(top, 210 - forced->actionButton()->frame().maxY());
}

TEST(InfoBannerShadow, PathFollowsTheCardInsetsAndGoesWithTheFlag) {
    struct Case {
        EdgeInsets card;
        double top, bottom;  // of the path
    };
    // Flush top and bottom: 10 beyond both edges. An inset top above 1 starts it 3 below the card.
    for (const auto& c :
         {Case{{0, 16, 0, 16}, -10, 130}, Case{{5, 16, 8, 16}, 8, 112}, Case{{1, 16, 1, 16}, -9, 129}}) {
        auto vm = bannerRow("Title", "Details", {});
        vm->style->bgContentInsets = c.card;
        vm->style->dropBgShadow = true;
        // With a height of 120 the flush card spans 0 to 120 and the path -10 to 130. Insets of 1
        // still count as flush: card 1 to 119, path -9 to 129. Insets 5 and 8 give a card from 5
        // to 112, with the path starting 3 lower at 8 and ending with the card at 112.
        vm->style->forcedHeight = 120;
        auto cell = bannerCell(vm);
        const auto& path = KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath();
        ASSERT_TRUE(path);
        const Rect r = path->bounds();
        EXPECT_EQ(r.origin.x, 16);
        // Sideways the path keeps to the card with no overhang: it starts at 16 and is 375 - 32 =
        // 343 wide.
        EXPECT_EQ(r.size.width, 375 - 32);
        EXPECT_EQ(r.origin.y, c.top);
        EXPECT_EQ(r.maxY(), c.bottom);
        // A path that reaches beyond the cell needs this clipping, or the shadow would be drawn
        // over the neighbouring rows.
        EXPECT_TRUE(cell->shadowView()->clipsToBounds());
        EXPECT_EQ(cell->shadowView()->frame(), cell->bounds());
        // The cached frame equals the card's frame while the shadow is on, and is an empty
        // rectangle once the flag is off.
        EXPECT_EQ(cell->cachedBgViewFrame(), cell->bgContentView()->frame());
    }
    // A style without the flag removes the path.
    auto vm = bannerRow("Title", "Details", {});
    // The same cell shows a row with a shadow first, so the check below proves that reuse clears
    // the old path.
    vm->style->dropBgShadow = true;
    auto cell = bannerCell(vm);
    auto flat = bannerRow("Title", "Details", {});
    cell->setViewModel(flat);
    cell->layoutIfNeeded();
    EXPECT_FALSE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
    EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
}

TEST(InfoBannerViewModel, ErrorBannerCarriesTheTextAndAnUpperCaseRetry) {
    auto style = plainBannerStyle();
    // The message goes to the details and the title stays empty. No callback is attached, so
    // whoever wants to react to the press has to set one.
    auto vm = KLVInfoBannerViewModel::infoBannerForError("Could not load.", style);
    EXPECT_EQ(vm->details, "Could not load.");
    EXPECT_EQ(vm->actionTitle, "RETRY");
    EXPECT_EQ(vm->style, style);
    EXPECT_FALSE(vm->title || vm->image || vm->actionCallback);
}

// Writes into the test's own list, so callback and delegate entries keep their common order. The
// pointer must be set before a press. The suffix makes unexpected user data show up in the
// comparison.
struct RecordingBannerDelegate : KLVFormCellActionsDelegate {
    std::vector<std::string>* calls = nullptr;
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>&, const KLVBaseViewModelPtr&,
                    std::any userData) override {
        calls->push_back(action + (userData.has_value() ? " with data" : ""));
    }
};

TEST(InfoBannerPress, FreeStandingBannerCallsOnlyTheCallbackAListAlsoHearsTheAction) {
    std::vector<std::string> calls;
    auto vm = bannerRow("Title", {}, "RETRY");
    KLVInfoBannerCell* called = nullptr;
    // The row owns this callback, and the callback refers back to the row by reference, so the two
    // do not keep each other alive.
    vm->actionCallback = [&](const std::shared_ptr<KLVInfoBannerViewModel>& row, KLVInfoBannerCell& cell) {
        EXPECT_EQ(row, vm);
        called = &cell;
        calls.push_back("callback");
    };
    auto cell = bannerCell(vm);
    cell->actionButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(called, cell.get());
    EXPECT_EQ(calls, std::vector<std::string>{"callback"});

    auto delegate = std::make_shared<RecordingBannerDelegate>();
    delegate->calls = &calls;
    cell->setActionsDelegate(delegate);
    calls.clear();
    cell->actionButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // The callback runs first and the action follows, sent without user data. Attaching a delegate
    // adds to the callback and does not replace it.
    EXPECT_EQ(calls, (std::vector<std::string>{"callback", "infoBannerButtonDidPress"}));
}

class InfoBannerInListTest : public formtest::DDMFixture {
protected:
    void SetUp() override {
        DDMFixture::SetUp();
        // The row type is registered before the builder is handed over, so the list can already
        // build banner cells for the first view models.
        KLVInfoBannerCell::registerRow(*builder);
        ddm->setSectionControllerBuilder(builder);
    }
};

TEST_F(InfoBannerInListTest, AFittingBannerFillsTheListOnlyWhenAlone) {
    auto banner = bannerRow("Nothing here", "Pull to refresh", {});
    banner->style->canFitToScreen = true;
    banner->setIdentifier("banner");
    ddm->setViewModels(KLVMakeViewModelArray({banner}));
    settle();
    EXPECT_EQ(frameAt(0).size, Size(375, 600));
    auto cell = std::dynamic_pointer_cast<KLVInfoBannerCell>(collectionView->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // Space above the title equals space below the details, so the block is centred in the full
    // 600 points.
    EXPECT_NEAR(cell->titleLabel()->frame().origin.y, 600 - cell->detailsLabel()->frame().maxY(), 0.01);

    auto other = formtest::textRow("other");
    other->setIdentifier("other");
    // The same banner object is set again with a neighbour, so its earlier full height must be
    // given up and measured anew.
    ddm->setViewModels(KLVMakeViewModelArray({other, banner}));
    settle();
    // The expected height comes from a cell outside any list, where canFitToScreen has nothing to
    // fill and the natural height results.
    EXPECT_EQ(frameAt(1).size.height, bannerCell(banner)->sizeThatFits(Size(375, kBannerUnbounded)).height);
}

TEST_F(InfoBannerInListTest, ARowWithoutStyleGetsTheDefaultPreset) {
    auto vm = bannerRow("Title", "Details", {});
    vm->style = nullptr;
    vm->setIdentifier("plain");
    ddm->setViewModels(KLVMakeViewModelArray({vm}));
    settle();
    auto cell = std::dynamic_pointer_cast<KLVInfoBannerCell>(collectionView->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell && cell->style());
    EXPECT_EQ(cell->style()->contentInsets, KLVInfoBannerCellStyle::defaultStyle()->contentInsets);
    // The row's height in the list must match what its cell measures with the preset, so the
    // missing style has to be filled in before the row is sized.
    EXPECT_EQ(frameAt(0).size.height, cell->measureForSize(Size(375, kBannerUnbounded)).cellHeight);
}

}  // namespace
}  // namespace kelvra

// The popup panel, the segment selector, the round progress view with its byte counts, the
// container buttons and the drop-down menu.

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ui_foundation/small_views/container_buttons.h"
#include "app/ui_foundation/small_views/klv_byte_count_formatter.h"
#include "app/ui_foundation/small_views/klv_round_progress_view.h"
#include "app/ui_foundation/small_views/yq_dropdown_menu.h"
#include "app/ui_foundation/small_views/yq_popup_view.h"
#include "app/ui_foundation/small_views/yq_segment_selector.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/image_view.h"
#include "prompts_fixture.h"

namespace kelvra {
namespace {

using testing::UiTest;

// --- Popup panel.

class PopupPanelTest : public UiTest {
protected:
    // The numbers in the slide test come from this size: 375 less 8 points on each side is the
    // panel width of 359, and 700 - 238 = 462 is its top, which leaves 8 points under a panel 230
    // high.
    std::shared_ptr<Window> window = makeWindow(Size(375, 700));
    std::shared_ptr<YQPopupView> panel = std::make_shared<YQPopupView>();
};

TEST_F(PopupPanelTest, ViewsAddedThroughAPlainViewGoToTheBody) {
    // The base type is used on purpose: addSubview has to sort body views from the panel's own
    // parts even when the caller knows the panel only as a View.
    View& asView = *panel;
    auto note = View::create(Rect(0, 0, 10, 30));
    asView.addSubview(note);
    ASSERT_EQ(panel->bodyViews().size(), 1u);
    EXPECT_EQ(panel->bodyViews().front(), note);
    EXPECT_EQ(note->superview(), panel->scrollView().get());
    // The panel's own parts stay in the panel.
    asView.addSubview(panel->okButton());
    EXPECT_EQ(panel->okButton()->superview(), panel.get());
    // The button did not join the body list, so the count stays at the one note added before.
    EXPECT_EQ(panel->bodyViews().size(), 1u);
}

TEST_F(PopupPanelTest, StacksTheBodyWithoutGaps) {
    panel->setFrame(Rect(0, 0, 359, 230));
    panel->layoutIfNeeded();
    // With an empty body the content is 20 points high, the same offset at which the first body
    // view starts further down. The rest is stacked from the bottom: the button takes 230 - 44 =
    // 186 and down, the line is the one point above it at 185, and the scroll view covers 10 to
    // 175.
    EXPECT_EQ(panel->scrollView()->contentSize(), Size(359, 20));
    EXPECT_EQ(panel->okButton()->frame(), Rect(0, 186, 359, 44));
    EXPECT_EQ(panel->lineView()->frame(), Rect(0, 185, 359, 1));
    EXPECT_EQ(panel->scrollView()->frame(), Rect(0, 10, 359, 165));

    panel->addBoldText("Wind alerts");
    panel->addSpacer(12);
    panel->addImage(Image::withColor(Color::redColor(), Size(200, 100), 1));
    // A width of zero leaves no aspect ratio to scale by. This is the case where the panel falls
    // back to a square as wide as the body.
    panel->addImage(Image::withColor(Color::redColor(), Size(0, 100), 1));
    panel->addText("Get a push when the wind at your spot is right. Long enough to wrap over several lines of "
                   "the panel, and then some more, so that the body is taller than the scroll view.");
    panel->layoutIfNeeded();
    const auto& body = panel->bodyViews();
    ASSERT_EQ(body.size(), 5u);
    // Holds the expected top of the next view. Each view must start exactly where the one before
    // ended, and after the loop the value is also the expected content height.
    double y = 20;
    for (const auto& view : body) {
        EXPECT_EQ(view->frame().minY(), y);
        EXPECT_EQ(view->frame().minX(), 20);
        y = view->frame().maxY();
    }
    // The spacer keeps the 12 points asked for and is 10 wide; it is not stretched to the 319
    // points (359 less 20 on each side) that the images get.
    EXPECT_EQ(body[1]->frame().size, Size(10, 12));
    EXPECT_EQ(body[2]->frame().size, Size(319, 100));  // 200 wide at most: 200 x 100 / 200
    EXPECT_EQ(body[3]->frame().size, Size(319, 319));  // no width: a square
    EXPECT_EQ(panel->scrollView()->contentSize(), Size(359, y));
    // The body is now taller than its scroll view while the panel keeps its 230 points, so long
    // content scrolls and does not make the panel grow.
    EXPECT_GT(y, panel->scrollView()->frame().height());
    EXPECT_EQ(panel->frame().height(), 230);
}

TEST_F(PopupPanelTest, SlidesUpAndBothWaysOfClosingHideIt) {
    int hides = 0;  // outlives the loop: the last hide below calls the block too
    for (const bool byOk : {true, false}) {
        SCOPED_TRACE(byOk ? "OK" : "dimming view");
        hides = 0;
        panel->setDidHideBlock([&] { ++hides; });
        panel->showInView(window, true, 0.3);
        // The frame is already the final one, 462 to 692, while the presentation frame still
        // starts at 700, the window's bottom edge. The slide is the difference between the two.
        EXPECT_EQ(panel->frame(), Rect(8, 700 - 238, 359, 230));
        EXPECT_EQ(panel->presentationFrame().minY(), 700);
        ASSERT_EQ(panel->shadowView()->superview(), window.get());
        // The panel has to come last among the window's subviews, after the dimming view, or the
        // dimming view would lie over it.
        EXPECT_EQ(window->subviews().back().get(), panel.get());
        step(0.3);
        EXPECT_EQ(panel->shadowView()->presentationAlpha(), 0.5);

        window->layoutIfNeeded();
        // The first point, at y 670, is inside the OK button, which spans 462 + 186 = 648 to 692
        // in the window. The second, at y 100, is above the panel's top and so hits the dimming
        // view.
        tap(*window, byOk ? Point(180, 700 - 30) : Point(180, 100));
        // The block runs with the tap, while the panel is still in the window and sliding down.
        // The views are removed 0.3 seconds later, and the count is checked again then to show
        // that the end of the animation does not call the block a second time.
        EXPECT_EQ(hides, 1);
        EXPECT_EQ(panel->superview(), window.get());
        step(0.3);
        EXPECT_EQ(panel->superview(), nullptr);
        EXPECT_EQ(panel->shadowView()->superview(), nullptr);
        EXPECT_EQ(hides, 1);
    }
    // Without animation there is no step: the presentation frame is final right after the call,
    // and hiding takes the panel out of the window before it returns.
    panel->showInView(window, false, 0);
    EXPECT_EQ(panel->presentationFrame().minY(), 700 - 238);
    panel->hideAnimated(false, 0);
    EXPECT_EQ(panel->superview(), nullptr);
}

// --- Segment selector.

TEST(SegmentSelectorTest, SpreadsTheSegmentsAndHighlightsTheSelectedOne) {
    // The single title covers a selector with no neighbours to space out. It starts at the same 16
    // point margin as the first of several.
    for (const std::vector<std::string>& titles :
         {std::vector<std::string>{"Day", "Week", "Month"}, std::vector<std::string>{"Hourly"}}) {
        SCOPED_TRACE(titles.size());
        YQSegmentSelector selector(titles);
        selector.setFrame(Rect(0, 0, 343, 44));
        selector.layoutIfNeeded();
        const auto& buttons = selector.segmentItemViews();
        ASSERT_EQ(buttons.size(), titles.size());
        EXPECT_EQ(buttons.front()->frame().minX(), 16);
        if (buttons.size() > 1) {
            EXPECT_NEAR(buttons.back()->frame().maxX(), 343 - 16, 1e-9);
            const double gap = buttons[1]->frame().minX() - buttons[0]->frame().maxX();
            // Titles differ in width, so it is the gaps that must be equal, not the distances
            // between left edges. This reads a third button, so a list added to the loop needs
            // either one title or at least three.
            EXPECT_NEAR(buttons[2]->frame().minX() - buttons[1]->frame().maxX(), gap, 1e-9);
        }
        for (const auto& button : buttons) EXPECT_EQ(button->frame().height(), 44);
        const Rect first = buttons[0]->frame();
        // The highlight sticks out 4 points on each side of the segment, hence 8 wider, and is 28
        // high, centred in 44: (44 - 28) / 2 = 8.
        EXPECT_EQ(selector.selectorView()->frame(), Rect(first.minX() - 4, 8, first.width() + 8, 28));
        EXPECT_TRUE(buttons[0]->isSelected());
    }
}

using SegmentSelectorTapTest = UiTest;

TEST_F(SegmentSelectorTapTest, SelectionTapsAndNewSegments) {
    YQSegmentSelector selector({"Day", "Week", "Month"});
    selector.setFrame(Rect(0, 0, 343, 44));
    selector.layoutIfNeeded();
    std::vector<long> taps;
    selector.setTapBlock([&](long index) { taps.push_back(index); });
    const auto& buttons = selector.segmentItemViews();
    // Kept as a copy, so the later checks compare with the place the segment had before any tap.
    const Rect third = buttons[2]->frame();

    selector.didTapButton(*buttons[2]);
    EXPECT_EQ(selector.selectedIndex(), 2);
    EXPECT_EQ(selector.selectorView()->frame(), Rect(third.minX() - 4, 8, third.width() + 8, 28));
    // The highlight's frame is at the third segment at once, but what is on screen is still on its
    // way there.
    EXPECT_NE(selector.selectorView()->presentationFrame(), selector.selectorView()->frame());
    // During the slide neither the old nor the new segment counts as selected. The new one becomes
    // selected when the 0.3 seconds have passed, so code that reads isSelected() right after a tap
    // gets false.
    EXPECT_FALSE(buttons[0]->isSelected());
    EXPECT_FALSE(buttons[2]->isSelected());
    step(0.3);
    EXPECT_TRUE(buttons[2]->isSelected());
    // Tapping the selected segment again still reports it.
    selector.didTapButton(*buttons[2]);
    EXPECT_EQ(taps, (std::vector<long>{2, 2}));

    // An index past the last is stored, and the highlight stays where it is.
    selector.setSelectedIndex(7);
    EXPECT_EQ(selector.selectedIndex(), 7);
    // Forces a layout pass with index 7 stored and only three segments there. The pass must cope
    // with an index that has no button and leave the highlight on the last valid segment.
    selector.setNeedsLayout();
    selector.layoutIfNeeded();
    EXPECT_EQ(selector.selectorView()->frame(), Rect(third.minX() - 4, 8, third.width() + 8, 28));

    selector.setSegments({"Wind", "Waves"});
    // New segments reset the selection, so the stored 7 does not carry over to the shorter list.
    EXPECT_EQ(selector.selectedIndex(), 0);
    EXPECT_EQ(selector.segmentItemViews().size(), 2u);
    EXPECT_EQ(selector.subviews().size(), 3u);  // the highlight and two segments
    EXPECT_TRUE(selector.segmentItemViews()[0]->isSelected());
}

// --- Round progress view and byte counts.

TEST(ByteCountFormatterTest, KilobytesBelowAMegabyteThenMegabytes) {
    // The locale is fixed because the decimal point and the thousands separator in the expected
    // texts depend on it.
    const KLVByteCountFormatter formatter(Locale("en_US"));
    // Units are decimal, with 1,000 bytes to a kilobyte. Kilobytes are whole numbers, so 400 bytes
    // read 0 KB and 999 read 1 KB. The unit is chosen by the rounded value: 999,400 gives 999 KB,
    // but 999,600 would round to 1,000 KB and becomes 1 MB. Megabytes show at most one decimal and
    // drop a zero: 1,540,000 is 1.5 MB, 2,000,000 is 2 MB.
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {{0, "0 KB"},           {400, "0 KB"},         {999, "1 KB"},
                 {12'345, "12 KB"},     {999'400, "999 KB"},   {999'600, "1 MB"},
                 {1'000'000, "1 MB"},   {1'540'000, "1.5 MB"}, {2'000'000, "2 MB"},
                 {1'234'560'000, "1,234.6 MB"}};
    for (const auto& c : cases) EXPECT_EQ(formatter.stringFromByteCount(c.bytes), c.text) << c.bytes;
}

class RoundProgressTest : public UiTest {
protected:
    // The view takes its loading and uploading texts from the installed table, so the tests supply
    // their own two words and do not depend on the app's strings.
    void SetUp() override {
        UiTest::SetUp();
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable", {{"chat_image_loading", "Loading"}, {"chat_image_uploading", "Uploading"}}}})));
    }
    // The installed table outlives a single test, so it is taken out again to keep these words
    // from reaching the tests that run later.
    void TearDown() override { LocalizedStrings::install(nullptr); }
};

TEST_F(RoundProgressTest, TheLabelReadsTheTransferredBytes) {
    // The stored column is the progress after it is held to 0 to 1, and the text is computed from
    // that value: 1.5 is stored as 1 and reads 2 MB / 2 MB. A size of zero and a missing size are
    // different cases: zero gives the loading or uploading word, a missing size gives no text.
    const struct {
        const char* name;
        std::optional<double> fileSize;
        std::optional<double> progress;
        bool uploading;
        std::optional<double> stored;
        std::string text;
    } cases[] = {
        {"half of 2 MB", 2'000'000, 0.5, false, 0.5, "1 MB / 2 MB"},
        {"above 1 is 1", 2'000'000, 1.5, false, 1, "2 MB / 2 MB"},
        {"below 0 is 0", 2'000'000, -0.2, false, 0, "0 KB / 2 MB"},
        {"unknown size, loading", 0, 0.3, false, 0.3, "Loading"},
        {"unknown size, uploading", 0, 0.3, true, 0.3, "Uploading"},
        {"no size", std::nullopt, 0.3, false, 0.3, ""},
        {"no progress", 2'000'000, std::nullopt, false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KLVRoundProgressView view;
        view.setUploading(c.uploading);
        view.setFileSize(c.fileSize);
        view.setProgress(c.progress);
        EXPECT_EQ(view.progress(), c.stored);
        EXPECT_EQ(view.progressSizeLbl()->text(), c.text);
        // Hiding depends on the size alone. With a size but no progress the label stays visible
        // and is merely empty.
        EXPECT_EQ(view.progressSizeLbl()->isHidden(), !c.fileSize);
    }
}

TEST_F(RoundProgressTest, DrawsTheArcAndTurnsTheArrowForUploads) {
    auto view = std::make_shared<KLVRoundProgressView>(Rect(0, 0, 100, 100));
    EXPECT_EQ(view->tintColor(), Color::whiteColor());
    ASSERT_TRUE(view->image());
    EXPECT_FALSE(view->imageView()->isHidden());
    view->setFileSize(2'000'000);
    view->setProgress(0.25);
    view->layoutIfNeeded();
    const Rect label = view->progressSizeLbl()->frame();
    const Point c = view->arcCenter();
    // The arc's centre moves up by half the label's height. A label 16 high, for example, puts the
    // centre at (100 - 16) / 2 = 42 and its own top at 42 + 21 = 63.
    EXPECT_EQ(c, Point(50, (100 - label.height()) / 2));
    EXPECT_EQ(label.minY(), c.y + 14 + 3 + 4);
    EXPECT_NEAR(view->imageView()->frame().midY(), c.y, 1e-9);

    // The first quarter from 12 o'clock is drawn in the tint, the rest of the ring stays dim.
    const Image image = renderViewToImage(*view, 1);
    // At scale 1 a point is a pixel, so both samples lie on the ring, 14 points from the centre. A
    // quarter turn clockwise from the top ends at the right, so the right sample is lit and the
    // left one, at nine o'clock, is not reached.
    const auto lit = image.pixelColor(static_cast<int>(c.x + 14), static_cast<int>(c.y));
    const auto dim = image.pixelColor(static_cast<int>(c.x - 14), static_cast<int>(c.y));
    ASSERT_TRUE(lit && dim);
    EXPECT_GT(lit->red, 0.8);
    EXPECT_LT(dim->red, 0.2);
    // Low red alone would also pass for a ring that was not drawn at all. The alpha check proves
    // that the dim part is really there.
    EXPECT_GT(dim->alpha, 0.6);

    view->setUploading(true);
    // The angle of a rotation is atan2 of the matrix entries b (sine) and a (cosine). For a half
    // turn a is -1 and b is a tiny rounding rest above zero, which gives pi. A half turn the other
    // way would give -pi and fail.
    EXPECT_NEAR(std::atan2(view->imageView()->transform().b, view->imageView()->transform().a), std::numbers::pi,
                1e-9);
    view->setUploading(false);
    // Compared without tolerance: switching back has to restore the plain identity, not add a
    // second half turn that leaves rounding errors.
    EXPECT_EQ(view->imageView()->transform(), AffineTransform());
    view->setImage(std::nullopt);
    EXPECT_TRUE(view->imageView()->isHidden());
}

// --- Container buttons.

TEST(ContainerButtonsTest, TheRoundButtonIsACircleOfHalfItsWidth) {
    // Both sizes are 40 wide, so the radius must be 20 in both cases. The taller one shows that
    // the height plays no part.
    for (const Size size : {Size(40, 40), Size(40, 60)}) {
        KLVRoundButton button;
        button.setFrame(Rect(Point(), size));
        button.layoutIfNeeded();
        EXPECT_EQ(button.layer().cornerRadius(), 20);
        EXPECT_TRUE(button.clipsToBounds());
        EXPECT_EQ(button.button()->frame(), button.bounds());
    }
    KLVButton plain;
    plain.button()->setTitle("Go", ControlState::Normal);
    plain.setFrame(Rect(0, 0, 80, 30));
    plain.layoutIfNeeded();
    EXPECT_EQ(plain.button()->frame(), plain.bounds());
    // The wrapper has no size of its own to offer; it answers with what its inner button needs.
    EXPECT_EQ(plain.sizeThatFits(Size(200, 50)), plain.button()->sizeThatFits(Size(200, 50)));
}

TEST(ContainerButtonsTest, TintFollowsTheStateAndTheLookGoesToTheInnerButton) {
    KLVRoundButton button;
    const Color defaultTint = button.button()->tintColor();
    button.setActive(true);
    // Without an active colour, turning the state on must leave the button's default tint alone.
    EXPECT_EQ(button.button()->tintColor(), defaultTint);
    button.setActiveColor(Color::redColor());
    button.setNonActiveColor(Color::grayColor());
    // The button is active at this point, so the active colour shows as soon as it is set. The
    // non-active one is only remembered until setActive(false).
    EXPECT_EQ(button.button()->tintColor(), Color::redColor());
    button.setActive(false);
    EXPECT_EQ(button.button()->tintColor(), Color::grayColor());

    // Through a plain View& as well: the look goes to the inner button, the wrapper keeps its own.
    View& asView = button;
    // The View:: prefix skips the wrapper's overrides and reads the state of the wrapper itself.
    // Comparing both ways of reading shows where a value really landed; alpha applied to wrapper
    // and button alike would fade the button twice.
    const Color ownTint = button.View::tintColor();
    asView.setAlpha(0.5);
    asView.setBackgroundColor(Color::blueColor());
    asView.setTintColor(Color::greenColor());
    EXPECT_EQ(button.button()->alpha(), 0.5);
    EXPECT_EQ(button.View::alpha(), 1);
    EXPECT_EQ(button.button()->backgroundColor(), Color::blueColor());
    EXPECT_FALSE(button.View::backgroundColor());
    EXPECT_EQ(button.button()->tintColor(), Color::greenColor());
    EXPECT_EQ(asView.tintColor(), Color::greenColor());
    EXPECT_EQ(button.View::tintColor(), ownTint);

    int taps = 0;
    // A tap before any block is set must simply do nothing.
    button.didTap();
    button.setTapBlock([&] { ++taps; });
    // Fires the inner button's own event instead of calling didTap(), so the test also covers the
    // connection from the button to the wrapper.
    button.button()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1);
}

// --- Drop-down menu.

class DropdownMenuTest : public UiTest {
protected:
    std::shared_ptr<YQDropdownMenuView> menuWith(int items) {
        auto menu = std::make_shared<YQDropdownMenuView>();
        for (int i = 0; i < items; ++i) {
            auto item = std::make_shared<YQDropdownMenuItemView>();
            item->setTitle("Item " + std::to_string(i));
            menu->addDropdownMenuItemView(item);
        }
        return menu;
    }
};

TEST_F(DropdownMenuTest, ThreeItemsMakeAMenuOf120Points) {
    auto menu = menuWith(3);
    // A null item is dropped without a trace: the list stays at three and no empty row adds to the
    // height.
    menu->addDropdownMenuItemView(nullptr);
    ASSERT_EQ(menu->itemViews().size(), 3u);
    // The menu takes the full width offered but only the height it needs, 3 x 40 = 120 of the 1000
    // points.
    const Size size = menu->sizeThatFits(Size(375, 1000));
    EXPECT_EQ(size, Size(375, 120));
    menu->setFrame(Rect(Point(), size));
    menu->layoutIfNeeded();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(menu->itemViews()[static_cast<std::size_t>(i)]->frame(), Rect(0, 40.0 * i, 375, 40));
    EXPECT_EQ(menu->itemsContainerView()->frame(), Rect(0, 0, 375, 120));
    // Hiding moves the container above the menu's top edge. Without clipping the items would still
    // be drawn there.
    EXPECT_TRUE(menu->clipsToBounds());
}

TEST_F(DropdownMenuTest, HidesAboveItsTopAndShowsUnderTheBar) {
    auto menu = menuWith(3);
    menu->setFrame(Rect(0, 0, 375, 120));
    menu->layoutIfNeeded();
    int done = 0;
    menu->hideAnimated(false, [&] { ++done; });
    // Without animation the completion has already run when the call returns, and the container
    // has moved up by its full height of 120.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(menu->itemsContainerView()->frame().minY(), -120);

    // The menu itself is placed at y 64 at once, keeping its size, and only the container inside
    // it slides, from -120 down to 0. That is how the items seem to come out from under the bar.
    menu->showToOriginY(64, true);
    EXPECT_EQ(menu->frame(), Rect(0, 64, 375, 120));
    step(0.3);
    EXPECT_EQ(menu->itemsContainerView()->presentationFrame().minY(), 0);

    menu->hideAnimated(true, [&] { ++done; });
    // The completion waits for the end of the slide: it has not run after 0.2 seconds and has
    // after 0.35. The count starts from the 1 left by the first hide.
    step(0.2);
    EXPECT_EQ(done, 1);
    step(0.15);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(menu->itemsContainerView()->presentationFrame().minY(), -120);
}

TEST_F(DropdownMenuTest, AnItemPassesItsLookToItsButtonAndRunsItsBlock) {
    YQDropdownMenuItemView item;
    EXPECT_FALSE(item.View::backgroundColor());
    // The button has a background image before any colour is set, while the item as a view has no
    // background of its own.
    ASSERT_TRUE(item.button()->backgroundImageForState(ControlState::Normal));
    View& asView = item;  // through a plain View& as well
    asView.setBackgroundColor(Color::fromHex(0x2A4758));
    EXPECT_EQ(item.backgroundColor(), Color::fromHex(0x2A4758));
    const auto normal = item.button()->backgroundImageForState(ControlState::Normal);
    ASSERT_TRUE(normal);
    const auto pixel = normal->pixelColor(0, 0);
    ASSERT_TRUE(pixel);
    // The item turns a background colour into an image for its button, so the colour is read back
    // from a pixel. The tolerance covers the rounding of colour values to pixel values.
    EXPECT_TRUE(pixel->nearlyEquals(Color::fromHex(0x2A4758), 0.01)) << *pixel;
    item.setTitleColor(Color::whiteColor());
    EXPECT_EQ(item.button()->titleColorForState(ControlState::Normal), Color::whiteColor());
    EXPECT_FALSE(item.View::backgroundColor());
    item.didButtonPressed();  // no block: nothing
    int taps = 0;
    item.setTapBlock([&] { ++taps; });
    item.button()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace kelvra

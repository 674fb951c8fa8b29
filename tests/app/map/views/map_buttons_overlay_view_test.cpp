// The map's buttons overlay: touches through empty parts, the column and row layouts, the barbs
// button fading out of the column, the two selectors that never stay open together, and the
// toggle buttons showing the chosen item.

#include "app/map/views/klv_map_buttons_overlay_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../form/form_fixture.h"
#include "app/styles/images.h"

namespace kelvra::formtest {
namespace {

// Drives a complete overlay inside the fixture's window and checks frames, hit tests and the calls
// that reach a recording delegate. SetUp builds a portrait overlay through show(), and a test may
// call show() again with another size to replace it. Taps go in through tapView, which settles the
// view before returning, so assertions can follow it directly. The delegate belongs to the
// fixture, not to the overlay, so its list of calls keeps growing through a test and later
// expectations must count the earlier entries.
struct RecordingOverlayDelegate : KLVMapButtonsOverlayViewDelegate {
    void buttonOverlayDidPressOnSearchButton(KLVMapButtonsOverlayView&) override { calls.push_back("search"); }
    void buttonOverlayDidPressOnBurbs(KLVMapButtonsOverlayView&) override { calls.push_back("barbs"); }
    void buttonOverlayDidPressOnSettings(KLVMapButtonsOverlayView&) override { calls.push_back("settings"); }
    // A null item is recorded as "none" instead of being dereferenced, so a report without a
    // choice would show up as a failed comparison, not a crash.
    void buttonOverlayDidSelectForecastModelViewModel(KLVMapButtonsOverlayView&, const KLVSegmentItemViewModelPtr& item) override {
        calls.push_back("model " + (item ? item->identifier() : std::string("none")));
    }
    void buttonOverlayDidSelectParameterModelViewModel(KLVMapButtonsOverlayView&, const KLVSegmentItemViewModelPtr& item) override {
        calls.push_back("parameter " + (item ? item->identifier() : std::string("none")));
    }
    std::vector<std::string> calls;
};

// Each name serves as both identifier and title, so "ICON" can be expected in selectedItemIDs, in
// the delegate's record and on the toggle. The items carry no image, which is what makes the
// toggle fall back to a title.
std::shared_ptr<KLVSegmentViewModel> titledModels() {
    auto vm = std::make_shared<KLVSegmentViewModel>();
    for (const char* name : {"GFS", "ICON", "ECMWF"}) vm->items.push_back(KLVSegmentItemViewModel::itemWithIdentifier(name, name));
    vm->selectedItemIDs = {"GFS"};
    return vm;
}

// The wind image comes from the caller so that a test can later check that the toggle shows that
// very image. Both items also have a title, which must not appear beside the icon.
std::shared_ptr<KLVSegmentViewModel> iconParameters(const Image& windIcon) {
    auto vm = std::make_shared<KLVSegmentViewModel>();
    vm->items.push_back(std::make_shared<KLVSegmentItemViewModel>("wind", windIcon, "Wind"));
    vm->items.push_back(std::make_shared<KLVSegmentItemViewModel>("rain", imageWithColor(Color::blueColor(), Size(14, 14)), "Rain"));
    vm->selectedItemIDs = {"wind"};
    return vm;
}

class MapButtonsOverlayTest : public FormFixture {
protected:
    void SetUp() override { show(Size(375, 640)); }

    // The former overlay has to leave the window first, or it would stay there beside the new one
    // and could take its touches. Models, parameters and delegate are set before the overlay
    // enters the window, so the first layout already sees them.
    void show(Size size) {
        if (overlay) overlay->removeFromSuperview();
        overlay = View::create<KLVMapButtonsOverlayView>(Rect(0, 0, size.width, size.height));
        overlay->setModelsViewModel(titledModels());
        overlay->setParametesViewModel(iconParameters(windIcon));
        overlay->setDelegate(delegate);
        window->addSubview(overlay);
        settle();
    }
    void tapView(const View& view) {
        // The bounds are converted, not the frame, because a button may sit several views deep
        // while tap() needs a point in the window.
        const Rect frame = view.convertRectToView(view.bounds(), window.get());
        tap(Point(frame.midX(), frame.midY()));
        settle();
    }
    // These references belong to the current overlay, so fetch them again after show() has
    // replaced it.
    KLVMapSegmentExpandedView& models() { return *overlay->modelsSelectorView(); }
    KLVMapSegmentExpandedView& parameters() { return *overlay->parametersSelectorView(); }

    Image windIcon = imageWithColor(Color::whiteColor(), Size(14, 14));
    std::shared_ptr<RecordingOverlayDelegate> delegate = std::make_shared<RecordingOverlayDelegate>();
    std::shared_ptr<KLVMapButtonsOverlayView> overlay;
};

TEST_F(MapButtonsOverlayTest, EmptyPartsAndCollapsedSelectorsLetTouchesThroughToTheMap) {
    // The expected result is null, not the overlay itself: an overlay that returned itself here
    // would swallow the map's pans and taps.
    EXPECT_EQ(overlay->hitTest(Point(150, 300), nullptr), nullptr);
    const Rect selector = parameters().frame();
    // This point lies inside the selector at half its height, but away from its toggle. It is
    // converted because hitTest expects the overlay's coordinates.
    const Point besideToggle = parameters().convertPointToView(Point(20, selector.size.height / 2), overlay.get());
    EXPECT_EQ(overlay->hitTest(besideToggle, nullptr), nullptr);
    const Rect toggle = parameters().toggleButton()->convertRectToView(parameters().toggleButton()->bounds(), overlay.get());
    EXPECT_EQ(overlay->hitTest(Point(toggle.midX(), toggle.midY()), nullptr), parameters().toggleButton().get());
    const Rect search = overlay->searchButton()->convertRectToView(overlay->searchButton()->bounds(), overlay.get());
    EXPECT_EQ(overlay->hitTest(Point(search.midX(), search.midY()), nullptr), overlay->searchButton().get());

    // The window hands those touches to the map beneath.
    auto map = View::create<View>(overlay->frame());
    // Index 0 puts the map behind the overlay, so the window can reach it only when the overlay
    // declines the touch.
    window->insertSubview(map, 0);
    EXPECT_EQ(window->hitTest(Point(150, 300), nullptr), map.get());
    EXPECT_EQ(window->hitTest(besideToggle, nullptr), map.get());
}

TEST_F(MapButtonsOverlayTest, PortraitColumnBecomesARowAlongTheTopInLandscape) {
    const Rect search = overlay->searchButton()->frame();
    const Rect hd = overlay->hdButton()->frame();
    EXPECT_EQ(search.size, Size(40, 40));
    EXPECT_EQ(overlay->topView()->frame().maxX(), 375 - 8);
    EXPECT_EQ(overlay->topView()->frame().minY(), 0);
    EXPECT_EQ(hd.minX(), search.minX());
    // In the column, search stands apart from the buttons below it by 40 points, while the next
    // pair keeps the ordinary gap of 8. In the landscape row the gap after search is 8 as well.
    EXPECT_EQ(hd.minY() - search.maxY(), 40);
    EXPECT_EQ(overlay->burbsButton()->frame().minY() - hd.maxY(), 8);
    // The settings button closes the bottom column, 8 points above the bottom edge.
    EXPECT_EQ(overlay->settingsButton()->convertRectToView(overlay->settingsButton()->bounds(), overlay.get()).maxY(), 640 - 8);
    EXPECT_EQ(models().frame().size.height, 40);
    EXPECT_EQ(models().frame().size.width, 375 - 20);

    // This builds a new overlay and does not resize the first one. The portrait frames above are
    // copies, so they stay valid.
    show(Size(640, 375));
    EXPECT_EQ(overlay->cachedSize(), Size(640, 375));
    const Rect searchL = overlay->searchButton()->frame();
    const Rect hdL = overlay->hdButton()->frame();
    EXPECT_EQ(hdL.minY(), searchL.minY());
    EXPECT_EQ(hdL.minX() - searchL.maxX(), 8);
    // The offline button ends the row: its right edge meets the width of topView, whose own right
    // edge is then at 640 - 8 = 632.
    EXPECT_EQ(overlay->offlineButton()->frame().maxX(), overlay->topView()->bounds().size.width);
    EXPECT_EQ(overlay->topView()->frame().maxX(), 640 - 8);
    EXPECT_EQ(overlay->topView()->frame().size.height, 40);
}

TEST_F(MapButtonsOverlayTest, HidingBarbsInPortraitSlidesLocationAndOfflineUpOverAThirdOfASecond) {
    const double location = overlay->locationButton()->frame().minY();
    const double offline = overlay->offlineButton()->frame().minY();
    overlay->setBurbsHidden(true);
    // The step of 48 is the 40-point button plus its gap of 8. The frame holds the target at once,
    // while presentationFrame follows the animation.
    EXPECT_EQ(overlay->locationButton()->frame().minY(), location - 48);
    EXPECT_EQ(overlay->offlineButton()->frame().minY(), offline - 48);
    // The button must stay unhidden until the animation ends, or its fade would not be visible.
    EXPECT_FALSE(overlay->burbsButton()->isHidden());

    step(0.15);
    const double halfway = overlay->locationButton()->presentationFrame().minY();
    // Only strict bounds are checked at 0.15 seconds, so the test doesn't depend on the exact
    // timing curve.
    EXPECT_LT(halfway, location);
    EXPECT_GT(halfway, location - 48);
    // The two steps add up to 0.35 seconds, just past the third of a second the animation takes.
    step(0.2);
    EXPECT_EQ(overlay->locationButton()->presentationFrame().minY(), location - 48);
    EXPECT_TRUE(overlay->burbsButton()->isHidden());
    EXPECT_EQ(overlay->burbsButton()->alpha(), 0);

    overlay->setBurbsHidden(false);
    // On the way back the order is reversed: the button is unhidden first, then fades in to alpha
    // 1.
    EXPECT_FALSE(overlay->burbsButton()->isHidden());
    step(0.35);
    EXPECT_EQ(overlay->locationButton()->frame().minY(), location);
    EXPECT_EQ(overlay->burbsButton()->alpha(), 1);
}

TEST_F(MapButtonsOverlayTest, OpeningOneSelectorClosesTheOther) {
    tapView(*models().toggleButton());
    EXPECT_TRUE(models().expanded());
    EXPECT_TRUE(overlay->isButtonsExpanded());
    tapView(*parameters().toggleButton());
    EXPECT_TRUE(parameters().expanded());
    EXPECT_FALSE(models().expanded());
    // The models selector is opened again to prove that the closing works in both directions.
    tapView(*models().toggleButton());
    EXPECT_TRUE(models().expanded());
    EXPECT_FALSE(parameters().expanded());

    // The selection is set by hand, so this shows that collapseAllButtons clears the settings
    // button as well as closing an open selector.
    overlay->settingsButton()->setSelected(true);
    overlay->collapseAllButtons();
    settle();
    EXPECT_FALSE(overlay->isButtonsExpanded());
    EXPECT_FALSE(overlay->settingsButton()->isSelected());
}

TEST_F(MapButtonsOverlayTest, AButtonTapClosesTheModelsSelectorButNotTheParametersOne) {
    tapView(*parameters().toggleButton());
    tapView(*overlay->searchButton());
    EXPECT_TRUE(parameters().expanded());
    // The tap on the toggle is absent from the record: opening a selector is not reported, only
    // the press on search.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"search"});

    tapView(*models().toggleButton());
    // Without this stop, the later check that the selector is closed could pass even if it had
    // never opened.
    ASSERT_TRUE(models().expanded());
    tapView(*overlay->burbsButton());
    EXPECT_FALSE(models().expanded());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"search", "barbs"}));
}

TEST_F(MapButtonsOverlayTest, ChoosingAnItemStoresItReportsItAndClosesTheSelector) {
    tapView(*models().toggleButton());
    const auto& items = models().segmentView()->buttons();
    ASSERT_EQ(items.size(), 3u);
    tapView(*items[1]);
    // The choice replaces the former selection: the set holds ICON alone and GFS is gone.
    EXPECT_EQ(models().viewModel()->selectedItemIDs, std::set<std::string>{"ICON"});
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"model ICON"});
    EXPECT_FALSE(models().expanded());
    EXPECT_EQ(models().toggleButton()->currentTitle(), "ICON");

    tapView(*parameters().toggleButton());
    tapView(*parameters().segmentView()->buttons()[1]);
    // Only the last entry is compared, since "model ICON" is still in the list from the first
    // half.
    EXPECT_EQ(delegate->calls.back(), "parameter rain");
    EXPECT_FALSE(parameters().expanded());
}

TEST_F(MapButtonsOverlayTest, ToggleShowsTheItemsIconAloneOrItsTitleWhileClosed) {
    KLVNewButton& iconToggle = *parameters().toggleButton();
    const auto image = iconToggle.imageForState(ControlState::Normal);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isSameImage(windIcon));
    EXPECT_FALSE(iconToggle.titleForState(ControlState::Normal));
    // The attributed title is present but empty. The "x" fallback tells the two cases apart: a
    // missing title would read "x" and fail.
    EXPECT_EQ(iconToggle.attributedTitleForState(ControlState::Normal).value_or(AttributedString("x")).string(), "");

    KLVNewButton& titleToggle = *models().toggleButton();
    EXPECT_FALSE(titleToggle.imageForState(ControlState::Normal));
    EXPECT_EQ(titleToggle.titleForState(ControlState::Normal), "GFS");
    EXPECT_EQ(titleToggle.titleForState(ControlState::Selected), "");

    tapView(titleToggle);
    ASSERT_TRUE(models().expanded());
    // While open, the toggle loses its title in the normal state too, not just in the selected
    // one. Closing it brings back "GFS" from the unchanged selection.
    EXPECT_EQ(titleToggle.titleForState(ControlState::Normal), "");
    EXPECT_EQ(titleToggle.currentTitle().value_or("x"), "");
    tapView(titleToggle);
    EXPECT_EQ(titleToggle.currentTitle(), "GFS");
}

TEST_F(MapButtonsOverlayTest, ModesShowAsSelectedButtons) {
    overlay->setHdEnabled(true);
    overlay->setBurbsEnabled(true);
    EXPECT_TRUE(overlay->hdButton()->isSelected());
    EXPECT_TRUE(overlay->burbsButton()->isSelected());
    // Barbs is switched off while HD stays on, to show that the two modes are independent.
    overlay->setBurbsEnabled(false);
    EXPECT_FALSE(overlay->burbsButton()->isSelected());
    EXPECT_TRUE(overlay->hdButton()->isSelected());
}

}  // namespace
}  // namespace kelvra::formtest

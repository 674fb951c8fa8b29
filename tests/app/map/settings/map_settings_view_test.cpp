// The compact map settings panel: the selector's mapping, the check buttons, the slider that
// reports without storing, and the narrow layout.

#include "app/map/settings/klv_map_settings_view.h"

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace kelvra::formtest {
namespace {

// Operates the compact panel's controls and compares what reaches the delegate with what the panel
// itself holds. panel() puts a panel of a chosen width into the window and lays it out, wired to
// the one PanelDelegate that records calls as lines. A user's change is played by setting the
// control's value and then sending its event. The selector and the slider only report, while the
// check buttons also flip their own flag.
struct PanelDelegate : KLVMapSettingsViewDelegate {
    void didMapTypeChangedWithMapType(long type) override { calls.push_back("type " + std::to_string(type)); }
    void didMarkerChanged() override { calls.push_back("marker"); }
    void didOpacityChangedWithOpacity(double opacity) override { calls.push_back("opacity " + std::to_string(opacity)); }
    std::vector<std::string> calls;
};

class MapSettingsPanelTest : public FormFixture {
protected:
    std::shared_ptr<KLVMapSettingsView> panel(double width) {
        auto p = View::create<KLVMapSettingsView>(Rect(0, 0, width, 90));
        p->setDelegate(delegate);
        window->addSubview(p);
        // Laid out before it is returned, so a test can read frames at once.
        window->layoutIfNeeded();
        return p;
    }
    std::shared_ptr<PanelDelegate> delegate = std::make_shared<PanelDelegate>();
};

TEST_F(MapSettingsPanelTest, SelectorShowsTheBasicMapAsTheMapAndReportsWithoutStoring) {
    auto p = panel(375);
    // Type 3 has no segment of its own and shows on segment 0, as does a negative type, while 1
    // and 2 use the segment of the same number. The panel still answers with the number it was
    // given, not with the segment.
    for (auto [type, segment] : {std::pair{3, 0}, {2, 2}, {1, 1}, {0, 0}, {-4, 0}}) {
        p->setMapType(type);
        EXPECT_EQ(p->mapStyleSegmentedControl()->selectedSegmentIndex(), segment) << type;
        EXPECT_EQ(p->mapType(), type);
    }
    p->setMapType(3);
    // Setting the index in code reports nothing. The delegate hears of the change through the
    // event sent next, so two events give exactly two calls.
    p->mapStyleSegmentedControl()->setSelectedSegmentIndex(0);
    p->mapStyleSegmentedControl()->sendActionsForControlEvents(ControlEvent::ValueChanged);
    p->mapStyleSegmentedControl()->setSelectedSegmentIndex(2);
    p->mapStyleSegmentedControl()->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"type 0", "type 2"}));
    // The panel keeps 3 although 0 and 2 were reported: taking over the new type is left to
    // whoever receives the call.
    EXPECT_EQ(p->mapType(), 3);
}

TEST_F(MapSettingsPanelTest, CheckButtonsFlipTheirFlagAndReportEachPress) {
    auto p = panel(375);
    p->setIsSpotsSelected(true);
    EXPECT_TRUE(p->spotsButton()->isSelected());
    p->spotsButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_FALSE(p->isSpotsSelected());
    EXPECT_FALSE(p->spotsButton()->isSelected());
    p->spotsButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_TRUE(p->isSpotsSelected());
    p->meteostationsButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_TRUE(p->isMeteostationsSelected());
    // Three presses give three calls, and the call does not tell which button was pressed. Setting
    // the flag in code at the start adds none.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"marker", "marker", "marker"}));
}

TEST_F(MapSettingsPanelTest, SliderReportsWithoutStoringUntilTheOpacityIsSet) {
    auto p = panel(375);
    p->setOpacity(0.8);
    p->opacitySliderView()->setValue(0.25f);
    p->opacitySliderView()->sendActionsForControlEvents(ControlEvent::ValueChanged);
    // This slider already works in fractions, so 0.25 is passed on unscaled.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"opacity 0.250000"});
    EXPECT_DOUBLE_EQ(p->opacity(), 0.8);
    p->setOpacity(0.5);
    EXPECT_FLOAT_EQ(p->opacitySliderView()->value(), 0.5f);
}

TEST_F(MapSettingsPanelTest, LayoutPutsTheButtonsOnTheSliderRowWhenNarrow) {
    auto wide = panel(375);
    const Rect spots = wide->spotsButton()->frame();
    const Rect stations = wide->meteostationsButton()->frame();
    EXPECT_EQ(stations.maxX(), 355);
    EXPECT_EQ(spots.maxX(), stations.minX());
    EXPECT_EQ(spots.minY(), 5.5);
    // The selector starts at 10 and ends 10 before the spots button, which makes its width
    // spots.minX() - 20.
    EXPECT_EQ(wide->mapStyleSegmentedControl()->frame(), Rect(10, 10, spots.minX() - 20, 25));
    EXPECT_EQ(wide->opacitySliderView()->frame(), Rect(10, 44, 355, 35));
    EXPECT_EQ(wide->horLine()->frame(), Rect(0, 41, 375, 0.5));
    EXPECT_EQ(wide->vertLine()->frame(), Rect(spots.minX() - 4, 0, 0.5, 41));

    // The buttons start left of the selector's origin: the selector has no room left.
    const double narrowWidth = spots.width() + stations.width() + 25;
    // The wide arrangement ends the buttons 20 before the right edge. At this width that would
    // start the spots button at 25 - 20 = 5, left of the selector's edge at 10, so the buttons
    // move down.
    auto narrow = panel(narrowWidth);
    const Rect nSpots = narrow->spotsButton()->frame();
    const Rect nStations = narrow->meteostationsButton()->frame();
    EXPECT_EQ(nSpots.origin, Point(10, 44));
    // The width stops at 0 instead of going negative.
    EXPECT_EQ(narrow->mapStyleSegmentedControl()->frame(), Rect(10, 10, 0, 25));
    EXPECT_EQ(nStations.origin, Point(nSpots.maxX() + 4, 44));
    EXPECT_EQ(narrow->opacitySliderView()->frame(),
              Rect(nStations.maxX(), 44, narrowWidth - nStations.maxX() - 10, 35));
    // The line now divides the lower row: it starts at 41.5, just under the horizontal line of 0.5
    // at 41, and runs to the bottom at 90.
    EXPECT_EQ(narrow->vertLine()->frame(), Rect(nStations.maxX() + 4, 41.5, 0.5, 90 - 41.5));
}

}  // namespace
}  // namespace kelvra::formtest

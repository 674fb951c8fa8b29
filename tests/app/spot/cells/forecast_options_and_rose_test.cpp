// The options row (its three actions, the help button's life over launches, the profile button
// in and out of the layout) and the rose-and-map row (station markers, buttons, zoom memory).

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../../form/form_fixture.h"
#include "app/core/yq_session.h"
#include "app/spot/forecast/cells/klv_forecast_options_cell.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/yoga_layout.h"
#include "spot_cells_support.h"
#include "temp_dir.h"

namespace kelvra::formtest {
namespace {

// Shows single rows in the form fixture's window, drives their controls and map callbacks, and
// reads the actions that reach a shared recorder. The session keeps its values in a temporary
// defaults file, and rows made one after another in a test share it, which is how the tests play
// out several launches or visits. The fixture for each row has a show() that builds the cell,
// gives it the recorder and a view model, and lays it out. Most checks compare objects by pointer
// to tell a refreshed part from a replaced one.
class SessionRowTest : public FormFixture {
protected:
    kelvra::testing::TempDir dir;
    UserDefaults defaults{dir / "user_defaults.json"};
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    std::shared_ptr<ActionRecorder> recorder = std::make_shared<ActionRecorder>();
};

class ForecastOptionsCellTest : public SessionRowTest {
protected:
    // Builds the row's view model with two models to choose from, the first selected. The session
    // is passed in because the help button's state is read from it and written to it.
    std::shared_ptr<KLVForecastOptionsViewModel> optionsRow(bool compare, bool showProfile) {
        auto selector = std::make_shared<KLVSegmentViewModel>();
        selector->items = {KLVSegmentItemViewModel::itemWithIdentifier("1", "GFS"),
                           KLVSegmentItemViewModel::itemWithIdentifier("6", "ECMWF")};
        selector->selectedItemIDs = {"1"};
        auto vm = std::make_shared<KLVForecastOptionsViewModel>("forecast-options", compare, selector,
                                                                KLVForecastOptionsCellStyle::klv_spotStandaloneStyle());
        vm->showSelectProfileButton = showProfile;
        vm->session = session;
        return vm;
    }
    std::shared_ptr<KLVForecastOptionsCell> show(const std::shared_ptr<KLVForecastOptionsViewModel>& vm) {
        auto cell = View::create<KLVForecastOptionsCell>();
        cell->setActionsDelegate(recorder);
        cell->setViewModel(vm);
        // Measured at phone width with practically unlimited height, so the cell gets the height
        // it asks for.
        const Size size = cell->sizeThatFits(Size(375, 1e9));
        cell->setFrame(Rect(Point(0, 0), size));
        window->addSubview(cell);
        window->layoutIfNeeded();
        return cell;
    }
};

TEST_F(ForecastOptionsCellTest, SendsItsThreeActions) {
    auto vm = optionsRow(false, true);
    EXPECT_EQ(vm->identifier(), "forecast-options");
    auto cell = show(vm);
    EXPECT_FALSE(cell->compareButton()->isSelected());
    ASSERT_TRUE(cell->helpButton());

    cell->compareButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // The button switches its own selection on a press; no new view model is needed.
    EXPECT_TRUE(cell->compareButton()->isSelected());
    cell->helpButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    cell->selectProfileButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // The names must come in the order of the presses, each exactly once.
    EXPECT_EQ(recorder->names(),
              (std::vector<std::string>{"didPressOnCompare", "didPressOnHelpButton", "didPressOnSelectProfile"}));
}

TEST_F(ForecastOptionsCellTest, TheHelpButtonLastsUntilTheLaunchAfterItsFirstTap) {
    // The first tap stores the current launch number, so a known value of 3 is set to compare
    // with.
    session->setNumberOfLaunches(3);
    auto cell = show(optionsRow(true, true));
    EXPECT_TRUE(cell->compareButton()->isSelected());
    ASSERT_TRUE(cell->helpButton());
    EXPECT_TRUE(cell->helpButton()->isRedDot());

    cell->helpButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_TRUE(session->helpButtonTappedStatus());
    EXPECT_EQ(session->helpButtonTappedLaunchesCount(), 3);
    EXPECT_FALSE(cell->helpButton()->isRedDot());
    cell->helpButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);  // only the action again
    EXPECT_EQ(session->helpButtonTappedLaunchesCount(), 3);
    // Both taps send the action, though only the first one changes the session and removes the red
    // dot.
    EXPECT_EQ(recorder->names().size(), 2u);

    EXPECT_TRUE(show(optionsRow(false, true))->helpButton());  // same launch
    // The tap belongs to launch 3. A new row still has the button while the count is 3 and loses
    // it once the count is 4.
    session->setNumberOfLaunches(4);
    EXPECT_FALSE(show(optionsRow(false, true))->helpButton());
}

TEST_F(ForecastOptionsCellTest, AHiddenProfileButtonTakesNoRoom) {
    // Two rows that differ only in the flag are compared, so a difference in layout comes from the
    // button.
    auto with = show(optionsRow(false, true));
    auto without = show(optionsRow(false, false));
    EXPECT_FALSE(with->selectProfileButton()->isHidden());
    EXPECT_EQ(with->selectProfileButton()->frame().size, Size(39.5, 39.5));
    EXPECT_TRUE(without->selectProfileButton()->isHidden());
    const Rect container = with->containerView()->frame();
    // The button sits 8 points to the right of the container. The tolerance leaves room for
    // positions rounded to half points.
    EXPECT_NEAR(with->selectProfileButton()->frame().origin.x, container.origin.x + container.size.width + 8, 0.51);
    // Hiding alone would leave a gap; the button is also taken out of the layout.
    EXPECT_FALSE(without->selectProfileButton()->yoga().isIncludedInLayout());
    EXPECT_GT(with->sizeThatFits(Size(375, 1e9)).height, 39.5);
}

class MapRoseCellTest : public SessionRowTest {
protected:
    // Only the ID and the position are filled in, which is enough to place a marker and to report
    // a tap on it.
    static KLVSpotViewModel station(const std::string& id, double lat, double lon) {
        KLVSpotViewModel s;
        s.ID = id;
        s.lat = lat;
        s.lon = lon;
        return s;
    }
    // The two stations lie 0.01 degrees from the spot on opposite sides, one to the north-east and
    // one to the south-west.
    static std::shared_ptr<KLVMapRoseViewModel> spotWithTwoStations() {
        auto vm = std::make_shared<KLVMapRoseViewModel>();
        vm->location = {43.5, 16.4};
        vm->nearbyMeteostations = {station("a", 43.51, 16.41), station("b", 43.49, 16.39)};
        return vm;
    }
    // The frame is fixed at 375 by 180, and the cell is in the window before it gets its view
    // model.
    std::shared_ptr<KLVMapRoseCell> show(const std::shared_ptr<KLVMapRoseViewModel>& vm) {
        auto cell = View::create<KLVMapRoseCell>();
        cell->setFrame(Rect(0, 0, 375, 180));
        cell->setActionsDelegate(recorder);
        window->addSubview(cell);
        cell->setViewModel(vm);
        window->layoutIfNeeded();
        return cell;
    }
};

TEST_F(MapRoseCellTest, StationMarkersAreReplacedAndTappable) {
    auto vm = spotWithTwoStations();
    auto cell = show(vm);
    auto& view = *cell->mapRoseView();
    ASSERT_EQ(view.stationMarkers().size(), 2u);

    // A copy is a new view model for the same place, with one other station in the list.
    auto next = std::make_shared<KLVMapRoseViewModel>(*vm);
    next->nearbyMeteostations = {station("c", 43.52, 16.42)};
    cell->setViewModel(next);
    ASSERT_EQ(view.stationMarkers().size(), 1u);  // not piled on the earlier two
    EXPECT_EQ(view.stationMarkers()[0]->map(), view.mapView().get());

    auto delegate = view.mapView()->delegate();
    ASSERT_TRUE(delegate);
    // Calls the map's delegate as a tap on the marker would. The result true says that the tap was
    // handled.
    EXPECT_TRUE(delegate->mapViewDidTapMarker(*view.mapView(), view.stationMarkers()[0]));
    ASSERT_EQ(recorder->names(), std::vector<std::string>{"selectMeteostation"});
    // The action carries the station's ID, so the receiver can tell which marker was tapped.
    EXPECT_EQ(std::any_cast<std::string>(recorder->sent[0].userData), "c");
}

TEST_F(MapRoseCellTest, TheButtonColumnHoldsTheButtonsAskedFor) {
    const struct {
        bool chat, map, alert;
        std::size_t count;
        std::vector<std::string> actions;
    } cases[] = {
        {false, false, false, 0, {}},
        {false, true, false, 1, {"pressOnMap"}},
        {true, true, true, 3, {"pressOnChat", "pressOnMap", "pressOnAlert"}},
    };
    for (const auto& c : cases) {
        // The recorder is shared by the cases, so the actions of the previous one are dropped
        // first.
        recorder->sent.clear();
        auto vm = std::make_shared<KLVMapRoseViewModel>();
        vm->showChat = c.chat;
        vm->showMapButton = c.map;
        vm->showAlertButton = c.alert;
        vm->alertEnabled = true;
        vm->chatUnreadedCount = 1500;
        auto cell = show(vm);
        auto& view = *cell->mapRoseView();
        ASSERT_EQ(view.buttonsStackView()->views()->size(), c.count);
        for (const auto& button : *view.buttonsStackView()->views()) {
            // The static cast relies on each view in the column being a control.
            std::static_pointer_cast<Control>(button)->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        }
        EXPECT_EQ(recorder->names(), c.actions);
        // Selection and badge are set from the view model even in the first case, where no button
        // is in the column.
        EXPECT_TRUE(view.windAlertButton()->isSelected());
        EXPECT_EQ(view.chatButton()->badge(), YQSession::formatedInteger(1500));
        // The count is unsigned, so count - 1 would wrap around for an empty column. With three
        // buttons the height is three sides and two gaps of 8, so 16 points more than the buttons.
        if (c.count > 0) {
            const double side = SpotDetailWindRoseCell::buttonSide();
            EXPECT_DOUBLE_EQ(view.buttonsStackView()->frame().size.height,
                             side * static_cast<double>(c.count) + 8 * static_cast<double>(c.count - 1));
        }
    }
}

TEST_F(MapRoseCellTest, TheSameViewModelRefreshesTheRoseAndButtonsButNotTheCamera) {
    auto vm = std::make_shared<KLVMapRoseViewModel>();
    vm->location = {10, 20};
    auto cell = show(vm);
    auto& view = *cell->mapRoseView();
    EXPECT_NEAR(view.mapView()->camera().target.latitude, 10, 1e-9);

    // Moves the camera away from the spot, as a user would. A cell that centred again would go
    // back to latitude 10.
    view.mapView()->setCamera(map::CameraPosition::cameraWithLatitude(11, 21, 9));
    vm->roseData = std::make_shared<YQWindRoseData>();
    vm->showMapButton = true;
    vm->chatUnreadedCount = 0;
    // The same object is handed over with changed fields, so the cell must not skip the update
    // just because the pointer is the one it has.
    cell->setViewModel(vm);
    EXPECT_EQ(view.windRoseView()->data(), vm->roseData);
    EXPECT_EQ(view.buttonsStackView()->views()->size(), 1u);
    // No unread messages means no badge at all, not a badge showing zero.
    EXPECT_FALSE(view.chatButton()->badge());
    EXPECT_NEAR(view.mapView()->camera().target.latitude, 11, 1e-9);
}

// The screen rebuilds its list with new view models on every change of its state.
TEST_F(MapRoseCellTest, ARebuiltListKeepsTheUsersCameraAndMarkersAndAnotherSpotReplacesThem) {
    auto vm = spotWithTwoStations();
    auto cell = show(vm);
    auto& view = *cell->mapRoseView();
    // A copy, which keeps the first markers alive for the checks after they have been replaced.
    const auto markers = view.stationMarkers();
    ASSERT_EQ(markers.size(), 2u);
    view.mapView()->setCamera(map::CameraPosition::cameraWithLatitude(43.52, 16.38, 9));  // the user zoomed out

    // A new object with the same location and stations. The cell must go by these values and not
    // by the pointer, or each rebuild would undo the user's zoom.
    auto rebuilt = std::make_shared<KLVMapRoseViewModel>(*vm);
    rebuilt->roseData = std::make_shared<YQWindRoseData>();
    rebuilt->showMapButton = true;
    cell->setViewModel(rebuilt);
    window->layoutIfNeeded();
    EXPECT_FLOAT_EQ(view.mapView()->camera().zoom, 9);
    EXPECT_NEAR(view.mapView()->camera().target.latitude, 43.52, 1e-9);
    EXPECT_EQ(view.stationMarkers(), markers);
    EXPECT_EQ(view.windRoseView()->data(), rebuilt->roseData);
    EXPECT_EQ(view.buttonsStackView()->views()->size(), 1u);

    // Another location counts as another spot: the camera moves there, its zoom goes back to the
    // initial one and the markers are exchanged.
    auto other = std::make_shared<KLVMapRoseViewModel>(*rebuilt);
    other->location = {36.01, -5.6};
    other->nearbyMeteostations = {station("c", 36.02, -5.61)};
    cell->setViewModel(other);
    window->layoutIfNeeded();
    EXPECT_NEAR(view.mapView()->camera().target.latitude, 36.01, 1e-9);
    EXPECT_NEAR(view.mapView()->camera().target.longitude, -5.6, 1e-9);
    EXPECT_FLOAT_EQ(view.mapView()->camera().zoom, static_cast<float>(view.initialZoom()));
    ASSERT_EQ(view.stationMarkers().size(), 1u);
    for (const auto& old : markers) {
        EXPECT_NE(view.stationMarkers()[0], old);
        // An old marker must be taken off the map too, not only dropped from the list.
        EXPECT_EQ(old->map(), nullptr);
    }
}

// Where an arrow is shown now (animations in flight included), in the row's coordinates: a point
// given in the arrow's bounds.
Point shownInRow(const View& arrow, Point inArrow, const View& row) {
    // The transform turns the arrow about its centre, so the point is first measured from the
    // middle of the bounds and the centre is added afterwards. In bounds of 100 by 20 the point
    // (100, 10) becomes (50, 0); a half turn makes it (-50, 0), which is 50 points left of the
    // centre.
    const Rect b = arrow.presentationBounds();
    const Point c = arrow.presentationCenter();
    const Point p = Point(inArrow.x - b.midX(), inArrow.y - b.midY()).applying(arrow.presentationTransform());
    // The sum is in the coordinates of the arrow's superview, so the arrow must have one.
    return arrow.superview()->convertPointToView(Point(p.x + c.x, p.y + c.y), &row);
}

// A step selected shows the wind and wave arrows from the rose's centre at once, whether the row
// gets the step before it is first laid out or while it shows the distribution: neither arrow
// glides in from the rose's corner across the top of the row. Each arrow's point stays in the row.
TEST_F(MapRoseCellTest, ArrowsOfASelectedStepAreShownFromTheCentreInsideTheRow) {
    const struct {
        double wind, swell, bottomInset;
    } cases[] = {
        {180, 0, 0},   // both arrows point up, to the row's top
        {0, 180, 0},   // both down
        {90, 270, 0},  // sideways
        {225, 45, 0},  // diagonals
        {10, 190, 0},  // they would lie on each other and are moved apart
        {180, 0, 20},  // a bottom map inset lifts the rose
    };
    // Builds the data of one selected step. Setting selectedData is what sets it apart from the
    // plain distribution used below.
    auto moment = [](double wind, double swell) {
        auto data = std::make_shared<YQWindRoseData>();
        YQWindRoseDataSelectedData selected;
        selected.windDirection = wind;
        selected.windDescMarkdown = "**28** kts";
        selected.swellDirection = swell;
        selected.swellDescrMarkdown = "**5.2** ft 8.0";
        data->selectedData = selected;
        return data;
    };
    // Six pairs of directions in both orders make twelve runs, and each one gets a new cell.
    for (const bool laidOutBefore : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.wind << "/" << c.swell << " inset " << c.bottomInset
                                              << (laidOutBefore ? " on a shown row" : " on a new row"));
            auto vm = std::make_shared<KLVMapRoseViewModel>();
            vm->style = std::make_shared<KLVMapRoseCellStyle>();
            vm->style->bottomMapInset = c.bottomInset;
            auto cell = View::create<KLVMapRoseCell>();
            cell->setFrame(Rect(0, 0, 375, 180));
            if (laidOutBefore) {
                // Rose data without a selected step: the row is laid out in this state first, and
                // the step then comes with a new view model.
                vm->roseData = std::make_shared<YQWindRoseData>();
                cell->setViewModel(vm);
                window->addSubview(cell);
                window->layoutIfNeeded();
                auto next = std::make_shared<KLVMapRoseViewModel>(*vm);
                next->roseData = moment(c.wind, c.swell);
                cell->setViewModel(next);
            } else {
                // As the screen builds it: the data comes before the row is on screen.
                vm->roseData = moment(c.wind, c.swell);
                cell->setViewModel(vm);
                window->addSubview(cell);
            }
            window->layoutIfNeeded();  // drawn right after this layout: nothing has moved yet

            const auto& rose = *cell->mapRoseView()->windRoseView();
            const Point centre = rose.convertPointToView(rose.centerPoint(), cell.get());
            // The arrows may be moved off the centre by 15 points on a rose 230 wide, in
            // proportion to its size: 7.5 points on one 115 wide.
            const double apart = rose.bounds().size.width / 230 * 15;
            // The two arrows are cast to their common base because a braced list in a loop needs a
            // single element type.
            for (const YQWindRoseArrow* arrow : {static_cast<const YQWindRoseArrow*>(rose.windArrow().get()),
                                                 static_cast<const YQWindRoseArrow*>(rose.waveArrow().get())}) {
                ASSERT_FALSE(arrow->isHidden());
                const Rect b = arrow->bounds();
                // The middle of the right edge of the arrow's own bounds is the end that belongs
                // at the rose's centre, whichever way the arrow is turned.
                const Point pivot = shownInRow(*arrow, Point(b.maxX(), b.midY()), *cell);
                EXPECT_LE(std::hypot(pivot.x - centre.x, pivot.y - centre.y), apart + 1e-6);
                // The picture fills the height and leaves centerOffset blank, half at each end.
                const Point tip = shownInRow(*arrow, Point(arrow->centerOffset / 2, b.midY()), *cell);
                // Within half a point (a pixel on a 2× screen) of the row's edges.
                EXPECT_TRUE(cell->bounds().insetBy(-0.5, -0.5).contains(tip)) << tip.x << ", " << tip.y;
            }
            // Taken out so that the window doesn't collect the rows of earlier cases.
            cell->removeFromSuperview();
        }
    }
}

TEST_F(MapRoseCellTest, TheMapOpensAtTheZoomLastLeft) {
    auto first = View::create<SpotDetailWindRoseCell>(Rect(0, 0, 375, 180), session);
    // With nothing stored in the session yet, the zoom starts at 12.
    EXPECT_DOUBLE_EQ(first->initialZoom(), 12);
    // The map coming to rest is the moment when the zoom is remembered. The second view shares
    // nothing with the first but the session, so its 9 must come from there.
    first->mapViewIdleAtCameraPosition(map::CameraPosition::cameraWithLatitude(0, 0, 9));
    auto next = View::create<SpotDetailWindRoseCell>(Rect(0, 0, 375, 180), session);
    EXPECT_DOUBLE_EQ(next->initialZoom(), 9);
    // Moving to a coordinate keeps the remembered zoom instead of falling back to 12.
    next->setCenterCoordinate({1, 2});
    EXPECT_FLOAT_EQ(next->mapView()->camera().zoom, 9);
}

TEST(KLVMapRoseCellPrototype, MeasuresWithoutAMap) {
    auto cell = View::create<KLVMapRoseCell>();
    // Set before the view model, because the view model would otherwise have the map view built. A
    // cell used just for measuring answers with the given width and a height of 180.
    cell->setIsPrototypeCell(true);
    cell->setViewModel(std::make_shared<KLVMapRoseViewModel>());
    EXPECT_FALSE(cell->mapRoseView());
    EXPECT_EQ(cell->sizeThatFits(Size(320, 1e9)), Size(320, 180));
}

}  // namespace
}  // namespace kelvra::formtest

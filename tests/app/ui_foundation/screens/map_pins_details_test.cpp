// The map pins screen: markers per pin, framing with 25-point insets inside the zoom limits, no
// pins keeping the camera, marker and info window taps.
#include "app/ui_foundation/screens/klv_map_pins_details_view_controller.h"

#include "platform/ui/navigation_controller.h"
#include "screens_test_support.h"

namespace kelvra {
namespace {

using testing::ScreenTest;

std::shared_ptr<KLVMapPinsDetailsPin> pin(double lat, double lon, std::string title) {
    return std::make_shared<KLVMapPinsDetailsPin>(KLVMapPinsDetailsPin{{lat, lon}, std::move(title), "snippet"});
}

class MapPinsTest : public ScreenTest {
protected:
    std::shared_ptr<KLVMapPinsDetailsViewController> open(std::shared_ptr<KLVMapPinsDetailsModel> model) {
        auto screen = std::make_shared<KLVMapPinsDetailsViewController>();
        // The model is set before the screen is shown, so these tests also cover framing for pins
        // that were known before the view had its place in a window.
        screen->configureWithViewModel(std::move(model));
        show(std::make_shared<NavigationController>(screen));
        return screen;
    }
};

TEST_F(MapPinsTest, FarPinsAreAllVisibleWithTheInsets) {
    auto model = std::make_shared<KLVMapPinsDetailsModel>();
    model->pins = {pin(45.0, 10.0, "A"), pin(46.0, 12.0, "B"), pin(44.5, 11.0, "C")};
    auto screen = open(model);
    auto& map = *screen->mapView();
    ASSERT_EQ(screen->markers().size(), 3u);
    EXPECT_EQ(screen->navBarType(), 3u);
    EXPECT_FALSE(map.settings().rotateGestures);
    EXPECT_FALSE(map.isMyLocationEnabled());
    const Size size = map.mapSize();
    // The limits start the wrong way round, so the first marker sets all four of them.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const auto& marker : screen->markers()) {
        EXPECT_EQ(marker->map(), &map);
        // The anchor is given as a share of the icon's size: halfway across and 95% of the way
        // down, so the icon stands on its coordinate.
        EXPECT_EQ(marker->groundAnchor(), Point(0.5, 0.95));
        const Point p = map.projection().pointForCoordinate(marker->position());
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // The insets apply to the coordinates, not to the drawn icons. Half a point of slack takes up
    // rounding in the projection.
    EXPECT_GE(minX, 25 - 0.5);
    EXPECT_GE(minY, 25 - 0.5);
    EXPECT_LE(maxX, size.width - 25 + 0.5);
    EXPECT_LE(maxY, size.height - 25 + 0.5);
    // Tight on one axis at least.
    EXPECT_TRUE(std::abs(minX - 25) < 1 || std::abs(minY - 25) < 1);
}

TEST_F(MapPinsTest, ZoomLimitsHoldTheFittedZoom) {
    struct Case {
        double minAuto, maxAuto;
        std::vector<std::shared_ptr<KLVMapPinsDetailsPin>> pins;
        float expected;  // < 0: the fitted zoom itself
    };
    const auto one = std::vector{pin(45.0, 10.0, "A")};
    const auto far = std::vector{pin(40.0, 0.0, "A"), pin(50.0, 20.0, "B")};
    // A maximum of 0 or -1 sets no upper limit; otherwise the first row would end at zoom 0 and
    // not at the fitted zoom. The two far pins fit at a zoom below 12, so the minimum of 12 pulls
    // the camera closer than the fit.
    const Case cases[] = {
        {0, 0, far, -1},
        {12, 0, far, 12},   // a minimum above the fitted zoom wins
        {0, 15, one, 15},   // a single pin fits very close: the maximum holds it
        {3, 15, one, 15},
        {0, -1, one, -1},   // no maximum
    };
    for (const auto& c : cases) {
        auto model = std::make_shared<KLVMapPinsDetailsModel>();
        model->pins = c.pins;
        model->minAutoZoom = c.minAuto;
        model->maxAutoZoom = c.maxAuto;
        auto screen = open(model);
        auto& map = *screen->mapView();
        map::CoordinateBounds bounds;
        // The bounds grow by one pin at a time. With a single pin they have no extent, so the fit
        // alone would zoom in as far as it can.
        for (const auto& p : c.pins) bounds = bounds.includingCoordinate(p->coordinate);
        const auto fitted = map.cameraForBounds(bounds, EdgeInsets(25, 25, 25, 25));
        ASSERT_TRUE(fitted);
        // The expected value is worked out on the same map with the same insets. It is held
        // between 1 and 20, so for the single pin without a maximum the test expects at most 20.
        const float expected = c.expected < 0 ? std::clamp(fitted->zoom, 1.0f, 20.0f) : c.expected;
        EXPECT_NEAR(map.camera().zoom, expected, 1e-3) << c.minAuto << " " << c.maxAuto;
        // The limits change only the zoom. The centre must stay that of the fit, even where a
        // minimum zoom pushes pins out of view.
        EXPECT_NEAR(map.camera().target.latitude, fitted->target.latitude, 1e-6);
        EXPECT_NEAR(map.camera().target.longitude, fitted->target.longitude, 1e-6);
    }
}

TEST_F(MapPinsTest, NoPinsKeepTheCameraAndReconfigureReplacesMarkers) {
    auto model = std::make_shared<KLVMapPinsDetailsModel>();
    model->pins = {pin(45.0, 10.0, "A"), pin(46.0, 12.0, "B")};
    auto screen = open(model);
    const auto camera = screen->mapView()->camera();
    // Copied before the new model arrives, because the screen then drops its own list and the old
    // markers could no longer be checked.
    const auto oldMarkers = screen->markers();

    screen->configureWithViewModel(std::make_shared<KLVMapPinsDetailsModel>());
    EXPECT_TRUE(screen->markers().empty());
    // Without pins there is nothing to frame, so the camera stays exactly where the last model put
    // it.
    EXPECT_EQ(screen->mapView()->camera(), camera);
    // Leaving the screen's list is not enough: each old marker must also be detached from the map,
    // or it would still be shown there.
    for (const auto& marker : oldMarkers) EXPECT_EQ(marker->map(), nullptr);

    auto other = std::make_shared<KLVMapPinsDetailsModel>();
    other->pins = {pin(-33.9, 18.4, "Cape Town")};
    other->maxAutoZoom = 10;
    screen->configureWithViewModel(other);
    ASSERT_EQ(screen->markers().size(), 1u);
    EXPECT_NEAR(screen->mapView()->camera().target.latitude, -33.9, 1e-3);
    // One pin would fit at a much closer zoom, so the result is the model's maximum of 10.
    EXPECT_NEAR(screen->mapView()->camera().zoom, 10, 1e-3);
}

TEST_F(MapPinsTest, MarkerTapOpensItsWindowAndTheWindowTapCallsBack) {
    auto model = std::make_shared<KLVMapPinsDetailsModel>();
    model->pins = {pin(45.0, 10.0, "A"), pin(46.0, 12.0, "B")};
    auto screen = open(model);
    auto& map = *screen->mapView();
    const auto camera = map.camera();
    const auto& marker = screen->markers()[1];
    // The screen selects the marker itself and returns true. The camera must not move, so the
    // framing of all pins is kept.
    EXPECT_TRUE(screen->mapViewDidTapMarker(map, marker));
    EXPECT_EQ(map.selectedMarker(), marker);
    EXPECT_EQ(map.camera(), camera);

    screen->mapViewDidTapInfoWindowOfMarker(map, marker);  // no callback: nothing happens
    std::vector<std::string> selected;
    // The callback is set after the screen got its model, and it still runs. The screen therefore
    // has to look it up in the shared model at the moment of the tap, not keep a copy from
    // configuring.
    model->didSelectPinCallback = [&](const auto& viewModel, const auto& extra, const auto& p) {
        EXPECT_EQ(viewModel, model);
        EXPECT_FALSE(extra);
        selected.push_back(p ? p->title : "");
    };
    screen->mapViewDidTapInfoWindowOfMarker(map, marker);
    // Just one entry: the tap made before the callback was set is lost, not delivered later.
    EXPECT_EQ(selected, std::vector<std::string>{"B"});
}

}  // namespace
}  // namespace kelvra

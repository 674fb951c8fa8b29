// The map styler: the shipped styles, what a style that cannot be read leaves, and the thread the
// style is set on.

#include "app/map/klv_map_styler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/foundation/bundle.h"
#include "platform/map/view/map_view.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// The colour the map shows under its tiles.
Color landColorOf(const map::MapCore& map) { return map.backgroundColor(); }

// The map starts with a style of its own, whose land colour is 0x123456. That lets a test tell
// three results apart: the old style kept, a new one set, or no style at all.
std::shared_ptr<map::MapView> styledMap() {
    auto mapView = map::MapView::mapWithFrame(Rect(0, 0, 100, 100));
    mapView->setMapStyle(map::MapStyle::styleWithJSONString(R"([{"stylers":[{"color":"#123456"}]}])").value());
    return mapView;
}

TEST(MapStyler, TheShippedStylesGiveTheMapItsLandColour) {
    struct Case {
        const char* resource;
        Color land;
    };
    for (const Case& c : {Case{KLVMapStyler::kDefaultStyleResource, Color::fromHex(0xEEF1EC)},
                          Case{"spot_map_style", Color::fromHex(0xF1F2EE)}}) {
        SCOPED_TRACE(c.resource);
        auto mapView = styledMap();
        KLVMapStyler().applyStyleResourceOnMap(mapView, c.resource);
        ASSERT_TRUE(mapView->mapStyle());
        EXPECT_EQ(landColorOf(*mapView), c.land);
        // The starting style has a single rule, so more than five can only come from the resource.
        EXPECT_GT(mapView->mapStyle()->rules().size(), 5u);
    }
    auto mapView = styledMap();
    KLVMapStyler().applyDefaultStyleOnMap(mapView);
    EXPECT_EQ(landColorOf(*mapView), Color::fromHex(0xEEF1EC));
}

TEST(MapStyler, AStyleThatCannotBeReadLeavesTheMapWithNoStyle) {
    testing::TempDir dir;
    std::ofstream(dir.path() / "broken.json") << R"([{"featureType": "water", )";
    // Valid JSON, but with an object at the top where a style is a list. The file above breaks off
    // in the middle and does not parse at all.
    std::ofstream(dir.path() / "object.json") << R"({"featureType": "water"})";
    // An empty path, a missing file, the two bad files and a directory. Each must also clear the
    // style the map had, not leave it in place.
    for (const std::filesystem::path& path : {std::filesystem::path(), dir.path() / "missing.json",
                                              dir.path() / "broken.json", dir.path() / "object.json", dir.path()}) {
        SCOPED_TRACE(path.string());
        auto mapView = styledMap();
        KLVMapStyler().applyStyleFileOnMap(mapView, path);
        EXPECT_FALSE(mapView->mapStyle());
    }
    auto mapView = styledMap();
    KLVMapStyler().applyStyleResourceOnMap(mapView, "no_such_style");
    EXPECT_FALSE(mapView->mapStyle());
}

TEST(MapStyler, FromAWorkerTheStyleIsSetLaterOnTheMainQueueKeepingTheMapAlive) {
    auto kept = styledMap();
    auto dropped = styledMap();
    std::weak_ptr<map::MapView> weak = dropped;
    // The thread holds its own copies of both pointers, and they are gone once it has been joined.
    std::thread([kept, dropped] {
        KLVMapStyler().applyDefaultStyleOnMap(kept);
        KLVMapStyler().applyDefaultStyleOnMap(dropped);
    }).join();
    // The old colour is still there after the worker has finished, so the style was not set on the
    // worker's thread.
    EXPECT_EQ(landColorOf(*kept), Color::fromHex(0x123456));
    dropped.reset();
    // The test and the thread have both let go, so the work waiting on the main queue is what
    // holds this map.
    EXPECT_FALSE(weak.expired());
    pump();
    EXPECT_EQ(landColorOf(*kept), Color::fromHex(0xEEF1EC));
    // Running the queue sets the style and then frees the work together with its reference.
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace kelvra

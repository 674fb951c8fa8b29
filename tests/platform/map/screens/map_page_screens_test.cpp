// The map page of the developer catalogue, drawn headless with the development backend's base
// map, written as PNGs for people to look at: <build>/screens/map-*.png, and docs/screens/ of the
// source tree when KELVRA_UPDATE_DOCS=1.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "devbackend_fixture.h"
#include "host/catalogue/map_page.h"
#include "platform/foundation/run_loop.h"
#include "platform/map/view/map_view.h"
#include "platform/services/location_source.h"
#include "platform/ui/window.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using host::catalogue::MapPageScene;

// Holds an environment variable at a value for the lifetime of the object and restores the earlier
// state on destruction, so the setting does not leak into later tests of the same process.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned. An unset variable leaves old_ empty, and the destructor then unsets the
        // name instead of setting it to an empty string.
        if (const char* old = getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Looks at the direct subviews only and returns the first map. The scene's view keeps owning it,
// so the reference is good only while the scene lives.
map::MapView& mapOf(const MapPageScene& scene) {
    for (const auto& child : scene.view->subviews()) {
        if (auto* map = dynamic_cast<map::MapView*>(child.get())) return *map;
    }
    throw std::runtime_error("no map in " + scene.name);
}

// An empty colour never matches. The tolerance of 0.02 per channel is about 5 steps of 255, which
// absorbs rounding; alpha is not compared.
bool near(const std::optional<Color>& c, std::uint32_t hex) {
    const Color e = Color::fromHex(hex);
    return c && std::abs(c->red - e.red) < 0.02 && std::abs(c->green - e.green) < 0.02 && std::abs(c->blue - e.blue) < 0.02;
}

void write(const Image& image, const std::string& name) {
    const auto png = image.pngData();
    std::vector<std::filesystem::path> targets{std::filesystem::path(KELVRA_SCREENS_BINARY_DIR) / "screens" / (name + ".png")};
    const char* update = getenv("KELVRA_UPDATE_DOCS");
    if (update && std::string(update) == "1") {
        const char* source = getenv("KELVRA_SOURCE_DIR");
        targets.push_back(std::filesystem::path(source ? source : KELVRA_SCREENS_SOURCE_DIR) / "docs" / "screens" / (name + ".png"));
    }
    for (const auto& target : targets) {
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        EXPECT_TRUE(out.good()) << target;
    }
}

TEST(MapCataloguePage, DrawsItsScenesOverTheBackendsBaseMap) {
    testing::TempDir home;
    // Locals are destroyed in reverse order, so the backend goes before KELVRA_HOME is restored
    // and before the directory object it points to.
    ScopedEnv kelvraHome("KELVRA_HOME", home.path().string());
    testing::DevBackendProcess backend;
    ScopedEnv backendURL("KELVRA_BACKEND_URL", backend.baseURL());
    // The location source is state shared by the whole process, so it is reset here before use and
    // again at the end.
    LocationSource::resetForTesting();
    LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedWhenInUse);
    LocationSource::simulateLocation(Location(36.021, -5.655));

    auto overlay = host::catalogue::writeSampleOverlayMBTiles(home.path() / "overlay.mbtiles");
    ASSERT_TRUE(overlay.ok());
    const auto scenes = host::catalogue::makeMapPageScenes({.size = Size(375, 812), .overlayFile = *overlay});
    ASSERT_EQ(scenes.size(), 4u);
    RunLoop::runPending();  // the location source's first position

    constexpr std::uint32_t kSea = 0xAAD3DF;
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        map::MapView& map = mapOf(scene);
        ASSERT_TRUE(map.baseLayer()) << "the basic2 base map";
        ASSERT_TRUE(host::catalogue::waitForMapTiles(*scene.view));
        // Drawn at scale 2, so 375 points become 750 pixels, and the point positions below are
        // doubled to find their pixels.
        const Image image = renderViewToImage(*scene.view, 2);
        ASSERT_EQ(image.pixelWidth(), 750);
        write(image, scene.name);

        if (scene.name == "map-world") {
            EXPECT_TRUE(near(image.pixelColor(200, 1500), kSea)) << "the South Atlantic";
        } else if (scene.name == "map-coast-markers") {
            EXPECT_EQ(map.markers().size(), 2000u);
            int inView = 0;
            for (const auto& m : map.markers()) inView += map.projection().containsCoordinate(m->position());
            // Each contained marker adds 1, so the sum equals 2000 only if no marker lies outside
            // the view.
            EXPECT_EQ(inView, 2000);
        } else if (scene.name == "map-info-window") {
            ASSERT_TRUE(map.infoWindowFrame());
            const Rect frame = *map.infoWindowFrame();
            // Samples 4 points inside the left edge at mid height.
            EXPECT_TRUE(near(image.pixelColor(static_cast<int>((frame.minX() + 4) * 2), static_cast<int>(frame.midY() * 2)), 0xFFFFFF));
            EXPECT_TRUE(map.myLocation()) << "the my-location dot";
        } else if (scene.name == "map-mbtiles") {
            ASSERT_EQ(map.tileLayers().size(), 1u);
            const Point sea = map.projection().pointForCoordinate({44, -20});  // the Atlantic, under the overlay
            // The sea colour must be gone here, which shows the overlay covering the base map.
            EXPECT_FALSE(near(image.pixelColor(static_cast<int>(sea.x * 2), static_cast<int>(sea.y * 2)), kSea));
        }
    }
    LocationSource::resetForTesting();
}

}  // namespace
}  // namespace kelvra

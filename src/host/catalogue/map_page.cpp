/*
 * Builds the four map scenes of the catalogue, writes the sample overlay that the last one can
 * show, and pumps the run loop until the maps of a view tree have their tiles. `makeMapPageScenes`
 * keeps a single `map` pointer that `scene` replaces on every call, so the markers, selection or
 * overlay set after a call belong to the newest scene, and that order has to stay. The sample
 * overlay goes from a colour wave to PNG tiles held in memory, then into a database file that is
 * read back as a tile layer.
 */
#include "host/catalogue/map_page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/font.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"
#include "platform/map/mercator.h"
#include "platform/map/view/map_view.h"
#include "platform/store/database.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace kelvra::host::catalogue {

namespace {

using map::CameraPosition;
using map::Coordinate;
using map::MapView;
using map::Marker;

// Both the caption's height and the map's top padding, so the two have to change together.
constexpr double kCaptionHeight = 44;
const Coordinate kTarifa{36.0078, -5.6083};

// A screen with a map under a caption bar.
MapPageScene scene(std::string name, std::string title, Size size, const CameraPosition& camera,
                   std::shared_ptr<MapView>& mapOut) {
    auto root = std::make_shared<View>(Rect(Point(), size));
    root->setBackgroundColor(Color::whiteColor());
    // The map takes the whole frame and is added before the caption, which therefore lies over it;
    // at 0.9 alpha the map shows through faintly.
    mapOut = MapView::mapWithFrame(Rect(Point(), size), camera);
    mapOut->setPadding(EdgeInsets(kCaptionHeight, 0, 0, 0));
    root->addSubview(mapOut);
    auto caption = std::make_shared<Label>(Rect(0, 0, size.width, kCaptionHeight));
    caption->setBackgroundColor(Color(1, 1, 1, 0.9));
    caption->setFont(Font::boldSystemFont(15));
    caption->setTextColor(Color::fromHex(0x1B2530));
    caption->setTextAlignment(TextAlignment::Center);
    caption->setText(title);
    root->addSubview(caption);
    // Both strings are moved from here, so the caption has to receive its text before this line.
    return {std::move(name), std::move(title), std::move(root)};
}

// A round marker icon: a coloured dot in a white ring.
Image dotIcon(const Color& color) {
    // The white disc of 12 points is painted first and the 8-point dot, inset by 2, over it, which
    // leaves a ring 2 points wide.
    return renderImage(Size(12, 12), 0, false, [&](GraphicsContext& ctx) {
        ctx.setFillColor(Color::whiteColor());
        ctx.fillEllipse(Rect(0, 0, 12, 12));
        ctx.setFillColor(color);
        ctx.fillEllipse(Rect(2, 2, 8, 8));
    });
}

// Markers scattered over the part of the map the view shows: the default pin, or small dots of
// three colours.
void scatterMarkers(MapView& map, int count, unsigned seed, bool dots) {
    // Takes the latitudes from the left edge and the longitudes from the near edge, which suits a
    // camera looking straight down with north up. The distributions need their lower bound not
    // above the upper one, so the view must not span the 180° meridian.
    const auto region = map.projection().visibleRegion();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(region.nearLeft.latitude, region.farLeft.latitude);
    std::uniform_real_distribution<double> lon(region.nearLeft.longitude, region.nearRight.longitude);
    const Image icons[] = {dotIcon(Color::fromHex(0x2F80ED)), dotIcon(Color::fromHex(0xF2994A)), dotIcon(Color::fromHex(0x27AE60))};
    for (int i = 0; i < count; ++i) {
        // The braces fix the order of the draws, latitude before longitude, so a given seed keeps
        // giving the same places.
        auto marker = Marker::markerWithPosition({lat(rng), lon(rng)});
        // Drawn for default pins too. It ties colour to stacking: blue has index 0, orange 1 and
        // green 2, and the selected marker's index of 10 stays above them all.
        const int kind = static_cast<int>(rng() % 3);
        marker->setZIndex(kind);
        if (dots) {
            marker->setIcon(icons[kind]);
            // The dot's middle marks the place; the default pin keeps its own anchor.
            marker->setGroundAnchor(Point(0.5, 0.5));
        }
        marker->setMap(&map);
    }
}

// A banded colour field in the manner of a wind layer: blue, green, yellow, red.
Color bandColor(double value) {
    static const Color stops[] = {Color::fromHex(0x3B7DD8), Color::fromHex(0x3BB273), Color::fromHex(0xF2C14E),
                                  Color::fromHex(0xE15554)};
    // Four stops make three segments. The cap at 0.999 keeps `v` at 2.997 or less, so `i + 1`
    // never passes the last stop. A value of 0.5 gives v = 1.5, i = 1 and t = 0.5: halfway between
    // green and yellow.
    const double v = std::clamp(value, 0.0, 0.999) * 3;
    const int i = static_cast<int>(v);
    const double t = v - i;
    const Color& a = stops[i];
    const Color& b = stops[i + 1];
    return Color(a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t, 1);
}

// Draws one tile, with `y` counted from the north. The world is a unit square of 2^z tiles a side,
// so a pixel's centre lies at (tile + (i + 0.5) / 256) / n. Waves taken from real coordinates, not
// from pixel positions, run on unbroken from tile to tile. Working them out per column and per row
// takes 512 conversions instead of 65,536.
std::vector<std::uint8_t> overlayTilePNG(int z, int x, int y) {
    std::vector<std::uint8_t> rgba(256 * 256 * 4);
    const double n = std::ldexp(1.0, z);
    // A pixel's longitude follows its column and its latitude its row alone.
    double columnWave[256], rowWave[256];
    for (int i = 0; i < 256; ++i) {
        columnWave[i] = std::sin(map::coordinateForMapPoint({(x + (i + 0.5) / 256) / n, 0}).longitude / 9);
        rowWave[i] = std::cos(map::coordinateForMapPoint({0, (y + (i + 0.5) / 256) / n}).latitude / 7);
    }
    for (int py = 0; py < 256; ++py) {
        for (int px = 0; px < 256; ++px) {
            // The product of the sine and the cosine lies between -1 and 1; this shifts it to the
            // 0 to 1 that `bandColor` takes.
            const double wave = 0.5 + 0.5 * columnWave[px] * rowWave[py];
            const Color color = bandColor(wave);
            const bool edge = px == 0 || py == 0;  // the tile grid, faintly
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(py) * 256 + static_cast<std::size_t>(px)) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(color.red * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(color.green * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(color.blue * 255));
            // Only the top row and the left column are more opaque, so neighbouring tiles share a
            // grid line one pixel wide, not two.
            p[3] = edge ? 200 : 140;
        }
    }
    return Image::fromRGBA(256, 256, rgba, 1).pngData();
}

// Walks the tree depth first, a map before its own subviews. The pointers own nothing and hold
// only while the tree stands.
void collectMaps(View& view, std::vector<MapView*>& out) {
    if (auto* map = dynamic_cast<MapView*>(&view)) out.push_back(map);
    for (const auto& child : view.subviews()) collectMaps(*child, out);
}

// The sample overlay's tiles, drawn and encoded once: every map scene of the catalogue writes the
// overlay file again, and the tiles are the same each time.
struct SampleTile {
    int z;
    int x;
    std::int64_t row;  // from the south, as MBTiles counts them
    std::vector<std::uint8_t> png;
};

// The tiles are made on the first call and kept until the program ends, so the returned reference
// stays valid.
const std::vector<SampleTile>& sampleOverlayTiles() {
    static const std::vector<SampleTile> tiles = [] {
        std::vector<SampleTile> out;
        // These corners are the same box as the `bounds` row of the metadata, which lists west,
        // south, east, north; change both together.
        const map::MapPoint northWest = map::mapPointForCoordinate({65, -30}),
                            southEast = map::mapPointForCoordinate({25, 40});
        for (int z = 2; z <= 5; ++z) {
            const double n = std::ldexp(1.0, z);
            // Truncating both ends and including the last index also takes in tiles that the box
            // covers only partly. At zoom 2 the box gives columns 1 and 2 and row 1.
            for (int x = static_cast<int>(northWest.x * n); x <= static_cast<int>(southEast.x * n); ++x) {
                for (int y = static_cast<int>(northWest.y * n); y <= static_cast<int>(southEast.y * n); ++y) {
                    // Turns the row from the north into one from the south: at zoom 2, row 1
                    // becomes 4 - 1 - 1 = 2. The drawing itself still takes the northern row.
                    out.push_back({z, x, static_cast<std::int64_t>(n) - 1 - y, overlayTilePNG(z, x, y)});
                }
            }
        }
        return out;
    }();
    return tiles;
}

}  // namespace

// Replaces whatever file is at `path`, since creating the tables would fail in a database that
// already has them. The result of the removal is ignored; the steps after it return their own
// errors.
Result<std::filesystem::path> writeSampleOverlayMBTiles(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    auto db = store::Database::open(path, store::OpenOptions{.writeAheadLog = false});
    if (!db.ok()) return db.error();
    // The schema and all tiles go in under one transaction, which spares a disk write per row. An
    // error on the way returns before the commit.
    auto transaction = store::Transaction::begin(*db);
    if (!transaction.ok()) return transaction.error();
    const char* schema[] = {
        "CREATE TABLE metadata (name TEXT, value TEXT)",
        "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB)",
        "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)",
        ("INSERT INTO metadata VALUES ('name', 'Catalogue overlay'), ('format', 'png'), ('minzoom', '2'), "
         "('maxzoom', '5'), ('bounds', '-30,25,40,65')"),
    };
    // The statements run in array order: the index and the metadata rows need the tables made
    // before them.
    for (const char* sql : schema) {
        if (auto r = db->execute(sql); !r.ok()) return r.error();
    }
    for (const auto& tile : sampleOverlayTiles()) {
        auto r = db->execute("INSERT INTO tiles VALUES (?, ?, ?, ?)",
                             {std::int64_t{tile.z}, std::int64_t{tile.x}, tile.row, store::Blob(tile.png.begin(), tile.png.end())});
        if (!r.ok()) return r.error();
    }
    if (auto r = transaction->commit(); !r.ok()) return r.error();
    return path;
}

std::vector<MapPageScene> makeMapPageScenes(const MapPageOptions& options) {
    std::vector<MapPageScene> scenes;
    std::shared_ptr<MapView> map;

    scenes.push_back(scene("map-world", "The world at zoom 2", options.size,
                           CameraPosition::cameraWithLatitude(25, 10, 2), map));

    scenes.push_back(scene("map-coast-markers", "A coast at zoom 10 with 2,000 markers", options.size,
                           CameraPosition::cameraWithLatitude(kTarifa.latitude, kTarifa.longitude, 10), map));
    // The scatter reads the projection of the map just made, so it has to follow `scene`.
    scatterMarkers(*map, 2000, 2024, true);

    scenes.push_back(scene("map-info-window", "A selected marker's info window", options.size,
                           CameraPosition::cameraWithLatitude(36.03, -5.64, 11), map));
    scatterMarkers(*map, 14, 7, false);
    auto selected = Marker::markerWithPosition(kTarifa);
    selected->setTitle("Tarifa, Balneario");
    selected->setSnippet("Kitesurfing · 36.01° N, 5.61° W\nWind 24 kn from the east");
    selected->setZIndex(10);
    selected->setMap(map.get());
    map->setSelectedMarker(selected);
    map->setMyLocationEnabled(true);

    scenes.push_back(scene("map-mbtiles", "An MBTiles overlay", options.size,
                           CameraPosition::cameraWithLatitude(46, 5, 4), map));
    // Stays empty when no file was given and the sample could not be written; the scene then shows
    // the base map alone, as it does when the file does not open as a layer.
    std::filesystem::path overlay;
    if (options.overlayFile) {
        overlay = *options.overlayFile;
    } else if (auto written = writeSampleOverlayMBTiles(std::filesystem::temp_directory_path() / "kelvra-catalogue-overlay.mbtiles");
               written.ok()) {
        overlay = *written;
    }
    if (!overlay.empty()) {
        if (auto layer = map::MBTilesTileLayer::open(overlay); layer.ok()) {
            (*layer)->setOpacity(0.8f);
            (*layer)->setMap(map.get());
        }
    }
    return scenes;
}

// The maps are gathered once, before the wait, so one added to the tree later is not waited for. A
// tree without maps is done at once.
bool waitForMapTiles(View& root, double timeoutSeconds) {
    std::vector<MapView*> maps;
    collectMaps(root, maps);
    // The image itself is thrown away. Without this drawing the loading counts could still be zero
    // and the wait would end before it began.
    renderViewToImage(root, 1);  // drawing asks for the tiles of the view
    auto loading = [&] {
        for (MapView* map : maps) {
            for (const auto& layer : map->tileLayersInDrawingOrder()) {
                if (layer->loadingCount() > 0) return true;
            }
        }
        return false;
    };
    return RunLoop::runUntil([&] { return !loading(); }, timeoutSeconds);
}

}  // namespace kelvra::host::catalogue

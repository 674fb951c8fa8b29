/*
 * Turns TopoJSON land outlines into map tiles and serves them as PNG over HTTP. Loading decodes
 * the shared arcs to longitude and latitude, joins them into rings, unwraps and projects those to
 * world units and stores each ring with its bounds. Drawing picks the rings near a tile, fills
 * them by scanline coverage with the even-odd rule and strokes the coast on top. A tile request
 * checks the range, looks in a mutex-guarded cache and otherwise draws, after the land sets have
 * been read once. That order matters: the sets are not written again after the one-time load, so
 * drawing reads them without a lock.
 */
#include "devbackend/base_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "devbackend/backend.h"
#include "devbackend/map_frames.h"

namespace kelvra::devbackend {

namespace {

// Mercator's poles are at infinity: latitudes are kept a little inside them.
constexpr double kMaxLatitude = 89.5;
// Sample lines per pixel row. Coverage is exact across a row but steps in quarters down it; a
// higher value smooths flat coasts and costs time in proportion.
constexpr int kSubScanlines = 4;
// The cache is a vector searched from the front, so this bounds the search time as well as the
// memory.
constexpr std::size_t kCachedTiles = 512;

// World units from degrees: (0, 0) gives (0.5, 0.5) and y grows southwards. The clamp keeps the
// logarithm finite. Latitude 89.5 lands at y of about -0.365, so points near a pole fall outside
// the 0 to 1 that tiles cover.
void mercator(double lon, double lat, double& x, double& y) {
    lat = std::clamp(lat, -kMaxLatitude, kMaxLatitude);
    const double phi = lat * std::numbers::pi / 180;
    x = (lon + 180) / 360;
    y = 0.5 - std::log(std::tan(std::numbers::pi / 4 + phi / 2)) / (2 * std::numbers::pi);
}

// Arcs keep their order in the file, because rings refer to them by position. Each pair is
// longitude first, then latitude.
struct Arcs {
    std::vector<std::vector<std::pair<double, double>>> lonLat;  // decoded arcs
};

// Fills out with degrees whichever encoding the file uses. On failure out may hold the arcs
// decoded so far, so the caller has to drop it.
bool decodeArcs(const nlohmann::json& topology, Arcs& out, std::string& error) {
    const auto arcs = topology.find("arcs");
    if (arcs == topology.end() || !arcs->is_array()) {
        error = "no arcs";
        return false;
    }
    double sx = 1, sy = 1, tx = 0, ty = 0;
    bool quantised = false;
    if (auto t = topology.find("transform"); t != topology.end() && t->is_object()) {
        // A missing member reads as null (the const subscript of a missing key is undefined).
        static const nlohmann::json kNone;
        const auto member = [&](const char* key) -> const nlohmann::json& {
            const auto it = t->find(key);
            return it == t->end() ? kNone : *it;
        };
        const auto& scale = member("scale");
        const auto& translate = member("translate");
        if (!scale.is_array() || scale.size() != 2 || !translate.is_array() || translate.size() != 2 ||
            !scale[0].is_number() || !scale[1].is_number() || !translate[0].is_number() || !translate[1].is_number()) {
            error = "malformed transform";
            return false;
        }
        sx = scale[0].get<double>();
        sy = scale[1].get<double>();
        tx = translate[0].get<double>();
        ty = translate[1].get<double>();
        quantised = true;
    }
    out.lonLat.reserve(arcs->size());
    for (const auto& arc : *arcs) {
        if (!arc.is_array()) {
            error = "an arc is no array";
            return false;
        }
        std::vector<std::pair<double, double>> points;
        points.reserve(arc.size());
        // The running sums start afresh for each arc. With scale 0.0036 and translate -180, deltas
        // 10 and 5 add up to 10 and 15 and give longitudes -179.964 and -179.946.
        double ax = 0, ay = 0;
        for (const auto& p : arc) {
            if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) {
                error = "an arc point is no pair of numbers";
                return false;
            }
            const double px = p[0].get<double>(), py = p[1].get<double>();
            if (quantised) {
                ax += px;  // delta encoded
                ay += py;
                points.emplace_back(ax * sx + tx, ay * sy + ty);
            } else {
                points.emplace_back(px, py);
            }
        }
        out.lonLat.push_back(std::move(points));
    }
    return true;
}

// Needs at least one point, since the bounds start from the first pair. addRing uses the bounds to
// find rings that leave the world, and the renderer uses them to skip rings far from a tile.
LandRing ringFromWorldPoints(std::vector<double> xy) {
    LandRing ring;
    ring.xy = std::move(xy);
    ring.minX = ring.maxX = ring.xy[0];
    ring.minY = ring.maxY = ring.xy[1];
    for (std::size_t j = 0; j < ring.xy.size(); j += 2) {
        ring.minX = std::min(ring.minX, ring.xy[j]);
        ring.maxX = std::max(ring.maxX, ring.xy[j]);
        ring.minY = std::min(ring.minY, ring.xy[j + 1]);
        ring.maxY = std::max(ring.maxY, ring.xy[j + 1]);
    }
    return ring;
}

// The data is spherical: a ring may cross the date line (Fiji, Chukotka) or go round a pole
// (Antarctica). Its longitudes are unwrapped into one run, a ring round a pole is closed along the
// pole, and the part beyond either edge of the world is drawn again from the other edge.
bool addRing(const nlohmann::json& ringArcs, const Arcs& arcs, std::vector<LandRing>& rings, std::string& error) {
    if (!ringArcs.is_array()) {
        error = "a ring is no array of arc indexes";
        return false;
    }
    std::vector<std::pair<double, double>> points;
    for (const auto& index : ringArcs) {
        if (!index.is_number_integer()) {
            error = "an arc index is no integer";
            return false;
        }
        const long long i = index.get<long long>();
        // The complement maps -1 to arc 0 and -3 to arc 2, so arc 0 can be reversed too, which a
        // minus sign could not express.
        const long long k = i >= 0 ? i : ~i;  // a negative index is the arc reversed
        if (k < 0 || k >= static_cast<long long>(arcs.lonLat.size())) {
            error = "an arc index is out of range";
            return false;
        }
        const auto& arc = arcs.lonLat[static_cast<std::size_t>(k)];
        const std::size_t count = arc.size();
        for (std::size_t j = points.empty() ? 0 : 1; j < count; ++j) {  // each arc starts where the last ended
            // A reversed arc is read from its end, so the point left out at j = 0 is its last one,
            // the one shared with the arc before.
            points.push_back(arc[i >= 0 ? j : count - 1 - j]);
        }
    }
    // Counts as success: a degenerate ring is dropped without rejecting the whole file.
    if (points.size() < 3) return true;  // no area
    double latSum = points[0].second;
    for (std::size_t j = 1; j < points.size(); ++j) {
        // Each step is reduced to the short way round, measured from the point before, which is
        // already unwrapped. From 179 to -179 the difference is -358; adding 360 makes it 2, so
        // the point becomes 181 and the ring runs on past the edge instead of jumping back across
        // the map.
        double d = points[j].first - points[j - 1].first;
        d -= 360 * std::round(d / 360);
        points[j].first = points[j - 1].first + d;
        latSum += points[j].second;
    }
    // An ordinary closed ring comes back to its starting longitude, so the turn is near 0. A ring
    // round a pole ends a full 360 degrees away. The sign of the latitude sum then tells which
    // pole it encloses.
    const double turn = points.back().first - points.front().first;
    if (std::abs(turn) > 180) {
        const double pole = latSum < 0 ? -90 : 90;
        // Two corners, at the last longitude and then the first, close the area along the pole.
        // The projection clamps them to 89.5 degrees, and the closing edge back to the start is
        // implied by the ring.
        points.emplace_back(points.back().first, pole);
        points.emplace_back(points.front().first, pole);
    }
    std::vector<double> xy;
    xy.reserve(points.size() * 2);
    for (const auto& [lon, lat] : points) {
        double x = 0, y = 0;
        mercator(lon, lat, x, y);
        xy.push_back(x);
        xy.push_back(y);
    }
    LandRing ring = ringFromWorldPoints(std::move(xy));
    // A ring spanning x 0.99 to 1.02 gets a copy at -0.01 to 0.02, which shows the overhang at the
    // west edge. The ring itself stays whole, as tiles clip what lies outside. The tolerance stops
    // rounding from copying a ring that merely touches the edge.
    for (double shift : {-1.0, 1.0}) {
        if (!(shift < 0 ? ring.maxX > 1 + 1e-9 : ring.minX < -1e-9)) continue;
        std::vector<double> copy = ring.xy;
        for (std::size_t j = 0; j < copy.size(); j += 2) copy[j] += shift;
        rings.push_back(ringFromWorldPoints(std::move(copy)));
    }
    // Moved only after the loop, which still reads the ring for its copies.
    rings.push_back(std::move(ring));
    return true;
}

// Collects rings from nested collections down to eight levels below the root; deeper nesting
// fails. Holes are added like outer rings, because the even-odd fill cuts them out again. A
// polygon without an arcs array adds nothing and still succeeds.
bool addGeometry(const nlohmann::json& geometry, const Arcs& arcs, std::vector<LandRing>& rings, std::string& error,
                 int depth = 0) {
    if (!geometry.is_object() || depth > 8) {
        error = "a geometry is no object";
        return false;
    }
    const std::string type = geometry.value("type", "");
    if (type == "GeometryCollection") {
        const auto g = geometry.find("geometries");
        if (g == geometry.end() || !g->is_array()) return true;
        for (const auto& child : *g) {
            if (!addGeometry(child, arcs, rings, error, depth + 1)) return false;
        }
        return true;
    }
    const auto a = geometry.find("arcs");
    if (type == "Polygon" && a != geometry.end() && a->is_array()) {
        for (const auto& ring : *a) {
            if (!addRing(ring, arcs, rings, error)) return false;
        }
    } else if (type == "MultiPolygon" && a != geometry.end() && a->is_array()) {
        for (const auto& polygon : *a) {
            if (!polygon.is_array()) {
                error = "a polygon is no array of rings";
                return false;
            }
            for (const auto& ring : polygon) {
                if (!addRing(ring, arcs, rings, error)) return false;
            }
        }
    }
    // Points and lines carry no land.
    return true;
}

// Channels from 0 to 255, kept as doubles so that blending rounds once, at the end.
struct Rgb {
    double r, g, b;
};

// Takes 0xRRGGBB: 0xAAD3DF becomes 170, 211, 223.
Rgb rgbOf(std::uint32_t hex) {
    return {static_cast<double>((hex >> 16) & 0xFF), static_cast<double>((hex >> 8) & 0xFF),
            static_cast<double>(hex & 0xFF)};
}

// A segment in tile pixels, with y downwards and (0, 0) at the tile's top left corner. Ends may
// lie outside the tile.
struct Edge {
    double x0, y0, x1, y1;
};

// Ignores pixels outside the tile, so callers may walk over its border. Red 170 blended with 242
// at alpha 0.5 gives 206. The fourth byte is left alone and stays opaque. The negated comparison
// also turns away a NaN alpha.
void blend(std::vector<std::uint8_t>& rgba, int px, int py, const Rgb& color, double alpha) {
    if (px < 0 || py < 0 || px >= BaseMap::kTileSize || py >= BaseMap::kTileSize || !(alpha > 0)) return;
    alpha = std::min(alpha, 1.0);
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(py) * BaseMap::kTileSize + static_cast<std::size_t>(px)) * 4];
    p[0] = static_cast<std::uint8_t>(std::lround(p[0] + (color.r - p[0]) * alpha));
    p[1] = static_cast<std::uint8_t>(std::lround(p[1] + (color.g - p[1]) * alpha));
    p[2] = static_cast<std::uint8_t>(std::lround(p[2] + (color.b - p[2]) * alpha));
}

// An anti-aliased line one pixel wide (Xiaolin Wu's), blended over the pixels.
void strokeLine(std::vector<std::uint8_t>& rgba, Edge e, const Rgb& color, double alpha) {
    // Steep lines swap their axes so that the walk below moves along the longer extent; otherwise
    // a near-vertical line would have gaps between its rows.
    const bool steep = std::abs(e.y1 - e.y0) > std::abs(e.x1 - e.x0);
    if (steep) {
        std::swap(e.x0, e.y0);
        std::swap(e.x1, e.y1);
    }
    if (e.x0 > e.x1) {
        std::swap(e.x0, e.x1);
        std::swap(e.y0, e.y1);
    }
    const double dx = e.x1 - e.x0;
    // A segment without length gets gradient 0 instead of a division by zero.
    const double gradient = dx > 1e-12 ? (e.y1 - e.y0) / dx : 0;
    // Only the part within the tile (plus a pixel) is walked.
    const double from = std::max(e.x0, -1.0), to = std::min(e.x1, static_cast<double>(BaseMap::kTileSize) + 1);
    // Steps through pixel centres. The first centre can lie before the start of the segment, hence
    // the test that follows.
    for (double x = std::floor(from) + 0.5; x <= to; x += 1) {
        if (x < e.x0 || x > e.x1 + 1e-9) continue;
        // The half pixel turns a position into distances from pixel centres: 10.75 becomes 10.25,
        // so row 10 gets 0.75 of the alpha and row 11 gets 0.25.
        const double y = e.y0 + gradient * (x - e.x0) - 0.5;
        const double fy = std::floor(y);
        const double f = y - fy;
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(fy);
        if (steep) {
            // The axes are still swapped here, so iy is the column and ix the row.
            blend(rgba, iy, ix, color, alpha * (1 - f));
            blend(rgba, iy + 1, ix, color, alpha * f);
        } else {
            blend(rgba, ix, iy, color, alpha * (1 - f));
            blend(rgba, ix, iy + 1, color, alpha * f);
        }
    }
}

// Adds a span [a, b) of one sub-scanline to the row's coverage.
void addSpan(std::vector<double>& cover, double a, double b) {
    const double size = BaseMap::kTileSize;
    a = std::clamp(a, 0.0, size);
    b = std::clamp(b, 0.0, size);
    if (!(b > a)) return;
    // The span 2.25 to 5.5 adds 0.75 to pixel 2, 1 each to pixels 3 and 4, and 0.5 to pixel 5.
    const int ia = static_cast<int>(a), ib = static_cast<int>(b);
    if (ia == ib) {
        cover[static_cast<std::size_t>(ia)] += b - a;
        return;
    }
    cover[static_cast<std::size_t>(ia)] += ia + 1 - a;
    for (int i = ia + 1; i < ib; ++i) cover[static_cast<std::size_t>(i)] += 1;
    // A span that reaches the right border has ib = 256, one past the row, and nothing left to
    // add.
    if (ib < BaseMap::kTileSize) cover[static_cast<std::size_t>(ib)] += b - ib;
}

}  // namespace

std::optional<LandShapes> LandShapes::fromTopoJSON(const nlohmann::json& topology, std::string* error) {
    std::string problem;
    auto fail = [&](std::string text) -> std::optional<LandShapes> {
        if (error) *error = std::move(text);
        return std::nullopt;
    };
    if (!topology.is_object() || topology.value("type", "") != "Topology") return fail("not a TopoJSON topology");
    const auto objects = topology.find("objects");
    if (objects == topology.end() || !objects->is_object() || objects->empty()) return fail("no objects");
    Arcs arcs;
    if (!decodeArcs(topology, arcs, problem)) return fail(problem);
    // Without a "land" member the first object is the first by key, since the JSON library keeps
    // members sorted, not in file order.
    const nlohmann::json& object = objects->contains("land") ? (*objects)["land"] : objects->begin().value();
    LandShapes shapes;
    if (!addGeometry(object, arcs, shapes.rings_, problem)) return fail(problem);
    return shapes;
}

std::optional<LandShapes> LandShapes::fromFile(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path.string();
        return std::nullopt;
    }
    // Parsing runs with exceptions off, so bad input comes back as a discarded value and must be
    // tested before use.
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        if (error) *error = path.filename().string() + " is not JSON";
        return std::nullopt;
    }
    return fromTopoJSON(json, error);
}

std::size_t LandShapes::pointCount() const {
    std::size_t n = 0;
    for (const auto& r : rings_) n += r.xy.size() / 2;
    return n;
}

// Works in layers: sea over everything, land blended in by coverage, coast last. Without land the
// sea is the result.
std::vector<std::uint8_t> renderBaseMapTile(const LandShapes* land, int z, int x, int y) {
    constexpr int kSize = BaseMap::kTileSize;
    const Rgb sea = rgbOf(BaseMapColors::kSea), ground = rgbOf(BaseMapColors::kLand), coast = rgbOf(BaseMapColors::kCoast);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = static_cast<std::uint8_t>(sea.r);
        rgba[i + 1] = static_cast<std::uint8_t>(sea.g);
        rgba[i + 2] = static_cast<std::uint8_t>(sea.b);
        rgba[i + 3] = 255;
    }
    if (!land) return rgba;

    // Tile pixels from world units.
    const double scale = std::ldexp(1.0, z) * kSize;
    // The tile's corner in world units. For z = 1 and x = 1 the scale is 512 and left is 0.5, so
    // world x 0.75 falls on pixel 128.
    const double left = static_cast<double>(x) / std::ldexp(1.0, z), top = static_cast<double>(y) / std::ldexp(1.0, z);
    const double span = 1.0 / std::ldexp(1.0, z);
    // Two pixels in world units, so that a coast just outside the tile can still colour its border
    // pixels.
    const double margin = 2.0 / scale;

    // The edges that matter to the tile. For the even-odd fill an edge wholly to the left or to the
    // right still counts at every row it crosses, so it stands in as a vertical edge just outside
    // the tile (a ring wholly to one side adds crossings in pairs there and is left out); edges
    // wholly above or below do not count.
    std::vector<Edge> fill, stroke;
    for (const LandRing& ring : land->rings()) {
        if (ring.maxY < top - margin || ring.minY > top + span + margin) continue;
        if (ring.minX > left + span + margin || ring.maxX < left - margin) continue;
        const std::size_t n = ring.xy.size() / 2;
        for (std::size_t i = 0; i < n; ++i) {
            // The modulo joins the last point to the first. Where the data repeats the first point
            // at the end, that edge has no height and stays out of the fill.
            const std::size_t j = (i + 1) % n;
            Edge e{(ring.xy[2 * i] - left) * scale, (ring.xy[2 * i + 1] - top) * scale, (ring.xy[2 * j] - left) * scale,
                   (ring.xy[2 * j + 1] - top) * scale};
            if ((e.y0 < -1 && e.y1 < -1) || (e.y0 > kSize + 1 && e.y1 > kSize + 1)) continue;
            if (e.x0 < -1 && e.x1 < -1) {
                if (e.y0 != e.y1) fill.push_back({-1, e.y0, -1, e.y1});
                continue;
            }
            if (e.x0 > kSize + 1 && e.x1 > kSize + 1) {
                if (e.y0 != e.y1) fill.push_back({kSize + 1.0, e.y0, kSize + 1.0, e.y1});
                continue;
            }
            if (e.y0 != e.y1) fill.push_back(e);
            // The cuts along the date line are no coast.
            const double wx0 = ring.xy[2 * i], wx1 = ring.xy[2 * j];
            // Both ends must lie on the same whole x, as with an edge from (1, 0.2) to (1, 0.3).
            // Such an edge stays in the fill, which needs it to close the area.
            const bool dateLine = std::abs(wx0 - std::round(wx0)) < 1e-9 && std::abs(wx1 - std::round(wx1)) < 1e-9 &&
                                  std::round(wx0) == std::round(wx1);
            if (!dateLine) stroke.push_back(e);
        }
    }
    if (fill.empty() && stroke.empty()) return rgba;

    // Edges by the pixel rows they cross.
    std::vector<std::vector<std::uint32_t>> rows(kSize);
    for (std::uint32_t i = 0; i < fill.size(); ++i) {
        const Edge& e = fill[i];
        // Clamped to the tile, since an edge may start above it or end below it.
        const int r0 = std::max(0, static_cast<int>(std::floor(std::min(e.y0, e.y1))));
        const int r1 = std::min(kSize - 1, static_cast<int>(std::floor(std::max(e.y0, e.y1))));
        for (int r = r0; r <= r1; ++r) rows[static_cast<std::size_t>(r)].push_back(i);
    }
    std::vector<double> cover(kSize), crossings;
    for (int r = 0; r < kSize; ++r) {
        const auto& edges = rows[static_cast<std::size_t>(r)];
        if (edges.empty()) continue;
        std::fill(cover.begin(), cover.end(), 0.0);
        for (int s = 0; s < kSubScanlines; ++s) {
            // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the row, clear of its borders.
            const double sy = r + (s + 0.5) / kSubScanlines;
            crossings.clear();
            for (std::uint32_t k : edges) {
                const Edge& e = fill[k];
                const double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
                // The lower bound counts and the upper does not, so a vertex shared by two edges
                // of a passing outline is crossed once. Counting it twice would flip inside and
                // outside for the rest of the line.
                if (sy < lo || sy >= hi) continue;
                crossings.push_back(e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
            }
            std::sort(crossings.begin(), crossings.end());
            // Sorted crossings pair up as entry and exit. With crossings at 10, 40, 60 and 90,
            // land covers 10 to 40 and 60 to 90, and a lake lies between.
            for (std::size_t c = 0; c + 1 < crossings.size(); c += 2) addSpan(cover, crossings[c], crossings[c + 1]);
        }
        for (int px = 0; px < kSize; ++px) {
            // Four sample lines that cover the pixel fully add up to 4, hence alpha 1; three give
            // 0.75. The cap also holds off sums slightly above 1 from rounding.
            const double a = std::min(1.0, cover[static_cast<std::size_t>(px)] / kSubScanlines);
            if (a > 0) blend(rgba, px, r, ground, a);
        }
    }
    // Comes after all rows are filled, or the land would paint over its own coastline.
    for (const Edge& e : stroke) strokeLine(rgba, e, coast, 0.9);
    return rgba;
}

// ---- BaseMap

BaseMap::BaseMap(std::optional<std::filesystem::path> dataDir) : dataDir_(std::move(dataDir)) {}

// An empty variable counts as unset. The folder is not checked here; load skips the files it does
// not find.
std::optional<std::filesystem::path> BaseMap::defaultDataDir() {
    if (const char* dir = std::getenv("KELVRA_WORLD_ATLAS"); dir && *dir) return std::filesystem::path(dir);
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::filesystem::path(cache) / "kelvrapro" / "world-atlas";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "kelvrapro" / "world-atlas";
    return std::nullopt;
}

// Runs the read once, while concurrent first callers wait for it. A file that is missing or does
// not decode leaves its level empty, and the reason is not reported. The error_code overload keeps
// a failed file check from throwing.
void BaseMap::load() {
    std::call_once(loaded_, [this] {
        if (!dataDir_) return;
        const char* const names[] = {"land-110m.json", "land-50m.json", "land-10m.json"};
        for (int i = 0; i < 3; ++i) {
            const auto path = *dataDir_ / names[i];
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            if (auto shapes = LandShapes::fromFile(path)) levels_[i] = std::make_unique<LandShapes>(std::move(*shapes));
        }
    });
}

bool BaseMap::hasLand() {
    load();
    return levels_[0] || levels_[1] || levels_[2];
}

const LandShapes* BaseMap::landForZoom(int z) {
    load();
    // The finest set that suits the zoom, else the nearest one there is.
    const int wanted = z <= 2 ? 0 : z <= 5 ? 1 : 2;
    // Widens the search one step at a time, coarser before finer. Zoom 4 wants level 1 and then
    // tries 0 and 2; zoom 8 wants level 2 and then tries 1 and 0. The pointer returned belongs to
    // levels_.
    for (int d = 0; d < 3; ++d) {
        if (wanted - d >= 0 && levels_[wanted - d]) return levels_[wanted - d].get();
        if (wanted + d < 3 && levels_[wanted + d]) return levels_[wanted + d].get();
    }
    return nullptr;
}

std::optional<std::string> BaseMap::tilePNG(int z, int x, int y) {
    if (z < 0 || z > kMaxZoom) return std::nullopt;
    const long long side = 1LL << z;
    if (x < 0 || y < 0 || x >= side || y >= side) return std::nullopt;
    // The zoom takes the top 6 bits, x and y 29 bits each. The range checks above keep x and y
    // below 65536 at zoom 16, so the fields cannot overlap.
    const std::uint64_t key = (static_cast<std::uint64_t>(z) << 58) | (static_cast<std::uint64_t>(x) << 29) |
                              static_cast<std::uint64_t>(y);
    {
        std::lock_guard lock(cacheMutex_);
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (it->first != key) continue;
            // The shared pointer is copied before the erase, which invalidates the iterator.
            // Putting the entry back at the end keeps the least recently used one at the front.
            auto png = it->second;
            cache_.erase(it);
            cache_.emplace_back(key, png);
            return *png;
        }
    }
    // Drawn without the cache lock, so a slow tile does not hold up hits on others. Two threads
    // that miss the same tile may both draw it, with equal results.
    const LandShapes* land = landForZoom(z);
    auto png = std::make_shared<const std::string>(encodePng(kTileSize, kTileSize, renderBaseMapTile(land, z, x, y)));
    std::lock_guard lock(cacheMutex_);
    // The front entry is the one unused for longest, because hits move to the back.
    if (cache_.size() >= kCachedTiles) cache_.erase(cache_.begin());
    cache_.emplace_back(key, png);
    return *png;
}

// ---- route

namespace {

// Takes a Backend because Backend::state builds its objects that way. The environment is therefore
// read at the first tile request, and one map with its cache serves the backend from then on.
struct BaseMapState {
    explicit BaseMapState(Backend&) : map(BaseMap::defaultDataDir()) {}
    BaseMap map;
};

const Family kBaseMap("base_map", [](Registry& r) {
    // The digit limits keep each number within an int, so atoi cannot overflow; whether the tile
    // exists is left to tilePNG, whose empty result becomes the 404.
    r.get(R"(/styles/basic2/(\d{1,2})/(\d{1,8})/(\d{1,8})\.png)",
          [](Backend& b, const httplib::Request& req, httplib::Response& res) {
              const int z = std::atoi(req.matches[1].str().c_str());
              const int x = std::atoi(req.matches[2].str().c_str());
              const int y = std::atoi(req.matches[3].str().c_str());
              auto png = b.state<BaseMapState>().map.tilePNG(z, x, y);
              if (!png) {
                  sendJson(res, failureEnvelope("No such tile"), 404);
                  return;
              }
              res.set_header("Cache-Control", "public, max-age=86400");
              res.set_content(std::move(*png), "image/png");
          });
});

}  // namespace

}  // namespace kelvra::devbackend

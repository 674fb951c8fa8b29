// Offline map tile sets of the map-data server.
//
//   GET /api/mbtiles-set/<key>/<west,south,east,north>/<zoom>
//       -> {"response": {"mbtiles-set": "api/mbtiles-file/<key>.mbtiles.zip", "map-version",
//           "filesize-bytes", "zip-filesize-bytes"}}
//   GET /api/mbtiles-file/<key>.mbtiles.zip
//       the zipped MBTiles file "<key>.mbtiles" of the base map over the box, zoom 0 … min(zoom, 10);
//       byte ranges are served (with an ETag), so an interrupted download resumes.
//   PUT /_devbackend/offline-maps {"cutNext": N, "stallNext": N, "stallSeconds": S, "nextReplies": [body, ...]}
//       cutNext: the next N whole (not ranged) file transfers announce the full length, send half and
//       close the connection; stallNext: the next N whole transfers send half, pause S seconds
//       (30 unless given) while the client stays, then send the rest; the next tile-set requests
//       answer the given bodies verbatim, one each.
//       Answers {"status": "success", "wholeTransfers", "rangedTransfers"}: the file requests so
//       far without and with a "Range" header.
//
// The tile set is made on first request of its key and kept in memory.

#include <archive.h>
#include <archive_entry.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <sstream>
#include <thread>

#include "devbackend/backend.h"
#include "devbackend/base_map.h"
#include "devbackend/registry.h"

namespace kelvra::devbackend {

namespace {

constexpr int kOfflineMaxZoom = 10;

struct OfflineBox {
    double west = 0, south = 0, east = 0, north = 0;
};

bool parseOfflineBox(std::string text, OfflineBox& box) {
    for (auto at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
        if (text.compare(at, 3, "%2C") == 0 || text.compare(at, 3, "%2c") == 0) text.replace(at, 3, ",");
    double v[4];
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && in.get() != ',') return false;
        if (!(in >> v[i]) || !std::isfinite(v[i])) return false;
    }
    if (in.peek() != EOF) return false;
    box = {v[0], v[1], v[2], v[3]};
    return box.west <= box.east && box.south <= box.north && box.south >= -85 && box.north <= 85 &&
           box.west >= -180 && box.east <= 180;
}

int tileX(double lon, int z) {
    const int n = 1 << z;
    return std::clamp(static_cast<int>(std::floor((lon + 180.0) / 360.0 * n)), 0, n - 1);
}

int tileY(double lat, int z) {
    const int n = 1 << z;
    const double phi = lat * std::numbers::pi / 180.0;
    const double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * n;
    return std::clamp(static_cast<int>(std::floor(y)), 0, n - 1);
}

// A scratch file removed when it goes out of scope.
struct ScratchFile {
    explicit ScratchFile(const std::string& suffix) {
        char pattern[] = "/tmp/devbackend-offline-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) ::close(fd);
        path = std::string(pattern) + suffix;
        std::filesystem::rename(pattern, path);
    }
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    std::filesystem::path path;
};

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The MBTiles file of the base map over the box (rows from the south).
std::string makeTileSet(BaseMap& map, const OfflineBox& box, int maxZoom) {
    ScratchFile file(".mbtiles");
    sqlite3* db = nullptr;
    if (sqlite3_open(file.path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    sqlite3_exec(db,
                 "CREATE TABLE metadata (name TEXT, value TEXT);"
                 "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
                 "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* meta = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES (?, ?)", -1, &meta, nullptr);
    for (const auto& [name, value] : std::map<std::string, std::string>{
             {"name", "devbackend"}, {"format", "png"}, {"minzoom", "0"}, {"maxzoom", std::to_string(maxZoom)}}) {
        sqlite3_bind_text(meta, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(meta, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(meta);
        sqlite3_reset(meta);
    }
    sqlite3_finalize(meta);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    for (int z = 0; z <= maxZoom; ++z) {
        for (int x = tileX(box.west, z); x <= tileX(box.east, z); ++x) {
            for (int y = tileY(box.north, z); y <= tileY(box.south, z); ++y) {
                auto png = map.tilePNG(z, x, y);
                if (!png) continue;
                sqlite3_bind_int(insert, 1, z);
                sqlite3_bind_int(insert, 2, x);
                sqlite3_bind_int(insert, 3, (1 << z) - 1 - y);
                sqlite3_bind_blob(insert, 4, png->data(), static_cast<int>(png->size()), SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return readWhole(file.path);
}

std::string zipOne(const std::string& name, const std::string& bytes) {
    ScratchFile file(".zip");
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, file.path.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        return {};
    }
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(a, entry);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
    return readWhole(file.path);
}

struct OfflineMapsState {
    explicit OfflineMapsState(Backend&) : map(BaseMap::defaultDataDir()) {}

    struct TileSet {
        std::shared_ptr<const std::string> zip;
        std::size_t unpackedSize = 0;
    };

    BaseMap map;
    std::mutex mutex;
    std::map<std::string, TileSet> sets;  // by key
    int cutNext = 0;
    int stallNext = 0;
    double stallSeconds = 30;
    int wholeTransfers = 0;   // file requests without a range
    int rangedTransfers = 0;  // file requests with one
    std::deque<nlohmann::json> nextReplies;
};

const Family kOfflineMaps("offline_maps", [](Registry& r) {
    r.get(R"(/api/mbtiles-set/([0-9a-f]{32})/([^/]+)/(\d{1,2}))",
          [](Backend& b, const httplib::Request& req, httplib::Response& res) {
              auto& state = b.state<OfflineMapsState>();
              {
                  std::lock_guard lock(state.mutex);
                  if (!state.nextReplies.empty()) {
                      sendJson(res, state.nextReplies.front());
                      state.nextReplies.pop_front();
                      return;
                  }
              }
              const std::string key = req.matches[1].str();
              OfflineBox box;
              if (!parseOfflineBox(req.matches[2].str(), box)) {
                  sendJson(res, failureEnvelope("Bad bounding box"), 400);
                  return;
              }
              const int zoom = std::min(std::atoi(req.matches[3].str().c_str()), kOfflineMaxZoom);
              OfflineMapsState::TileSet set;
              {
                  std::lock_guard lock(state.mutex);
                  if (auto it = state.sets.find(key); it != state.sets.end()) set = it->second;
              }
              if (!set.zip) {
                  const std::string mbtiles = makeTileSet(state.map, box, zoom);
                  set.unpackedSize = mbtiles.size();
                  set.zip = std::make_shared<const std::string>(zipOne(key + ".mbtiles", mbtiles));
                  std::lock_guard lock(state.mutex);
                  state.sets[key] = set;
              }
              sendJson(res, {{"response",
                              {{"mbtiles-set", "api/mbtiles-file/" + key + ".mbtiles.zip"},
                               {"map-version", "devbackend-1"},
                               {"filesize-bytes", set.unpackedSize},
                               {"zip-filesize-bytes", set.zip->size()}}}});
          });

    r.get(R"(/api/mbtiles-file/([0-9a-f]{32})\.mbtiles\.zip)",
          [](Backend& b, const httplib::Request& req, httplib::Response& res) {
              auto& state = b.state<OfflineMapsState>();
              std::shared_ptr<const std::string> zip;
              bool cut = false, stall = false;
              double stallSeconds = 0;
              {
                  std::lock_guard lock(state.mutex);
                  if (auto it = state.sets.find(req.matches[1].str()); it != state.sets.end()) zip = it->second.zip;
                  ++(req.has_header("Range") ? state.rangedTransfers : state.wholeTransfers);
                  if (zip && !req.has_header("Range") && state.cutNext > 0) {
                      --state.cutNext;
                      cut = true;
                  } else if (zip && !req.has_header("Range") && state.stallNext > 0) {
                      --state.stallNext;
                      stall = true;
                      stallSeconds = state.stallSeconds;
                  }
              }
              if (!zip) {
                  sendJson(res, failureEnvelope("No such tile set"), 404);
                  return;
              }
              res.set_header("ETag", "\"" + req.matches[1].str() + "\"");
              res.set_header("Accept-Ranges", "bytes");
              const std::size_t half = zip->size() / 2;
              if (stall) {
                  res.set_content_provider(
                      zip->size(), "application/zip",
                      [zip, half, stallSeconds, paused = false](std::size_t offset, std::size_t,
                                                                httplib::DataSink& sink) mutable {
                          if (offset < half) return sink.write(zip->data() + offset, half - offset);
                          if (!paused) {
                              paused = true;
                              for (double waited = 0; waited < stallSeconds && sink.is_writable(); waited += 0.05)
                                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                          }
                          return sink.write(zip->data() + offset, zip->size() - offset);
                      });
                  return;
              }
              if (!cut) {
                  res.set_content(*zip, "application/zip");
                  return;
              }
              res.set_content_provider(zip->size(), "application/zip",
                                       [zip, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                           if (offset >= half) return false;  // the connection is closed
                                           return sink.write(zip->data() + offset, half - offset);
                                       });
          });

    r.put(R"(/_devbackend/offline-maps)", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object()) {
            sendJson(res, failureEnvelope("Expected a JSON object"), 400);
            return;
        }
        auto& state = b.state<OfflineMapsState>();
        std::lock_guard lock(state.mutex);
        if (auto n = body.find("cutNext"); n != body.end() && n->is_number_integer()) state.cutNext = n->get<int>();
        if (auto n = body.find("stallNext"); n != body.end() && n->is_number_integer()) state.stallNext = n->get<int>();
        if (auto s = body.find("stallSeconds"); s != body.end() && s->is_number()) state.stallSeconds = s->get<double>();
        if (auto replies = body.find("nextReplies"); replies != body.end() && replies->is_array())
            for (const auto& reply : *replies) state.nextReplies.push_back(reply);
        sendJson(res, {{"status", "success"},
                       {"wholeTransfers", state.wholeTransfers},
                       {"rangedTransfers", state.rangedTransfers}});
    });
});

}  // namespace

}  // namespace kelvra::devbackend

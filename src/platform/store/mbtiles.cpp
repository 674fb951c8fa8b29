/*
 * Serves map tiles and metadata from an SQLite file opened read-only. Opening checks the layout
 * and prepares one tile query, which later lookups reuse. That statement holds its bindings and
 * position between calls, so a lookup takes the mutex, resets it, binds, steps, copies the bytes
 * out and resets it again. The metadata calls share the same connection and mutex.
 */
#include "platform/store/mbtiles.h"

#include <mutex>

namespace kelvra::store {

struct MBTilesReader::State {
    Database db;
    std::filesystem::path path;
    std::mutex mutex;
    // Filled once db is in place. Declared after db, so it is destroyed before the connection it
    // belongs to.
    std::optional<Statement> tileQuery;
};

MBTilesReader::MBTilesReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
MBTilesReader::MBTilesReader(MBTilesReader&&) noexcept = default;
MBTilesReader& MBTilesReader::operator=(MBTilesReader&&) noexcept = default;
MBTilesReader::~MBTilesReader() = default;

Result<MBTilesReader> MBTilesReader::open(const std::filesystem::path& path) {
    OpenOptions options;
    options.readOnly = true;
    options.writeAheadLog = false;
    options.untrusted = true;
    auto db = Database::open(path, options);
    if (!db) return db.error();
    // A view would run the file's own SQL on every lookup: only a table is read.
    auto tiles = db->queryValue("SELECT count(*) FROM sqlite_master WHERE name = 'tiles' AND type = 'table'");
    if (!tiles) return tiles.error();
    if (std::get<std::int64_t>(*tiles) == 0) {
        return makeStoreError(StoreErrc::invalidFormat, path.filename().string() + " has no tiles table");
    }
    auto state = std::make_unique<State>();
    // The connection moves to its final place first, and the statement is then prepared from it
    // there.
    state->db = std::move(*db);
    state->path = path;
    auto st = state->db.prepare(
        "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ? LIMIT 1;");
    if (!st) return st.error();
    state->tileQuery.emplace(std::move(*st));
    return MBTilesReader(std::move(state));
}

const std::filesystem::path& MBTilesReader::path() const { return state_->path; }

std::optional<std::uint32_t> MBTilesReader::tmsRow(std::uint32_t zoom, std::uint32_t row) {
    // Keeps the shift within 32 bits: at zoom 30 there are 1073741824 rows. At zoom 2 there are 4,
    // so row 0 becomes 3 and row 3 becomes 0.
    if (zoom > 30) return std::nullopt;
    const std::uint32_t rows = 1u << zoom;
    if (row >= rows) return std::nullopt;
    return rows - 1 - row;
}

Result<TileLookup> MBTilesReader::tile(std::uint32_t zoom, std::uint32_t column, std::uint32_t row) const {
    auto flipped = tmsRow(zoom, row);
    // A row outside the map is answered as a missing tile, not as an error, and no query runs.
    if (!flipped) return TileLookup{};
    return tileTMS(zoom, column, *flipped);
}

Result<TileLookup> MBTilesReader::tileTMS(std::uint32_t zoom, std::uint32_t column, std::uint32_t tmsRow) const {
    std::lock_guard lock(state_->mutex);
    auto& st = *state_->tileQuery;
    st.reset();
    // Parameters count from 1, in the order of the placeholders: zoom, column, row.
    for (auto [i, v] : {std::pair{1, zoom}, std::pair{2, column}, std::pair{3, tmsRow}}) {
        if (auto r = st.bind(i, static_cast<std::int64_t>(v)); !r) return r.error();
    }
    auto row = st.step();
    TileLookup out;
    if (!row) {
        st.reset();
        return row.error();
    }
    if (*row) {
        if (st.columnIsNull(0)) {
            out.state = TileLookup::State::null;
        } else {
            out.state = TileLookup::State::data;
            out.data = st.columnBlob(0);
        }
    }
    // The blob has been copied by now. Resetting ends the read, which would otherwise stay open
    // until the next lookup.
    st.reset();
    return out;
}

Result<std::map<std::string, std::string>> MBTilesReader::metadata() const {
    std::lock_guard lock(state_->mutex);
    auto st = state_->db.prepare("SELECT name, value FROM metadata");
    if (!st) return st.error();
    std::map<std::string, std::string> out;
    for (;;) {
        auto row = st->step();
        if (!row) return row.error();
        if (!*row) break;
        // If a name occurs twice, the row read later replaces the earlier one.
        out[st->columnText(0)] = st->columnText(1);
    }
    return out;
}

Result<std::optional<std::string>> MBTilesReader::metadataValue(std::string_view name) const {
    std::lock_guard lock(state_->mutex);
    auto v = state_->db.queryValue("SELECT value FROM metadata WHERE name = ?", {std::string(name)});
    if (!v) return v.error();
    if (isNull(*v)) return std::optional<std::string>();
    if (auto* s = std::get_if<std::string>(&*v)) return std::optional<std::string>(*s);
    if (auto* i = std::get_if<std::int64_t>(&*v)) return std::optional<std::string>(std::to_string(*i));
    if (auto* d = std::get_if<double>(&*v)) return std::optional<std::string>(std::to_string(*d));
    // Null, text, integer and real values have been dealt with above, so bytes remain; they are
    // returned as text unchanged.
    const auto& b = std::get<Blob>(*v);
    return std::optional<std::string>(std::string(b.begin(), b.end()));
}

}  // namespace kelvra::store

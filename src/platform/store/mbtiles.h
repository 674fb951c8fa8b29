#pragma once
// A read-only reader of MBTiles tile sets: an SQLite file whose table "tiles" holds one image
// per zoom level, column and row, rows numbered from the south (TMS), and whose table
// "metadata" holds name/value pairs.
//
// Thread-safe: one read-only connection, used by one caller at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/store/database.h"

namespace kelvra::store {

struct TileLookup {
    enum class State { missing, null, data };
    State state = State::missing;  // no row; a row whose tile_data is NULL; a row with bytes
    Blob data;
};

class MBTilesReader {
public:
    // Opens the file defensively (OpenOptions::untrusted). Fails with `corrupt` for a file that is
    // not a database and `invalidFormat` for a database without a "tiles" table (a view of that
    // name is refused).
    static Result<MBTilesReader> open(const std::filesystem::path& path);

    MBTilesReader(MBTilesReader&&) noexcept;
    MBTilesReader& operator=(MBTilesReader&&) noexcept;
    ~MBTilesReader();

    // The tile of a map that numbers rows from the north (row 0 at the top).
    Result<TileLookup> tile(std::uint32_t zoom, std::uint32_t column, std::uint32_t row) const;
    // The tile by the file's own (TMS) row.
    Result<TileLookup> tileTMS(std::uint32_t zoom, std::uint32_t column, std::uint32_t tmsRow) const;

    Result<std::map<std::string, std::string>> metadata() const;
    Result<std::optional<std::string>> metadataValue(std::string_view name) const;

    const std::filesystem::path& path() const;

    // The file's row for a north-counted row: 2^zoom − 1 − row; none when the row does not
    // exist at that zoom (or the zoom is beyond 30).
    static std::optional<std::uint32_t> tmsRow(std::uint32_t zoom, std::uint32_t row);

private:
    struct State;
    explicit MBTilesReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace kelvra::store

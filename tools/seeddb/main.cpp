// Writes the seed of the spots-and-stations database: the development backend's fixture world
// (spots and stations of one seed) as a spots file of the program's store, with the catalogue's
// synchronisation dates, as one self-contained file (no write-ahead log).
//
//   kelvra_seeddb --out PATH [--seed N] [--timestamp SECONDS]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "devbackend/fixtures.h"
#include "platform/foundation/error.h"
#include "platform/store/database.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvra;

// Options are read first, then one set of fixtures is built from the seed and supplies the
// database, the optional alias table and the counts printed at the end. The database is filled
// under a ".partial" name, closed, reopened to be compacted, and only then renamed to the
// requested path, so these steps must keep their order. Each helper hands its error back to main,
// which prints it and returns 1.
int fail(const std::string& what) {
    std::fprintf(stderr, "kelvra_seeddb: %s\n", what.c_str());
    return 1;
}

// Accepts decimal digits only, so signs, spaces and empty text are refused, and out keeps its old
// value on failure. The bound is tested before multiplying so that v * 10 + 9 cannot wrap; the
// largest number accepted is 18446744073709551609.
bool parseUnsigned(std::string_view text, std::uint64_t& out) {
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    out = v;
    return true;
}

// SQLite finds its log and journal by the database's name, so a stale one left behind could be
// applied to a new file of that name. Errors are ignored, as a companion is often absent.
void removeWithCompanions(const fs::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix, ec);
}

Result<void> writeCatalogue(const fs::path& file, const devbackend::Fixtures& fixtures, std::int64_t timestamp) {
    auto db = store::ObjectDatabase::open(KLVRealmManager::spotsConfigurationAtPath(file));
    if (!db) return db.error();
    auto written = db->write([&](store::WriteTransaction& tx) -> Result<void> {
        for (const auto& spot : fixtures.spots()) {
            // The first record that fails ends the lambda with its error, which becomes the
            // function's result.
            if (auto r = tx.add(KLVSpot::spotByDict(spot.toJson())); !r) return r;
        }
        for (const auto& station : fixtures.stations()) {
            if (auto r = tx.add(KLVMeteostation::meteostationByDict(station.toJson())); !r) return r;
        }
        if (auto r = tx.add(KLVSpotLastUpdateTimestamp{1, timestamp}); !r) return r;
        return tx.add(KLVMeteostationLastUpdateTimestamp{1, timestamp});
    });
    // Runs whether or not the write succeeded, before makeSelfContained opens the same file.
    db->invalidate();
    return written;
}

// Folds the write-ahead log into the file and leaves it in rollback-journal mode, compacted.
Result<void> makeSelfContained(const fs::path& file) {
    store::OpenOptions options;
    options.writeAheadLog = false;
    options.create = false;
    auto db = store::Database::open(file, options);
    if (!db) return db.error();
    // The mode changes first so that VACUUM rewrites the main file through a rollback journal
    // instead of filling the log again.
    if (auto r = db->execute("PRAGMA journal_mode=DELETE"); !r) return r;
    return db->execute("VACUUM");
}

// The search index's alias table: the fixture spots' aliases by spot id (only non-empty ones).
Result<void> writeAliasTable(const fs::path& file, const devbackend::Fixtures& fixtures) {
    nlohmann::json table = nlohmann::json::object();
    for (const auto& spot : fixtures.spots()) {
        // JSON object keys are strings, so spot 12 is stored under "12".
        if (!spot.aliases.empty()) table[std::to_string(spot.id)] = spot.aliases;
    }
    const fs::path partial = file.string() + ".partial";
    {
        // The enclosing block closes the stream, flushing its buffer, before the rename below.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << table.dump();
        if (!out) return Error::make("kelvra_seeddb", 1, "cannot write " + partial.string());
    }
    std::error_code ec;
    fs::rename(partial, file, ec);
    if (ec) return Error::make("kelvra_seeddb", 1, "renaming to " + file.string() + ": " + ec.message());
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    fs::path out;
    fs::path aliasesOut;
    std::uint64_t seed = 1;
    std::uint64_t timestamp = static_cast<std::uint64_t>(devbackend::kFixtureCatalogueTimestamp);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option given last without its value matches no branch and ends in the usage message.
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--aliases" && hasValue) {
            aliasesOut = argv[++i];
        } else if (arg == "--seed" && hasValue) {
            if (!parseUnsigned(argv[++i], seed)) return fail("--seed takes a whole number");
        } else if (arg == "--timestamp" && hasValue) {
            // The upper limit keeps the later cast to std::int64_t from turning negative.
            if (!parseUnsigned(argv[++i], timestamp) || timestamp > INT64_MAX) return fail("--timestamp takes seconds");
        } else {
            return fail("usage: kelvra_seeddb --out PATH [--aliases PATH] [--seed N] [--timestamp SECONDS]");
        }
    }
    if (out.empty()) return fail("--out is required");

    std::error_code ec;
    // The result is not examined: a bare file name has an empty parent path, with nothing to
    // create. The rename below sets ec anew.
    fs::create_directories(out.parent_path(), ec);
    const fs::path partial = out.string() + ".partial";
    // Clears what an interrupted run left, so the catalogue is not added to old records.
    removeWithCompanions(partial);

    const devbackend::Fixtures fixtures(seed);
    if (auto r = writeCatalogue(partial, fixtures, static_cast<std::int64_t>(timestamp)); !r) {
        removeWithCompanions(partial);
        return fail("writing " + partial.string() + ": " + r.error().description);
    }
    if (auto r = makeSelfContained(partial); !r) {
        removeWithCompanions(partial);
        return fail("compacting " + partial.string() + ": " + r.error().description);
    }
    // Takes the previous database's log and journal away too, so that they cannot be paired with
    // the new file.
    removeWithCompanions(out);
    fs::rename(partial, out, ec);
    if (ec) return fail("renaming to " + out.string() + ": " + ec.message());
    // Comes after the database is in place, so a failure here returns 1 but leaves the new
    // database there.
    if (!aliasesOut.empty()) {
        if (auto r = writeAliasTable(aliasesOut, fixtures); !r) return fail(r.error().description);
    }
    std::printf("kelvra_seeddb: %zu spots, %zu stations -> %s\n", fixtures.spots().size(), fixtures.stations().size(),
                out.c_str());
    return 0;
}

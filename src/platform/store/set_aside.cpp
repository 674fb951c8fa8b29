#include "platform/store/set_aside.h"

#include <mutex>

#include "platform/foundation/paths.h"
#include "platform/store/store_error.h"

namespace kelvra::store {
namespace fs = std::filesystem;

std::optional<fs::path> setDatabaseAside(const fs::path& file) {
    if (!ObjectDatabase::releaseFile(file)) return std::nullopt;
    const auto moved = Paths::setAside(file);
    if (!moved) return std::nullopt;
    // The journal companions go with it, under the same new name.
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        std::error_code ec;
        const fs::path from = file.string() + companion;
        if (fs::exists(from, ec)) fs::rename(from, moved->string() + companion, ec);
    }
    return moved;
}

Result<ObjectDatabase> openSettingDamagedAside(const Configuration& configuration, const DamagedFileReport& report) {
    static std::mutex openerMutex;
    std::optional<Error> damage;
    std::optional<fs::path> keptAs;
    auto db = [&]() -> Result<ObjectDatabase> {
        std::lock_guard lock(openerMutex);
        auto first = ObjectDatabase::open(configuration);
        if (first || !isCorruptOrUnmigratable(first.error())) return first;
        // The file at the path failed just now, under the lock: it is the damaged one, and not a
        // fresh file that another thread made in its place.
        damage = first.error();
        keptAs = setDatabaseAside(configuration.fileURL);
        if (!keptAs) return first;
        return ObjectDatabase::open(configuration);
    }();
    if (damage && report) report(*damage, keptAs);
    return db;
}

}  // namespace kelvra::store

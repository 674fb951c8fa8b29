#include "platform/store/set_aside.h"

#include "platform/foundation/paths.h"

namespace kelvra::store {
namespace fs = std::filesystem;

std::optional<fs::path> setDatabaseAside(const fs::path& file) {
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

}  // namespace kelvra::store

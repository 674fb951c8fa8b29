#include "platform/store/set_aside.h"

#include <ctime>
#include <string>

#include "platform/foundation/clock.h"

namespace kelvra::store {
namespace fs = std::filesystem;

namespace {

const char* const kJournalCompanions[] = {"", "-wal", "-shm", "-journal"};

std::string asideStamp() {
    const auto now = static_cast<std::time_t>(Clock::current().now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

std::optional<fs::path> setDatabaseAside(const fs::path& file) {
    const std::string stamp = asideStamp();
    std::string suffix = ".unreadable-" + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(file.string() + suffix, ec); ++n) suffix = ".unreadable-" + stamp + "-" + std::to_string(n);
    std::optional<fs::path> moved;
    for (const char* companion : kJournalCompanions) {
        const fs::path from = file.string() + companion;
        if (!fs::exists(from, ec)) continue;
        const fs::path to = file.string() + suffix + companion;
        fs::rename(from, to, ec);
        if (!ec && *companion == '\0') moved = to;
    }
    return moved;
}

}  // namespace kelvra::store

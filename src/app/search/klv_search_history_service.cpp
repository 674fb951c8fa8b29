#include "app/search/klv_search_history_service.h"

#include <set>
#include <tuple>

#include "app/analytics/klv_log.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/paths.h"
#include "platform/store/object_database.h"
#include "platform/store/set_aside.h"
#include "platform/store/store_error.h"

namespace kelvra {

namespace {

store::Configuration configurationAt(const std::filesystem::path& file) {
    store::Configuration c;
    c.fileURL = file;
    c.schemaVersion = KLVSearchHistoryService::kSchemaVersion;
    c.migrationBlock = [](store::Migration&) -> Result<void> { return {}; };
    c.objectClasses = {store::entityType<KLVSearchHistoryItem>()};
    return c;
}

// A damaged file is set aside once and a fresh history begins in its place.
Result<store::ObjectDatabase> openAt(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto db = store::ObjectDatabase::open(configurationAt(file));
    if (db || !store::isCorruptOrUnmigratable(db.error())) return db;
    const auto moved = store::setDatabaseAside(file);
    KLVLogMessage(2, __func__, nullptr, "Search history: the file is unreadable (%@); kept as %@", db.error().description,
                  moved ? moved->filename().string() : std::string("(not moved)"));
    if (!moved) return db;
    return store::ObjectDatabase::open(configurationAt(file));
}

void logFailure(const char* what, const Error& error) {
    KLVLogMessage(2, __func__, nullptr, "Search history: %@ failed: %@", std::string(what), error.description);
}

}  // namespace

std::shared_ptr<KLVSearchHistoryService> KLVSearchHistoryService::sharedInstance() {
    static const auto shared = std::make_shared<KLVSearchHistoryService>(
        Paths::documentsDirectory() / "Kelvra" / "history" / "kelvra.search_history.realm");
    return shared;
}

KLVSearchHistoryService::KLVSearchHistoryService(std::filesystem::path file) : file_(std::move(file)) {}

void KLVSearchHistoryService::addShowingSpotID(const std::string& spotID) {
    KLVSearchHistoryItem item;
    item.kind = 0;
    item.itemID = spotID;
    p_add(std::move(item));
}

void KLVSearchHistoryService::addShowingMeteostationID(const std::string& meteostationID) {
    KLVSearchHistoryItem item;
    item.kind = 1;
    item.itemID = meteostationID;
    p_add(std::move(item));
}

void KLVSearchHistoryService::addShowingCoordinate(KLVCoordinate2D coordinate) {
    KLVSearchHistoryItem item;
    item.kind = 2;
    item.lat = coordinate.latitude;
    item.lon = coordinate.longitude;
    p_add(std::move(item));
}

void KLVSearchHistoryService::addShowingCoordinate(KLVCoordinate2D coordinate, const std::string& name) {
    KLVSearchHistoryItem item;
    item.kind = 2;
    item.lat = coordinate.latitude;
    item.lon = coordinate.longitude;
    item.name = name;
    p_add(std::move(item));
}

void KLVSearchHistoryService::p_add(KLVSearchHistoryItem item) {
    item.uid = uuidString();
    item.date = Clock::current().now();
    auto db = openAt(file_);
    if (!db) return logFailure("open", db.error());
    auto written = db->write([&](store::WriteTransaction& tx) { return tx.add(item); });
    if (!written) logFailure("add", written.error());
}

std::vector<KLVSearchHistoryItem> KLVSearchHistoryService::getLastSearchWithLimit(std::size_t limit) const {
    std::vector<KLVSearchHistoryItem> out;
    if (limit == 0) return out;
    auto db = openAt(file_);
    if (!db) {
        logFailure("open", db.error());
        return out;
    }
    std::set<std::tuple<std::int32_t, std::string, double, double>> places;
    auto visited = db->objects<KLVSearchHistoryItem>().sorted("date", false).forEach([&](KLVSearchHistoryItem&& item) {
        const auto place = item.kind == 2 ? std::tuple{item.kind, std::string(), item.lat, item.lon}
                                          : std::tuple{item.kind, item.itemID, 0.0, 0.0};
        if (places.insert(place).second) out.push_back(std::move(item));
        return out.size() < limit;
    });
    if (!visited) logFailure("read", visited.error());
    return out;
}

void KLVSearchHistoryService::clearHistory() {
    auto db = openAt(file_);
    if (!db) return logFailure("open", db.error());
    auto cleared = db->write([&](store::WriteTransaction& tx) -> Result<void> {
        auto removed = tx.remove(db->objects<KLVSearchHistoryItem>());
        if (!removed) return removed.error();
        return {};
    });
    if (!cleared) logFailure("clear", cleared.error());
}

}  // namespace kelvra

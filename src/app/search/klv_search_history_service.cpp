/*
 * Keeps the log of opened places as rows of a small object database. The `addShowing...` methods
 * end in `addHistoryItem`, which writes one row and then tells the delegates; reading walks the
 * rows by date and skips repeats of a place, so the repeats stay in the file and can be counted.
 * Each operation opens the database through `openHistory` and ends early, or with an empty result,
 * when that fails. The service itself holds just the file path and the list of delegates, which
 * `delegatesMutex_` guards.
 */
#include "app/search/klv_search_history_service.h"

#include <algorithm>
#include <set>

#include "app/analytics/klv_log.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/paths.h"
#include "platform/store/object_database.h"
#include "platform/store/set_aside.h"

namespace kelvra {

namespace {

store::Configuration historyConfiguration(const std::filesystem::path& file) {
    store::Configuration c;
    c.fileURL = file;
    c.schemaVersion = KLVSearchHistoryService::kSchemaVersion;
    // Accepts an older file as it is. A schema change that has to convert stored rows needs its
    // work done here, together with a higher `kSchemaVersion`.
    c.migrationBlock = [](store::Migration&) -> Result<void> { return {}; };
    c.objectClasses = {store::entityType<KLVSearchHistoryDBItem>()};
    return c;
}

// A file that cannot be opened reads empty and is written nothing; a damaged one is first set
// aside, so that a new history begins in its place instead of none ever again. The trim at start
// and the first visits meet a damaged file at once: the store's opener lets only the first of them
// move it.
std::optional<store::ObjectDatabase> openHistory(const std::filesystem::path& file) {
    // The error code keeps a failure from throwing; a directory that could not be made shows up as
    // a failed open below.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto cantOpen = [&] {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't open realm %@", "file://" + file.string());
    };
    // Set when the damage callback has already logged the failed open, so that the message is not
    // logged twice if no new database can be opened either.
    bool logged = false;
    auto db = store::openSettingDamagedAside(
        historyConfiguration(file), [&](const Error& damage, const std::optional<std::filesystem::path>& keptAs) {
            cantOpen();
            logged = true;
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Search history: the file is unreadable (%@); kept as %@",
                          damage.description, keptAs ? keptAs->filename().string() : std::string("(not moved)"));
        });
    if (db) return std::move(*db);
    if (!logged) cantOpen();
    return std::nullopt;
}

// The public methods return no errors, so this log line is the only trace of a failed operation.
void logHistoryFailure(const char* what, const Error& error) {
    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Search history: %@ failed: %@", std::string(what), error.description);
}

KLVSearchHistoryItem visitNow(std::int32_t kind) {
    KLVSearchHistoryItem item;
    item.kind = kind;
    item.date = Clock::current().now();
    return item;
}

}  // namespace

// One column, `itemID`, serves both uses: the id of a spot or station, or the name of a point. A
// nameless point leaves it null, and `getLastSearchWithLimit` relies on that null to tell points
// apart by coordinate.
void KLVSearchHistoryDBItem::configureWithHistoryItem(const KLVSearchHistoryItem& item) {
    type = item.kind;
    addedDate = item.date;
    if (item.kind == 2) {
        lat = item.lat;
        lon = item.lon;
        itemID = item.name;
    } else {
        lat = lon = 0;
        itemID = item.itemID;
    }
}

std::optional<KLVSearchHistoryItem> KLVSearchHistoryDBItem::historyItem() const {
    if (type < 0 || type > 2) return std::nullopt;
    KLVSearchHistoryItem item;
    item.kind = type;
    item.date = addedDate;
    if (type == 2) {
        item.lat = lat;
        item.lon = lon;
        item.name = itemID;
    } else {
        item.itemID = itemID.value_or("");
    }
    return item;
}

std::shared_ptr<KLVSearchHistoryService> KLVSearchHistoryService::sharedInstance() {
    // The first call makes the service and with it queues the trim; later calls return the same
    // object.
    static const auto shared = std::make_shared<KLVSearchHistoryService>(Paths::cachesDirectory() / kFileName);
    return shared;
}

KLVSearchHistoryService::KLVSearchHistoryService(std::filesystem::path file, DispatchQueue* trimQueue)
    : file_(std::move(file)) {
    DispatchQueue& queue = trimQueue ? *trimQueue : globalQueue(QualityOfService::Background);
    // The job works on a copy of the path through a service of its own, so it can run after this
    // one is gone. It uses the private constructor because the public one would queue another
    // trim, and so on without end.
    queue.async([file = file_] { KLVSearchHistoryService(file, nullptr, 0).trimHistory(); });
}

// The unnamed `int` only selects this overload.
KLVSearchHistoryService::KLVSearchHistoryService(std::filesystem::path file, DispatchQueue*, int)
    : file_(std::move(file)) {}

void KLVSearchHistoryService::addShowingSpotID(const std::string& spotID) {
    auto item = visitNow(0);
    item.itemID = spotID;
    addHistoryItem(item);
}

void KLVSearchHistoryService::addShowingMeteostationID(const std::string& meteostationID) {
    auto item = visitNow(1);
    item.itemID = meteostationID;
    addHistoryItem(item);
}

void KLVSearchHistoryService::addShowingCoordinate(KLVCoordinate2D coordinate) {
    auto item = visitNow(2);
    item.lat = coordinate.latitude;
    item.lon = coordinate.longitude;
    addHistoryItem(item);
}

// The name, and not the coordinate, becomes the point's key when the history is read: two points
// of the same name are listed as one.
void KLVSearchHistoryService::addShowingCoordinate(KLVCoordinate2D coordinate, const std::string& name) {
    auto item = visitNow(2);
    item.lat = coordinate.latitude;
    item.lon = coordinate.longitude;
    item.name = name;
    addHistoryItem(item);
}

void KLVSearchHistoryService::addHistoryItem(const KLVSearchHistoryItem& item) {
    if (auto db = openHistory(file_)) {
        auto written = db->write([&](store::WriteTransaction& tx) -> Result<void> {
            KLVSearchHistoryDBItem row;
            row.configureWithHistoryItem(item);
            return tx.add(row);
        });
        if (!written) logHistoryFailure("add", written.error());
    }
    // The delegates are copied as strong pointers under the lock and called after it is released.
    // A delegate may therefore add or remove delegates from its callback without a deadlock, and
    // stays alive during the call.
    std::vector<std::shared_ptr<KLVSearchHistoryServiceDelegate>> delegates;
    {
        std::lock_guard lock(delegatesMutex_);
        for (const auto& weak : delegates_)
            if (auto d = weak.lock()) delegates.push_back(std::move(d));
    }
    for (const auto& d : delegates) d->searchHistoryServiceDidAddItem(*this, item);
}

std::vector<KLVSearchHistoryItem> KLVSearchHistoryService::getLastSearchWithLimit(std::size_t limit) const {
    std::vector<KLVSearchHistoryItem> out;
    if (limit == 0) return out;
    auto db = openHistory(file_);
    if (!db) return out;
    std::set<std::string> keys;
    // Rows come newest first, so the first row with a key is the latest visit to that place. With
    // limit 2 and the rows spot 7, spot 7, station 7, the second has the known key "0-7" and is
    // skipped, the third has "1-7", and the walk stops at two items.
    auto visited =
        db->objects<KLVSearchHistoryDBItem>().sorted("addedDate", false).forEach([&](KLVSearchHistoryDBItem&& row) {
            const std::string key = row.itemID ? stringWithFormat("%i-%@", {row.type, *row.itemID})
                                               : stringWithFormat("%i%lf-%lf", {row.type, row.lat, row.lon});
            if (keys.insert(key).second) {
                if (auto item = row.historyItem()) out.push_back(std::move(*item));
            }
            return out.size() < limit;
        });
    // The items gathered before a failure are still returned.
    if (!visited) logHistoryFailure("read", visited.error());
    return out;
}

void KLVSearchHistoryService::clearHistory() {
    auto db = openHistory(file_);
    if (!db) return;
    auto cleared = db->write([&](store::WriteTransaction& tx) -> Result<void> {
        if (auto r = tx.removeAll<KLVSearchHistoryDBItem>(); !r) return r.error();
        return {};
    });
    if (!cleared) logHistoryFailure("clear", cleared.error());
}

std::int64_t KLVSearchHistoryService::entriesCountForItemWithId(const std::string& itemID) const {
    auto db = openHistory(file_);
    if (!db) return 0;
    // Compares the id alone, whatever the type: a spot "12", a station "12" and a point named "12"
    // are counted together.
    auto count = db->objects<KLVSearchHistoryDBItem>().filter(store::field("itemID") == itemID).count();
    if (!count) {
        logHistoryFailure("count", count.error());
        return 0;
    }
    return static_cast<std::int64_t>(*count);
}

void KLVSearchHistoryService::trimHistory() {
    auto db = openHistory(file_);
    if (!db) return;
    auto rows = db->objects<KLVSearchHistoryDBItem>().count();
    if (!rows || *rows <= kKeptRows) return;
    // With 53 rows the excess is 3, and the ascending sort puts the three oldest first for
    // deletion. A visit added after the count is not in the excess and stays until the next trim.
    const std::size_t excess = *rows - kKeptRows;
    std::size_t deleted = 0;
    auto trimmed = db->write([&](store::WriteTransaction& tx) -> Result<void> {
        auto removed = tx.remove(db->objects<KLVSearchHistoryDBItem>().sorted("addedDate", true).limit(excess));
        if (!removed) return removed.error();
        deleted = *removed;
        return {};
    });
    if (!trimmed) return logHistoryFailure("trim", trimmed.error());
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Did delete %i items from search history", static_cast<int>(deleted));
}

// Does not look for duplicates: a delegate added twice is told twice, and one `removeDelegate`
// drops both entries.
void KLVSearchHistoryService::addDelegate(const std::shared_ptr<KLVSearchHistoryServiceDelegate>& delegate) {
    if (!delegate) return;
    std::lock_guard lock(delegatesMutex_);
    std::erase_if(delegates_, [](const auto& w) { return w.expired(); });
    delegates_.push_back(delegate);
}

void KLVSearchHistoryService::removeDelegate(const std::shared_ptr<KLVSearchHistoryServiceDelegate>& delegate) {
    std::lock_guard lock(delegatesMutex_);
    std::erase_if(delegates_, [&](const auto& w) {
        auto d = w.lock();
        return !d || d == delegate;
    });
}

}  // namespace kelvra

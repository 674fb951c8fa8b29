/*
 * Keeps a map of stored downloads in step with a JSON file. load replaces the map with what the
 * file holds; after that, each method that changes an entry rewrites the whole file through
 * saveLocked before it returns. One mutex guards the map and the identifier counter. Call load
 * before taking identifiers, because it can set the counter from the file.
 */
#include "platform/net/session_store.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "platform/foundation/digest.h"
#include "platform/foundation/json_value.h"

namespace kelvra::net {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "tasks.json";

// Headers become an array of [name, value] pairs, so their order does not depend on how a JSON
// object orders its keys. The body is written as hex because JSON strings hold text, while a body
// may hold any bytes.
Json requestToJson(const URLRequest& request) {
    Json headers = Json::array();
    for (const auto& [name, value] : request.headers.fields()) headers.push_back(Json::array({name, value}));
    return Json{{"url", request.url},
                {"method", request.httpMethod},
                {"headers", headers},
                {"body", hexString(std::span<const std::uint8_t>(request.httpBody))},
                {"timeout", request.timeoutInterval},
                {"resourceTimeout", request.timeoutIntervalForResource},
                {"maximumBodyBytes", request.maximumBodyBytes}};
}

// Turns each pair of hex digits, in either case, into one byte: "1f" gives 1 * 16 + 15 = 31. An
// odd length or a foreign character refuses the whole string, while an empty string gives empty
// data, not nullopt.
std::optional<Data> dataFromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Data data;
    data.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return data;
}

// Only a missing or empty URL, or a body that is not valid hex, refuses the request. Other members
// fall back to a default when absent or of the wrong type.
std::optional<URLRequest> requestFromJson(const Json& json) {
    URLRequest request;
    auto url = jsonMember(json, "url") ? jsonString(*jsonMember(json, "url")) : std::nullopt;
    if (!url || url->empty()) return std::nullopt;
    request.url = *url;
    if (auto* m = jsonMember(json, "method")) request.httpMethod = jsonString(*m).value_or("GET");
    if (auto* h = jsonMember(json, "headers"); h && h->is_array()) {
        for (const auto& field : *h) {
            if (field.is_array() && field.size() == 2 && field[0].is_string() && field[1].is_string()) {
                // The pair is stored name first, but addValue takes the value first, hence the
                // swapped indexes.
                request.headers.addValue(field[1].get<std::string>(), field[0].get<std::string>());
            }
        }
    }
    if (auto* b = jsonMember(json, "body")) {
        // A body that is not a string reads as "" and so as an empty body. Damaged hex gives up
        // the request rather than restoring it with different bytes.
        auto body = dataFromHex(jsonString(*b).value_or(""));
        if (!body) return std::nullopt;
        request.httpBody = std::move(*body);
    }
    if (auto* t = jsonMember(json, "timeout")) request.timeoutInterval = jsonDouble(*t).value_or(URLRequest::kDefaultTimeoutInterval);
    if (auto* t = jsonMember(json, "resourceTimeout")) request.timeoutIntervalForResource = jsonDouble(*t).value_or(0);
    if (auto* m = jsonMember(json, "maximumBodyBytes")) request.maximumBodyBytes = jsonInt64(*m).value_or(0);
    return request;
}

}  // namespace

// Touches no disk: the map stays empty until load is called.
SessionStore::SessionStore(fs::path directory) : directory_(std::move(directory)) {}

// Only builds the path; the store itself never creates, reads or deletes that file. It takes no
// lock because directory_ is not changed after construction.
fs::path SessionStore::partialFile(std::uint64_t identifier) const {
    return directory_ / (std::to_string(identifier) + ".part");
}

void SessionStore::load() {
    std::lock_guard lock(mutex_);
    // Cleared before the file is opened, so a missing or unparsable file leaves no tasks from an
    // earlier load.
    downloads_.clear();
    std::ifstream in(directory_ / kFileName, std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = parseJson(text.str());
    if (!parsed) {
        std::cerr << "url session: unreadable " << (directory_ / kFileName) << ": " << parsed.error() << '\n';
        return;
    }
    const Json& root = *parsed;
    // The lower bound of 1 keeps 0 from being handed out, since 0 marks an entry without a usable
    // identifier below.
    if (auto* n = jsonMember(root, "next")) next_ = std::max<std::uint64_t>(1, jsonUInt64(*n).value_or(1));
    if (auto* tasks = jsonMember(root, "tasks"); tasks && tasks->is_array()) {
        for (const auto& entry : *tasks) {
            StoredDownload d;
            const Json* idValue = jsonMember(entry, "id");
            std::uint64_t id = idValue ? jsonUInt64(*idValue).value_or(0) : 0;
            auto* req = jsonMember(entry, "request");
            auto request = req ? requestFromJson(*req) : std::nullopt;
            // One bad entry is skipped on its own, and the rest still load.
            if (id == 0 || !request) continue;
            d.identifier = id;
            d.request = std::move(*request);
            if (auto* v = jsonMember(entry, "description")) d.taskDescription = jsonString(*v).value_or("");
            if (auto* v = jsonMember(entry, "priority")) d.priority = static_cast<float>(jsonDouble(*v).value_or(0.5));
            if (auto* v = jsonMember(entry, "etag")) d.entityTag = jsonString(*v).value_or("");
            if (auto* v = jsonMember(entry, "lastModified")) d.lastModified = jsonString(*v).value_or("");
            // Keeps the counter above every loaded task even if "next" lags behind: with "next" at
            // 3 and a task 7, it ends at 8.
            next_ = std::max(next_, d.identifier + 1);
            // std::move is only a cast here; the contents move inside the assignment, after the
            // key has been read. If an identifier occurs twice, the later entry wins.
            downloads_[d.identifier] = std::move(d);
        }
    }
}

// Returns a copy, so the caller can walk it without the lock and without seeing later changes.
std::map<std::uint64_t, StoredDownload> SessionStore::downloads() const {
    std::lock_guard lock(mutex_);
    return downloads_;
}

std::uint64_t SessionStore::nextIdentifier() {
    std::lock_guard lock(mutex_);
    return next_++;
}

// Inserts the download or replaces the one with the same identifier. The counter only moves up:
// putting task 4 while it stands at 9 leaves it at 9.
Result<void> SessionStore::put(const StoredDownload& download) {
    std::lock_guard lock(mutex_);
    downloads_[download.identifier] = download;
    next_ = std::max(next_, download.identifier + 1);
    return saveLocked();
}

Result<void> SessionStore::remove(std::uint64_t identifier) {
    std::lock_guard lock(mutex_);
    // An unknown identifier counts as success and costs no write.
    if (downloads_.erase(identifier) == 0) return {};
    return saveLocked();
}

Result<void> SessionStore::setValidators(std::uint64_t identifier, const std::string& entityTag,
                                         const std::string& lastModified) {
    std::lock_guard lock(mutex_);
    auto it = downloads_.find(identifier);
    if (it == downloads_.end()) return {};
    // Unchanged validators skip the rewrite of the whole file, so repeating the same values is
    // cheap.
    if (it->second.entityTag == entityTag && it->second.lastModified == lastModified) return {};
    it->second.entityTag = entityTag;
    it->second.lastModified = lastModified;
    return saveLocked();
}

Result<void> SessionStore::setTaskDescription(std::uint64_t identifier, const std::string& description) {
    std::lock_guard lock(mutex_);
    auto it = downloads_.find(identifier);
    if (it == downloads_.end() || it->second.taskDescription == description) return {};
    it->second.taskDescription = description;
    return saveLocked();
}

// The caller must already hold mutex_. Locking it again here would be undefined behaviour, as
// std::mutex is not recursive.
Result<void> SessionStore::saveLocked() {
    Json tasks = Json::array();
    for (const auto& [id, d] : downloads_) {
        tasks.push_back(Json{{"id", id},
                             {"description", d.taskDescription},
                             {"priority", d.priority},
                             {"request", requestToJson(d.request)},
                             {"etag", d.entityTag},
                             {"lastModified", d.lastModified}});
    }
    // The counter is saved beside the tasks so that removal does not free a number: after tasks 1
    // and 2 are put and 2 is removed, "next" is still 3.
    Json root{{"next", next_}, {"tasks", tasks}};
    std::error_code ec;
    // The result is not examined here: if the directory does not exist afterwards, opening the
    // temporary file fails and that error is returned.
    fs::create_directories(directory_, ec);
    const fs::path target = directory_ / kFileName;
    const fs::path temporary = directory_ / (std::string(kFileName) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << root.dump();
        // Flushing first pushes buffered bytes out, so that a failed write shows in the stream
        // state tested next. The enclosing block then closes the file before the rename.
        out.flush();
        if (!out) return Error::make("kelvra.net", 1, "cannot write " + temporary.string());
    }
    // Both paths share a directory, so the rename need not cross file systems. It also resets ec,
    // so an earlier error cannot be mistaken for one of its own.
    fs::rename(temporary, target, ec);
    if (ec) return Error::make("kelvra.net", 1, "cannot replace " + target.string() + ": " + ec.message());
    return {};
}

}  // namespace kelvra::net

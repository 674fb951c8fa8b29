// The spot and station synchronisation: what changed since a client's last synchronisation.
//
//   getPublicSpots    "timestamp", "page"   {"spots": [...], "pages": N, "timestamp": T}
//   getUserSpots      "timestamp", "page", "userID"   the same, for that user's own spots
//   getMeteostations  "modificationTimestamp"          {"meteostations": [...], "modificationTimestamp": T}
//
// An object is in a reply when it changed after the timestamp the client sent; replies carry the
// time of the latest change (T). The fixture catalogue counts as changed at
// kFixtureCatalogueTimestamp, so a client holding the seed database gets nothing until a test
// changes something. Spots come in pages of "pageSize" (100 unless a test sets another); "page"
// counts from 0, and a page beyond the last is empty.
//
// For tests and people (never called by the application):
//   GET /_devbackend/spot-sync   {"pageSize", "timestamp", "failNext", "publicSpots", "userSpots", "stations"}
//                                (the last three as counts)
//   PUT /_devbackend/spot-sync   any of:
//     {"reset": true}                      back to the fixture catalogue
//     {"pageSize": N}
//     {"timestamp": T}                     the time of the changes in the same body (default: the
//                                          latest change + 60 s); later than every change so far
//     {"publicSpots": [spot objects]}      changed or added public spots, as given (an object may
//                                          be "deleted": true, or lack members on purpose)
//     {"userSpots": {"<userID>": [spot objects]}}
//     {"stations": [station objects]}
//     {"failNext": {"<method>": N}}        the next N calls of the method answer 503 with a body
//                                          that is not JSON
//
// A spot added with addNewSpot (feature_methods.cpp) becomes a changed public spot at once.

#include "devbackend/spot_sync.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

constexpr int kDefaultPageSize = 100;

struct Entry {
    nlohmann::json object;
    std::int64_t modified = 0;
};

// Replaces the entry with the same identifier, or adds one at the end.
void upsert(std::vector<Entry>& entries, const nlohmann::json& object, const char* idKey, std::int64_t modified) {
    const auto id = object.is_object() ? object.value(idKey, nlohmann::json()) : nlohmann::json();
    if (!id.is_null()) {
        for (auto& e : entries) {
            if (e.object.is_object() && e.object.value(idKey, nlohmann::json()) == id) {
                e = {object, modified};
                return;
            }
        }
    }
    entries.push_back({object, modified});
}

nlohmann::json changedSince(const std::vector<Entry>& entries, std::int64_t since) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : entries)
        if (e.modified > since) list.push_back(e.object);
    return list;
}

class SpotSyncState {
public:
    explicit SpotSyncState(Backend& backend) : fixtures_(backend.fixtures()) { reset(); }

    nlohmann::json describe() const {
        std::lock_guard lock(mutex_);
        nlohmann::json users = nlohmann::json::object();
        for (const auto& [user, entries] : userSpots_) users[user] = entries.size();
        return {{"pageSize", pageSize_},          {"timestamp", timestamp_},
                {"failNext", failNext_},          {"publicSpots", publicSpots_.size()},
                {"userSpots", std::move(users)}, {"stations", stations_.size()}};
    }

    void change(const nlohmann::json& body) {
        std::lock_guard lock(mutex_);
        if (body.value("reset", false)) resetLocked();
        if (auto n = body.find("pageSize"); n != body.end() && n->is_number_integer())
            pageSize_ = std::clamp(n->get<int>(), 1, 100000);
        if (auto f = body.find("failNext"); f != body.end() && f->is_object()) {
            for (const auto& [method, count] : f->items())
                if (count.is_number_integer()) failNext_[method] = std::max(0, count.get<int>());
        }
        const bool changes = body.contains("publicSpots") || body.contains("userSpots") || body.contains("stations");
        if (!changes) return;
        std::int64_t when = timestamp_ + 60;
        if (auto t = body.find("timestamp"); t != body.end() && t->is_number_integer())
            when = std::max(t->get<std::int64_t>(), timestamp_ + 1);
        timestamp_ = when;
        if (auto list = body.find("publicSpots"); list != body.end() && list->is_array())
            for (const auto& object : *list) upsert(publicSpots_, object, "id", when);
        if (auto users = body.find("userSpots"); users != body.end() && users->is_object())
            for (const auto& [user, list] : users->items())
                if (list.is_array())
                    for (const auto& object : list) upsert(userSpots_[user], object, "id", when);
        if (auto list = body.find("stations"); list != body.end() && list->is_array())
            for (const auto& object : *list) upsert(stations_, object, "meteostationID", when);
    }

    // Whether this call of `method` is to fail.
    bool takeFailure(const std::string& method) {
        std::lock_guard lock(mutex_);
        auto it = failNext_.find(method);
        if (it == failNext_.end() || it->second <= 0) return false;
        --it->second;
        return true;
    }

    nlohmann::json spotsPage(const std::optional<std::string>& user, std::int64_t since, long long page) const {
        std::lock_guard lock(mutex_);
        static const std::vector<Entry> none;
        const std::vector<Entry>* entries = &publicSpots_;
        if (user) {
            auto it = userSpots_.find(*user);
            entries = it == userSpots_.end() ? &none : &it->second;
        }
        const auto all = changedSince(*entries, since);
        const long long count = static_cast<long long>(all.size());
        const long long pages = (count + pageSize_ - 1) / pageSize_;
        nlohmann::json slice = nlohmann::json::array();
        if (page >= 0 && page < pages) {
            const long long begin = page * pageSize_;
            const long long end = std::min(count, begin + pageSize_);
            for (long long i = begin; i < end; ++i) slice.push_back(all[static_cast<std::size_t>(i)]);
        }
        return {{"spots", std::move(slice)}, {"pages", pages}, {"timestamp", timestamp_}};
    }

    nlohmann::json stations(std::int64_t since) const {
        std::lock_guard lock(mutex_);
        return {{"meteostations", changedSince(stations_, since)}, {"modificationTimestamp", timestamp_}};
    }

private:
    void reset() {
        std::lock_guard lock(mutex_);
        resetLocked();
    }
    void resetLocked() {
        publicSpots_.clear();
        userSpots_.clear();
        stations_.clear();
        failNext_.clear();
        pageSize_ = kDefaultPageSize;
        timestamp_ = kFixtureCatalogueTimestamp;
        for (const auto& s : fixtures_.spots()) publicSpots_.push_back({s.toJson(), kFixtureCatalogueTimestamp});
        for (const auto& s : fixtures_.stations()) stations_.push_back({s.toJson(), kFixtureCatalogueTimestamp});
    }

    const Fixtures& fixtures_;
    mutable std::mutex mutex_;
    std::vector<Entry> publicSpots_;
    std::map<std::string, std::vector<Entry>> userSpots_;
    std::vector<Entry> stations_;
    std::map<std::string, int> failNext_;
    int pageSize_ = kDefaultPageSize;
    std::int64_t timestamp_ = kFixtureCatalogueTimestamp;
};

RpcReply unavailable() { return RpcReply::raw("<html><body>Service Unavailable</body></html>", "text/html", 503); }

const Family kSpotSync("spot_sync", [](Registry& r) {
    r.method("getPublicSpots", [](const RpcCall& call) {
        auto& state = call.backend().state<SpotSyncState>();
        if (state.takeFailure("getPublicSpots")) return unavailable();
        return RpcReply::success(
            state.spotsPage(std::nullopt, call.integer("timestamp").value_or(0), call.integer("page").value_or(0)));
    });
    r.method("getUserSpots", [](const RpcCall& call) {
        auto& state = call.backend().state<SpotSyncState>();
        if (state.takeFailure("getUserSpots")) return unavailable();
        return RpcReply::success(
            state.spotsPage(call.userID(), call.integer("timestamp").value_or(0), call.integer("page").value_or(0)));
    });
    r.method("getMeteostations", [](const RpcCall& call) {
        auto& state = call.backend().state<SpotSyncState>();
        if (state.takeFailure("getMeteostations")) return unavailable();
        return RpcReply::success(state.stations(call.integer("modificationTimestamp").value_or(0)));
    });
    r.get("/_devbackend/spot-sync", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        sendJson(res, b.state<SpotSyncState>().describe());
    });
    r.put("/_devbackend/spot-sync", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object()) return sendJson(res, failureEnvelope("a JSON object is required"), 400);
        b.state<SpotSyncState>().change(body);
        sendJson(res, {{"status", "success"}});
    });
});

}  // namespace

void publishAddedSpot(Backend& backend, const nlohmann::json& spot) {
    backend.state<SpotSyncState>().change({{"publicSpots", nlohmann::json::array({spot})}});
}

}  // namespace kelvra::devbackend

// Weather reports of the fixture spots.
//
//   getWeatherReportsBySpots  query "limit", body {"spot_ids": [ints]}   [report, ...]
//   getWeatherReports         query "spot_id", "limit", "offset"          {"reports": [report, ...]}
//   getWeatherReport          query "report_id"                          [report] or []
//   getUserWeatherReports     query "requstedUserId"                     [report, ...] of that reporter
//   uploadWeatherReport       body: the upload form                      {"id": new id}
//
// Every third fixture spot (by its position in the fixture list: 0, 3, 6, ...) has reports: the
// first 45, the second exactly 20 (one full page and nothing after it), the others three; the n-th
// report is made 2 + 24 n hours before the current whole hour (so a report keeps its time from one
// request to the next), by one of three reporters, and its id is the spot's id
// times 100 plus n. A call answers, for each asked spot that has reports and in the order asked,
// its newest `limit` reports (all of them without a limit), in the server's report form: "id", "reporter", "image_url", "lat", "lon", "spot_id", "report_created_at",
// "description", "wind_speed", "wind_direction_to", "kite_size", "wind_gust", "cloud".

#include <algorithm>
#include <atomic>
#include <vector>
#include <string>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

// How many reports the spot at this position of the fixture list has.
int reportCountAt(std::size_t index) {
    if (index % 3 != 0) return 0;
    if (index == 0) return 45;
    if (index == 3) return 20;
    return 3;
}

nlohmann::json fixtureReport(const FixtureSpot& spot, std::size_t index, int n, double now) {
    static const char* const kGusts[] = {"steady", "gusty", "very_gusty"};
    static const char* const kClouds[] = {"sunny", "cloudy", "rainy"};
    const int k = static_cast<int>((index + static_cast<std::size_t>(n)) % 3);
    const int who = n % 3;
    return {{"id", spot.id * 100 + n},
            {"reporter",
             {{"user_id", "reporter-" + std::to_string(1 + who)},
              {"first_name", who == 0 ? "Ana" : who == 1 ? "Tom" : "Lea"},
              {"last_name", "Rider"},
              {"avatar_url", ""}}},
            {"image_url", ""},
            {"lat", spot.lat},
            {"lon", spot.lon},
            {"spot_id", spot.id},
            {"report_created_at", static_cast<long long>(now) / 3600 * 3600 - (2 + 24 * n) * 3600},
            {"description", "Wind at " + spot.name},
            {"wind_speed", 6.0 + 2.5 * k},
            {"wind_direction_to", 45.0 * (1 + k)},
            {"kite_size", n == 2 ? 0 : 9 + 2 * k},
            {"wind_gust", kGusts[k]},
            {"cloud", kClouds[k]}};
}

// The fixture reports of one fixture spot, newest first (none for spots without reports).
std::vector<nlohmann::json> fixtureSpotReports(const std::vector<FixtureSpot>& spots, long long spotID, double now) {
    std::vector<nlohmann::json> reports;
    const auto it = std::find_if(spots.begin(), spots.end(), [&](const FixtureSpot& s) { return s.id == spotID; });
    if (it == spots.end()) return reports;
    const auto index = static_cast<std::size_t>(it - spots.begin());
    for (int n = 0; n < reportCountAt(index); ++n) reports.push_back(fixtureReport(*it, index, n, now));
    return reports;
}

long long reportNumber(const std::string& text) {
    try {
        return std::stoll(text);
    } catch (...) {
        return -1;
    }
}

const Family kWeatherReportMethods("weather_reports", [](Registry& r) {
    r.method("getWeatherReports", [](const RpcCall& call) {
        const auto all = fixtureSpotReports(call.backend().fixtures().spots(), reportNumber(call.param("spot_id")),
                                            call.backend().now());
        const auto offset = static_cast<std::size_t>(std::max<long long>(0, call.integer("offset").value_or(0)));
        const auto limit = static_cast<std::size_t>(std::max<long long>(0, call.integer("limit").value_or(0)));
        nlohmann::json reports = nlohmann::json::array();
        for (std::size_t i = offset; i < all.size() && (limit == 0 || i < offset + limit); ++i) reports.push_back(all[i]);
        return RpcReply::success({{"reports", reports}});
    });
    r.method("getWeatherReport", [](const RpcCall& call) {
        const long long id = reportNumber(call.param("report_id"));
        nlohmann::json reports = nlohmann::json::array();
        for (const auto& report : fixtureSpotReports(call.backend().fixtures().spots(), id / 100, call.backend().now()))
            if (report["id"] == id) reports.push_back(report);
        return RpcReply::success(reports);
    });
    r.method("getUserWeatherReports", [](const RpcCall& call) {
        const std::string user = call.param("requstedUserId");
        nlohmann::json reports = nlohmann::json::array();
        for (const auto& spot : call.backend().fixtures().spots())
            for (const auto& report : fixtureSpotReports(call.backend().fixtures().spots(), spot.id, call.backend().now()))
                if (report["reporter"]["user_id"] == user) reports.push_back(report);
        return RpcReply::success(reports);
    });
    r.method("uploadWeatherReport", [](const RpcCall& call) {
        const auto body = nlohmann::json::parse(call.request().body, nullptr, false);
        if (!body.is_object() || !body.contains("spot_id")) return RpcReply::failure("No report");
        static std::atomic<long long> nextID{900000};
        return RpcReply::success({{"id", nextID++}});
    });
    r.method("getWeatherReportsBySpots", [](const RpcCall& call) {
        const auto body = nlohmann::json::parse(call.request().body, nullptr, false);
        if (!body.is_object() || !body.contains("spot_ids") || !body["spot_ids"].is_array())
            return RpcReply::failure("No spot_ids");
        const long long limit = call.integer("limit").value_or(0);
        const auto& spots = call.backend().fixtures().spots();
        const double now = call.backend().now();
        nlohmann::json reports = nlohmann::json::array();
        for (const auto& id : body["spot_ids"]) {
            if (!id.is_number_integer()) continue;
            const auto it = std::find_if(spots.begin(), spots.end(),
                                         [&](const FixtureSpot& s) { return s.id == id.get<long long>(); });
            if (it == spots.end()) continue;
            const auto index = static_cast<std::size_t>(it - spots.begin());
            const int count = limit > 0 ? static_cast<int>(std::min<long long>(limit, reportCountAt(index)))
                                        : reportCountAt(index);
            for (int n = 0; n < count; ++n) reports.push_back(fixtureReport(*it, index, n, now));
        }
        return RpcReply::success(reports);
    });
});

}  // namespace

}  // namespace kelvra::devbackend

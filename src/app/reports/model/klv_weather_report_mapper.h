#pragma once
// Weather reports to and from the server: the upload form written from a record, and a record
// read from the server's report form. The two are not symmetric: the upload form carries the
// reporter as a bare user id and the attached model forecasts; the server form carries the report
// id, a reporter object and no forecasts. No state; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/reports/model/klv_weather_report.h"

namespace kelvra {

class KLVWeatherReportMapper {
public:
    // The most reports a list reply may bring (well above any real page): no report is built for
    // the elements past it.
    static constexpr std::size_t kMaxReportsPerReply = 5000;

    // The upload form: 13 keys, "forecasts" one object per forecast item. Floats are written as
    // their shortest round-trip decimal (7.6f as 7.6).
    nlohmann::ordered_json backendObjectFromReport(const KLVWeatherReport& report) const;
    // A report of the server's form; none for anything but a JSON object.
    KLVWeatherReportPtr reportFromBackendObject(const nlohmann::json& object) const;
    // The reports of a list reply: the array itself, or an object's "reports" (empty otherwise);
    // elements that give no report are left out, and so are those past kMaxReportsPerReply (their
    // number logged once).
    std::vector<KLVWeatherReportPtr> reportsFromResponse(const std::optional<nlohmann::json>& response) const;

    // The texts of the tables; none for a number outside them.
    static std::optional<std::string> p_stringForWindGust(std::uint64_t gust);
    static std::optional<std::string> p_stringForCloud(std::uint64_t cloud);
    static std::optional<std::string> p_stringForModelType(std::int64_t model);
    // The number of a text (exact match); 0 for any other text.
    static std::uint64_t p_windGustFromString(const std::string& text);
    static std::uint64_t p_cloudFromString(const std::string& text);
};

}  // namespace kelvra

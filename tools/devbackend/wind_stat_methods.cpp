// The wind climate and the measured history of a place, from the synthetic weather's true variant:
//
//   windStat_fullStatistics  "lat", "lon", optional "month" (1 ... 12)
//       {"windStat": {"grades", "gradesDescription", "fullStat"}}
//   windStat_histData        "lat", "lon", "tsFrom", "tsTo", "checksum"
//       {"stat": {"<unix seconds>": {"WIND_SPEED", "WIND_GUST", "WIND_DIRECTION", "TEMPERATURE",
//                                    "PRESSURE", "PRATE"}}}
//
// The statistics have five speed grades (the last open, "to" 100500) with their bounds in the five
// wind-speed units (m/s, mph, km/h, knots, Beaufort), and a year object for each of the last four
// whole years and for "0", all of them together: per month the share of the time in each grade,
// the mean day (14:00 local sun time) and night (03:00) temperatures in kelvin, and a wind rose of
// sixteen directions by grade. With "month" every year holds that month only.
//
// The series has one row an hour from the first whole hour at or after "tsFrom" to "tsTo" (at most
// 32 days): m/s, degrees the wind comes from, kelvin, pascal and precipitation per second. Its
// "checksum" must be the lower-case hexadecimal MD5 of the application's prefix (the environment
// variable KELVRA_WIND_STAT_CHECKSUM_PREFIX, else "windStatChecksumPrefix" of config/services.json
// in $KELVRA_RESOURCES or the source tree's resources), the latitude and the longitude with six
// decimals and the two stamps as sent; a wrong one is refused with "Wrong checksum".

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <openssl/evp.h>

#include "devbackend/backend.h"
#include "devbackend/weather.h"

namespace kelvra::devbackend {
namespace {

constexpr double kWindStatHour = 3600;
constexpr double kWindStatDay = 86400;
constexpr int kWindStatYears = 4;
constexpr double kWindStatMaxSpan = 32 * kWindStatDay;
constexpr double kKelvinOffset = 273.15;

// Lower bounds of the grades in m/s; the last grade is open.
constexpr std::array<double, 5> kGradeFrom = {0, 4, 7, 10, 13};
constexpr double kOpenTop = 100500;
// m/s, mph, km/h, knots; Beaufort is looked up.
constexpr std::array<double, 4> kUnitFactors = {1, 2.23694, 3.6, 1.94384};
// Upper limits of Beaufort forces 0 ... 11 in m/s.
constexpr std::array<double, 12> kBeaufortTop = {0.5, 1.5, 3.3, 5.5, 7.9, 10.7, 13.8, 17.1, 20.7, 24.4, 28.4, 32.6};

double beaufortOf(double ms) {
    int force = 0;
    while (force < static_cast<int>(kBeaufortTop.size()) && ms >= kBeaufortTop[static_cast<std::size_t>(force)]) ++force;
    return force;
}

double gradeTo(std::size_t i) { return i + 1 < kGradeFrom.size() ? kGradeFrom[i + 1] : kOpenTop; }

std::size_t gradeIndexOf(double speed) {
    std::size_t i = 0;
    while (i + 1 < kGradeFrom.size() && speed >= kGradeFrom[i + 1]) ++i;
    return i;
}

nlohmann::json gradesJson() {
    nlohmann::json grades = nlohmann::json::array();
    for (std::size_t i = 0; i < kGradeFrom.size(); ++i) grades.push_back({{"from", kGradeFrom[i]}, {"to", gradeTo(i)}});
    return grades;
}

nlohmann::json gradesDescriptionJson() {
    nlohmann::json units = nlohmann::json::array();
    for (std::size_t unit = 0; unit <= kUnitFactors.size(); ++unit) {
        nlohmann::json bounds = nlohmann::json::array();
        for (std::size_t i = 0; i < kGradeFrom.size(); ++i) {
            const double from = kGradeFrom[i];
            const double to = gradeTo(i);
            if (unit == kUnitFactors.size()) {
                bounds.push_back({{"from", beaufortOf(from)}, {"to", to == kOpenTop ? kOpenTop : beaufortOf(to)}});
            } else {
                const double f = kUnitFactors[unit];
                bounds.push_back({{"from", std::round(from * f)}, {"to", to == kOpenTop ? kOpenTop : std::round(to * f)}});
            }
        }
        units.push_back(bounds);
    }
    return units;
}

// Sums of one month of one year (or of all years).
struct MonthTally {
    std::array<double, kGradeFrom.size()> grades{};
    double samples = 0;
    double daySum = 0, dayCount = 0;
    double nightSum = 0, nightCount = 0;
    std::array<std::array<double, kGradeFrom.size()>, 16> rose{};

    void add(const MonthTally& other) {
        for (std::size_t i = 0; i < grades.size(); ++i) grades[i] += other.grades[i];
        for (std::size_t d = 0; d < rose.size(); ++d)
            for (std::size_t i = 0; i < grades.size(); ++i) rose[d][i] += other.rose[d][i];
        samples += other.samples;
        daySum += other.daySum, dayCount += other.dayCount;
        nightSum += other.nightSum, nightCount += other.nightCount;
    }
};

using YearTally = std::array<MonthTally, 12>;

double utcOfDate(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return static_cast<double>(timegm(&tm));
}

// Every three hours of the month at the place, and its day and night temperatures.
MonthTally tallyMonth(const WeatherModel& weather, double lat, double lon, int year, int month) {
    MonthTally tally;
    const double start = utcOfDate(year, month, 1);
    const double end = month == 12 ? utcOfDate(year + 1, 1, 1) : utcOfDate(year, month + 1, 1);
    for (double t = start; t < end; t += 3 * kWindStatHour) {
        const Weather w = weather.at(lat, lon, t);
        const std::size_t grade = gradeIndexOf(w.windSpeed);
        tally.grades[grade] += 1;
        const auto sector = static_cast<std::size_t>(std::lround(w.windDirection / 22.5)) % 16;
        tally.rose[sector][grade] += 1;
        tally.samples += 1;
    }
    const double sunOffset = lon / 15 * kWindStatHour;
    for (double day = start; day < end; day += kWindStatDay) {
        tally.daySum += weather.at(lat, lon, day + 14 * kWindStatHour - sunOffset).temperature + kKelvinOffset;
        tally.dayCount += 1;
        tally.nightSum += weather.at(lat, lon, day + 3 * kWindStatHour - sunOffset).temperature + kKelvinOffset;
        tally.nightCount += 1;
    }
    return tally;
}

double roundedShare(double part, double whole) { return whole > 0 ? std::round(part / whole * 10000) / 10000 : 0; }

nlohmann::json yearJson(const YearTally& year, int onlyMonth) {
    nlohmann::json windStat = nlohmann::json::object();
    nlohmann::json day = nlohmann::json::object();
    nlohmann::json night = nlohmann::json::object();
    MonthTally all;
    for (int m = 1; m <= 12; ++m) {
        if (onlyMonth && m != onlyMonth) continue;
        const MonthTally& t = year[static_cast<std::size_t>(m - 1)];
        all.add(t);
        nlohmann::json shares = nlohmann::json::array();
        for (double count : t.grades) shares.push_back(roundedShare(count, t.samples));
        windStat[std::to_string(m)] = shares;
        day[std::to_string(m)] = t.dayCount > 0 ? std::round(t.daySum / t.dayCount * 100) / 100 : 0;
        night[std::to_string(m)] = t.nightCount > 0 ? std::round(t.nightSum / t.nightCount * 100) / 100 : 0;
    }
    nlohmann::json rose = nlohmann::json::object();
    for (std::size_t d = 0; d < all.rose.size(); ++d) {
        nlohmann::json values = nlohmann::json::array();
        for (double count : all.rose[d]) values.push_back(roundedShare(count, all.samples));
        char key[16];
        std::snprintf(key, sizeof key, "%g", static_cast<double>(d) * 22.5);
        rose[key] = values;
    }
    return {{"windStat", windStat}, {"temp", {{"day", day}, {"night", night}}}, {"windRose", rose}};
}

RpcReply fullStatistics(const RpcCall& call) {
    const auto lat = call.number("lat");
    const auto lon = call.number("lon");
    if (!lat || !lon) return RpcReply::failure("lat and lon are required");
    int month = 0;
    if (call.has("month")) {
        const auto m = call.integer("month");
        if (!m || *m < 1 || *m > 12) return RpcReply::failure("month must be 1 ... 12");
        month = static_cast<int>(*m);
    }
    const auto now = static_cast<std::time_t>(call.backend().now());
    std::tm today{};
    gmtime_r(&now, &today);
    const int lastYear = today.tm_year + 1900 - 1;

    nlohmann::json fullStat = nlohmann::json::object();
    YearTally allYears{};
    for (int year = lastYear - kWindStatYears + 1; year <= lastYear; ++year) {
        YearTally tally{};
        for (int m = 1; m <= 12; ++m) {
            if (month && m != month) continue;
            tally[static_cast<std::size_t>(m - 1)] = tallyMonth(call.backend().weather(), *lat, *lon, year, m);
            allYears[static_cast<std::size_t>(m - 1)].add(tally[static_cast<std::size_t>(m - 1)]);
        }
        fullStat[std::to_string(year)] = yearJson(tally, month);
    }
    fullStat["0"] = yearJson(allYears, month);
    return RpcReply::success(
        {{"windStat", {{"grades", gradesJson()}, {"gradesDescription", gradesDescriptionJson()}, {"fullStat", fullStat}}}});
}

// --- The measured series -------------------------------------------------------------------------

std::string windStatChecksumPrefix() {
    if (const char* env = std::getenv("KELVRA_WIND_STAT_CHECKSUM_PREFIX"); env && *env) return env;
    std::filesystem::path resources = KELVRA_SOURCE_RESOURCES_DIR;
    if (const char* dir = std::getenv("KELVRA_RESOURCES"); dir && *dir) resources = dir;
    std::ifstream in(resources / "config" / "services.json", std::ios::binary);
    const auto file = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    const auto it = file.is_object() ? file.find("windStatChecksumPrefix") : file.end();
    return file.is_object() && it != file.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string sixDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

RpcReply histData(const RpcCall& call) {
    const auto lat = call.number("lat");
    const auto lon = call.number("lon");
    const auto from = call.integer("tsFrom");
    const auto to = call.integer("tsTo");
    if (!lat || !lon || !from || !to) return RpcReply::failure("lat, lon, tsFrom and tsTo are required");
    static const std::string prefix = windStatChecksumPrefix();
    const std::string expected =
        md5Hex(prefix + sixDecimals(*lat) + sixDecimals(*lon) + std::to_string(*from) + std::to_string(*to));
    if (call.param("checksum") != expected) return RpcReply::failure("Wrong checksum");

    nlohmann::json stat = nlohmann::json::object();
    const double first = std::ceil(static_cast<double>(*from) / kWindStatHour) * kWindStatHour;
    const double last = std::min(static_cast<double>(*to), first + kWindStatMaxSpan);
    for (double t = first; t <= last; t += kWindStatHour) {
        const Weather w = call.backend().weather().at(*lat, *lon, t);
        stat[std::to_string(static_cast<long long>(t))] = {{"WIND_SPEED", w.windSpeed},
                                                           {"WIND_GUST", w.windGust},
                                                           {"WIND_DIRECTION", w.windDirection},
                                                           {"TEMPERATURE", w.temperature + kKelvinOffset},
                                                           {"PRESSURE", w.pressure * 100},
                                                           {"PRATE", w.precipitation / kWindStatHour}};
    }
    return RpcReply::success({{"stat", stat}});
}

const Family kWindStat("wind_stat", [](Registry& r) {
    r.method("windStat_fullStatistics", fullStatistics);
    r.method("windStat_histData", histData);
});

}  // namespace
}  // namespace kelvra::devbackend

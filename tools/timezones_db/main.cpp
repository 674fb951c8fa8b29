// Writes timezonesDB.json from tzdata's zone1970.tab: one entry {"latitude", "longitude", "zone"}
// per row, at the zone's principal location.
//
// A zone that ICU does not know (tzdata can be newer than ICU) is replaced by a known zone with the
// same clocks today, from the table below, else by the nearest known zone of the same country, so
// that a place there gets a sensible zone rather than the system's. Rows that cannot be read are
// reported and left out.
//
// Usage: timezones_db_generator <zone1970.tab> <timezonesDB.json>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/time_zone.h"

namespace {

using kelvra::TimeZone;

// Zones newer than some ICU releases, and a zone with the same offsets and rules since then.
const std::map<std::string, std::string> kSameClocks = {
    {"America/Ciudad_Juarez", "America/Denver"},      // US Mountain time since 2022-11-30
    {"America/Coyhaique", "America/Punta_Arenas"},    // UTC-3 all year since 2025-03
};

struct Row {
    std::vector<std::string> countries;
    double latitude = 0;
    double longitude = 0;
    std::string zone;
};

// ±DDMM or ±DDMMSS (latitude), ±DDDMM or ±DDDMMSS (longitude), as decimal degrees.
std::optional<double> readAngle(std::string_view text, std::size_t degreeDigits) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    const bool negative = text[0] == '-';
    const std::string_view digits = text.substr(1);
    if (digits.size() != degreeDigits + 2 && digits.size() != degreeDigits + 4) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (digits[i] - '0');
        return value;
    };
    const int degrees = number(0, degreeDigits);
    const int minutes = number(degreeDigits, 2);
    const int seconds = digits.size() == degreeDigits + 4 ? number(degreeDigits + 2, 2) : 0;
    if (minutes >= 60 || seconds >= 60) return std::nullopt;
    const double value = degrees + minutes / 60.0 + seconds / 3600.0;
    return negative ? -value : value;
}

std::optional<Row> readRow(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (fields.size() < 3) return std::nullopt;
    const std::string& coordinates = fields[1];
    const auto split = coordinates.find_first_of("+-", 1);
    if (split == std::string::npos) return std::nullopt;
    auto lat = readAngle(std::string_view(coordinates).substr(0, split), 2);
    auto lon = readAngle(std::string_view(coordinates).substr(split), 3);
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return std::nullopt;
    Row row;
    std::stringstream countries(fields[0]);
    for (std::string code; std::getline(countries, code, ',');) row.countries.push_back(code);
    row.latitude = *lat;
    row.longitude = *lon;
    row.zone = fields[2];
    return row;
}

std::optional<std::string> knownReplacement(const Row& row, const std::vector<Row>& rows) {
    if (auto it = kSameClocks.find(row.zone); it != kSameClocks.end() && TimeZone::isKnown(it->second)) {
        return it->second;
    }
    const Row* nearest = nullptr;
    double best = 0;
    for (const auto& other : rows) {
        if (&other == &row || !TimeZone::isKnown(other.zone) || other.countries.empty() || row.countries.empty() ||
            other.countries.front() != row.countries.front()) {
            continue;
        }
        const double d = std::hypot(other.latitude - row.latitude,
                                    (other.longitude - row.longitude) * std::cos(row.latitude * 3.14159265358979323846 / 180));
        if (!nearest || d < best) {
            nearest = &other;
            best = d;
        }
    }
    if (nearest) return nearest->zone;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: timezones_db_generator <zone1970.tab> <timezonesDB.json>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "timezones_db_generator: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<Row> rows;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        if (auto row = readRow(line)) {
            rows.push_back(std::move(*row));
        } else {
            std::cerr << "timezones_db_generator: line " << lineNumber << " left out: " << line << "\n";
        }
    }

    auto entries = nlohmann::json::array();
    for (const auto& row : rows) {
        std::string zone = row.zone;
        if (!TimeZone::isKnown(zone)) {
            auto replacement = knownReplacement(row, rows);
            if (!replacement) {
                std::cerr << "timezones_db_generator: " << zone << " is unknown to ICU; left out\n";
                continue;
            }
            std::cerr << "timezones_db_generator: " << zone << " is unknown to ICU; using " << *replacement << "\n";
            zone = *replacement;
        }
        entries.push_back({{"latitude", row.latitude}, {"longitude", row.longitude}, {"zone", zone}});
    }
    if (entries.empty()) {
        std::cerr << "timezones_db_generator: no zones in " << argv[1] << "\n";
        return 1;
    }

    const std::string target = argv[2];
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << entries.dump(1) << "\n";
        if (!out) {
            std::cerr << "timezones_db_generator: cannot write " << temporary << "\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::cerr << "timezones_db_generator: cannot write " << target << "\n";
        return 1;
    }
    return 0;
}

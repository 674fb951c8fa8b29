/*
 * Turns links into query texts and back. The static builder functions set just the fields they are
 * given, build() copies them into a link, urlString() writes the present ones, and fromURLString()
 * collects the pairs in a map before picking out the known keys. Throughout, an absent value
 * differs from an empty one: an absent value has no key in the text, an empty one has a key with
 * nothing after its "=".
 */
#include "app/root/klv_app_link.h"

#include <map>
#include <ostream>
#include <vector>

#include "app/categories/safe_values.h"
#include "app/data/klv_api_request_format.h"
#include "platform/foundation/format.h"
#include "platform/foundation/percent_encoding.h"

namespace kelvra {

namespace {

// Empty parts are kept and there is at least one part: "a&&b" gives three, an empty text gives one
// empty part. The parts are views into the given text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Digits past the sixth decimal are lost: 55.1234567 is written as 55.123457, so a coordinate read
// back may differ slightly from the one written.
std::string coordinateText(double value) { return stringWithFormat("%lf", {FormatArg(value)}); }

}  // namespace

std::string KLVAppLink::urlString() const {
    // Keys in a fixed order so that equal links write equal texts.
    std::map<std::string, std::string> values;
    // The order of these lines doesn't matter: the map is walked by sorted key, so the text runs
    // lat, lon, meteostation, name, prefix, report, spot. A changed key name would change the text
    // of row identifiers too.
    if (prefix) values["prefix"] = *prefix;
    if (spotID) values["spot"] = *spotID;
    if (meteostationID) values["meteostation"] = *meteostationID;
    if (reportID) values["report"] = *reportID;
    if (location) {
        values["lat"] = coordinateText(location->coordinate().latitude);
        values["lon"] = coordinateText(location->coordinate().longitude);
    }
    if (name) values["name"] = *name;
    std::string out = "?";
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) out += '&';
        first = false;
        out += KLVEscapedString(key);
        out += '=';
        out += KLVEscapedString(value);
    }
    return out;
}

KLVAppLink KLVAppLink::fromURLString(const std::string& text) {
    KLVAppLink link;
    const auto question = text.find('?');
    if (question == std::string::npos || question + 1 >= text.size()) return link;
    // The transparent comparison lets take() search with a plain C string without building a
    // std::string.
    std::map<std::string, std::string, std::less<>> pairs;
    for (auto piece : split(std::string_view(text).substr(question + 1), '&')) {
        const auto parts = split(piece, '=');
        // "spot" has one part and "spot=4=2" has three, so both are skipped; "spot=" has two and
        // gives a present but empty spot.
        if (parts.size() != 2) continue;
        pairs[std::string(parts[0])] = std::string(parts[1]);
    }
    auto take = [&](const char* key) -> std::optional<std::string> {
        auto it = pairs.find(key);
        if (it == pairs.end()) return std::nullopt;
        return it->second;
    };
    link.spotID = take("spot");
    link.meteostationID = take("meteostation");
    link.reportID = take("report");
    link.prefix = take("prefix");
    const auto lat = take("lat");
    const auto lon = take("lon");
    // A coordinate needs both halves; with only "lat" or only "lon" the link has no location. The
    // texts are wrapped as JSON values because that is what doubleValueSafe is given.
    if (lat && lon) link.location = Location(doubleValueSafe(nlohmann::json(*lat)), doubleValueSafe(nlohmann::json(*lon)));
    if (auto n = take("name")) link.name = percentDecoded(*n);
    return link;
}

// Locations count as equal when their coordinates are, whatever else a Location holds. Once both
// are known to be present or both absent, testing x alone is enough.
bool operator==(const KLVAppLink& a, const KLVAppLink& b) {
    auto sameLocation = [](const std::optional<Location>& x, const std::optional<Location>& y) {
        if (x.has_value() != y.has_value()) return false;
        return !x || x->coordinate() == y->coordinate();
    };
    return a.spotID == b.spotID && a.meteostationID == b.meteostationID && a.reportID == b.reportID &&
           a.prefix == b.prefix && a.name == b.name && sameLocation(a.location, b.location);
}

std::ostream& operator<<(std::ostream& os, const KLVAppLink& link) { return os << "KLVAppLink" << link.urlString(); }

// Copies rather than moves, so a builder can be changed and built again.
KLVAppLink KLVAppLinkBuilder::build() const {
    KLVAppLink link;
    link.prefix = prefix;
    link.spotID = spotID;
    link.meteostationID = meteostationID;
    link.reportID = reportID;
    link.location = location;
    link.name = name;
    return link;
}

KLVAppLink KLVAppLinkBuilder::appLinkForSpotID(const std::string& spotID) {
    KLVAppLinkBuilder b;
    b.spotID = spotID;
    return b.build();
}

KLVAppLink KLVAppLinkBuilder::appLinkForSpotID(const std::string& spotID, const std::string& prefix) {
    KLVAppLinkBuilder b;
    b.spotID = spotID;
    b.prefix = prefix;
    return b.build();
}

// The second text is the report here but the prefix in the two-text overload. Leaving out the last
// argument still compiles and turns the report into a prefix.
KLVAppLink KLVAppLinkBuilder::appLinkForSpotID(const std::string& spotID, const std::string& reportID,
                                               const std::string& prefix) {
    KLVAppLinkBuilder b;
    b.spotID = spotID;
    b.reportID = reportID;
    b.prefix = prefix;
    return b.build();
}

KLVAppLink KLVAppLinkBuilder::appLinkForMeteostationID(const std::string& meteostationID) {
    KLVAppLinkBuilder b;
    b.meteostationID = meteostationID;
    return b.build();
}

KLVAppLink KLVAppLinkBuilder::appLinkForMeteostationID(const std::string& meteostationID,
                                                       const std::string& prefix) {
    KLVAppLinkBuilder b;
    b.meteostationID = meteostationID;
    b.prefix = prefix;
    return b.build();
}

// The text after the coordinate is the prefix, not the place name; a name needs the overload with
// two texts.
KLVAppLink KLVAppLinkBuilder::appLinkForCoordinate(LocationCoordinate2D coordinate, const std::string& prefix) {
    KLVAppLinkBuilder b;
    b.location = Location(coordinate);
    b.prefix = prefix;
    return b.build();
}

// The name comes before the prefix: "Bay", "history" gives name=Bay and prefix=history.
KLVAppLink KLVAppLinkBuilder::appLinkForCoordinate(LocationCoordinate2D coordinate, const std::string& name,
                                                   const std::string& prefix) {
    KLVAppLinkBuilder b;
    b.location = Location(coordinate);
    b.name = name;
    b.prefix = prefix;
    return b.build();
}

}  // namespace kelvra

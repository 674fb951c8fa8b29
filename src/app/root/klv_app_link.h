#pragma once
// The application's in-app link: a few named values (spot, station, report, coordinate, place
// name and a grouping prefix) written as a query string and read back. Lists use it as the
// identifier of their rows; the deep-link and user-activity handlers build links to drive the
// root router. Immutable values: made and read on any thread.
//
//   KLVAppLinkBuilder::appLinkForSpotID("42", "history").urlString()   "?prefix=history&spot=42"
//   KLVAppLink::fromURLString("kelvraapp://x?spot=42").spotID          "42"

#include <iosfwd>
#include <optional>
#include <string>

#include "platform/services/location_source.h"

namespace kelvra {

struct KLVAppLink {
    // Query keys: "spot", "meteostation", "report", "prefix", "lat" and "lon", "name".
    std::optional<std::string> spotID;
    std::optional<std::string> meteostationID;
    std::optional<std::string> reportID;
    // A grouping word that keeps row identifiers of different lists apart ("history").
    std::optional<std::string> prefix;
    std::optional<Location> location;
    // The place name of a free coordinate.
    std::optional<std::string> name;

    // "?" and the present values as key=value pairs joined by "&", keys and values percent-escaped;
    // the coordinate written with six decimals. A link without values is "?".
    std::string urlString() const;

    // Reads the text after the first "?": pieces split at "&", each split at "="; a piece of
    // exactly two parts is a key and its value (a later key wins), others are ignored. Only the
    // name is percent-decoded. Without a "?", or with "?" as the last character, no values.
    static KLVAppLink fromURLString(const std::string& text);

    friend bool operator==(const KLVAppLink& a, const KLVAppLink& b);
};

std::ostream& operator<<(std::ostream& os, const KLVAppLink& link);

class KLVAppLinkBuilder {
public:
    std::optional<std::string> prefix;
    std::optional<std::string> spotID;
    std::optional<std::string> meteostationID;
    std::optional<std::string> reportID;
    std::optional<Location> location;
    std::optional<std::string> name;

    KLVAppLink build() const;

    static KLVAppLink appLinkForSpotID(const std::string& spotID);
    static KLVAppLink appLinkForSpotID(const std::string& spotID, const std::string& prefix);
    static KLVAppLink appLinkForSpotID(const std::string& spotID, const std::string& reportID,
                                       const std::string& prefix);
    static KLVAppLink appLinkForMeteostationID(const std::string& meteostationID);
    static KLVAppLink appLinkForMeteostationID(const std::string& meteostationID, const std::string& prefix);
    static KLVAppLink appLinkForCoordinate(LocationCoordinate2D coordinate, const std::string& prefix);
    static KLVAppLink appLinkForCoordinate(LocationCoordinate2D coordinate, const std::string& name,
                                           const std::string& prefix);
};

}  // namespace kelvra

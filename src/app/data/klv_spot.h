#pragma once
// The entities of the spots-and-stations database: spots, weather stations and the two
// single-record classes that hold the time of the last synchronisation of each. They also carry
// the mapping from the backend's JSON objects, the normalised search name, the sport tags and the
// conversion to the view model in which spots and stations leave the thread that read them.
//
// Threads: an entity read from the database is a copy that belongs to the reading thread; other
// threads receive view models, identifiers or `clearCopy()`. The class functions that touch the
// database use the calling thread's instance (KLVRealmManager::realm()).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"
#include "platform/store/entity.h"

namespace kelvra {

// Sport tag bits of a spot (the session's activity mask and the map's filter use the same bits).
enum KLVSpotTag : std::int32_t {
    KLVSpotTagSkiResort = 2,
    KLVSpotTagBrandSpot = 4,
    KLVSpotTagKite = 8,
    KLVSpotTagSurf = 16,
    KLVSpotTagOther = 32,
    KLVSpotTagFishing = 64,
    KLVSpotTagMarina = 128,
};

class KLVSpot {
public:
    std::int32_t spotID = 0;
    float lat = 0;
    float lon = 0;
    std::optional<std::string> name;           // required when stored
    std::optional<std::string> searchAliases;  // indexed
    std::optional<std::string> searchName;     // indexed
    std::optional<std::string> timeZoneName;
    std::int32_t favoriteCount = 0;
    std::int32_t tags = 0;
    bool deleted = false;  // not stored: only while a backend object is applied

    // A new unmanaged spot from a backend object.
    static KLVSpot spotByDict(const nlohmann::json& dict);
    // The tag bits of the object's "types" list; 0 when "types" is not a list.
    static std::int32_t tagsFromBackendObject(const nlohmann::json& dict);

    // The search name: the name's tokens with their diacritic-free forms, joined by single spaces,
    // with a space before and after (" snow kite spot snowkite "); none without a name.
    static std::optional<std::string> getNameForSearchFromName(const std::optional<std::string>& name);
    // Lower-cased, then cut at every punctuation and white-space character (not line breaks);
    // neighbouring separators give empty tokens.
    static std::vector<std::string> getTokensFromString(std::string_view text);
    // The tokens of the text and of its diacritic-free form, without duplicates.
    static std::vector<std::string> getTokensAndExtendWithDiacriticInsensitiveFromString(std::string_view text);
    // The tokens plus each token's transliteration to Latin without marks, where it differs.
    static std::vector<std::string> extendTokensWithDiactricIntensitiveTokens(const std::vector<std::string>& tokens);

    // The spot id in decimal.
    std::string ID() const;
    std::string description() const;
    KLVSpotViewModel spotViewModel() const;
    // Metres from the user's current position, or none while the position is unknown (see
    // setCurrentPositionProvider).
    std::optional<double> distanceMeter() const;
    KLVSpot clearCopy() const;

    friend bool operator==(const KLVSpot& a, const KLVSpot& b) { return a.ID() == b.ID(); }

    // Where `distanceMeter` reads the user's position (the location manager installs it).
    using PositionProvider = std::function<std::optional<KLVCoordinate2D>()>;
    static void setCurrentPositionProvider(PositionProvider provider);
};

std::ostream& operator<<(std::ostream& os, const KLVSpot& spot);

class KLVMeteostation {
public:
    std::optional<std::string> meteostationID;  // primary key, required
    std::optional<std::string> name;            // required when stored
    float latitude = 0;
    float longitude = 0;
    std::int32_t favoriteCount = 0;
    std::optional<std::string> searchAliases;   // indexed
    std::optional<std::string> searchName;      // indexed
    std::optional<std::string> timeZoneName;
    std::int32_t disabled = 0;

    // A new unmanaged station from a backend object; the name is simplified, the search name is
    // made from the unsimplified name.
    static KLVMeteostation meteostationByDict(const nlohmann::json& dict);
    // Up to `limit` enabled stations within 0.3 degrees of the coordinate, nearest first, read
    // from the calling thread's spots database (empty when it cannot be read).
    static std::vector<KLVSpotViewModel> meteostationsNearCoord(KLVCoordinate2D coordinate, std::size_t limit);

    KLVSpotViewModel spotViewModel() const;
    KLVMeteostation clearCopy() const;
};

std::ostream& operator<<(std::ostream& os, const KLVMeteostation& station);

// The time of the last complete synchronisation, seconds since 1970 (one record with ID 1).
class KLVSpotLastUpdateTimestamp {
public:
    std::int32_t ID = 1;
    std::int64_t timestamp = 0;

    // 0 when there is no record (or the database cannot be read).
    static std::int64_t lastSpotUpdateTimestamp();
    static Result<void> setLastSpotUpdateTimestamp(std::int64_t timestamp);
};

class KLVMeteostationLastUpdateTimestamp {
public:
    std::int32_t ID = 1;
    std::int64_t timestamp = 0;

    static std::int64_t lastSpotUpdateTimestamp();
    static Result<void> setLastSpotUpdateTimestamp(std::int64_t timestamp);
};

}  // namespace kelvra

template <>
struct kelvra::store::EntityTraits<kelvra::KLVSpot> {
    static const EntitySchema<KLVSpot>& schema();
};
template <>
struct kelvra::store::EntityTraits<kelvra::KLVMeteostation> {
    static const EntitySchema<KLVMeteostation>& schema();
};
template <>
struct kelvra::store::EntityTraits<kelvra::KLVSpotLastUpdateTimestamp> {
    static const EntitySchema<KLVSpotLastUpdateTimestamp>& schema();
};
template <>
struct kelvra::store::EntityTraits<kelvra::KLVMeteostationLastUpdateTimestamp> {
    static const EntitySchema<KLVMeteostationLastUpdateTimestamp>& schema();
};

/*
 * Builds spot and station records from backend JSON, declares how they are stored, and converts
 * both kinds into one shared view model. The search text is derived when a record is built from
 * JSON and then stored with it, so a change to the token rules reaches a row only when that row is
 * built again. The station search and the two update timestamps ask the realm manager for a
 * database on each call. The position provider behind the distance calculation is shared by all
 * threads and guarded by a mutex.
 */
#include "app/data/klv_spot.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <unordered_set>

#include "app/categories/safe_values.h"
#include "app/data/klv_realm_manager.h"
#include "platform/foundation/text.h"

namespace kelvra {

// ---- Schemas

const store::EntitySchema<KLVSpot>& store::EntityTraits<KLVSpot>::schema() {
    // `deleted` is not a stored property: spotByDict sets it from the backend's answer, and it
    // lives only as long as the object in memory.
    static const auto& s = store::lifelong(EntitySchema<KLVSpot>("KLVSpot")
                              .primaryKey("spotID", &KLVSpot::spotID)
                              .property("lat", &KLVSpot::lat)
                              .property("lon", &KLVSpot::lon)
                              .property("name", &KLVSpot::name, kRequired)
                              .property("searchAliases", &KLVSpot::searchAliases, kIndexed)
                              .property("searchName", &KLVSpot::searchName, kIndexed)
                              .property("timeZoneName", &KLVSpot::timeZoneName)
                              .property("favoriteCount", &KLVSpot::favoriteCount)
                              .property("tags", &KLVSpot::tags)
                              .ignored("deleted"));
    return s;
}

// Stations are keyed by text, spots by a number. The key is optional in the struct, hence the
// kRequired here.
const store::EntitySchema<KLVMeteostation>& store::EntityTraits<KLVMeteostation>::schema() {
    static const auto& s = store::lifelong(EntitySchema<KLVMeteostation>("KLVMeteostation")
                              .primaryKey("meteostationID", &KLVMeteostation::meteostationID, kRequired)
                              .property("name", &KLVMeteostation::name, kRequired)
                              .property("latitude", &KLVMeteostation::latitude)
                              .property("longitude", &KLVMeteostation::longitude)
                              .property("favoriteCount", &KLVMeteostation::favoriteCount)
                              .property("searchAliases", &KLVMeteostation::searchAliases, kIndexed)
                              .property("searchName", &KLVMeteostation::searchName, kIndexed)
                              .property("timeZoneName", &KLVMeteostation::timeZoneName)
                              .property("disabled", &KLVMeteostation::disabled));
    return s;
}

const store::EntitySchema<KLVSpotLastUpdateTimestamp>& store::EntityTraits<KLVSpotLastUpdateTimestamp>::schema() {
    static const auto& s = store::lifelong(EntitySchema<KLVSpotLastUpdateTimestamp>("KLVSpotLastUpdateTimestamp")
                              .primaryKey("ID", &KLVSpotLastUpdateTimestamp::ID)
                              .property("timestamp", &KLVSpotLastUpdateTimestamp::timestamp));
    return s;
}

const store::EntitySchema<KLVMeteostationLastUpdateTimestamp>&
store::EntityTraits<KLVMeteostationLastUpdateTimestamp>::schema() {
    static const auto& s = store::lifelong(EntitySchema<KLVMeteostationLastUpdateTimestamp>("KLVMeteostationLastUpdateTimestamp")
                              .primaryKey("ID", &KLVMeteostationLastUpdateTimestamp::ID)
                              .property("timestamp", &KLVMeteostationLastUpdateTimestamp::timestamp));
    return s;
}

namespace {

// Finding nothing under the key gives none rather than an empty text, so a stored record can tell
// the two apart.
std::optional<std::string> optionalText(const nlohmann::json& dict, std::string_view key) {
    const auto* v = klvValueForKey(dict, key);
    if (!v) return std::nullopt;
    return stringValueSafe(v);
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty: an empty text is found at every position and the
    // loop would never end.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

// Keeps the first occurrence of each token in its original order; the set only answers whether a
// token was seen.
std::vector<std::string> withoutDuplicates(const std::vector<std::string>& tokens) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& t : tokens) {
        if (seen.insert(t).second) out.push_back(t);
    }
    return out;
}

std::mutex& positionMutex() {
    static std::mutex m;
    return m;
}
// Hands out a reference to the shared provider, so hold positionMutex() for as long as the
// reference is used.
KLVSpot::PositionProvider& positionProvider() {
    static KLVSpot::PositionProvider p;
    return p;
}

}  // namespace

// ---- KLVSpot

std::int32_t KLVSpot::tagsFromBackendObject(const nlohmann::json& dict) {
    // Tags are bit flags joined with OR: ["kite", "surf", "golf"] gives Kite, Surf and Other
    // together. A missing list, a list of another type or an empty one gives 0, not Other.
    const auto* types = klvValueForKey(dict, "types");
    if (!types || !types->is_array()) return 0;
    std::int32_t tags = 0;
    for (const auto& t : *types) {
        if (!t.is_string()) continue;  // only texts name a sport
        const std::string type = text::lowercase(t.get<std::string>());
        if (type == "ski-resort") tags |= KLVSpotTagSkiResort;
        else if (type == "brand-spot") tags |= KLVSpotTagBrandSpot;
        else if (type == "kite") tags |= KLVSpotTagKite;
        else if (type == "surf") tags |= KLVSpotTagSurf;
        else if (type == "fish") tags |= KLVSpotTagFishing;
        else if (type == "marina") tags |= KLVSpotTagMarina;
        else tags |= KLVSpotTagOther;
    }
    return tags;
}

KLVSpot KLVSpot::spotByDict(const nlohmann::json& dict) {
    KLVSpot s;
    s.spotID = intValueSafe(klvValueForKey(dict, "id"));
    s.name = optionalText(dict, "name");
    s.lat = floatValueSafe(klvValueForKey(dict, "lat"));
    s.lon = floatValueSafe(klvValueForKey(dict, "lon"));
    s.favoriteCount = intValueSafe(klvValueForKey(dict, "favoriteCount"));
    s.deleted = boolValueSafe(klvValueForKey(dict, "deleted"));
    s.tags = tagsFromBackendObject(dict);
    // Reads s.name, so the name has to be set first. The aliases below are stored as the backend
    // sent them, without this token treatment.
    s.searchName = getNameForSearchFromName(s.name);
    s.searchAliases = optionalText(dict, "aliases");
    s.timeZoneName = optionalText(dict, "tz_name");
    return s;
}

std::vector<std::string> KLVSpot::getTokensFromString(std::string_view input) {
    return text::splitOnPunctuationAndWhitespace(text::lowercase(input));
}

// Produces the folded words first, then those original words that differ from them. "snowkite
// hill" becomes "snow kite hill snowkite hill" and, without duplicates, the tokens snow, kite,
// hill, snowkite.
std::vector<std::string> KLVSpot::getTokensAndExtendWithDiacriticInsensitiveFromString(std::string_view input) {
    std::string folded = text::foldDiacritics(input);
    // Both replacements match lower-case text only; getNameForSearchFromName lower-cases the name
    // before it calls.
    replaceAll(folded, "æ", "ae");
    replaceAll(folded, "snowkite", "snow kite");
    // Without this space the last folded word and the first original word would merge into one
    // token.
    folded += ' ';
    folded += input;
    return withoutDuplicates(getTokensFromString(folded));
}

std::vector<std::string> KLVSpot::extendTokensWithDiactricIntensitiveTokens(const std::vector<std::string>& tokens) {
    // The originals stay in front and differing Latin forms are appended. Duplicates are not
    // removed, so two tokens with the same Latin form add it twice.
    std::vector<std::string> out = tokens;
    for (const auto& t : tokens) {
        std::string latin = text::latinWithoutMarks(t);
        if (latin != t) out.push_back(std::move(latin));
    }
    return out;
}

std::optional<std::string> KLVSpot::getNameForSearchFromName(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const auto tokens = getTokensAndExtendWithDiacriticInsensitiveFromString(text::lowercase(*name));
    // A space stands before and after each token, so a substring search for " hi" matches only at
    // the start of a word. "Snowkite Hill" gives " snow kite hill snowkite "; a name without
    // tokens gives two spaces, not none.
    std::string out = " ";
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i) out += ' ';
        out += tokens[i];
    }
    out += ' ';
    return out;
}

std::string KLVSpot::ID() const { return std::to_string(spotID); }

std::string KLVSpot::description() const {
    char coords[96];
    // 54.5 and 10.25 print as " (54.500000, 10.250000)". snprintf cuts a longer text to the buffer
    // instead of writing past it.
    std::snprintf(coords, sizeof coords, " (%lf, %lf)", static_cast<double>(lat), static_cast<double>(lon));
    return name.value_or("(null)") + coords;
}

KLVSpotViewModel KLVSpot::spotViewModel() const {
    KLVSpotViewModel m;
    m.ID = ID();
    m.name = name.value_or("");
    m.lat = lat;
    m.lon = lon;
    m.type = KLVSpotViewModelTypeSpot;
    m.favoriteCount = favoriteCount;
    m.tags = tags;
    // Works on m.name, already set above, so a missing name is simplified as an empty text.
    m.simplifiedName = KLVSpotViewModel::simplifyName(m.name);
    m.timeZoneName = timeZoneName.value_or("");
    return m;
}

std::optional<double> KLVSpot::distanceMeter() const {
    // The provider is copied under the lock and called after its release, so a slow provider
    // blocks nobody and one that calls setCurrentPositionProvider does not deadlock. A replaced
    // provider may therefore still be running on another thread; whatever it captures must outlive
    // that call.
    PositionProvider provider;
    {
        std::lock_guard lock(positionMutex());
        provider = positionProvider();
    }
    auto position = provider ? provider() : std::nullopt;
    if (!position) return std::nullopt;
    return KLVDistanceInMeters(*position, {lat, lon});
}

// An empty provider is allowed: distanceMeter then returns none.
void KLVSpot::setCurrentPositionProvider(PositionProvider provider) {
    std::lock_guard lock(positionMutex());
    positionProvider() = std::move(provider);
}

// Copies field by field into a new object; searchAliases and deleted keep their defaults. A new
// field is carried over only if it is added here.
KLVSpot KLVSpot::clearCopy() const {
    KLVSpot c;
    c.lat = lat;
    c.lon = lon;
    c.name = name;
    c.searchName = searchName;
    c.timeZoneName = timeZoneName;
    c.spotID = spotID;
    c.favoriteCount = favoriteCount;
    c.tags = tags;
    return c;
}

std::ostream& operator<<(std::ostream& os, const KLVSpot& spot) { return os << spot.description(); }

// ---- KLVMeteostation

KLVMeteostation KLVMeteostation::meteostationByDict(const nlohmann::json& dict) {
    KLVMeteostation m;
    m.meteostationID = optionalText(dict, "meteostationID");
    // Kept in a local because two forms are needed: the stored name is simplified, while the
    // search text below is built from the backend's wording.
    const auto name = optionalText(dict, "name");
    if (name) m.name = KLVSpotViewModel::simplifyName(*name);
    m.latitude = floatValueSafe(klvValueForKey(dict, "lat"));
    m.longitude = floatValueSafe(klvValueForKey(dict, "lon"));
    m.favoriteCount = intValueSafe(klvValueForKey(dict, "favoriteCount"));
    m.timeZoneName = optionalText(dict, "tz_name");
    // Stored as a number, which meteostationsNearCoord compares with 0 in its query.
    m.disabled = boolValueSafe(klvValueForKey(dict, "disabled")) ? 1 : 0;
    m.searchName = KLVSpot::getNameForSearchFromName(name);
    return m;
}

std::vector<KLVSpotViewModel> KLVMeteostation::meteostationsNearCoord(KLVCoordinate2D c, std::size_t limit) {
    using store::field;
    auto db = KLVRealmManager::realm();
    // A database that cannot be opened and a failed query both give an empty list, just like an
    // area without stations.
    if (!db) return {};
    // The box reaches 0.3 degrees each way, about 33 km north and south; east and west it shrinks
    // with latitude, to about 17 km at 60 degrees. It only preselects: no exact radius is applied
    // afterwards, so a station in a corner can be farther away than 33 km.
    auto stations = db->objects<KLVMeteostation>()
                        .filter(field("latitude") >= c.latitude - 0.3 && field("latitude") <= c.latitude + 0.3 &&
                                field("longitude") >= c.longitude - 0.3 && field("longitude") <= c.longitude + 0.3 &&
                                field("disabled") == 0)
                        .all();
    if (!stations) return {};
    std::vector<std::pair<float, KLVSpotViewModel>> keyed;
    for (const auto& s : *stations) {
        auto m = s.spotViewModel();
        // std::move is only a cast here: the model is moved inside emplace_back, after the
        // distance argument has been computed from it. Storing the distance spares the sort from
        // recomputing it at each comparison.
        keyed.emplace_back(static_cast<float>(KLVDistanceInMeters(c, m.coordinate())), std::move(m));
    }
    // Stations at equal distance keep the order in which the query returned them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<KLVSpotViewModel> out;
    for (std::size_t i = 0; i < keyed.size() && i < limit; ++i) out.push_back(std::move(keyed[i].second));
    return out;
}

KLVSpotViewModel KLVMeteostation::spotViewModel() const {
    KLVSpotViewModel m;
    m.ID = meteostationID.value_or("");
    m.name = name.value_or("");
    m.lat = latitude;
    m.lon = longitude;
    m.type = KLVSpotViewModelTypeMeteostation;
    m.favoriteCount = favoriteCount;
    m.timeZoneName = timeZoneName.value_or("");
    m.disabled = disabled > 0;
    m.simplifiedName = KLVSpotViewModel::simplifyName(m.name);
    return m;
}

// Carries over the key, name, position and disabled state; the other fields, among them the search
// texts and time zone, keep their defaults.
KLVMeteostation KLVMeteostation::clearCopy() const {
    KLVMeteostation c;
    c.meteostationID = meteostationID;
    c.name = name;
    c.latitude = latitude;
    c.longitude = longitude;
    c.disabled = disabled;
    return c;
}

std::ostream& operator<<(std::ostream& os, const KLVMeteostation& s) {
    return os << s.name.value_or("(null)") << " [" << s.meteostationID.value_or("") << "] (" << s.latitude << ", "
              << s.longitude << ")";
}

// ---- Last update timestamps

namespace {

template <class T>
std::int64_t readTimestamp() {
    auto db = KLVRealmManager::realm();
    if (!db) return 0;
    auto record = db->object<T>(1);
    // The first test catches a failed read, the second a missing row. Both give 0, as does a
    // database that cannot be opened, so callers cannot tell these cases from a stored 0.
    if (!record || !*record) return 0;
    return (*record)->timestamp;
}

template <class T>
Result<void> writeTimestamp(std::int64_t timestamp) {
    auto db = KLVRealmManager::realm();
    if (!db) return db.error();
    T record;
    // Each record type holds its timestamp in one row with key 1, the key readTimestamp asks for,
    // so addOrUpdate overwrites it instead of adding rows. Unlike the reader, this passes failures
    // on to the caller.
    record.ID = 1;
    record.timestamp = timestamp;
    return db->write([&](store::WriteTransaction& tx) { return tx.addOrUpdate(record); });
}

}  // namespace

std::int64_t KLVSpotLastUpdateTimestamp::lastSpotUpdateTimestamp() { return readTimestamp<KLVSpotLastUpdateTimestamp>(); }
Result<void> KLVSpotLastUpdateTimestamp::setLastSpotUpdateTimestamp(std::int64_t timestamp) {
    return writeTimestamp<KLVSpotLastUpdateTimestamp>(timestamp);
}
// Despite the "Spot" in its name, this reads the stations' own row; the spots' timestamp is
// separate.
std::int64_t KLVMeteostationLastUpdateTimestamp::lastSpotUpdateTimestamp() {
    return readTimestamp<KLVMeteostationLastUpdateTimestamp>();
}
Result<void> KLVMeteostationLastUpdateTimestamp::setLastSpotUpdateTimestamp(std::int64_t timestamp) {
    return writeTimestamp<KLVMeteostationLastUpdateTimestamp>(timestamp);
}

}  // namespace kelvra

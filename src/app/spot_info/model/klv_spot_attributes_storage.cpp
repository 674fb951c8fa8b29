/*
 * Gives typed answers about a spot, such as its lift heights, ski season or sponsor text, from a
 * flat list of keyed attributes. The constructor indexes the list by full key once; a getter then
 * joins collection and key, finds the attribute and takes its value only if it has the expected
 * type. Some getters go on to convert the text to a number, a flag or an address. Optional results
 * can show that an attribute is missing, whereas the plain numeric and boolean ones fold that case
 * into an ordinary value.
 */
#include "app/spot_info/model/klv_spot_attributes_storage.h"

#include "app/categories/foundation_helpers.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/locale.h"

#include <cctype>

namespace kelvra {

namespace {

const std::string& skiResort() { return KLVSpotAttributesStorage::skiResortCollectionName(); }
const std::string& brandSpot() { return KLVSpotAttributesStorage::brandSpotCollectionName(); }

std::string lowercasedAscii(std::string text) {
    // The cast to unsigned char matters for bytes above 127, since std::tolower is undefined for
    // negative values other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The boolean reading of a text: white space, an optional sign and leading zeros are skipped, then
// Y, y, T, t or a digit 1 to 9 means true.
bool spotInfoBoolValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // Text that runs out here, such as "0" or "-00", is false. " -012" gets past the space, sign
    // and zero to '1' and is true; "0.5" stops at '.' and is false.
    if (i >= text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

}  // namespace

const std::string& KLVSpotAttributesStorage::skiResortCollectionName() {
    static const std::string name = "ski-resort";
    return name;
}

const std::string& KLVSpotAttributesStorage::brandSpotCollectionName() {
    static const std::string name = "brand-spot";
    return name;
}

std::string KLVSpotAttributesStorage::fullKey(const std::string& key, const std::string& collection) {
    // For example "photos" in "ski-resort" becomes "ski-resort-photos"; with no collection the key
    // is used bare, without a leading dash.
    return collection.empty() ? key : collection + "-" + key;
}

KLVSpotAttributesStorage::KLVSpotAttributesStorage(std::vector<KLVEntityAttribute> attributes)
    : attributes_(std::move(attributes)) {
    p_generateDictionary();
}

void KLVSpotAttributesStorage::p_generateDictionary() {
    // When two attributes have the same key the later one wins. The dictionary holds positions, so
    // any change to the order or number of attributes_ would need it rebuilt.
    for (std::size_t i = 0; i < attributes_.size(); ++i) attributesDictionary_[attributes_[i].key()] = i;
}

const KLVEntityAttribute* KLVSpotAttributesStorage::attributeForKey(const std::string& key) const {
    const auto it = attributesDictionary_.find(key);
    // The pointer leads into attributes_, so it must not be kept longer than this storage; null
    // means the key is unknown.
    return it == attributesDictionary_.end() ? nullptr : &attributes_[it->second];
}

const KLVEntityAttribute* KLVSpotAttributesStorage::attributeForKey(const std::string& key,
                                                                     const std::string& collection) const {
    return attributeForKey(fullKey(key, collection));
}

std::optional<double> KLVSpotAttributesStorage::numberAttributeForKey(const std::string& key,
                                                                      const std::string& collection) const {
    const KLVEntityAttribute* attribute = attributeForKey(key, collection);
    // An attribute without a number is treated like a missing one: a height sent as text is not
    // converted here.
    if (!attribute || !attribute->number()) return std::nullopt;
    return *attribute->number();
}

std::optional<std::string> KLVSpotAttributesStorage::stringAttributeForKey(const std::string& key,
                                                                           const std::string& collection) const {
    const KLVEntityAttribute* attribute = attributeForKey(key, collection);
    if (!attribute || !attribute->string()) return std::nullopt;
    return *attribute->string();
}

std::optional<std::vector<std::string>> KLVSpotAttributesStorage::arrayAttributeForKey(
    const std::string& key, const std::string& collection) const {
    const KLVEntityAttribute* attribute = attributeForKey(key, collection);
    if (!attribute || !attribute->array()) return std::nullopt;
    return *attribute->array();
}

std::optional<std::string> KLVSpotAttributesStorage::skiResortName() const {
    return stringAttributeForKey("resort_name", skiResort());
}

std::optional<std::string> KLVSpotAttributesStorage::skiRegionName() const {
    return stringAttributeForKey("region_name", skiResort());
}

std::optional<std::vector<std::string>> KLVSpotAttributesStorage::skiPhotos() const {
    return arrayAttributeForKey("photos", skiResort());
}

std::optional<std::string> KLVSpotAttributesStorage::skiTrailMapURL() const {
    const auto text = stringAttributeForKey("resort_trail_map_url", skiResort());
    return text ? klv_URLWithString(*text) : std::nullopt;
}

std::optional<std::string> KLVSpotAttributesStorage::skiLiftOpen() const {
    return stringAttributeForKey("lift_time_open", skiResort());
}

std::optional<std::string> KLVSpotAttributesStorage::skiLiftClose() const {
    return stringAttributeForKey("lift_time_close", skiResort());
}

std::optional<double> KLVSpotAttributesStorage::liftTop() const {
    const auto text = stringAttributeForKey("lift_alt_top", skiResort());
    // The height is stored as text. The result is empty only when there is no such text; whatever
    // the text holds, doubleValue returns a plain number.
    return text ? std::optional<double>(doubleValue(*text)) : std::nullopt;
}

std::optional<double> KLVSpotAttributesStorage::liftBottom() const {
    const auto text = stringAttributeForKey("lift_alt_bottom", skiResort());
    return text ? std::optional<double>(doubleValue(*text)) : std::nullopt;
}

float KLVSpotAttributesStorage::liftDiff() const {
    // A missing height counts as 0: 3000 and 1200 give 1800, but 3000 with no bottom gives 3000.
    // Callers that must know whether both heights exist have to ask liftTop and liftBottom.
    return static_cast<float>(liftTop().value_or(0)) - static_cast<float>(liftBottom().value_or(0));
}

std::optional<std::string> KLVSpotAttributesStorage::skipassCurrency() const {
    return stringAttributeForKey("skipass_price_currency", skiResort());
}

double KLVSpotAttributesStorage::skipassPriceAdults() const {
    // A missing price is passed on as empty text, so the result cannot tell a caller that the
    // attribute is absent.
    return doubleValue(stringAttributeForKey("skipass_price_adults", skiResort()).value_or(""));
}

double KLVSpotAttributesStorage::skipassPriceChildren() const {
    return doubleValue(stringAttributeForKey("skipass_price_children", skiResort()).value_or(""));
}

long KLVSpotAttributesStorage::skiSeasonStartMonth() const {
    const auto text = stringAttributeForKey("season_start_month", skiResort());
    // 0 stands for a missing or unreadable month, as it lies outside 1 to 12. A number that does
    // scan is returned without a range check.
    return text ? static_cast<long>(DecimalScanner(*text).scanInt64().value_or(0)) : 0;
}

long KLVSpotAttributesStorage::skiSeasonEndMonth() const {
    const auto text = stringAttributeForKey("season_end_month", skiResort());
    return text ? static_cast<long>(DecimalScanner(*text).scanInt64().value_or(0)) : 0;
}

bool KLVSpotAttributesStorage::skiSeasonAroundYear() const {
    const auto text = stringAttributeForKey("season_year_round", skiResort());
    return text && spotInfoBoolValue(*text);
}

std::optional<std::string> KLVSpotAttributesStorage::skiInfoCenterPhone() const {
    return stringAttributeForKey("info_center_tel", skiResort());
}

std::optional<std::string> KLVSpotAttributesStorage::skiInfoCenterEmail() const {
    return stringAttributeForKey("info_center_email", skiResort());
}

std::optional<std::string> KLVSpotAttributesStorage::skiInfoCenterWebURL() const {
    const auto text = stringAttributeForKey("info_center_web", skiResort());
    return text ? klv_URLWithString(*text) : std::nullopt;
}

std::optional<std::string> KLVSpotAttributesStorage::brandSponsoredText() const {
    return stringAttributeForKey("line_text", brandSpot());
}

std::optional<std::string> KLVSpotAttributesStorage::brandSponsoredTextForLanguage(const std::string& language) const {
    // The language is lowered to fit the key, so "DE" looks up "brand-spot-line_text_de".
    return stringAttributeForKey("line_text_" + lowercasedAscii(language), brandSpot());
}

std::optional<std::string> KLVSpotAttributesStorage::brandSponsoredTextForCurrentLocale() const {
    const std::string language = Locale::current().languageCode();
    // An empty translation counts as none, so the general text takes over; that text is returned
    // as stored, even if empty.
    if (auto text = nonEmpty(language.empty() ? std::nullopt : brandSponsoredTextForLanguage(language))) return text;
    return brandSponsoredText();
}

std::optional<std::string> KLVSpotAttributesStorage::brandURL() const {
    const auto text = stringAttributeForKey("url", brandSpot());
    return text ? klv_URLWithString(*text) : std::nullopt;
}

std::optional<double> KLVSpotAttributesStorage::snowDepthOnBottom() const {
    // Unlike the lift heights, the snow figures are read as numbers and without naming a
    // collection, so a text attribute here gives nothing.
    return numberAttributeForKey("snow_depth_bottom");
}

std::optional<double> KLVSpotAttributesStorage::lastSnowfall() const { return numberAttributeForKey("snow_last_snowfall"); }

}  // namespace kelvra

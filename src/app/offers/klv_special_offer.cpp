/*
 * Turns offer JSON into offer values and back, and builds the tables that give codes their display
 * titles. Tables of keys and member pointers drive both directions, so a plain field is read and
 * written under one key. Reading also cleans: addresses are trimmed and percent-encoded, details
 * are normalized and repeated codes collapse in sets. Writing puts out what is held, without that
 * cleaning.
 */
#include "app/offers/klv_special_offer.h"

#include <cctype>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "app/categories/safe_values.h"
#include "app/categories/text_format_helper.h"
#include "platform/foundation/percent_encoding.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace {

using nlohmann::json;

// An absent key leaves the string unset; any present value reads through the safe conversion.
std::optional<std::string> offerString(const json& dict, std::string_view key) {
    const json* value = klvValueForKey(dict, key);
    if (!value) return std::nullopt;
    return stringValueSafe(*value);
}

double offerNumber(const json& dict, std::string_view key) { return doubleValueSafe(klvValueForKey(dict, key)); }

bool offerFlag(const json& dict, std::string_view key) { return boolValueSafe(klvValueForKey(dict, key)); }

// The array under the key; anything else reads as an empty array.
const json& offerArray(const json& dict, std::string_view key) {
    // Static because a reference to it is returned. In the other case the reference points into
    // dict, which must then outlive its use.
    static const json kEmpty = json::array();
    const json* value = klvValueForKey(dict, key);
    return value && value->is_array() ? *value : kEmpty;
}

std::map<std::string, std::string> offerTitleTable(std::initializer_list<const char*> codes) {
    std::map<std::string, std::string> table;
    for (const char* code : codes) {
        std::string title = code;
        // Starts at 1 to leave the first letter alone: "JETSKI" becomes "Jetski". The codes must
        // be plain ASCII, since each char goes to tolower unconverted.
        for (std::size_t i = 1; i < title.size(); ++i) title[i] = static_cast<char>(std::tolower(title[i]));
        table.emplace(code, std::move(title));
    }
    return table;
}

}  // namespace

std::optional<std::string> KLVSpecialOfferPreparedAddress(const std::optional<std::string>& address) {
    if (!address) return std::nullopt;
    // Trimming comes first so that "[]" with spaces around it is caught too. Once encoded it would
    // read "%5B%5D" and no longer match.
    const std::string trimmed = text::trimWhitespaceAndNewlines(*address);
    // An empty list sent as text is no address.
    if (trimmed == "[]") return std::nullopt;
    // Running this on its own result changes it again: "a b" gives "a%20b", and that gives
    // "a%2520b".
    return percentEncoded(trimmed, PercentEncodingSet::urlQueryAllowed());
}

namespace {

// The offer's JSON keys and the members they fill, shared by the reader and the writer.
struct KLVSpecialOfferFields {
    using Text = std::optional<std::string> KLVSpecialOffer::*;
    using Number = double KLVSpecialOffer::*;
    using Flag = bool KLVSpecialOffer::*;
    // A row added to one of these tables is both read by fromDict and written by
    // dictionaryRepresentation. The type, sport and image collections are private and hold several
    // elements, so both methods handle them apart.
    static constexpr std::pair<const char*, Text> kTexts[] = {
        {"offerId", &KLVSpecialOffer::offerID},           {"businessId", &KLVSpecialOffer::businessID},
        {"businessName", &KLVSpecialOffer::name},         {"businessPublicMail", &KLVSpecialOffer::publicEmail},
        {"businessWorkMail", &KLVSpecialOffer::workEmail}, {"businessPhone", &KLVSpecialOffer::phone},
        {"businessUrl", &KLVSpecialOffer::url},           {"offerDetails", &KLVSpecialOffer::offerDetails},
        {"contactName", &KLVSpecialOffer::contactName},   {"spotId", &KLVSpecialOffer::spotID},
        {"spotName", &KLVSpecialOffer::spotName},         {"userId", &KLVSpecialOffer::userID}};
    static constexpr std::pair<const char*, Number> kNumbers[] = {
        {"businessLat", &KLVSpecialOffer::businessLat}, {"businessLon", &KLVSpecialOffer::businessLon},
        {"discount", &KLVSpecialOffer::discount},       {"discount_pro", &KLVSpecialOffer::discount_pro},
        {"spotLat", &KLVSpecialOffer::spotLat},         {"spotLon", &KLVSpecialOffer::spotLon}};
    static constexpr std::pair<const char*, Flag> kFlags[] = {{"isActive", &KLVSpecialOffer::isActive},
                                                              {"isVerified", &KLVSpecialOffer::isVerified},
                                                              {"isPartner", &KLVSpecialOffer::isPartner}};
};

}  // namespace

KLVSpecialOffer KLVSpecialOffer::fromDict(const json& dict) {
    KLVSpecialOffer offer;
    for (const auto& [key, member] : KLVSpecialOfferFields::kTexts) offer.*member = offerString(dict, key);
    for (const auto& [key, member] : KLVSpecialOfferFields::kNumbers) offer.*member = offerNumber(dict, key);
    // The loop over the texts stored the address as sent, so this step has to follow it.
    offer.url = KLVSpecialOfferPreparedAddress(offer.url);
    if (offer.offerDetails) {
        offer.offerDetails = KLVTextNormalizer::defaultTextNormalizer().normalizeText(*offer.offerDetails);
    }
    // Codes are kept whether or not the helper's tables know them. The sets sort them and drop
    // repeats, while the images below keep their order and repeats.
    for (const json& type : offerArray(dict, "businessType")) offer.addType(stringValueSafe(type));
    for (const json& sport : offerArray(dict, "businessSport")) offer.addSport(stringValueSafe(sport));
    for (const json& image : offerArray(dict, "imageUrls")) {
        // get<std::string>() throws on any other JSON type, so such elements are passed over to
        // keep the rest of the offer readable.
        if (!image.is_string()) continue;
        if (auto prepared = KLVSpecialOfferPreparedAddress(image.get<std::string>())) offer.addImageURL(*prepared);
    }
    for (const auto& [key, member] : KLVSpecialOfferFields::kFlags) offer.*member = offerFlag(dict, key);
    return offer;
}

json KLVSpecialOffer::dictionaryRepresentation() const {
    json dict = json::object();
    for (const auto& [key, member] : KLVSpecialOfferFields::kTexts) {
        // An unset string leaves its key out, while an empty one is written as "". The numbers,
        // flags and three arrays below are written even when 0, false or empty.
        if (this->*member) dict[key] = *(this->*member);
    }
    dict["businessType"] = json(std::vector<std::string>(types_.begin(), types_.end()));
    dict["businessSport"] = json(std::vector<std::string>(sports_.begin(), sports_.end()));
    dict["imageUrls"] = json(imageUrls_);
    for (const auto& [key, member] : KLVSpecialOfferFields::kNumbers) dict[key] = this->*member;
    for (const auto& [key, member] : KLVSpecialOfferFields::kFlags) dict[key] = this->*member;
    return dict;
}

std::string KLVSpecialOffer::description() const {
    // An offer with offerID "17" and the other two unset gives "SpecOffer: 17, (null), (null)".
    return "SpecOffer: " + offerID.value_or("(null)") + ", " + businessID.value_or("(null)") + ", " +
           offerDetails.value_or("(null)");
}

KLVSpecialOfferResponse KLVSpecialOfferResponse::fromDict(const json& dict) {
    const auto count = [&](std::string_view key) {
        const std::int64_t value = longLongValueSafe(klvValueForKey(dict, key));
        // Negative counts become 0 before the cast, which would turn -1 into 18446744073709551615.
        return value > 0 ? static_cast<std::uint64_t>(value) : std::uint64_t{0};
    };
    KLVSpecialOfferResponse response;
    response.offersCount = count("numberOfElements");
    response.totalOffersCount = count("totalElements");
    response.currentPage = count("number");
    response.totalPagesCount = count("totalPages");
    response.isFirstPage = offerFlag(dict, "first");
    response.isLastPage = offerFlag(dict, "last");
    return response;
}

const std::map<std::string, std::string>& KLVSpecialOfferHelper::sportByTypes() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The map iterates in code order, whatever the order of this list.
    static const auto table = offerTitleTable(
        {"BOAT", "CATAMARAN", "FISHING", "FLYBOARD", "FREEDIVING", "JETBOARD", "JETSKI", "JETSURF",
         "JETPACK", "KAYAK", "KITE", "PARAGLIDING", "SANDKITE", "SCUBADIVING", "SNOWKITE", "SUP", "SURF",
         "WAKESURF", "WAKEBOARD", "WINDSURF", "YACHTING", "SNOWBOARD", "SKI", "CROSSCOUNTRY"});
    return table;
}

const std::map<std::string, std::string>& KLVSpecialOfferHelper::serviceByTypes() {
    // No code here is also in the sports table, so a code tells which of the two it belongs to.
    static const auto table = offerTitleTable(
        {"ACCOMMODATION", "CLUB", "MEAL", "RENT", "SERVICES", "SHOP", "STORAGE", "SCHOOL", "TRIP", "BAR"});
    return table;
}

}  // namespace kelvra

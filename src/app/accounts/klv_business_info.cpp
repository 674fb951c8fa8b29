/*
 * Converts the business part of a user record between the flat "business_" keys of the user JSON
 * and a KLVBusinessInfo. In JSON, kinds of business and social pages go by text key; in memory
 * they are numbers counted from 1, and two constant tables translate by position. Reading and
 * writing both go through these tables and skip entries they don't know, so an unknown kind or
 * page doesn't survive a round trip. The tables are the only shared state and never change.
 */
#include "app/accounts/klv_business_info.h"

#include <array>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_account_json.h"
#include "app/categories/foundation_helpers.h"
#include "app/categories/safe_values.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

namespace {

// `key` is the text used in JSON, `title` a localisation key rather than text to display, and
// `icon` the name of a built-in image.
struct SupplyRow {
    const char* key;
    const char* title;
    const char* icon;
};

// Kinds 1 to 10, by number. The icon of kind 1 is spelled with one "m".
constexpr std::array<SupplyRow, 10> kSupplyRows{{
    {"ACCOMMODATION", "business_type_accommodation", "business_accomodation"},
    {"BAR", "business_type_bar", "business_bar"},
    {"CLUB", "business_type_club", "business_club"},
    {"MEAL", "business_type_meal", "business_meal"},
    {"RENT", "business_type_rent", "business_rent"},
    {"SERVICES", "business_type_services", "business_services"},
    {"SHOP", "business_type_shop", "business_shop"},
    {"STORAGE", "business_type_storage", "business_storage"},
    {"SCHOOL", "business_type_school", "business_school"},
    {"TRIP", "business_type_trip", "business_trip"},
}};

// The range is checked before 1 is subtracted: type 1 gives index 0 and type 10 gives index 9,
// while 0, 11 and negative numbers give nullptr.
const SupplyRow* supplyRow(std::int64_t type) {
    return type >= 1 && type <= static_cast<std::int64_t>(kSupplyRows.size()) ? &kSupplyRows[type - 1] : nullptr;
}

// The inverse of supplyRow: "BAR" sits at index 1 and gives 2. The comparison is exact, so "bar"
// gives nothing.
std::optional<std::int64_t> supplyTypeForKey(const std::string& key) {
    for (std::size_t i = 0; i < kSupplyRows.size(); ++i) {
        if (key == kSupplyRows[i].key) return static_cast<std::int64_t>(i + 1);
    }
    return std::nullopt;
}

// The position sets the contact type (index 0 is type 1), so reordering the names would change
// what existing type numbers mean.
constexpr std::array<const char*, 3> kContactKeys{"Facebook", "Twitter", "Instagram"};

}  // namespace

// --- KLVContactRef -------------------------------------------------------------------------------

std::shared_ptr<KLVContactRef> KLVContactRef::initWithType(std::uint64_t type, std::optional<std::string> url) {
    // The key lookup doubles as the range check, so a new contact starts with a type that has a
    // JSON key.
    if (!keyFromType(type)) return nullptr;
    auto contact = std::make_shared<KLVContactRef>();
    contact->type = type;
    contact->url = std::move(url);
    return contact;
}

std::optional<std::string> KLVContactRef::keyFromType(std::uint64_t type) {
    if (type < 1 || type > kContactKeys.size()) return std::nullopt;
    return kContactKeys[type - 1];
}

// --- KLVBusinessSupply ---------------------------------------------------------------------------

std::shared_ptr<KLVBusinessSupply> KLVBusinessSupply::initWithType(std::int64_t type) {
    // The range check has to happen here, because the constructor is public and accepts any
    // number.
    return supplyRow(type) ? std::make_shared<KLVBusinessSupply>(type) : nullptr;
}

std::shared_ptr<KLVBusinessSupply> KLVBusinessSupply::supplyForKey(const std::string& key) {
    const auto type = supplyTypeForKey(key);
    return type ? initWithType(*type) : nullptr;
}

std::optional<std::string> KLVBusinessSupply::keyForType(std::int64_t type) {
    const auto* row = supplyRow(type);
    return row ? std::optional<std::string>(row->key) : std::nullopt;
}

std::vector<std::shared_ptr<KLVBusinessSupply>> KLVBusinessSupply::allSupplies() {
    std::vector<std::shared_ptr<KLVBusinessSupply>> all;
    for (std::size_t i = 1; i <= kSupplyRows.size(); ++i) all.push_back(initWithType(static_cast<std::int64_t>(i)));
    return all;
}

// A supply built directly with a number such as 11 has no row, so its title is empty; icon()
// likewise returns neither name nor URL.
std::string KLVBusinessSupply::title() const {
    const auto* row = supplyRow(type_);
    return row ? localizedString(row->title) : std::string();
}

KLVActivityIcon KLVBusinessSupply::icon() const {
    const auto* row = supplyRow(type_);
    return KLVActivityIcon{row ? std::optional<std::string>(row->icon) : std::nullopt, std::nullopt};
}

// --- KLVBusinessInfo -----------------------------------------------------------------------------

std::shared_ptr<KLVBusinessInfo> KLVBusinessInfo::initWithBusinessAttributes(const nlohmann::json& attributes) {
    auto info = std::make_shared<KLVBusinessInfo>();
    info->name = KLVOptionalText(attributes, "business_name");
    info->phone = KLVOptionalText(attributes, "business_phone");
    info->details = KLVOptionalText(attributes, "business_description");
    info->coordinate.latitude = doubleValueSafe(klvValueForKey(attributes, "business_lat"));
    info->coordinate.longitude = doubleValueSafe(klvValueForKey(attributes, "business_lon"));
    if (const auto* sports = klvValueForKey(attributes, "business_sport_kind"); sports && sports->is_array()) {
        info->sportIDs = KLVIdentifierList(*sports);
    }
    if (const auto* kinds = klvValueForKey(attributes, "business_type"); kinds && kinds->is_array()) {
        // Order and repeats are kept: ["BAR", "XYZ", "BAR"] becomes {2, 2}, as the unknown key is
        // dropped.
        for (const auto& kind : *kinds) {
            if (!kind.is_string()) continue;
            if (const auto type = supplyTypeForKey(kind.get<std::string>())) info->supplyIDs.push_back(*type);
        }
    }
    if (const auto* pages = klvValueForKey(attributes, "business_social_networks"); pages && pages->is_object()) {
        for (const auto& [key, value] : pages->items()) {
            // Index i becomes type i + 1, which lies within 1 to 3, so initWithType gives no null
            // contact here. Names in no table position match nothing and add nothing.
            for (std::size_t i = 0; i < kContactKeys.size(); ++i) {
                if (key != kContactKeys[i]) continue;
                info->socials.push_back(KLVContactRef::initWithType(i + 1, klv_URLWithString(stringValueSafe(value))));
            }
        }
    }
    return info;
}

nlohmann::json KLVBusinessInfo::dictionaryRepresentation() const {
    nlohmann::json kinds = nlohmann::json::array();
    // Numbers outside the table have no key and are left out, so {2, 11} is written as ["BAR"].
    for (const auto type : supplyIDs) {
        if (const auto key = KLVBusinessSupply::keyForType(type)) kinds.push_back(*key);
    }
    nlohmann::json pages = nlohmann::json::object();
    // A page without an address is omitted rather than written as empty text. If two contacts
    // share a type, the later one wins, since both write to the same key.
    for (const auto& contact : socials) {
        if (!contact || !contact->url || contact->url->empty()) continue;
        if (const auto key = KLVContactRef::keyFromType(contact->type)) pages[*key] = *contact->url;
    }
    // Missing texts are written as "" so that the keys are present in any case. Each inner pair
    // starts with a string, which is what makes nlohmann build an object here and not an array.
    return {
        {"business_name", name.value_or("")},
        {"business_phone", phone.value_or("")},
        {"business_description", details.value_or("")},
        {"business_lat", coordinate.latitude},
        {"business_lon", coordinate.longitude},
        {"business_sport_kind", sportIDs},
        {"business_type", std::move(kinds)},
        {"business_social_networks", std::move(pages)},
    };
}

}  // namespace kelvra

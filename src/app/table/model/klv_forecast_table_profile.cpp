/*
 * Reads forecast table profiles from JSON, edits their colour steps, answers questions about their
 * rows and writes them back. initWithDict completes the parsed rows from supportedRows(), while
 * dictionaryRepresentation writes just the enabled ones. New colour steps go through
 * storeColorItems, which swaps steps and calculator together under calculatorMutex_; the colour
 * functions fetch the calculator under the same lock. Steps are shared objects that addColorItem
 * changes in place, so such an edit has to end in a forced store, which finalizeColorItems does.
 */
#include "app/table/model/klv_forecast_table_profile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/core/yq_session.h"
#include "app/table/model/klv_forecast_table_row_helper.h"
#include "app/table/model/klv_forecast_table_row_parser.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;

// What an address may hold (RFC 3986, with "%" for escapes); anything else makes the text no
// address, as blanks and quotes do.
bool isAddressText(const std::string& text) {
    if (text.empty()) return false;
    for (const unsigned char c : text) {
        // Bytes from 0x7F up take in every byte of a non-ASCII UTF-8 character, so such characters
        // have to arrive percent-escaped.
        if (c <= 0x20 || c >= 0x7F) return false;
        if (c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' ||
            c == '}') {
            return false;
        }
    }
    return true;
}

// A colour step of "speedColors"; none when the entry has no colour text.
std::shared_ptr<KLVWindTablePreferencesColorItem> colorItemFromDict(const Json& entry) {
    const Json* colorText = klvValueForKey(entry, "color");
    if (!colorText || !colorText->is_string()) return nullptr;
    const double speed = doubleValueSafe(klvValueForKey(entry, "speedColor"));
    const Json* alphaValue = klvValueForKey(entry, "alpha");
    // Without a written alpha, or with a JSON null, it grows with the speed up to 0.9: 3 m/s gives
    // 0.5, 5 m/s about 0.83, and from 5.4 m/s on it stays at 0.9.
    const double alpha = alphaValue && !alphaValue->is_null()
                             ? doubleValueSafe(alphaValue)
                             : std::min(static_cast<float>(speed / 6.0), 0.9f);
    Color color = colorFromHexString(colorText->get_ref<const std::string&>());
    color.alpha = alpha;
    return KLVWindTablePreferencesColorItem::initWithSpeedMS(speed, color);
}

// The session is asked at each call, not when the function is made.
KLVForecastTableProfile::SpeedText sessionSpeedText() {
    return [](float speedMS) { return YQSession::session()->windSpeedStringForColorProfile(speedMS); };
}

const KLVForecastTableRowParser& rowParser() {
    static const KLVForecastTableRowParser parser;
    return parser;
}

}  // namespace

// --- JSON -------------------------------------------------------------------------------------------

std::vector<KLVForecastTableProfile::Profile> KLVForecastTableProfile::builtInProfiles() {
    std::ifstream file(Bundle::main().pathForResource("default_profiles.json"));
    // With exceptions switched off, a missing or malformed file gives a discarded value, which is
    // no array, so the check below returns the empty list instead of throwing.
    const auto list = Json::parse(file, nullptr, false);
    std::vector<Profile> profiles;
    if (!list.is_array()) return profiles;
    for (const auto& dict : list) {
        if (auto profile = initWithDict(dict)) profiles.push_back(std::move(profile));
    }
    return profiles;
}

KLVForecastTableProfile::Profile KLVForecastTableProfile::initWithDict(const Json& dict) {
    auto profile = std::make_shared<KLVForecastTableProfile>();
    const Json* icon = klvValueForKey(dict, "iconURL");
    std::string iconText = icon ? stringValueSafe(icon) : std::string();
    // Text that is there but is no address leaves iconURL unset; dictionaryRepresentation writes
    // that as an empty string, which the next read turns into the default.
    if (iconText.empty()) iconText = defaultIconURL();
    if (isAddressText(iconText)) profile->iconURL = iconText;
    profile->isMainProfile = boolValueSafe(klvValueForKey(dict, "isMainProfile"));
    if (const Json* id = klvValueForKey(dict, "colorProfileID")) profile->colorProfileID = stringValueSafe(id);
    profile->isDefaultProfile = boolValueSafe(klvValueForKey(dict, "defaultProfile"));
    if (const Json* name = klvValueForKey(dict, "profileName")) profile->name = stringValueSafe(name);
    const Json* type = klvValueForKey(dict, "type");
    // A missing or unknown type makes the profile user-made. This has to be settled before the
    // rows, because the parser is told whether the profile is custom.
    profile->type = type && stringValueSafe(type) == "predefined" ? 1 : 2;

    ColorItems items;
    if (const Json* colors = klvValueForKey(dict, "speedColors"); colors && colors->is_array()) {
        for (const Json& entry : *colors) {
            if (auto item = colorItemFromDict(entry)) items.push_back(std::move(item));
        }
    }
    // Forced, because an empty list would equal the one held at the start and be skipped without
    // making a calculator.
    profile->storeColorItems(std::move(items), true);

    const bool isCustom = profile->type == 2;
    const Rows& supported = supportedRows();
    // One flag per supported entry, at the same index: true once the JSON has placed that row. It
    // catches duplicates and tells the last loop what is left to add.
    std::vector<bool> named(supported.size(), false);
    Rows result;
    if (const Json* rows = klvValueForKey(dict, "tableRows"); rows && rows->is_array()) {
        for (const Json& element : *rows) {
            const std::string string = stringValueSafe(element);
            const std::optional<KLVForecastTableRow> row = rowParser().parseRowFromBackendString(string, isCustom);
            if (!row) {
                KLVLogMessage(KlgLogLevel::error, __func__, "", "Can't parse row %@", string);
                continue;
            }
            // The supported rows hold none with model 0, so such a row is taken without a lookup.
            // For type 9 the entry (9, model 1) is marked as placed; for type 1, a kind that takes
            // a model, (1, model 1) stays unmarked and follows later as a disabled row.
            if (row->model() == 0) {
                // A row of a kind that takes no model is the same row as its supported entry: that
                // entry is not listed again as a disabled twin.
                if (KLVForecastTableRow::isNoModelRowType(row->type())) {
                    const auto twin = std::find(supported.begin(), supported.end(),
                                                KLVForecastTableRow(row->type(), 1, false));
                    if (twin != supported.end()) named[static_cast<std::size_t>(twin - supported.begin())] = true;
                }
                result.push_back(*row);
                continue;
            }
            const auto at = std::find(supported.begin(), supported.end(), *row);
            const auto index = static_cast<std::size_t>(at - supported.begin());
            // The end test has to come first: with no match the index equals the size of named and
            // must not be read. A repeated row is dropped too, so its first mention fixes the
            // position.
            if (at == supported.end() || named[index]) {
                KLVLogMessage(KlgLogLevel::error, __func__, "", "Can't find row %@ in supported rows", row->description());
                continue;
            }
            named[index] = true;
            result.push_back(*row);
        }
    }
    // JSON that names two supported rows with their models ends up as those 2 followed by the
    // other 111, in supportedRows() order.
    for (std::size_t i = 0; i < supported.size(); ++i) {
        if (!named[i]) result.push_back(supported[i].copyWithIsEnabled(false));
    }
    profile->tableRows = std::move(result);
    return profile;
}

// Disabled rows lose their place in a round trip: initWithDict brings them back behind the rows
// written here. A row for which the parser has no backend string is left out.
Json KLVForecastTableProfile::dictionaryRepresentation() const {
    Json dict = Json::object();
    dict["colorProfileID"] = colorProfileID && !isColorIDisLocal ? *colorProfileID : std::string("-1");
    dict["defaultProfile"] = isDefaultProfile ? 1 : 0;
    dict["iconURL"] = iconURL.value_or(std::string());
    if (name) dict["profileName"] = *name;
    Json rows = Json::array();
    for (const KLVForecastTableRow& row : tableRows) {
        if (!row.isEnabled()) continue;
        if (auto string = rowParser().backendStringForRow(row, type == 2)) rows.push_back(*std::move(string));
    }
    dict["tableRows"] = std::move(rows);
    Json colors = Json::array();
    for (const auto& item : colorItems_) {
        if (item) colors.push_back(item->dictionaryRepresentation());
    }
    dict["speedColors"] = std::move(colors);
    dict["type"] = type == 1 ? "predefined" : "userGenerated";
    return dict;
}

// --- Colours ----------------------------------------------------------------------------------------

void KLVForecastTableProfile::setColorItems(ColorItems colorItems) { storeColorItems(std::move(colorItems), false); }

// The equality test compares shared pointers, not speeds or colours, so a step changed in place
// still counts as equal and needs force to get a new calculator. The mutex is not recursive: a
// caller must not hold it.
void KLVForecastTableProfile::storeColorItems(ColorItems colorItems, bool force) {
    std::lock_guard lock(calculatorMutex_);
    if (!force && colorItems == colorItems_) return;
    colorItems_ = std::move(colorItems);
    colorCalculator_ = std::make_shared<KLVWindColorCalculator>(colorItems_);
}

// Returns a shared pointer by value, so a thread keeps its calculator alive even when a store
// replaces it meanwhile. The calculator is made here for a profile whose steps were never stored,
// such as the one from profileForHistory().
std::shared_ptr<const KLVWindColorCalculator> KLVForecastTableProfile::colorCalculator() const {
    std::lock_guard lock(calculatorMutex_);
    if (!colorCalculator_) colorCalculator_ = std::make_shared<KLVWindColorCalculator>(colorItems_);
    return colorCalculator_;
}

Color KLVForecastTableProfile::colorForWindSpeedMS(double speedMS) const {
    return colorCalculator()->colorForSpeedMS(speedMS);
}

KLVColorStruct KLVForecastTableProfile::colorStructForWindSpeedMS(double speedMS) const {
    return colorCalculator()->colorStructForSpeedMS(speedMS);
}

// Finds the step by exact speed and changes that object in place. To move a step from 10 to 12
// m/s, originalItem has 10 and item has 12: the step found at 10 takes the new speed and colour.
// With a null item just finalizeColorItems runs.
void KLVForecastTableProfile::addColorItem(const std::shared_ptr<KLVWindTablePreferencesColorItem>& item,
                                           const std::shared_ptr<KLVWindTablePreferencesColorItem>& originalItem,
                                           const SpeedText& speedText) {
    if (item) {
        const double speed = originalItem ? originalItem->speedMS() : item->speedMS();
        const auto same = std::find_if(colorItems_.begin(), colorItems_.end(),
                                       [&](const auto& existing) { return existing && existing->speedMS() == speed; });
        if (same != colorItems_.end()) {
            (*same)->setColor(item->color());
            (*same)->setSpeedMS(item->speedMS());
        } else if (!originalItem) {
            ColorItems items = colorItems_;
            items.push_back(item);
            std::stable_sort(items.begin(), items.end(),
                             [](const auto& a, const auto& b) { return a->speedMS() < b->speedMS(); });
            storeColorItems(std::move(items), true);
        }
    }
    // Needed after an in-place edit, which leaves the calculator, and possibly the order, out of
    // date until the forced store in there.
    finalizeColorItems(speedText);
}

void KLVForecastTableProfile::finalizeColorItems(const SpeedText& speedText) {
    ColorItems items;
    for (const auto& item : colorItems_) {
        if (item) items.push_back(item);
    }
    // Stable, so steps of equal speed keep their list order and the last loop keeps the first of
    // them.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->speedMS() < b->speedMS(); });
    // End steps only where they keep the order: a list that already reaches below 0 or above 40 m/s
    // keeps its own ends.
    if (items.empty() || items.front()->speedMS() > 0) {
        std::optional<Color> color = items.empty() ? std::nullopt : items.front()->color();
        items.insert(items.begin(), KLVWindTablePreferencesColorItem::initWithSpeedMS(0, color));
    }
    if (items.back()->speedMS() < 40) {
        items.push_back(KLVWindTablePreferencesColorItem::initWithSpeedMS(40, items.back()->color()));
    }
    // The conditional yields a temporary either way; binding it to a const reference keeps it
    // alive to the end of the function.
    const SpeedText& text = speedText ? speedText : sessionSpeedText();
    ColorItems kept;
    std::string lastText;
    for (auto& item : items) {
        std::string itemText = text(static_cast<float>(item->speedMS()));
        // If the texts are whole numbers, 10.2 and 10.4 m/s both read "10" and just 10.2 stays.
        // The end step at 40 can go the same way after a step that reads alike. The kept.empty()
        // test lets the first step through whatever its text.
        if (!kept.empty() && itemText == lastText) continue;
        lastText = std::move(itemText);
        kept.push_back(std::move(item));
    }
    storeColorItems(std::move(kept), true);
}

// For example, "icons/Kite.PNG?v=2" is cut down to "kite.png" and gives
// "spot_details_select_profile_kite.png".
std::string KLVForecastTableProfile::builtInIconName(const std::optional<std::string>& iconURL) {
    std::string last;
    if (iconURL) {
        std::string path = *iconURL;
        // Query and fragment go first, since a slash inside them would otherwise be taken for the
        // last path separator.
        path = path.substr(0, path.find_first_of("?#"));
        while (!path.empty() && path.back() == '/') path.pop_back();
        const auto slash = path.find_last_of('/');
        last = text::lowercase(slash == std::string::npos ? path : path.substr(slash + 1));
    }
    // A name that passes holds no slash, percent escape or "..", so it stays a single path
    // component.
    const bool plain = !last.empty() && last.find("..") == std::string::npos &&
                       std::all_of(last.begin(), last.end(), [](unsigned char c) {
                           // Taken as unsigned char because std::isalnum is undefined for the
                           // negative values that non-ASCII bytes have where char is signed.
                           return std::isalnum(c) || c == '_' || c == '-' || c == '.';
                       });
    return stringWithFormat("spot_details_select_profile_%@", {plain ? last : std::string()});
}

// --- Rows -------------------------------------------------------------------------------------------

KLVForecastTableProfile::Rows KLVForecastTableProfile::activeTableRows() const {
    Rows rows;
    std::copy_if(tableRows.begin(), tableRows.end(), std::back_inserter(rows),
                 [](const KLVForecastTableRow& row) { return row.isEnabled(); });
    return rows;
}

// Display order decides when a type is enabled for several models: with (1, model 2) ahead of (1,
// model 1), model 2 is returned.
std::optional<KLVForecastTableRow> KLVForecastTableProfile::firstEnabledRowForType(std::int64_t rowType) const {
    for (const KLVForecastTableRow& row : tableRows) {
        if (row.type() == rowType && row.isEnabled()) return row;
    }
    return std::nullopt;
}

// Profiles from initWithDict also carry the supported rows their JSON left out, so for them this
// is true for every model in supportedRows().
bool KLVForecastTableProfile::containsRowWithModel(std::uint64_t model) const {
    return std::any_of(tableRows.begin(), tableRows.end(),
                       [model](const KLVForecastTableRow& row) { return row.model() == model; });
}

// --- Copies and identity ----------------------------------------------------------------------------

KLVForecastTableProfile::Profile KLVForecastTableProfile::copy() const {
    auto profile = std::make_shared<KLVForecastTableProfile>();
    profile->type = type;
    profile->iconURL = iconURL;
    profile->tableRows = tableRows;
    ColorItems items;
    // Steps are copied one by one, since addColorItem changes them in place and a shared step
    // would carry an edit into the other profile.
    for (const auto& item : colorItems_) {
        if (item) items.push_back(item->copy());
    }
    profile->storeColorItems(std::move(items), true);
    return profile;
}

KLVForecastTableProfile::Profile KLVForecastTableProfile::copyForCustomProfileWithName(const std::string& newName) const {
    Profile profile = copy();
    profile->type = 2;
    profile->name = newName;
    profile->colorProfileID = uuidString();
    // Goes with the new id: while it is set, dictionaryRepresentation writes "-1" in place of the
    // id.
    profile->isColorIDisLocal = true;
    profile->iconURL = defaultIconURL();
    for (KLVForecastTableRow& row : profile->tableRows) {
        // Model 1 is also where supportedRows() lists the kinds that need no model: type 9 with
        // model 0 becomes (9, model 1). The enabled flag is kept.
        if (row.model() == 0) row = row.copyWithModel(1);
    }
    return profile;
}

// Name, icon, rows and colours take no part, so a profile with edited colours still equals its
// earlier state. Without an id a profile does not even equal itself.
bool KLVForecastTableProfile::isEqual(const KLVForecastTableProfile& other) const {
    return type == other.type && colorProfileID && other.colorProfileID && *colorProfileID == *other.colorProfileID;
}

// Agrees with isEqual, as equal profiles share an id. Profiles that differ just in type collide
// and are told apart by isEqual.
std::size_t KLVForecastTableProfile::hash() const {
    return colorProfileID ? std::hash<std::string>{}(*colorProfileID) : 0;
}

// --- Class operations -------------------------------------------------------------------------------

const KLVForecastTableProfile::Rows& KLVForecastTableProfile::supportedRows() {
    // The order matters, as initWithDict appends missing rows in it; merging the groups of model 1
    // or 5 would move rows. Each pair of type and model must stand here once: std::find stops at
    // the first of two equal entries, so the second would never be marked and would be added,
    // disabled, to every profile read.
    static const Rows rows = [] {
        struct Group {
            std::uint64_t model;
            std::vector<std::int64_t> types;
        };
        const Group groups[] = {
            {1, {1, 2, 3, 15, 4, 5, 6, 7, 13, 8, 18, 16, 17, 14, 9, 10, 11, 12, 19, 37, 28, 23, 24, 27}},
            {2, {4, 1, 2, 3, 15, 5, 6, 7, 32}},
            {3, {1, 3, 15, 4, 8, 18, 5, 7}},
            {4, {1, 2, 3, 15, 4, 18, 5, 6, 8}},
            {5, {1, 2, 3, 15, 4, 8}},
            {1, {20, 21, 22}},
            {6, {1, 2, 3, 15, 4, 5, 6}},
            {7, {1, 2, 3, 15, 4, 8}},
            {8, {1, 3, 15}},
            {5, {25, 26, 32}},
            {1, {33, 34, 35, 36}},
            {5, {35, 36}},
            {10, {1, 2, 3, 15, 4, 5, 7, 6}},
            {1, {38, 39, 40}},
            {12, {1, 2, 3, 15, 4, 8, 18, 5, 7, 6}},
            {1, {41, 42, 43}},
            {14, {23, 44, 45, 4, 8}},
        };
        Rows list;
        for (const Group& group : groups) {
            for (std::int64_t rowType : group.types) list.emplace_back(rowType, group.model, false);
        }
        return list;
    }();
    return rows;
}

// Built without initWithDict, so it holds no disabled rows and no colour steps. The fixed id and
// type make all history profiles equal under isEqual.
KLVForecastTableProfile::Profile KLVForecastTableProfile::profileForHistory() {
    auto profile = std::make_shared<KLVForecastTableProfile>();
    profile->colorProfileID = "history";
    profile->type = 0;
    for (std::int64_t rowType : {3, 1, 2, 4, 8, 5}) profile->tableRows.emplace_back(rowType, 1, true);
    return profile;
}

// Makes new step objects at each call, so a profile that edits its steps in place does not change
// the defaults handed to another.
KLVForecastTableProfile::ColorItems KLVForecastTableProfile::defaultColorItems() {
    return {
        KLVWindTablePreferencesColorItem::initWithSpeedMS(0, Color::blueColor()),
        KLVWindTablePreferencesColorItem::initWithSpeedMS(10, Color::redColor()),
        KLVWindTablePreferencesColorItem::initWithSpeedMS(20, Color::greenColor()),
        KLVWindTablePreferencesColorItem::initWithSpeedMS(30, Color::yellowColor()),
        KLVWindTablePreferencesColorItem::initWithSpeedMS(40, Color(0, 1, 1, 1)),
    };
}

const std::string& KLVForecastTableProfile::defaultIconURL() {
    static const std::string url = "https://static.kelvrapro.com/images/color_profiles/custom_profile.png";
    return url;
}

std::optional<std::string> KLVForecastTableProfile::profileNameWithType(std::int32_t profileType) {
    if (profileType == 2) return std::string("Custom #");
    return std::nullopt;
}

// Index 3 gives "Custom #3".
std::string KLVForecastTableProfile::userGeneratedProfileNameWithIDX(std::int32_t index) {
    return stringWithFormat("%@%d", {profileNameWithType(2).value_or(std::string()), index});
}

std::optional<std::string> KLVForecastTableProfile::titleForForecastModelType(std::uint64_t model) {
    return KLVWindTableProfileBaseHelper::titleForForecastModelType(model);
}

std::optional<std::string> KLVForecastTableProfile::backendStringForForecastModelType(KLVForecastModelType model) {
    return KLVForecastModelBackendString(model);
}

const std::vector<KLVForecastModelType>& KLVForecastTableProfile::allForecastModels() { return KLVAllForecastModels(); }

}  // namespace kelvra

/*
 * Builds the side menu's rows afresh on each call. Fixed rows get shared identifier objects, while
 * remote rows get an identifier made from their JSON entry. The local rows go through the menu
 * view model's factory and then have their identifier replaced; the profile and remote rows are
 * filled in field by field. Nothing is kept between calls except the identifier constants, which
 * live as long as the process.
 */
#include "app/side_menu/klv_menu_builder.h"

#include "app/categories/foundation_helpers.h"
#include "app/categories/localized_string.h"
#include "app/categories/safe_values.h"
#include "app/styles/profile_compact_cell_style.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// Each call allocates a new object, so two calls with the same text give identifiers that differ
// by address. The accessors below therefore call it once, inside a function-local static, and hand
// out that one object.
KLVIdentifier constant(const char* name) { return std::make_shared<const std::string>(name); }

}  // namespace

const KLVIdentifier& KLVMenuProfileID() {
    static const KLVIdentifier id = constant("KLVMenuProfileID");
    return id;
}
const KLVIdentifier& KLVMenuOfflineMapDemoID() {
    static const KLVIdentifier id = constant("KLVMenuOfflineMapDemoID");
    return id;
}
const KLVIdentifier& KLVMenuSettingsID() {
    static const KLVIdentifier id = constant("KLVMenuSettingsID");
    return id;
}
const KLVIdentifier& KLVMenuLegalInformationID() {
    static const KLVIdentifier id = constant("KLVMenuLegalInformationID");
    return id;
}
const KLVIdentifier& KLVMenuFeedbackID() {
    static const KLVIdentifier id = constant("KLVMenuFeedbackID");
    return id;
}
const KLVIdentifier& KLVMenuRateUsID() {
    static const KLVIdentifier id = constant("KLVMenuRateUsID");
    return id;
}
const KLVIdentifier& KLVMenuTestFeatureID() {
    static const KLVIdentifier id = constant("KLVMenuTestFeatureID");
    return id;
}
const KLVIdentifier& KLVMenuDebugMenuID() {
    static const KLVIdentifier id = constant("KLVMenuDebugMenuID");
    return id;
}

std::string KLVMenuLocalizedString(const std::string& key) {
    return YQLocalizedString::p_stringOrNilForKey(key).value_or("");
}

KLVViewModelArray KLVMenuBuilder::viewModelsForRemoteMenuItems(const nlohmann::json& remoteItems,
                                                               const std::shared_ptr<const KLVUser>& user) const {
    std::vector<KLVBaseViewModelPtr> list;
    list.push_back(p_profileForUser(user));

    auto offline = KLVMenuViewModel::menuWithID(std::nullopt, "sbscr_feature_offline_map",
                                                KLVMenuLocalizedString("search_btn_offline"));
    // Replaces the identifier the factory derived from the translated title, which would change
    // with the language, by the shared object that rows are matched against.
    offline->setIdentifier(KLVMenuOfflineMapDemoID());
    list.push_back(offline);
    auto settings = KLVMenuViewModel::menuWithID(std::nullopt, "menu_settings", KLVMenuLocalizedString("menu_settings"));
    settings->setIdentifier(KLVMenuSettingsID());
    list.push_back(settings);

    // The array test matters because iterating a JSON object would walk its values, and a lone
    // string would count as one element.
    if (remoteItems.is_array()) {
        for (const auto& entry : remoteItems) list.push_back(p_menuViewItemForBackendObject(entry));
    }
    return KLVMakeViewModelArray(std::move(list));
}

std::shared_ptr<KLVProfileCompactViewModel> KLVMenuBuilder::p_profileForUser(
    const std::shared_ptr<const KLVUser>& user) const {
    // The name falls through in steps: a private user gives the chat name, a business its own
    // name, and a business without info an empty text. An empty result, as with no user at all,
    // ends in the default name below.
    std::string name;
    std::optional<std::string> details;
    if (user) {
        name = !user->isBusiness ? user->chatName()
               : user->businessInfo ? user->businessInfo->name.value_or("")
                                    : std::string();
        if (user->isBusiness) details = KLVMenuLocalizedString("buisness_lbl");
    }
    if (name.empty()) name = KLVMenuLocalizedString("menu_profile_default_fullname");

    auto vm = std::make_shared<KLVProfileCompactViewModel>();
    vm->setIdentifier(KLVMenuProfileID());
    vm->fullname = name;
    vm->details = details;
    // With no user, or one not yet registered, the row offers login.
    vm->canLogin = !(user && user->isRegistered);
    if (user && user->avatarURL) vm->imageURL = klv_URLWithString(*user->avatarURL);
    vm->style = KLVProfileCompactCellStyle::menuStyle();
    return vm;
}

std::shared_ptr<KLVMenuViewModel> KLVMenuBuilder::p_menuViewItemForBackendObject(const nlohmann::json& entry) const {
    // The pointers for key and title are kept beside their texts, because the text alone cannot
    // tell an absent key from an empty one.
    const nlohmann::json* key = klvValueForKey(entry, "key");
    const nlohmann::json* title = klvValueForKey(entry, "title");
    const std::string keyText = stringValueSafe(key);
    const std::string urlText = stringValueSafe(klvValueForKey(entry, "url"));
    const std::string titleText = stringValueSafe(title);
    const bool forceBrowser = boolValueSafe(klvValueForKey(entry, "forceBrowser"));

    auto vm = std::make_shared<KLVMenuViewModel>();
    vm->webLink = KlvWebLink(klv_URLWithString(urlText), title ? std::optional<std::string>(titleText) : std::nullopt,
                             forceBrowser);
    // Entries without a key get separate UUIDs, so two of them never share an identifier.
    vm->setIdentifier(key ? keyText : uuidString());
    if (key) vm->displayedUniqueKey = keyText;
    // Only the row is upper-cased: a title "Radar" gives a row "RADAR" and a web link titled
    // "Radar".
    vm->title = text::uppercase(titleText);
    vm->iconURL = klv_URLWithString(stringValueSafe(klvValueForKey(entry, "icon")));
    // The bundled image is what the row shows until the one at the icon address arrives, or for
    // good if none does.
    vm->icon = imageNamed("menu_cmi_item");
    vm->forceBadge = boolValueSafe(klvValueForKey(entry, "forceBadge"));
    vm->style = KLVMenuCellStyle::defaultStyle();
    return vm;
}

std::string KLVMenuBuilder::p_getPrefferedLangKey() {
    // The underscore must follow the language: "ru_RU" becomes "ru_ru" and matches, while "be_RU"
    // becomes "be_ru" and gives "eng".
    return text::lowercase(Locale::current().identifier()).find("ru_") != std::string::npos ? "ru" : "eng";
}

}  // namespace kelvra

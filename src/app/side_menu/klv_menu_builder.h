#pragma once
// The side menu's list: the profile row first, then the offline and settings items, then one item
// per remote menu entry, in the order of the remote list. Holds no state between calls.
//
// A remote entry is a JSON object whose keys may each be absent: "key" (the item's identifier and
// badge key; a new UUID and no badge key when absent), "url" (the web link's address), "title" (the
// link's title as sent, the item's title upper-cased), "forceBrowser" (open in the system
// browser), "icon" (the address of the icon to download) and "forceBadge" (badge until pressed).
// Texts and booleans are read tolerantly: null or a wrong type reads as "" or false, a number as
// its decimal text.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_user.h"
#include "app/form/cells/accounts/klv_profile_compact_cell.h"
#include "app/form/klv_base_view_model.h"
#include "app/side_menu/klv_menu_cell.h"

namespace kelvra {

// The identifiers of the menu's items and routes. Items are matched by the identifier object, not
// by its text: a remote item whose key spells one of these names is not that item.
const KLVIdentifier& KLVMenuProfileID();
const KLVIdentifier& KLVMenuOfflineMapDemoID();
const KLVIdentifier& KLVMenuSettingsID();
const KLVIdentifier& KLVMenuLegalInformationID();
const KLVIdentifier& KLVMenuFeedbackID();
const KLVIdentifier& KLVMenuRateUsID();
const KLVIdentifier& KLVMenuTestFeatureID();
const KLVIdentifier& KLVMenuDebugMenuID();

// The text of a localised key, or "" when there is no translation.
std::string KLVMenuLocalizedString(const std::string& key);

class KLVMenuBuilder {
public:
    // `remoteItems` is a JSON array of entries (anything else counts as none); `user` may be null.
    KLVViewModelArray viewModelsForRemoteMenuItems(const nlohmann::json& remoteItems,
                                                   const std::shared_ptr<const KLVUser>& user) const;

    std::shared_ptr<KLVProfileCompactViewModel> p_profileForUser(const std::shared_ptr<const KLVUser>& user) const;
    // Always an item, whatever the entry holds.
    std::shared_ptr<KLVMenuViewModel> p_menuViewItemForBackendObject(const nlohmann::json& entry) const;
    // "ru" when the current locale's identifier, lower-cased, holds "ru_"; else "eng".
    static std::string p_getPrefferedLangKey();
};

}  // namespace kelvra

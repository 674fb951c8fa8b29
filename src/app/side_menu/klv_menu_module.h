#pragma once
// The side menu's VIPER module: the interfaces between its view, presenter, interactor and router,
// and the destination screens its routes open.
//
// Badge memory: once the user pressed an item that showed a badge, the item's badge key is kept in
// the standard user defaults (under "menuBadge/" + key, so that a key from the server can never
// overwrite another preference) and the badge of every item with that key stays hidden.
// "kMenuBadgesDidChange" is posted after every rebuild of the list; its object is an int, 1 when at
// least one item shows a badge, else 0.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_user.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/onboarding/klv_web_link.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

inline constexpr const char* kMenuBadgesDidChange = "kMenuBadgesDidChange";
inline constexpr const char* kMenuBadgeKeyPrefix = "menuBadge/";

// Makes (or shows) the screens the menu's routes open; `programScreens()` gives the program's own.
struct KLVMenuScreens {
    using Maker = std::function<std::shared_ptr<ViewController>()>;
    Maker settings;   // the application settings
    Maker offline;    // the offline settings (from the menu: for no spot)
    Maker legal;      // the legal information
    Maker tutorial;   // the tutorial with its default steps
    Maker debugMenu;  // the panel of adjustable values; null: none
    std::function<std::shared_ptr<ViewController>(const std::string& url, const std::string& title)> web;
    // The own profile, shown from the menu (e.g. pushed on the front stack).
    std::function<void(ViewController& menu)> showProfile;
    // The log-in / registration screen; `success` runs after a successful log-in.
    std::function<void(ViewController& menu, std::function<void()> success)> showRegistration;

    static KLVMenuScreens programScreens();
};

class KLVMenuViewOutput {
public:
    virtual ~KLVMenuViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};

class KLVMenuInteractorOutput {
public:
    virtual ~KLVMenuInteractorOutput() = default;
    virtual void didLoadUser(const std::shared_ptr<const KLVUser>& user) = 0;
    virtual void didLoadRemoteItems(const nlohmann::json& items) = 0;
    virtual void didChangeConfigurations() = 0;
};

class KLVMenuInteractorInput {
public:
    virtual ~KLVMenuInteractorInput() = default;
    virtual void loadRemoteItems() = 0;
    virtual std::shared_ptr<const KLVUser> user() const = 0;
    // False for an absent key; else whether the key was marked.
    virtual bool didPresentItemWithUniqueKey(const std::optional<std::string>& key) const = 0;
    virtual void markItemPresented(const std::string& key) = 0;
    virtual void sendNotificationWithBadgesCount(unsigned long count) = 0;
};

class KLVMenuRouterInput {
public:
    virtual ~KLVMenuRouterInput() = default;
    virtual void presentWebBrowser(const std::string& url, const std::string& title) = 0;
    virtual void presentWebBrowser(const KlvWebLink& link) = 0;
    virtual void presentProfile() = 0;
    virtual void presentLegalInfo() = 0;
    virtual void presentSettings() = 0;
    virtual void presentFeedback() = 0;
    virtual void presentRateUs() = 0;
    virtual void presentOffline() = 0;
    virtual void presentTestFeature() = 0;
    virtual void presentDebugMenu() = 0;
    virtual void toggleReveal() = 0;
};

// The menu's view as the presenter sees it: the form kit's list.
using KLVMenuViewInput = KLVBaseFormViewInput;

}  // namespace kelvra

// The menu's list: the profile row for each kind of user, the two fixed items, and remote entries
// read tolerantly (missing, null and numeric keys, missing or bad addresses, upper-cased titles).
#include "app/side_menu/klv_menu_builder.h"
#include "platform/foundation/digest.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using nlohmann::json;

// Exercises the builder at two levels: the whole list through viewModelsForRemoteMenuItems, and
// single rows through p_profileForUser and p_menuViewItemForBackendObject. The list holds profile,
// offline and settings rows at 0, 1 and 2, with remote entries from index 3 on. This helper casts
// a row to the menu type and gives null for a row of another type, so it suits the rows after the
// profile.
std::shared_ptr<KLVMenuViewModel> item(const KLVViewModelArray& list, std::size_t i) {
    return std::dynamic_pointer_cast<KLVMenuViewModel>(list->at(i));
}

TEST(MenuBuilder, FixedItemsComeFirstWithTheirIdentifierObjects) {
    KLVMenuBuilder builder;
    // A null, an empty array, an empty object and a plain string each add no rows, so the three
    // fixed ones remain.
    for (const json& remote : {json(), json::array(), json::object(), json("nonsense")}) {
        auto list = builder.viewModelsForRemoteMenuItems(remote, nullptr);
        // ASSERT, because the next lines read indices 0 to 2.
        ASSERT_EQ(list->size(), 3u) << remote;
        EXPECT_EQ(list->at(0)->identifierObject(), KLVMenuProfileID());
        EXPECT_EQ(list->at(1)->identifierObject(), KLVMenuOfflineMapDemoID());
        EXPECT_EQ(list->at(2)->identifierObject(), KLVMenuSettingsID());
    }
    auto list = builder.viewModelsForRemoteMenuItems(nullptr, nullptr);
    EXPECT_EQ(item(list, 1)->title, "OFFLINE MODE");
    EXPECT_EQ(item(list, 2)->title, "SETTINGS");
    EXPECT_TRUE(item(list, 1)->icon);
    EXPECT_TRUE(item(list, 2)->style);
    EXPECT_FALSE(item(list, 2)->forceBadge);
}

// The name comes from the business info for a business user and from the chat name otherwise. An
// empty name gives "Guest": a business user with an empty business name does not fall back to the
// chat name "Ana".
TEST(MenuBuilder, ProfileRowForEachKindOfUser) {
    struct Case {
        const char* label;
        bool hasUser, business, registered;
        const char* chatName;
        const char* businessName;
        std::string fullname;
        // Unset is different from an empty string: only the business rows have details.
        std::optional<std::string> details;
        // Login is offered when there is no user or the user is not registered, whatever the
        // account type; the last case is a business user who can still log in.
        bool canLogin;
    } cases[] = {
        {"no user", false, false, false, "", "", "Guest", std::nullopt, true},
        {"private, empty chat name", true, false, true, "", "", "Guest", std::nullopt, false},
        {"private", true, false, true, "Ana", "", "Ana", std::nullopt, false},
        {"business, empty name", true, true, true, "Ana", "", "Guest", "Business account", false},
        {"business", true, true, false, "Ana", "Tarifa Kites", "Tarifa Kites", "Business account", true},
    };
    KLVMenuBuilder builder;
    for (const auto& c : cases) {
        // Stays null in the "no user" case, which is how the builder is told that nobody is signed
        // in.
        std::shared_ptr<KLVUser> user;
        if (c.hasUser) {
            user = std::make_shared<KLVUser>();
            user->isBusiness = c.business;
            user->isRegistered = c.registered;
            user->setChatName(c.chatName);
            // Private users get a business info object too, so it is the isBusiness flag and not
            // the object's presence that selects the business row.
            user->businessInfo = std::make_shared<KLVBusinessInfo>();
            user->businessInfo->name = c.businessName;
            user->avatarURL = "https://img.example/a.png";
        }
        auto profile = builder.p_profileForUser(user);
        EXPECT_EQ(profile->identifierObject(), KLVMenuProfileID()) << c.label;
        EXPECT_EQ(profile->fullname, c.fullname) << c.label;
        EXPECT_EQ(profile->details, c.details) << c.label;
        EXPECT_EQ(profile->canLogin, c.canLogin) << c.label;
        // The avatar address is set only on a user, so the row without one has no image address.
        EXPECT_EQ(profile->imageURL.has_value(), c.hasUser) << c.label;
        EXPECT_TRUE(profile->style) << c.label;
    }
}

// A missing key and a null key differ: the first gives a fresh UUID and no badge key, the second
// an empty string for both. The number 42 becomes "42". For the flags 1, "1" and true count as
// set, while an array reads as false; a title that is an object reads as empty.
TEST(MenuBuilder, RemoteEntriesAreReadTolerantly) {
    struct Case {
        const char* label;
        json entry;
        std::optional<std::string> key;  // identifier and badge key; none: a fresh UUID, no badge key
        std::optional<std::string> url;
        std::string title;
        bool forceBrowser, forceBadge, hasIconURL;
    } cases[] = {
        {"full", {{"key", "shop"}, {"url", "https://a.example/shop"}, {"title", "Shop now"}, {"forceBrowser", 1},
                  {"icon", "https://a.example/i.png"}, {"forceBadge", "1"}},
         "shop", "https://a.example/shop", "SHOP NOW", true, true, true},
        {"no key", {{"title", "x"}}, std::nullopt, std::nullopt, "X", false, false, false},
        {"null key", {{"key", nullptr}}, "", std::nullopt, "", false, false, false},
        {"numeric key", {{"key", 42}, {"forceBadge", true}}, "42", std::nullopt, "", false, true, false},
        {"bad url and icon", {{"key", "k"}, {"url", "not a url"}, {"icon", "spaces in it"}}, "k", std::nullopt, "",
         false, false, false},
        {"wrong types", {{"key", "k"}, {"forceBrowser", json::array()}, {"title", json::object()}}, "k", std::nullopt,
         "", false, false, false},
    };
    KLVMenuBuilder builder;
    for (const auto& c : cases) {
        auto vm = builder.p_menuViewItemForBackendObject(c.entry);
        ASSERT_TRUE(vm) << c.label;
        // A generated identifier cannot be compared with a fixed value, so only its form is
        // checked.
        if (c.key) {
            EXPECT_EQ(vm->identifier(), *c.key) << c.label;
        } else {
            EXPECT_TRUE(isUUIDString(vm->identifier())) << c.label;
        }
        // Compares optionals: an entry without a key must leave this unset, not empty.
        EXPECT_EQ(vm->displayedUniqueKey, c.key) << c.label;
        // The link object exists even when the entry has no usable address; only its url is then
        // unset.
        ASSERT_TRUE(vm->webLink) << c.label;
        EXPECT_EQ(vm->webLink->url, c.url) << c.label;
        EXPECT_EQ(vm->webLink->forceBrowser, c.forceBrowser) << c.label;
        EXPECT_EQ(vm->title, c.title) << c.label;
        EXPECT_EQ(vm->forceBadge, c.forceBadge) << c.label;
        EXPECT_EQ(vm->iconURL.has_value(), c.hasIconURL) << c.label;
        EXPECT_TRUE(vm->icon) << c.label;  // the placeholder until a download arrives
    }
}

TEST(MenuBuilder, WebLinkKeepsTheTitleAsSentAndKeylessItemsGetAFreshIdentifierEachBuild) {
    KLVMenuBuilder builder;
    // The inner braces form one object with two members, and json::array wraps it in a list of one
    // entry.
    const json remote = json::array({{{"title", "Kite Shop"}, {"url", "https://a.example"}}});
    auto first = builder.viewModelsForRemoteMenuItems(remote, nullptr);
    auto second = builder.viewModelsForRemoteMenuItems(remote, nullptr);
    // Three fixed rows and one remote row, so the remote one is at index 3.
    ASSERT_EQ(first->size(), 4u);
    EXPECT_EQ(item(first, 3)->webLink->title, "Kite Shop");
    EXPECT_EQ(item(first, 3)->title, "KITE SHOP");
    // The same input built twice gives different identifiers, so a keyless row cannot be matched
    // by identifier between two builds.
    EXPECT_NE(item(first, 3)->identifier(), item(second, 3)->identifier());
}

}  // namespace
}  // namespace kelvra

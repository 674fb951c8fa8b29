// The colour profile manager without a backend, over a store of its own: what it makes of the
// lists it adopts (the special profiles, the current mark), what it stores, and the colour steps'
// dictionary form.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/settings/klv_color_profile_manager.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using Profile = KLVColorProfileManager::Profile;

// Smallest dictionary the manager accepts as a profile in these tests. The mark is written as the
// number 1 or 0 and not as a JSON boolean, which is the form the stored text is later compared
// with.
nlohmann::json profileDict(const std::string& id, const std::string& name, bool predefined = true,
                           bool current = false) {
    return {{"colorProfileID", id}, {"profileName", name}, {"type", predefined ? "predefined" : "userGenerated"},
            {"defaultProfile", current ? 1 : 0}, {"speedColors", nlohmann::json::array()}};
}

// Keeps the list's order and gives "none" for a profile without an id, so a missing id shows up in
// its place in a comparison.
std::vector<std::string> ids(const KLVColorProfileManager::Profiles& profiles) {
    std::vector<std::string> result;
    for (const auto& p : profiles) result.push_back(p->colorProfileID.value_or("none"));
    return result;
}

// Each test gets its own directory, store and manager. The declaration order matters: the store's
// path comes from dir and the manager holds a pointer to defaults, so the members must be built in
// this order and destroyed in reverse.
class ColorProfileManagerTest : public ::testing::Test {
protected:
    // The stored list, parsed.
    nlohmann::json stored() const {
        // Without stored text the result is a null JSON value, whose size() is 0, so a size check
        // fails plainly instead of throwing a parse error.
        const auto text = defaults.string(KLVColorProfileManager::kColorProfilesKey, UserDefaults::kMaxTextBytes);
        return text ? nlohmann::json::parse(*text) : nlohmann::json();
    }
    // Gives the first profile of that name in the visible list, or nullptr. The compare and
    // ensemble profiles are held outside that list and can't be found here, and callers that
    // dereference the result need a name that is present.
    Profile named(const std::string& name) const {
        for (const auto& p : manager.colorProfiles())
            if (p->name == name) return p;
        return nullptr;
    }

    testing::TempDir dir{"kelvra-colour-profiles"};
    UserDefaults defaults{dir / "defaults.json"};
    KLVColorProfileManager manager{{.store = &defaults, .backend = nullptr}};
};

// Runs three managers one after another over the same store: the first finds it empty, the second
// reads what the first wrote after an edit, and the third meets text that is not valid JSON.
TEST_F(ColorProfileManagerTest, FirstRunAdoptsAndStoresTheBuiltInListThenTheStoredOne) {
    manager.loadStoredColorProfiles();
    // Compare (139021) and ensemble (396557) are taken out of the list into their own accessors,
    // while snow (155017) has an accessor and also stays as the last entry.
    EXPECT_EQ(ids(manager.colorProfiles()), (std::vector<std::string>{"2", "165405", "171394", "155017"}));
    EXPECT_EQ(manager.compareProfile()->colorProfileID, "139021");
    EXPECT_EQ(manager.ecmwfEnsProfile()->colorProfileID, "396557");
    EXPECT_EQ(manager.snowProfile()->colorProfileID, "155017");
    EXPECT_EQ(manager.currentColorProfile()->colorProfileID, "2");
    // Four listed profiles and the ensemble one give the five stored entries checked below.
    EXPECT_EQ(defaults.string(KLVColorProfileManager::kCurrentProfilePredefinedKey), "2");
    // Stored: the list and the ensemble profile; the unselected compare profile is not written.
    EXPECT_EQ(stored().size(), 5u);

    auto list = stored();
    // Moves the mark from entry 0 to entry 1 in the stored text, so the next manager must take
    // 165405 as current and not simply the first profile.
    list[1]["defaultProfile"] = 1;
    list[0]["defaultProfile"] = 0;
    (void)defaults.setString(KLVColorProfileManager::kColorProfilesKey, list.dump());
    // A new manager over the same store stands for a relaunch.
    KLVColorProfileManager next{{.store = &defaults, .backend = nullptr}};
    next.loadStoredColorProfiles();
    EXPECT_EQ(next.currentColorProfile()->colorProfileID, "165405");
    EXPECT_EQ(next.compareProfile(), nullptr);  // not stored while unselected

    (void)defaults.setString(KLVColorProfileManager::kColorProfilesKey, "[{not json");
    KLVColorProfileManager broken{{.store = &defaults, .backend = nullptr}};
    broken.loadStoredColorProfiles();
    // Unreadable text leaves the list empty; the built-in list is adopted only where nothing was
    // stored. There is still a current profile, because the built-in default stands in for it.
    EXPECT_TRUE(broken.colorProfiles().empty());
    EXPECT_EQ(broken.currentColorProfile(), KLVColorProfileManager::builtInDefaultProfile());
}

// A mark on the compare profile can't make it the current list entry, since it is not in the list.
// The manager turns the mark into a selection of its own.
TEST_F(ColorProfileManagerTest, CurrentMarkOnTheCompareProfileSelectsCompare) {
    manager.parseAndSaveColorProfilesData(
        {profileDict("2", "Kelvra"), profileDict("385763", "Compare", true, true), profileDict("7", "Kite")});
    EXPECT_TRUE(manager.isCompareProfileSelected());
    EXPECT_TRUE(manager.compareDidShown());
    const Profile compare = manager.compareProfile();
    ASSERT_TRUE(compare);
    // The flag is cleared on the object itself; from here on isCompareProfileSelected() carries
    // the choice.
    EXPECT_FALSE(compare->isDefaultProfile);
    EXPECT_EQ(ids(manager.colorProfiles()), (std::vector<std::string>{"2", "7"}));
    EXPECT_EQ(manager.profilesForSelect(), manager.colorProfiles());
    // While compare is current the current profile is the default one.
    EXPECT_EQ(manager.currentColorProfile()->colorProfileID, "2");
    EXPECT_FALSE(defaults.string(KLVColorProfileManager::kCurrentProfilePredefinedKey).has_value());

    const auto list = stored();
    // Two listed profiles plus compare, which is appended last. It is written here because it is
    // selected, unlike on the first run, and its mark is put back so that a reload selects it
    // again.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2]["colorProfileID"], "385763");
    EXPECT_EQ(list[2]["defaultProfile"], 1);
    EXPECT_FALSE(compare->isDefaultProfile);  // the mark is for the stored text only
}

// The cases fix the matching rules. Compare and ensemble are found by id, or by an upper-case part
// of the name if the profile is user-made; a predefined profile with such a name but another id
// stays ordinary. Snow is found by id or by name in different letter cases, whether user-made or
// predefined.
TEST_F(ColorProfileManagerTest, SpecialProfilesAreFoundByIdOrName) {
    struct Case {
        const char* label;
        nlohmann::json dict;
        const char* special;  // "compare", "ensemble", "snow" or ""
    };
    const Case cases[] = {
        {"user-made COMPARE", profileDict("u1", "MY COMPARE", false), "compare"},
        {"user-made lower-case compare", profileDict("u2", "my compare", false), ""},
        {"predefined COMPARE of another id", profileDict("12", "COMPARE"), ""},
        {"compare id 139021", profileDict("139021", "Anything"), "compare"},
        {"user-made EC-ENS", profileDict("u3", "MY EC-ENS", false), "ensemble"},
        {"predefined EC-ENS of another id", profileDict("13", "EC-ENS"), ""},
        {"user-made Snow", profileDict("u4", "Snow", false), "snow"},
        {"predefined SNOW", profileDict("14", "SNOW"), "snow"},
        {"snow id 155017", profileDict("155017", "Winter"), "snow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new manager for each case, without the fixture's store, so no special profile is
        // carried over from the case before.
        KLVColorProfileManager m;
        // The unmarked "Plain" profile keeps the list from being empty once the special one has
        // been taken out.
        m.parseAndSaveColorProfilesData({profileDict("1", "Plain"), c.dict});
        const std::string special = c.special;
        const std::string id = c.dict["colorProfileID"];
        EXPECT_EQ(m.compareProfile() != nullptr, special == "compare");
        EXPECT_EQ(m.ecmwfEnsProfile() != nullptr, special == "ensemble");
        EXPECT_EQ(m.snowProfile() != nullptr, special == "snow");
        // Compare and ensemble leave the list; snow stays.
        const auto listed = ids(m.colorProfiles());
        const bool kept = std::find(listed.begin(), listed.end(), id) != listed.end();
        EXPECT_EQ(kept, special != "compare" && special != "ensemble");
    }
}

TEST_F(ColorProfileManagerTest, ChoosingProfilesMarksThemAndKeepsTheSpecialOnesApart) {
    manager.loadStoredColorProfiles();
    manager.setCurrentProfile(manager.compareProfile());
    EXPECT_TRUE(manager.isCompareProfileSelected());
    // Selecting compare leaves the list without a current entry of its own, so the default profile
    // answers. Both sides are compared as pointers.
    EXPECT_EQ(manager.currentColorProfile(), manager.defaultColorProfile());
    EXPECT_EQ(manager.currentColorProfile()->colorProfileID, "2");  // the main profile
    EXPECT_EQ(manager.profilesForSelect(), manager.colorProfiles());
    EXPECT_EQ(manager.colorProfiles().size(), 4u);
    // The key of the used mark ends with the profile's id.
    EXPECT_TRUE(defaults.boolValue("used-profile-139021").value_or(false));

    auto custom = named("Kite")->copyForCustomProfileWithName("Custom #1");
    manager.setCurrentProfile(custom);
    EXPECT_FALSE(manager.isCompareProfileSelected());
    // A profile that is not yet in the list is appended when chosen, so four entries become five.
    EXPECT_EQ(manager.colorProfiles().back(), custom);
    EXPECT_EQ(manager.currentColorProfile(), custom);
    EXPECT_EQ(manager.colorProfiles().size(), 5u);
    EXPECT_EQ(manager.compareProfile()->colorProfileID, "139021");  // still held apart
    // Skips the chosen custom profile and answers with the predefined one, here the main profile.
    EXPECT_EQ(manager.currentProfileNotCustom()->colorProfileID, "2");
    // The edit is stored at once, with the sync-pending flag.
    EXPECT_EQ(stored().size(), 6u);
    EXPECT_TRUE(defaults.boolValue(KLVColorProfileManager::kSyncPendingKey).value_or(false));
}

TEST_F(ColorProfileManagerTest, AutoSelectedSnowProfile) {
    manager.loadStoredColorProfiles();
    KLVSpotViewModel snowSpot;
    // The tag value is the only difference between the two spots, so it alone decides whether snow
    // is offered.
    snowSpot.tags = 2;
    KLVSpotViewModel beach;
    EXPECT_EQ(manager.autoSelectedProfileForSpot(beach), nullptr);
    const Profile snow = manager.autoSelectedProfileForSpot(snowSpot);
    ASSERT_EQ(snow, manager.snowProfile());
    manager.setAutoSelectedProfile(snow);
    (void)manager.currentColorProfile();  // the screen showed Kelvra as current

    // A list that makes the automatic choice the user's own moves the mark back.
    auto list = manager.colorProfilesArrayRepresentation();
    // Marks snow and clears the mark on the rest, as a list would look if the automatic choice had
    // been saved as the user's own.
    for (auto& p : list) p["defaultProfile"] = p["profileName"] == "snow" ? 1 : 0;
    manager.parseAndSaveColorProfilesData(list);
    // The user's own choice goes back to Kelvra, while the automatic selection stays on the object
    // set before the list was replaced.
    EXPECT_EQ(manager.currentColorProfile()->name, "Kelvra");
    EXPECT_FALSE(manager.snowProfile()->isDefaultProfile);
    EXPECT_EQ(manager.autoSelectedProfile(), snow);

    // Choosing another profile while snow is shown declines it for good.
    manager.setCurrentProfile(named("Kite"));
    // The key ends with the declined profile's name. Once it is set, the snow spot no longer gets
    // an offer, although the profile is still in the list.
    EXPECT_TRUE(defaults.boolValue("KLVDidSwitchedAutoProfile-snow").value_or(false));
    EXPECT_EQ(manager.autoSelectedProfile(), nullptr);
    EXPECT_EQ(manager.autoSelectedProfileForSpot(snowSpot), nullptr);

    KLVColorProfileManager withoutSnow;
    withoutSnow.parseAndSaveColorProfilesData({profileDict("1", "Plain")});
    EXPECT_EQ(withoutSnow.autoSelectedProfileForSpot(snowSpot), nullptr);
}

TEST(KLVWindTablePreferencesColorItem, DictionaryFormBothWays) {
    const auto item = KLVWindTablePreferencesColorItem::initWithSpeedMS(12.5, Color(1, 0, 0, 1));
    // Speed is written as text with six decimals and alpha with two. The colour text has no alpha
    // part, which is why alpha needs a key of its own.
    EXPECT_EQ(item->dictionaryRepresentation(),
              (nlohmann::json{{"speedColor", "12.500000"}, {"color", "#FF0000"}, {"alpha", "1.00"}}));
    item->setColor(Color(0, 0, 1, 0.25));
    EXPECT_EQ(item->colorComponents(), (KLVColorStruct{0, 0, 1, 0.25f}));

    nlohmann::json dict = profileDict("1", "Plain");
    // Speeds come as a number and as text, and alpha is in turn missing, null and given. A missing
    // alpha becomes 0.5, a null one 0.9, and the text "0.4" is read as 0.4.
    dict["speedColors"] = {{{"speedColor", 3}, {"color", "#00FF00"}},
                           {{"speedColor", "7"}, {"color", "#00FF00"}, {"alpha", nullptr}},
                           {{"speedColor", 40}, {"color", "#00FF00"}, {"alpha", "0.4"}}};
    const auto profile = KLVForecastTableProfile::initWithDict(dict);
    // The profile may hold more steps than the three given, so the loop below looks only at speeds
    // above 0.
    ASSERT_GE(profile->colorItems().size(), 3u);
    std::vector<float> alphas;
    for (const auto& step : profile->colorItems())
        if (step->speedMS() > 0) alphas.push_back(step->colorComponents().a);
    ASSERT_EQ(alphas.size(), 3u);
    EXPECT_FLOAT_EQ(alphas[0], 0.5f);
    EXPECT_FLOAT_EQ(alphas[1], 0.9f);
    EXPECT_FLOAT_EQ(alphas[2], 0.4f);
}

}  // namespace
}  // namespace kelvra

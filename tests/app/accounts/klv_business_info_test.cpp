/*
 * Checks how business profiles, supply kinds, contacts and sports are read from JSON and how a
 * profile is written back. Reading is lenient: numbers and text are converted into each other, and
 * unknown entries are left out without failing the rest. Writing is strict, with all keys present
 * and neutral values for what is missing.
 */
#include "app/accounts/klv_business_info.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/accounts/klv_user_sport.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;

// The phone number 123 becomes text and the longitude "-5.5" a number. Of the three types only
// "BAR" is known and becomes id 2, and the unknown network is dropped, so neither comes back when
// the profile is written. A missing description is read as absent but written as an empty string.
TEST(BusinessInfo, ReadsAndWritesTheBusinessKeys) {
    const auto info = KLVBusinessInfo::initWithBusinessAttributes(Json{
        {"business_name", "Kites"},
        {"business_phone", 123},
        {"business_lon", "-5.5"},
        {"business_sport_kind", {1, 4}},
        {"business_type", {"BAR", "xyz", 7}},
        {"business_social_networks",
         {{"Facebook", "https://fb.example/kites"}, {"Myspace", "https://ms.example/kites"}}},
    });
    EXPECT_EQ(info->name, "Kites");
    EXPECT_EQ(info->phone, "123");
    EXPECT_FALSE(info->details);
    EXPECT_EQ(info->coordinate, (KLVBusinessCoordinate{0, -5.5}));
    EXPECT_EQ(info->sportIDs, (std::vector<std::int64_t>{1, 4}));
    EXPECT_EQ(info->supplyIDs, (std::vector<std::int64_t>{2}));
    ASSERT_EQ(info->socials.size(), 1u);
    EXPECT_EQ(info->socials[0]->type, 1u);

    const auto dict = info->dictionaryRepresentation();
    EXPECT_EQ(dict["business_type"], Json::array({"BAR"}));
    EXPECT_EQ(dict["business_social_networks"], (Json{{"Facebook", "https://fb.example/kites"}}));
    EXPECT_EQ(dict["business_lat"], 0.0);
    EXPECT_EQ(dict["business_description"], "");
}

TEST(BusinessInfo, EmptyPartWritesNeutralValues) {
    const auto dict = KLVBusinessInfo().dictionaryRepresentation();
    EXPECT_EQ(dict, (Json{{"business_name", ""},
                          {"business_phone", ""},
                          {"business_description", ""},
                          {"business_lat", 0.0},
                          {"business_lon", 0.0},
                          {"business_sport_kind", Json::array()},
                          {"business_type", Json::array()},
                          {"business_social_networks", Json::object()}}));
}

TEST(BusinessInfo, ContactsWithoutAddressAreNotWrittenAndLaterOnesWin) {
    // Two contacts of type 3 compete for one key, so the later address replaces the earlier; the
    // one of type 2 has no address and gets no key.
    KLVBusinessInfo info;
    info.socials = {KLVContactRef::initWithType(3, "https://ig.example/a"), KLVContactRef::initWithType(2, std::nullopt),
                    KLVContactRef::initWithType(3, "https://ig.example/b")};
    EXPECT_EQ(info.dictionaryRepresentation()["business_social_networks"], (Json{{"Instagram", "https://ig.example/b"}}));
    // A copy has new lists holding the same contacts.
    const auto copy = info.copy();
    // Compares pointers: the contacts are shared, so changing one through the copy would show in
    // the original, while clearing the copy's list does not.
    EXPECT_EQ(copy->socials[0], info.socials[0]);
    copy->socials.clear();
    EXPECT_EQ(info.socials.size(), 3u);
}

// Supply kinds run from 1 to 10, so 0 and 11 are the nearest values outside, and both give no
// result. Keys are case-sensitive: "RENT" is known, "rent" is not. Contact types end sooner, with
// 4 already outside.
TEST(BusinessSupply, KindsTable) {
    EXPECT_EQ(KLVBusinessSupply::keyForType(5), "RENT");
    EXPECT_FALSE(KLVBusinessSupply::supplyForKey("rent"));
    EXPECT_EQ(KLVBusinessSupply::supplyForKey("TRIP")->activityID(), 10);
    for (const std::int64_t outside : {0, 11}) {
        EXPECT_FALSE(KLVBusinessSupply::initWithType(outside)) << outside;
        EXPECT_FALSE(KLVBusinessSupply::keyForType(outside)) << outside;
    }
    EXPECT_FALSE(KLVContactRef::initWithType(4, "https://x.example"));
    EXPECT_EQ(KLVContactRef::keyFromType(2), "Twitter");

    const auto all = KLVBusinessSupply::allSupplies();
    ASSERT_EQ(all.size(), 10u);
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->type(), static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(all[0]->icon().imageName, "business_accomodation");
}

// Entries with an empty or null name are dropped, which leaves three of five. The text "5" is read
// as the number 5, a missing id becomes 0, and an icon address that is no URL is ignored while its
// sport stays.
TEST(UserActivityParser, ReadsSportObjects) {
    const auto sports = KLVUserActivityParser::parseActivities(Json::array({
        {{"activityID", 3}, {"activityName", "Kitesurfing"}},
        {{"activityID", 4}, {"activityName", ""}},
        {{"activityID", 6}, {"activityName", nullptr}},
        {{"activityID", "5"}, {"activityName", "Wing"}, {"iconURL", "https://img.example/w.png"}},
        {{"activityName", "No id"}, {"iconURL", "not a url"}},
    }));
    ASSERT_TRUE(sports);
    ASSERT_EQ(sports->size(), 3u);
    EXPECT_EQ((*sports)[0]->activityID(), 3);
    // Without an icon address a sport shows the built-in picture of its id.
    EXPECT_EQ((*sports)[0]->icon(), (KLVActivityIcon{"sport_3", std::nullopt}));
    EXPECT_EQ((*sports)[1]->activityID(), 5);
    EXPECT_EQ((*sports)[1]->icon(), (KLVActivityIcon{std::nullopt, "https://img.example/w.png"}));
    EXPECT_EQ((*sports)[2]->activityID(), 0);
    EXPECT_FALSE((*sports)[2]->icon().url);

    // Without a single usable entry the result is null, not an empty list, so callers have to test
    // it before use.
    for (const auto& nothing : {Json::array(), Json::array({{{"activityID", 1}}}), Json::object(), Json("x")}) {
        EXPECT_FALSE(KLVUserActivityParser::parseActivities(nothing)) << nothing;
    }
}

}  // namespace
}  // namespace kelvra

// The wind alert record: its JSON form (read tolerantly, written with each field's own width),
// its copy and its time stamp.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/alerts/klv_wind_alert.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;

// One row of the reading table: the label shown on failure, the input, and the checks on the alert
// read from it.
struct ReadCase {
    const char* name;
    Json dict;
    std::function<void(const KLVWindAlert&)> check;
};

TEST(WindAlertRecord, ReadsEveryFieldTolerantly) {
    const ReadCase cases[] = {
        {"the hour keys are spelled without the s; the field's own name is not read",
         {{"windBlowsHoursFrom", 7}, {"windBlowsHourTo", "20"}},
         [](const KLVWindAlert& a) {
             // The 7 came under the field's own name, which is ignored, so the hour stays 0. The
             // end hour uses the key that is read, and its text "20" is turned into a number.
             EXPECT_EQ(a.windBlowsHoursFrom, 0);
             EXPECT_EQ(a.windBlowsHoursTo, 20);
         }},
        {"a speed given as text", {{"windSpeedFromMS", "7.5"}, {"windSpeedToMS", 12}},
         [](const KLVWindAlert& a) {
             EXPECT_FLOAT_EQ(a.windSpeedFromMS, 7.5f);
             EXPECT_FLOAT_EQ(a.windSpeedToMS, 12.f);
         }},
        {"null is off, and a null text is empty", {{"enabled", nullptr}, {"spotID", nullptr}},
         [](const KLVWindAlert& a) {
             // Null and missing differ for texts: null gives an empty text, while a missing key
             // leaves the field without a value, as the next case shows for the user.
             EXPECT_FALSE(a.enabled);
             EXPECT_EQ(a.spotID, "");
         }},
        {"a missing text is absent, a number's text is taken", {{"spotID", 42}, {"enabled", "YES"}},
         [](const KLVWindAlert& a) {
             EXPECT_FALSE(a.userID.has_value());
             EXPECT_EQ(a.spotID, "42");
             EXPECT_TRUE(a.enabled);
         }},
        {"set elements as they came: duplicates collapse, 3 and \"3\" stay two, null skipped",
         {{"daysBefore", {1, 3, 3, 7, "3", nullptr}}, {"windDirections", {"N", "N", "SW"}}},
         [](const KLVWindAlert& a) {
             // Six elements leave four: the numbers 1, 3 and 7 and the text "3". The second 3
             // collapses into the first and null is dropped.
             EXPECT_EQ(a.daysBefore.size(), 4u);
             EXPECT_TRUE(a.daysBefore.contains(3));
             EXPECT_TRUE(a.daysBefore.containsText("3"));
             EXPECT_EQ(a.windDirections.texts(), (std::set<std::string>{"N", "SW"}));
         }},
        {"a set that is no array stays empty", {{"daysBefore", "1,3"}, {"windDirections", {{"N", 1}}}},
         [](const KLVWindAlert& a) {
             // The text "1,3" is not split into days, and an object's keys are not taken as
             // directions.
             EXPECT_TRUE(a.daysBefore.empty());
             EXPECT_TRUE(a.windDirections.empty());
         }},
        {"not an object at all", Json::array({1, 2}),
         [](const KLVWindAlert& a) { EXPECT_EQ(a, KLVWindAlert::withDict(Json::object())); }},
    };
    for (const auto& c : cases) {
        // Names the failing row in the output, since the rows share one call below.
        SCOPED_TRACE(c.name);
        c.check(KLVWindAlert::withDict(c.dict));
    }
}

// Fills the record with values that are easy to lose on the way, such as a negative number, an
// absent user and mixed set elements, and then reads the result back.
TEST(WindAlertRecord, WritesTheFormItReads) {
    KLVWindAlert alert;
    alert.notificationID = -2;
    alert.userID = std::nullopt;
    alert.spotID = "7";
    alert.lat = 54.3f;
    alert.windSpeedFromMS = 7.5f;
    // 7.6 has no exact binary form. Widened to a double it would print as about 7.5999999, so this
    // value shows whether the float's short form survives; 7.5 would not.
    alert.windSpeedToMS = 7.6f;
    alert.enabled = true;
    alert.windBlowsHoursFrom = 9;
    alert.windBlowsHoursTo = 21;
    alert.daysBefore = {1, 3, 7};
    alert.daysBefore.insertText("3");
    alert.windDirections = {"N", "SW"};

    const Json dict = alert.dictionaryRepresentation();
    // An absent user is left out of the dictionary altogether, not written as null, because null
    // would be read back as an empty text.
    EXPECT_FALSE(dict.contains("userID"));
    EXPECT_EQ(dict["spotID"], "7");
    EXPECT_EQ(dict["windSpeedToMS"].dump(), "7.6");  // the float's own digits, not the widened double
    EXPECT_EQ(dict["lat"].dump(), "54.3");
    EXPECT_EQ(dict["enabled"], true);
    EXPECT_EQ(dict["windBlowsHourFrom"], 9);
    EXPECT_FALSE(dict.contains("windBlowsHoursFrom"));
    EXPECT_EQ(dict["daysBefore"].size(), 4u);
    // The round trip covers the hour keys too: they must be written with the same spelling that
    // the reader accepts.
    EXPECT_EQ(KLVWindAlert::withDict(dict), alert);

    alert.userID = "u1";
    EXPECT_EQ(alert.dictionaryRepresentation()["userID"], "u1");
}

// A record made in code starts with empty texts, unlike one read from a dictionary without those
// keys, where the user is absent.
TEST(WindAlertRecord, ANewRecordIsOffWithEmptyTexts) {
    const KLVWindAlert alert;
    EXPECT_FALSE(alert.enabled);
    EXPECT_EQ(alert.userID, "");
    EXPECT_EQ(alert.spotID, "");
}

// copy() is not a plain duplicate: it switches the new alert off. Changing the copy's directions
// must leave the source's set alone.
TEST(WindAlertRecord, ACopyIsOffAndOwnsItsSets) {
    KLVWindAlert source;
    source.enabled = true;
    source.spotID = "7";
    source.windDirections = {"N"};
    auto copy = source.copy();
    EXPECT_FALSE(copy.enabled);
    EXPECT_EQ(copy.spotID, "7");
    copy.windDirections.insertText("S");
    EXPECT_EQ(source.windDirections.texts(), std::set<std::string>{"N"});
}

TEST(WindAlertRecord, TheTimeStampDropsTheFraction) {
    // The fraction 0.9 tells cutting from rounding, which would give a stamp one second later.
    testing::ScopedVirtualClock clock(1'700'000'000.9);
    KLVWindAlert alert;
    alert.updateModificationTimestamp();
    EXPECT_EQ(alert.modificationTimestamp, 1'700'000'000);
}

TEST(WindAlertRecord, TheDescriptionNamesSpotAndNumbers) {
    KLVWindAlert alert;
    alert.spotID = "7";
    alert.notificationID = -1;
    alert.windBlowsDurationHours = 3;
    const auto text = alert.description();
    // Checks two fragments instead of the whole text, so other parts of the description may change
    // freely.
    EXPECT_NE(text.find("SpotID: 7\n, notificationID: -1"), std::string::npos) << text;
    EXPECT_NE(text.find("At least 3"), std::string::npos) << text;
}

}  // namespace
}  // namespace kelvra

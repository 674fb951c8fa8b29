/*
 * Compares digests, UUIDs, localized strings and device profiles with fixed expected results. The
 * string tests build tables from literal JSON, from a temporary folder and from the program's own
 * resources. Installed string tables and device profiles are shared by the whole process, so the
 * two tests that install them finish by installing a null value. The device test also relies on no
 * other profile being installed when it starts, because it first compares the current one with the
 * default.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/foundation/build_info.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/format.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

TEST(Digest, KnownVectors) {
    EXPECT_EQ(digest::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(digest::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(digest::md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(digest::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // every byte counts, a zero byte too
    EXPECT_NE(digest::md5Hex(std::string_view("a\0b", 3)), digest::md5Hex("a"));
    // The explicit length is needed: built from the literal alone, the view would end at the first
    // zero byte. Each byte gives two digits, so 0x0f keeps its leading zero.
    EXPECT_EQ(hexString(std::string_view("\x00\x0f\xab", 3), true), "000FAB");
}

TEST(UUID, UpperCaseVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = uuidString();
        ASSERT_TRUE(isUUIDString(id)) << id;
        // Eight digits, a dash, four digits and a dash put the version digit at index 14. The
        // variant digit follows five places later at 19; its top two bits are 10, which leaves 8,
        // 9, A or B.
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
        for (char c : id) EXPECT_FALSE(c >= 'a' && c <= 'z') << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
    // The first has 32 valid digits but no dashes; the second has the right shape but ends in G,
    // which is no hex digit.
    EXPECT_FALSE(isUUIDString("E621E1F8C36C495A93FC0C247A3E6E5F"));
    EXPECT_FALSE(isUUIDString("E621E1F8-C36C-495A-93FC-0C247A3E6E5G"));
}

TEST(LocalizedStrings, TablesAndTheKeyAsFallback) {
    // One document mixes usable entries with a number and a table that is only a string. The bad
    // parts must not cost the good ones.
    const auto strings = LocalizedStrings::fromJson(nlohmann::json::parse(R"({
        "Localizable": {"today": "Today", "empty": "", "number": 5, "kite": "Kite size %d m"},
        "text": {"main_screen_search_title": "Search"},
        "broken": "not a table"
    })"));
    EXPECT_EQ(strings.string("today"), "Today");
    EXPECT_EQ(strings.string("main_screen_search_title", "text"), "Search");
    EXPECT_EQ(strings.string("main_screen_search_title"), "main_screen_search_title");  // other table
    EXPECT_EQ(strings.string("missing"), "missing");
    // An empty translation counts as missing, and a number is not turned into text: both give back
    // the key.
    EXPECT_EQ(strings.string("empty"), "empty");
    EXPECT_EQ(strings.string("number"), "number");
    EXPECT_EQ(strings.string("x", "broken"), "x");
    // Unlike string(), text() does not fall back to the key, so a caller can tell that there is no
    // translation.
    EXPECT_EQ(strings.text("missing"), std::nullopt);
    // a translation is a format for the typed helper
    EXPECT_EQ(stringWithFormat(strings.string("kite"), {12}), "Kite size 12 m");
    // With no argument left for it, %d is written as 0.
    EXPECT_EQ(stringWithFormat(strings.string("kite"), {}), "Kite size 0 m");
}

TEST(LocalizedStrings, PicksTheFirstPreferredLanguageWithAFile) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("kelvra-strings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const char* json) { std::ofstream(dir / name) << json; };
    write("en.json", R"({"Localizable": {"today": "Today"}})");
    write("de.json", R"({"Localizable": {"today": "Heute"}})");
    write("pt-BR.json", R"({"Localizable": {"today": "Hoje"}})");
    write("fr.json", "{ not json");
    write("secret.json", R"({"Localizable": {"today": "outside"}})");

    // There is no de-AT.json, so the tag is shortened to de, and that is tried before the next
    // language in the list.
    EXPECT_EQ(LocalizedStrings::forLanguages(dir, {"de-AT", "en"}).string("today"), "Heute");
    EXPECT_EQ(LocalizedStrings::forLanguages(dir, {"pt-BR"}).string("today"), "Hoje");
    // fr-FR leads to fr.json, which does not parse, and ja has no file; English is used although
    // the list does not name it.
    EXPECT_EQ(LocalizedStrings::forLanguages(dir, {"fr-FR", "ja"}).string("today"), "Today");  // broken file skipped
    // Joined to the folder as a path, this tag would leave it, come back and reach secret.json,
    // which exists. It must be refused as a language, leaving English.
    EXPECT_EQ(LocalizedStrings::forLanguages(dir, {"../" + dir.filename().string() + "/secret"}).language(), "en");
    EXPECT_TRUE(LocalizedStrings::forLanguages(dir / "none", {"de"}).empty());
    // load() reports the broken file that forLanguages() passes over.
    EXPECT_FALSE(LocalizedStrings::load(dir / "fr.json").ok());
    std::filesystem::remove_all(dir);
}

TEST(LocalizedStrings, SharedTablesComeFromTheResourcesFolder) {
    EXPECT_EQ(LocalizedStrings::defaultResourcesDirectory(), Bundle::main().resourcesDirectory());

    // the shipped English tables
    LocalizedStrings::install(std::make_shared<const LocalizedStrings>(LocalizedStrings::forLanguages(
        LocalizedStrings::defaultResourcesDirectory() / "strings", {"en"})));
    EXPECT_EQ(localizedString("today"), "Today");
    EXPECT_EQ(localizedString("main_screen_search_title", "text"), "Search");
    EXPECT_EQ(localizedString("no_such_key"), "no_such_key");
    // An installed but empty table makes lookups return the key.
    LocalizedStrings::install(std::make_shared<const LocalizedStrings>());
    EXPECT_EQ(localizedString("today"), "today");
    LocalizedStrings::install(nullptr);
}

TEST(DeviceProfile, IdiomFollowsTheShortSide) {
    struct Case {
        double w, h;
        UserInterfaceIdiom idiom;
    };
    // 767 and 768 sit on either side of the limit. 767 x 1200 is a phone despite its long side,
    // and 768 x 1024 stays a pad when turned.
    const Case cases[] = {{375, 812, UserInterfaceIdiom::Phone}, {767, 1200, UserInterfaceIdiom::Phone},
                          {768, 1024, UserInterfaceIdiom::Pad},  {1024, 768, UserInterfaceIdiom::Pad},
                          {320, 480, UserInterfaceIdiom::Phone}};
    for (const Case& c : cases) {
        const DeviceProfile p = DeviceProfile::forWindowSize(c.w, c.h);
        EXPECT_EQ(p.idiom, c.idiom) << c.w << "x" << c.h;
        EXPECT_EQ(p.model, p.isPad() ? "iPad" : "iPhone");
    }
    EXPECT_EQ(DeviceProfile::forWindowSize(1024, 768).longSide(), 1024);
}

TEST(DeviceProfile, InstalledProfileIsCurrent) {
    // Kept for the end of the test, which checks that installing nullopt brings this same profile
    // back.
    const DeviceProfile standard = DeviceProfile::current();
    EXPECT_EQ(standard, DeviceProfile::defaultProfile());
    EXPECT_EQ(standard.screenWidth, 375);
    EXPECT_EQ(standard.scale, 2);
    EXPECT_EQ(standard.systemMajorVersion(), 13);
    EXPECT_FALSE(standard.machineIdentifier.empty());

    DeviceProfile old = DeviceProfile::forWindowSize(320, 568);
    old.systemVersion = "9.3.5";
    old.machineIdentifier = "iPhone5,2";
    old.idiom = UserInterfaceIdiom::Unspecified;
    DeviceProfile::install(old);
    EXPECT_EQ(DeviceProfile::current().machineIdentifier, "iPhone5,2");
    EXPECT_EQ(DeviceProfile::current().systemMajorVersion(), 9);
    EXPECT_TRUE(DeviceProfile::current().isPhone());  // an unspecified idiom counts as a phone
    DeviceProfile::install(std::nullopt);
    EXPECT_EQ(DeviceProfile::current(), standard);
}

}  // namespace
}  // namespace kelvra

// The attribute groups of the backend as a storage, its typed getters and the compact cache form.
#include "app/spot_info/model/klv_spot_info_parser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/locale.h"

namespace kelvra {
namespace {

using nlohmann::json;

// Builds a storage from backend groups with a fresh parser. The parser keeps nothing the tests
// need between calls.
KLVSpotAttributesStoragePtr parse(const json& groups) { return KLVSpotInfoParser().spotInfoFromBackedArray(groups); }

// The backend sends numbers as text, and the typed getters convert on reading: "2100" and "1200"
// become 2100 and 1200, and their difference 900.
TEST(KLVSpotInfoParserTest, SkiResortGroupAnswersItsGetters) {
    const auto info = parse(json::parse(R"([{"type": "ski-resort", "fields": {
        "resort_name": "Val Blanc", "region_name": "Savoie", "lift_alt_top": "2100", "lift_alt_bottom": "1200",
        "photos": ["https://x/1.jpg", "https://x/2.jpg"], "season_start_month": "12", "season_end_month": "4",
        "skipass_price_adults": "45.5", "info_center_tel": "+7 (912) 345-67-89",
        "resort_trail_map_url": "https://x/map.png"}}])"));
    EXPECT_EQ(info->skiResortName(), "Val Blanc");
    EXPECT_EQ(info->skiRegionName(), "Savoie");
    EXPECT_EQ(info->liftTop(), 2100);
    EXPECT_EQ(info->liftBottom(), 1200);
    EXPECT_EQ(info->liftDiff(), 900.0f);
    EXPECT_EQ(info->skiPhotos(), (std::vector<std::string>{"https://x/1.jpg", "https://x/2.jpg"}));
    EXPECT_EQ(info->skiSeasonStartMonth(), 12);
    EXPECT_EQ(info->skiSeasonEndMonth(), 4);
    EXPECT_DOUBLE_EQ(info->skipassPriceAdults(), 45.5);
    // This price getter gives 0 for a missing field, unlike the getters with an empty result, so 0
    // cannot be told from a price of 0.
    EXPECT_EQ(info->skipassPriceChildren(), 0) << "absent";
    EXPECT_EQ(info->skiInfoCenterPhone(), "+79123456789") << "only the plus sign and the digits";
    EXPECT_EQ(info->skiTrailMapURL(), "https://x/map.png");
    // A stored key is the group's type, a dash and the field name. string() returns a pointer, so
    // [0] reads the whole text it points to, not a first character.
    EXPECT_EQ(info->attributeForKey("ski-resort-resort_name")->string()[0], "Val Blanc");
}

// One array mixes valid and malformed groups, to show that a bad entry is skipped without losing
// its neighbours.
TEST(KLVSpotInfoParserTest, KeysKindsAndOddShapes) {
    const auto info = parse(json::parse(R"([
        "not a group", 7,
        {"type": null, "fields": {"resort_name": "bare", "snow_depth_bottom": 35}},
        {"type": {"x": 1}, "fields": {"snow_last_snowfall": true}},
        {"type": "ski-resort", "fields": "not an object"},
        {"type": "ski-resort", "fields": {"lift_alt_top": 2100, "nested": {"a": 1}, "nothing": null,
                                          "lift_alt_bottom": "1200"}},
        {"fields": {"info_center_tel": "(01) 23"}}
    ])"));
    EXPECT_FALSE(info->skiResortName()) << "a group without a type keeps bare keys";
    EXPECT_EQ(info->stringAttributeForKey("resort_name"), "bare");
    EXPECT_EQ(info->snowDepthOnBottom(), 35);
    EXPECT_EQ(info->lastSnowfall(), 1) << "a boolean counts as a number; a type that is no text as none";
    // Nested objects and nulls are not stored at all, so they cannot be told from fields that were
    // never sent.
    EXPECT_FALSE(info->attributeForKey("nested", "ski-resort"));
    EXPECT_FALSE(info->attributeForKey("nothing", "ski-resort"));
    EXPECT_FALSE(info->liftTop()) << "a number where a text is read is absent";
    // The value is kept with its original kind: the number getter finds what the text-based
    // liftTop() passed over.
    EXPECT_EQ(info->numberAttributeForKey("lift_alt_top", "ski-resort"), 2100);
    EXPECT_EQ(info->liftDiff(), -1200.0f) << "the absent top counts as 0";
    EXPECT_EQ(info->stringAttributeForKey("info_center_tel"), "0123") << "the phone rule holds in any collection";
    // Two fields from the group with a null type, one from the group whose type is an object, the
    // two lift heights and the phone number make six. The entries that are not groups and the
    // group without an object of fields add nothing.
    EXPECT_EQ(info->attributes().size(), 6u);
}

// Storing does not merge repeated keys. Lookup prefers the last one, while the list keeps both in
// the order received.
TEST(KLVSpotInfoParserTest, LaterGroupAnswersARepeatedKeyAndBothStay) {
    const auto info = parse(json::parse(R"([{"type": "ski-resort", "fields": {"resort_name": "first"}},
                                            {"type": "ski-resort", "fields": {"resort_name": "second"}}])"));
    ASSERT_EQ(info->attributes().size(), 2u);
    EXPECT_EQ(info->skiResortName(), "second");
    EXPECT_EQ(*info->attributes()[0].string(), "first");
}

// An object and a null are both accepted as input and give a storage that is empty but not null,
// so callers can use the result directly.
TEST(KLVSpotInfoParserTest, NotAnArrayGivesAnEmptyStorage) {
    EXPECT_TRUE(parse(json::object())->empty());
    EXPECT_TRUE(parse(json())->empty());
}

// The cache form is lossy on purpose of this check: numbers are written as text, so the getters
// that answer can differ before and after a round trip.
TEST(KLVSpotInfoParserTest, CompactFormRoundTripTurnsNumbersIntoText) {
    const KLVSpotInfoParser parser;
    const auto info = parse(json::parse(R"([{"type": "ski-resort", "fields": {
        "resort_name": "Val Blanc", "photos": ["a", "b"], "lift_alt_top": 2100, "ratio": 12.5}},
        {"fields": {"snow_depth_bottom": 35}}])"));
    const json stored = parser.dictionaryFromSpotInfo(info.get());
    // All groups fold into one object of fields, with the type already part of each key. 2100 is
    // written as "2100" and 12.5 as "12.5", while a list of texts stays a list.
    EXPECT_EQ(stored, json::parse(R"({"fields": {"ski-resort-resort_name": "Val Blanc", "ski-resort-photos": ["a", "b"],
        "ski-resort-lift_alt_top": "2100", "ski-resort-ratio": "12.5", "snow_depth_bottom": "35"}})"));

    const auto back = parser.spotInfoFromDictionary(stored);
    EXPECT_EQ(back->skiResortName(), "Val Blanc");
    EXPECT_EQ(back->skiPhotos(), (std::vector<std::string>{"a", "b"}));
    // Before the round trip this getter found a number and gave nothing. snowDepthOnBottom() goes
    // the other way, as it reads numbers only.
    EXPECT_EQ(back->liftTop(), 2100) << "the number came back as its text";
    EXPECT_FALSE(back->snowDepthOnBottom()) << "and is no number any more";

    const json empty = parser.dictionaryFromSpotInfo(parse(json::array()).get());
    // With no attributes the "fields" key is left out altogether, and reading that form back must
    // work too.
    EXPECT_EQ(empty, json::object());
    EXPECT_TRUE(parser.spotInfoFromDictionary(empty)->empty());
    EXPECT_EQ(parser.dictionaryFromSpotInfo(nullptr), json::object());
}

// A snow report is a plain object without a type, so its keys get no prefix. The null field is
// dropped, and a report left with no attributes becomes a null pointer rather than an empty
// storage.
TEST(KLVSpotInfoParserTest, SnowReportKeepsBareKeysAndIsNoneWhenEmpty) {
    const KLVSpotInfoParser parser;
    const auto report = parser.snowReportFromBackendWithDictionary(json{{"snow_depth_bottom", 40}, {"x", nullptr}});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->snowDepthOnBottom(), 40);
    EXPECT_FALSE(parser.snowReportFromBackendWithDictionary(json{{"x", nullptr}}));
}

// Leading spaces, a sign and zeros are passed over, and the next character decides: a digit from 1
// to 9, or the y or t of yes and true in either case. So " +007" is true by its 7 and "00y" by its
// y, while "-0" runs out of characters and is false.
TEST(KLVSpotAttributesStorageTest, YearRoundReadsTheTextAsABoolean) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"yes", true}, {"True", true}, {" +007", true}, {"1", true},     {"0", false},
                 {"no", false}, {"", false},    {"-0", false},  {"00y", true}, {"false", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const KLVSpotAttributesStorage info({KLVEntityAttribute("ski-resort-season_year_round", std::string(c.text))});
        EXPECT_EQ(info.skiSeasonAroundYear(), c.expected);
    }
    // With no such attribute the answer is false as well.
    EXPECT_FALSE(KLVSpotAttributesStorage().skiSeasonAroundYear());
}

// Translations sit beside the default line under the same key with a language suffix, so de_DE
// looks for line_text_de first and otherwise uses line_text.
TEST(KLVSpotAttributesStorageTest, SponsorLineFollowsTheCurrentLanguage) {
    // The current locale is global. Resetting it in a destructor also covers a test that ends
    // early.
    struct Restore {
        ~Restore() { Locale::installCurrent(std::nullopt); }
    } restore;
    Locale::installCurrent(Locale("de_DE"));
    const auto withGerman = [](const char* german) {
        return KLVSpotAttributesStorage({KLVEntityAttribute("brand-spot-line_text", std::string("default")),
                                         KLVEntityAttribute("brand-spot-line_text_de", std::string(german))});
    };
    EXPECT_EQ(withGerman("Deutsch").brandSponsoredTextForCurrentLocale(), "Deutsch");
    EXPECT_EQ(withGerman("").brandSponsoredTextForCurrentLocale(), "default");
    // The language code is matched whatever its case: "DE" finds the key ending in _de.
    EXPECT_EQ(withGerman("x").brandSponsoredTextForLanguage("DE"), "x");
}

// The URL getters check the stored text before returning it, so text that does not parse as an
// address counts as a missing attribute.
TEST(KLVSpotAttributesStorageTest, AddressesThatAreNoURLsAreAbsent) {
    const KLVSpotAttributesStorage info(
        {KLVEntityAttribute("ski-resort-resort_trail_map_url", std::string("not a url")),
         KLVEntityAttribute("ski-resort-info_center_web", std::string("https://resort.example/"))});
    EXPECT_FALSE(info.skiTrailMapURL());
    EXPECT_EQ(info.skiInfoCenterWebURL(), "https://resort.example/");
}

}  // namespace
}  // namespace kelvra

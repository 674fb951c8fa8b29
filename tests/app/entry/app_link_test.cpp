/*
 * Checks that a link survives the trip to text and back, and pins down the text itself. Builder
 * functions make the links, urlString() writes a question mark followed by key=value pairs joined
 * with ampersands, and fromURLString() turns such text into a link again. Malformed pieces are
 * dropped one by one, so the fields they would have filled stay unset while the good pieces still
 * count.
 */
#include <gtest/gtest.h>

#include "app/root/klv_app_link.h"

namespace kelvra {
namespace {

TEST(KLVAppLink, WritesAndReadsBack) {
    const KLVAppLink links[] = {
        KLVAppLinkBuilder::appLinkForSpotID("42", "history"),
        KLVAppLinkBuilder::appLinkForSpotID("7", "r1", "reports"),
        KLVAppLinkBuilder::appLinkForMeteostationID("st-9"),
        KLVAppLinkBuilder::appLinkForCoordinate({45.5, 10.25}, "Lake Garda", "near"),
        KLVAppLink{},
    };
    // The coordinates 45.5 and 10.25 are exact both in binary and in six decimals, so strict
    // equality holds after the trip; 1/3 would come back rounded. The empty link travels as a bare
    // "?".
    for (const auto& link : links) EXPECT_EQ(KLVAppLink::fromURLString(link.urlString()), link) << link;
}

TEST(KLVAppLink, WritesEscapedPairsAfterAQuestionMark) {
    const auto text = KLVAppLinkBuilder::appLinkForSpotID("42", "history").urlString();
    // Either order of the pairs passes, so nothing should depend on one.
    EXPECT_TRUE(text == "?prefix=history&spot=42" || text == "?spot=42&prefix=history") << text;
    EXPECT_EQ(KLVAppLink{}.urlString(), "?");

    const auto coordinate = KLVAppLinkBuilder::appLinkForCoordinate({45.5, 10.25}, "p").urlString();
    EXPECT_NE(coordinate.find("lat=45.500000"), std::string::npos) << coordinate;
    EXPECT_NE(coordinate.find("lon=10.250000"), std::string::npos) << coordinate;

    const auto named = KLVAppLinkBuilder::appLinkForCoordinate({1, 2}, "Two words", "p");
    EXPECT_NE(named.urlString().find("name=Two%20words"), std::string::npos) << named.urlString();
    EXPECT_EQ(KLVAppLink::fromURLString(named.urlString()).name, "Two words");
}

TEST(KLVAppLink, ReadsOnlyWellFormedPieces) {
    struct Case {
        const char* text;
        std::optional<std::string> spot;
        std::optional<std::string> prefix;
    } cases[] = {
        {"spot=42", std::nullopt, std::nullopt},             // no question mark
        {"kelvra?", std::nullopt, std::nullopt},             // question mark last
        {"?spot=4=2&prefix=a", std::nullopt, "a"},           // two equals signs: ignored
        {"?spot=", "", std::nullopt},                        // empty value
        {"?spot=1&spot=2", "2", std::nullopt},               // a later key wins
        {"kelvraapp://x/y?spot=42&junk", "42", std::nullopt},  // text before "?" ignored
        {"?spot=4%202", "4%202", std::nullopt},              // ids are not decoded
    };
    for (const auto& c : cases) {
        const auto link = KLVAppLink::fromURLString(c.text);
        EXPECT_EQ(link.spotID, c.spot) << c.text;
        EXPECT_EQ(link.prefix, c.prefix) << c.text;
    }
    // A latitude alone leaves location unset instead of pairing it with a made-up longitude.
    EXPECT_FALSE(KLVAppLink::fromURLString("?lat=1").location);  // both coordinates needed
}

}  // namespace
}  // namespace kelvra

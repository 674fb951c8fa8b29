/*
 * Checks how a list of command-line arguments becomes the host's options. Each test hands
 * parseHostOptions the arguments and a flag saying whether there is a display, then reads the
 * fields of the returned value. Bad input is reported through a non-empty error string in that
 * value, so the tests of valid input look for an empty one.
 */
#include <gtest/gtest.h>

#include "host/host_options.h"

namespace kelvra::host {
namespace {

// With the same empty argument list, only the display flag decides whether the host runs headless.
TEST(HostOptions, DefaultsToPhoneSizeAndFollowsTheDisplay) {
    auto withDisplay = parseHostOptions({}, true);
    EXPECT_EQ(withDisplay.widthPoints, 375);
    EXPECT_EQ(withDisplay.heightPoints, 812);
    EXPECT_DOUBLE_EQ(withDisplay.scale, 2.0);
    EXPECT_FALSE(withDisplay.headless);
    EXPECT_TRUE(parseHostOptions({}, false).headless);
}

// The display flag is true here, so headless can only come from the screenshot option.
TEST(HostOptions, ScreenshotImpliesHeadless) {
    auto o = parseHostOptions({"--screenshot", "out.png"}, true);
    ASSERT_TRUE(o.screenshotPath);
    EXPECT_EQ(*o.screenshotPath, "out.png");
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.error.empty());
}

TEST(HostOptions, RejectsBadInput) {
    struct Case {
        std::vector<std::string> args;
    };
    // The cases are an option without its value, a size without a height, a well-formed size that
    // is too small, text left over after the height, an unknown option and a size without a width.
    const Case cases[] = {
        {{"--screenshot"}},        {{"--size", "375"}},  {{"--size", "50x50"}},
        {{"--size", "375x812x"}},  {{"--bogus"}},        {{"--size", "x812"}},
    };
    for (const auto& c : cases) {
        auto o = parseHostOptions(c.args, true);
        EXPECT_FALSE(o.error.empty()) << ::testing::PrintToString(c.args);
    }
}

// The word after --catalogue is taken as the page only when it is not itself an option. In the
// last case --screenshot follows directly, so the page stays empty and the screenshot is still
// read.
TEST(HostOptions, CatalogueTakesAnOptionalPage) {
    struct Case {
        std::vector<std::string> args;
        std::string page;
        bool screenshot;
    } cases[] = {
        {{"--catalogue"}, "", false},
        {{"--catalogue", "navigation"}, "navigation", false},
        {{"--catalogue", "navigation:alert", "--screenshot", "a.png"}, "navigation:alert", true},
        {{"--catalogue", "--screenshot", "a.png"}, "", true},
    };
    for (const auto& c : cases) {
        auto o = parseHostOptions(c.args, true);
        EXPECT_TRUE(o.error.empty()) << ::testing::PrintToString(c.args);
        EXPECT_TRUE(o.catalogue);
        EXPECT_EQ(o.cataloguePage, c.page);
        EXPECT_EQ(o.screenshotPath.has_value(), c.screenshot);
    }
    EXPECT_DOUBLE_EQ(parseHostOptions({"--scale", "3"}, true).scale, 3.0);
    // A fractional scale is refused, not rounded.
    EXPECT_FALSE(parseHostOptions({"--scale", "2.5"}, true).error.empty());
}

TEST(HostOptions, ReadsSize) {
    auto o = parseHostOptions({"--size", "768x1024"}, true);
    EXPECT_TRUE(o.error.empty());
    EXPECT_EQ(o.widthPoints, 768);
    EXPECT_EQ(o.heightPoints, 1024);
}

}  // namespace
}  // namespace kelvra::host

namespace kelvra::host {
namespace {

// An argument that belongs to no option is taken as the link, also after an option and its value:
// "a.png" goes to the screenshot and the address after it to url.
TEST(HostOptions, TakesALinkToOpenAndRequestsForTheRunningInstance) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> url;
        std::optional<std::string> screenshot;
    } cases[] = {
        {{"kelvraapp://open?action=openSpot&spotID=42"}, "kelvraapp://open?action=openSpot&spotID=42", std::nullopt},
        {{"--screenshot", "a.png", "kelvraapp://open?action=map"}, "kelvraapp://open?action=map", "a.png"},
        {{"--screenshot", "a.png", "--headless"}, std::nullopt, "a.png"},
    };
    for (const auto& c : cases) {
        auto o = parseHostOptions(c.args, true);
        EXPECT_TRUE(o.error.empty()) << o.error;
        // Both sides are optionals, so a case with nullopt also proves that the field was left
        // unset.
        EXPECT_EQ(o.url, c.url) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.screenshotPath, c.screenshot);
    }
    // The activity's JSON is kept as the text given, and the push option keeps the file's name.
    auto o = parseHostOptions({"--push", "p.json", "--activity", "{\"activityType\":\"x\"}"}, true);
    EXPECT_EQ(o.pushFile, "p.json");
    EXPECT_EQ(o.activity, "{\"activityType\":\"x\"}");
    EXPECT_FALSE(parseHostOptions({"not a url"}, true).error.empty());
    EXPECT_FALSE(parseHostOptions({"--push"}, true).error.empty());
}

}  // namespace
}  // namespace kelvra::host

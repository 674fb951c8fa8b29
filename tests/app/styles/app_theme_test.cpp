/*
 * Exercises the app theme: the paddings, gaps and insets it derives from the device, the color
 * theme it picks from a stored setting, and the switch between the main and light color themes.
 * The theme, the device profile and the user defaults are process-wide, so the fixture tests call
 * startOnScreen before they read them. The switch test follows one choice from the setter through
 * the store and the shared styles to an observer. The last tests check what a theme object keeps
 * and what a new one reads back.
 */
#include "app/styles/app_theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/styles/favorite_spot_compact_cell_style.h"
#include "app/styles/spot_compact_cell_style.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "style_test_support.h"

namespace kelvra::testing {
namespace {

// One screen and the metrics expected on it: t is the top padding, p the left and right padding, g
// the reports gap. In the rows below contentTop is a third of t and contentBottom two thirds, so
// 12 gives 4 and 8.
struct MetricsCase {
    Screen screen;
    bool tablet;
    double t, p, g;
    double contentTop, contentBottom;
};

// GoogleTest prints a failing parameter through this operator. It has to stay in the namespace of
// MetricsCase to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const MetricsCase& c) { return os << c.screen; }

class AppThemeMetrics : public StyleTest, public ::testing::WithParamInterface<MetricsCase> {};

TEST_P(AppThemeMetrics, BaseGapsAndWhatFollowsFromThem) {
    const auto& c = GetParam();
    startOnScreen(c.screen);
    const auto theme = KLVAppTheme::defaultTheme();
    const double t = c.t, p = c.p;

    EXPECT_EQ(DeviceProfile::current().isPad(), c.tablet);
    EXPECT_EQ(theme->topPadding(), t);
    EXPECT_EQ(theme->screenLeftPadding(), p);
    EXPECT_EQ(theme->screenRightPadding(), p);
    EXPECT_EQ(theme->reportsBaseVerticalGap(), c.g);
    // A third of 8 has no exact binary form, so these two allow a tolerance. The halves and
    // multiples of 8 and 12 below are exact and can use EXPECT_EQ.
    EXPECT_NEAR(theme->contentTopPadding(), c.contentTop, 1e-3);
    EXPECT_NEAR(theme->contentBottomPadding(), c.contentBottom, 1e-3);
    EXPECT_EQ(theme->contentCornerRadius(), 6);
    EXPECT_EQ(theme->verticalGap1(), t / 2);
    EXPECT_EQ(theme->verticalGap3(), 1.5 * t);
    EXPECT_EQ(theme->verticalGap4(), 2 * t);
    EXPECT_EQ(theme->horizontalGap2(), 2 * p);
    // The arguments run top, left, bottom, right, so t belongs in the first and third place and p
    // in the second and fourth.
    EXPECT_EQ(theme->elementInsets(), EdgeInsets(t, p, t, p));
    EXPECT_EQ(theme->elementHalfInsets(), EdgeInsets(t / 2, p / 2, t / 2, p / 2));
    EXPECT_EQ(theme->elementDoubleInsets(), EdgeInsets(2 * t, 2 * p, 2 * t, 2 * p));
    EXPECT_EQ(theme->elementDoubleHorizontalInsets(), EdgeInsets(t, 2 * p, t, 2 * p));
    EXPECT_EQ(theme->elementOnlyHorizontalInsets(), EdgeInsets(0, p, 0, p));
    EXPECT_EQ(theme->elementWithoutButtonInsets(), EdgeInsets(t, p, 0, p));
    EXPECT_EQ(*theme->mainBgColor(), Color::fromHex(0x27465A));
    ASSERT_TRUE(theme->buttonTitleFont1());
    EXPECT_EQ(theme->buttonTitleFont1()->name(), "GraphikLCG-Semibold");
    EXPECT_EQ(theme->buttonTitleFont1()->pointSize(), 14);
}

INSTANTIATE_TEST_SUITE_P(Screens, AppThemeMetrics,
                         ::testing::Values(MetricsCase{kPhone320x480, false, 8, 8, 8, 8.0 / 3, 16.0 / 3},
                                           MetricsCase{kPhone320x568, false, 12, 12, 8, 4, 8},
                                           MetricsCase{kPhone375x667, false, 12, 12, 12, 4, 8},
                                           MetricsCase{kPhone375x812, false, 12, 12, 12, 4, 8},
                                           MetricsCase{kPhone414x896, false, 12, 12, 12, 4, 8},
                                           MetricsCase{kTablet768x1024, true, 12, 12, 12, 4, 8},
                                           // the longer side counts, whatever the orientation
                                           MetricsCase{{480, 320}, false, 8, 8, 8, 8.0 / 3, 16.0 / 3},
                                           MetricsCase{{1024, 768}, true, 12, 12, 12, 4, 8}));

// Calls baseGapsForDevice with hand-built profiles, so nothing is installed and no fixture is
// needed. The phone heights 567, 568 and 569 pin the limit: below 568 all three gaps are 8, at 568
// the paddings are 12 while the reports gap is still 8, and above it all three are 12.
TEST(AppThemeBaseGaps, DeviceKinds) {
    struct Case {
        UserInterfaceIdiom idiom;
        double width, height;
        double t, p, g;
    };
    const std::vector<Case> cases = {
        {UserInterfaceIdiom::Unspecified, 320, 480, 8, 8, 8},  // no idiom counts as a phone
        {UserInterfaceIdiom::Phone, 320, 567, 8, 8, 8},
        {UserInterfaceIdiom::Phone, 320, 568, 12, 12, 8},
        {UserInterfaceIdiom::Phone, 320, 569, 12, 12, 12},
        {UserInterfaceIdiom::Pad, 320, 480, 12, 12, 12},       // a small tablet is still a tablet
    };
    for (const auto& c : cases) {
        DeviceProfile device;
        device.idiom = c.idiom;
        device.screenWidth = c.width;
        device.screenHeight = c.height;
        const auto gaps = KLVAppTheme::baseGapsForDevice(device);
        EXPECT_EQ(gaps.topPadding, c.t) << device;
        EXPECT_EQ(gaps.screenPadding, c.p) << device;
        EXPECT_EQ(gaps.reportsGap, c.g) << device;
    }
}

class AppThemeColorTheme : public StyleTest {};

// The rows give the raw stored text, with nullopt for no entry. A quoted 1, a real 1.0 and true
// all count as 1, while 2 is not clamped to the light theme but falls back to main.
TEST_F(AppThemeColorTheme, StoredChoiceAtStart) {
    struct Case {
        std::optional<std::string> stored;
        unsigned type;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 0}, {"0", 0}, {"1", 1}, {"\"1\"", 1}, {"1.0", 1}, {"true", 1},
        // values the switch never writes read as the main theme
        {"2", 0}, {"-1", 0}, {"\"light\"", 0}, {"null", 0}, {"[1]", 0},
    };
    for (const auto& c : cases) {
        // The choice is read at start, so every row needs its own start; otherwise it would see
        // the theme of the row before.
        startOnScreen(kPhone375x667, c.stored);
        const auto theme = KLVAppTheme::colorTheme();
        ASSERT_TRUE(theme) << c.stored.value_or("nothing");
        EXPECT_EQ(theme->type, c.type) << c.stored.value_or("nothing");
        // This compares pointers, so colorTheme has to hand out the shared theme object itself and
        // not an equal copy.
        EXPECT_EQ(theme, c.type == 1 ? KLVColorTheme::lightColorTheme() : KLVColorTheme::mainColorTheme());
    }
}

// The state is recorded inside the observer because the order of storing, resetting and posting
// can no longer be seen once the setter has returned.
TEST_F(AppThemeColorTheme, SwitchStoresResetsThenPostsOncePerCall) {
    startOnScreen(kPhone375x667);
    ASSERT_EQ(KLVAppTheme::colorTheme(), KLVColorTheme::mainColorTheme());

    const auto favoriteSpot = KLVFavoriteSpotCompactCellStyle::sharedSpotStyle();
    const auto favoriteStation = KLVFavoriteSpotCompactCellStyle::sharedMeteostationStyle();
    const auto spot = KLVSpotCompactCellStyle::sharedSpotStyle();
    const auto station = KLVSpotCompactCellStyle::sharedMeteostationStyle();
    // Shows that the style is shared between calls. Without this, the EXPECT_NE checks after the
    // switch would also pass if every call built a new style.
    ASSERT_EQ(KLVFavoriteSpotCompactCellStyle::sharedSpotStyle(), favoriteSpot);
    // An arrow must be present before the switch, or finding none in the observer would prove
    // nothing.
    KLVGFSWindViewHelper::sharedInstance().setArrow(Image::placeholder());

    // What an observer finds when the notification arrives.
    struct Seen {
        unsigned type;
        std::optional<std::int64_t> stored;
        bool arrowKept;
        bool stylesKept;
    };
    std::vector<Seen> seen;
    int token = 0;
    NotificationCenter::defaultCenter().addObserver(&token, kKLVAppColorThemeDidChangeNotification,
                                                    [&](const Notification& n) {
                                                        // The notification carries no payload, so an
                                                        // observer has to ask KLVAppTheme for the new theme.
                                                        EXPECT_FALSE(n.object.has_value());
                                                        EXPECT_TRUE(n.userInfo.is_null());
                                                        seen.push_back(
                                                            {KLVAppTheme::colorTheme()->type,
                                                             UserDefaults::standard().integer(kKLVColorThemeTypeUDKey),
                                                             KLVGFSWindViewHelper::sharedInstance().arrow().has_value(),
                                                             KLVSpotCompactCellStyle::sharedSpotStyle() == spot});
                                                    });

    KLVAppTheme::setLightColorThemeEnabled(true);
    // Nothing is waited for here: the post must reach the observer before the setter returns. The
    // assertion also guards the seen[0] reads below.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, 1u);
    EXPECT_EQ(seen[0].stored, 1);
    EXPECT_FALSE(seen[0].arrowKept);
    EXPECT_FALSE(seen[0].stylesKept);
    EXPECT_EQ(KLVAppTheme::colorTheme(), KLVColorTheme::lightColorTheme());
    EXPECT_NE(KLVFavoriteSpotCompactCellStyle::sharedSpotStyle(), favoriteSpot);
    EXPECT_NE(KLVFavoriteSpotCompactCellStyle::sharedMeteostationStyle(), favoriteStation);
    EXPECT_NE(KLVSpotCompactCellStyle::sharedMeteostationStyle(), station);

    // The same choice again still posts.
    KLVAppTheme::setLightColorThemeEnabled(true);
    EXPECT_EQ(seen.size(), 2u);

    KLVAppTheme::setLightColorThemeEnabled(false);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].type, 0u);
    EXPECT_EQ(seen[2].stored, 0);
    EXPECT_EQ(KLVAppTheme::colorTheme(), KLVColorTheme::mainColorTheme());
    NotificationCenter::defaultCenter().removeObserver(&token);
}

// resetDefaultTheme drops the theme object but not the stored choice, so the next defaultTheme
// call has to build a new object and read the light theme back from the store.
TEST_F(AppThemeColorTheme, NewStartAfterChoosingTheLightTheme) {
    startOnScreen(kPhone375x667);
    KLVAppTheme::setLightColorThemeEnabled(true);
    const auto before = KLVAppTheme::defaultTheme();

    KLVAppTheme::resetDefaultTheme();  // the program starts again
    const auto after = KLVAppTheme::defaultTheme();
    ASSERT_NE(after, before);
    EXPECT_EQ(after->currentColorTheme(), KLVColorTheme::lightColorTheme());

    // The store on disk holds the choice too.
    UserDefaults reread(UserDefaults::standard().file());
    EXPECT_EQ(reread.integer(kKLVColorThemeTypeUDKey), 1);
}

// Metrics are fixed when the theme is built. A theme made for 320x480 keeps its top padding of 8
// after a 768x1024 profile is installed, where a new one would get 12.
TEST_F(AppThemeColorTheme, MetricsStayWhenTheScreenChangesLater) {
    startOnScreen(kPhone320x480);
    const auto theme = KLVAppTheme::defaultTheme();
    DeviceProfile::install(DeviceProfile::forWindowSize(768, 1024));
    EXPECT_EQ(KLVAppTheme::defaultTheme(), theme);
    EXPECT_EQ(KLVAppTheme::defaultTheme()->topPadding(), 8);
}

}  // namespace
}  // namespace kelvra::testing

// The chips row, the colour bar row and the banner row of the colour profile screen, headless:
// chip events, the row's height with and without the rename and delete buttons, the speed labels
// under the bar, the bar's blends, and the colour-profile-*.png screens in both themes.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "app/settings/cells/kelvra_bar_cells.h"
#include "app/settings/cells/klv_color_profile_select_view.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/images.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/web_image.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "screens.h"

namespace kelvra {
namespace {

using Profile = KLVColorProfileManager::Profile;

// The type decides how the cells treat a profile: with 1 a tap is logged under the profile's name,
// with 2 it is logged as custom, and selecting the profile brings up the rename and delete
// buttons.
Profile makeProfile(const std::string& id, const std::string& name, std::int32_t type) {
    auto profile = std::make_shared<KLVForecastTableProfile>();
    profile->colorProfileID = id;
    profile->name = name;
    profile->type = type;
    return profile;
}

// Even steps are blue (0, 0.4, 1) and odd ones orange (1, 0.4, 0), so two neighbours never share a
// colour. The speeds are in metres per second and are taken in the order given, without sorting.
KLVColorItems steps(const std::vector<double>& speeds) {
    KLVColorItems items;
    for (std::size_t i = 0; i < speeds.size(); ++i)
        items.push_back(KLVWindTablePreferencesColorItem::initWithSpeedMS(
            speeds[i], Color(i % 2 ? 1 : 0, 0.4, i % 2 ? 0 : 1, 1)));
    return items;
}

// All four callbacks write to one list, so a single comparison checks which calls came and also
// their order.
class RecordingDelegate final : public ProfileProtocol {
public:
    void didTapOnProfile(const Profile& profile) override { calls.push_back("tap " + profile->name.value_or("")); }
    void didTapOnPlusButton() override { calls.push_back("plus"); }
    void renameProfile() override { calls.push_back("rename"); }
    void deleteProfile() override { calls.push_back("delete"); }
    std::vector<std::string> calls;
};

// The wind speed unit lives in the shared session. Setting it before each test keeps a unit chosen
// elsewhere from changing the speed labels.
class ColourProfileCellsTest : public ::testing::Test {
protected:
    void SetUp() override { YQSession::session()->setWindSpeedUnit(0); }
};

// Five actions lead to five delegate calls but to two logged events: the plus chip, rename and
// delete reach the delegate without logging anything.
TEST_F(ColourProfileCellsTest, ChipTapsLogTheirEventAndReachTheDelegate) {
    auto delegate = std::make_shared<RecordingDelegate>();
    ProfileTableViewCell cell;
    cell.setDelegate(delegate);
    std::vector<std::string> events;
    cell.profilesSelectView().setEventLogger([&](const std::string& e) { events.push_back(e); });
    cell.setProfiles({makeProfile("7", "Light Wind", 1), makeProfile("u1", "My Own Kite", 2)});
    // The plus chip takes index 0, so profile n of the list sits at index n + 1, and two profiles
    // give three chips.
    const auto& chips = cell.profilesSelectView().profileViews();
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0]->debugName(), "KLVColorProfilePlusView");
    chips[1]->didTap();
    chips[2]->didTap();
    chips[0]->didTap();
    cell.profilesSelectView().didTapRenameButton();
    cell.profilesSelectView().didTapDeleteButton();
    // A type 1 name is lower-cased and its space becomes an underscore, so "Light Wind" gives
    // profile_click_light_wind. The type 2 profile is logged as custom, which keeps the name its
    // user typed out of the event.
    EXPECT_EQ(events, (std::vector<std::string>{"profile_click_light_wind", "profile_click_custom"}));
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"tap Light Wind", "tap My Own Kite", "plus", "rename", "delete"}));
}

// A chip shows its profile's built-in icon at once: before its own icon arrives, and for good
// when its address gives none.
TEST_F(ColourProfileCellsTest, ChipIconNeverLeavesAnEmptyPlace) {
    // The file name in the address picks the built-in icon: kite.png gives the kite icon. A file
    // name without a built-in counterpart and a missing address both end at the logo.
    const struct {
        std::optional<std::string> url;
        const char* builtIn;
    } cases[] = {
        {"https://icons.invalid/color_profiles/kite.png", "spot_details_select_profile_kite"},
        {"https://icons.invalid/color_profiles/sailing.png", "spot_details_select_profile_sailing"},
        {"https://icons.invalid/color_profiles/unknown.png", "spot_details_select_profile_logo"},
        {std::nullopt, "spot_details_select_profile_logo"},
    };
    for (const auto& c : cases) {
        const auto expected = imageNamed(c.builtIn, std::nullopt);
        ASSERT_TRUE(expected) << c.builtIn;
        const auto icon = KLVColorProfileBuiltInIcon(c.url);
        ASSERT_TRUE(icon) << c.url.value_or("none");
        EXPECT_TRUE(icon->isSameImage(*expected)) << c.url.value_or("none");

        auto profile = makeProfile("7", "Any", 1);
        profile->iconURL = c.url;
        // The image is checked right after construction. The .invalid domain is reserved and never
        // resolves, so no downloaded icon can be what fills the place here.
        KLVColorProfileView chip(profile, nullptr);
        ASSERT_TRUE(chip.imageView().image()) << c.url.value_or("none");
        EXPECT_TRUE(chip.imageView().image()->isSameImage(*expected)) << c.url.value_or("none");
    }
}

// Counts the icons asked for; answers none of them.
class RecordingImageManager final : public KLVWebImageManager {
public:
    // The completion is dropped, so from the chip's side the icon stays on its way for good and
    // the list holds nothing but requests.
    void loadImage(const void*, const std::string& url, Completion) override { asked.push_back(url); }
    void cancelLoading(const void*) override { ++cancelled; }
    std::vector<std::string> asked;
    int cancelled = 0;
};

// The table hands the strip the same profiles when it measures the row and when it shows it: the
// chips stay, and each icon is asked for once. A renamed profile keeps its chip with the new name;
// a new icon address makes a new chip, and a profile that went takes its chip along.
TEST_F(ColourProfileCellsTest, TheSameProfilesAgainKeepTheirChipsAndIcons) {
    auto images = std::make_shared<RecordingImageManager>();
    // The recorder must be in place before the cell is built, or the first requests would go
    // elsewhere. The inner block then destroys the cell while the recorder is still the shared
    // manager, and only after that is the manager reset.
    KLVWebImageManager::setShared(images);
    auto kite = makeProfile("7", "Kite", 1);
    kite->iconURL = "https://icons.invalid/color_profiles/kite.png";
    auto sailing = makeProfile("8", "Sailing", 1);
    sailing->iconURL = "https://icons.invalid/color_profiles/sailing.png";
    {
        ProfileTableViewCell cell;
        auto& strip = cell.profilesSelectView();
        cell.setProfiles({kite, sailing});
        // This is a copy of the list on purpose. It keeps the first chips for comparison, and
        // keeps a dropped chip alive so that its superview can still be asked for after the strip
        // let it go.
        const auto first = strip.profileViews();
        cell.setSelectedProfile(kite);
        // Handing over the list again after a selection must not lose that selection, which is
        // checked below along with the chips and the requests.
        cell.setProfiles({kite, sailing});
        EXPECT_EQ(strip.profileViews(), first);
        EXPECT_EQ(images->asked, (std::vector<std::string>{*kite->iconURL, *sailing->iconURL}));
        EXPECT_TRUE(strip.profileViews()[1]->isSelected());

        // Both profiles are changed in place, so the strip gets the same pointers as before.
        // Comparing pointers would show no difference; the strip has to notice the new name and
        // the new address themselves.
        kite->name = "Big Kite";
        sailing->iconURL = "https://icons.invalid/color_profiles/sailing2.png";
        cell.setProfiles({kite, sailing});
        ASSERT_EQ(strip.profileViews().size(), 3u);
        EXPECT_EQ(strip.profileViews()[1], first[1]);
        EXPECT_EQ(strip.profileViews()[1]->label().text(), "Big Kite");
        EXPECT_NE(strip.profileViews()[2], first[2]);
        EXPECT_EQ(images->asked.back(), *sailing->iconURL);
        EXPECT_FALSE(first[2]->superview()) << "the old chip left the strip";

        cell.setProfiles({sailing});
        ASSERT_EQ(strip.profileViews().size(), 2u);
        EXPECT_FALSE(first[1]->superview());
        // The three requests are kite, sailing and sailing2. Taking a chip away asks for nothing,
        // and the sailing chip that stays does not ask again.
        EXPECT_EQ(images->asked.size(), 3u);
    }
    KLVWebImageManager::setShared(nullptr);
}

// The row's height follows the tallest chip: 10 points are added for a predefined selection and 45
// for a user-made one, whose buttons need a line of their own.
TEST_F(ColourProfileCellsTest, UserMadeSelectionAddsTheButtonsRow) {
    const double width = 375;
    ProfileTableViewCell cell;
    const auto predefined = makeProfile("7", "Kite", 1);
    const auto custom = makeProfile("u1", "A name long enough to need well over three lines in a chip", 2);
    cell.setProfiles({predefined, custom});
    auto& view = cell.profilesSelectView();
    double tallest = 0;
    // The tallest chip sets the height for the whole strip, so the plus chip is measured as well.
    // The huge height offered means that nothing but the chip's own line limit can hold it back.
    for (const auto& chip : view.profileViews()) tallest = std::max(tallest, chip->sizeThatFits({width, 1e9}).height);
    // At most three lines of 12-point text under the 50-point icon.
    EXPECT_LT(tallest, 50 + 5 + 3 * 18);

    cell.setSelectedProfile(predefined);
    EXPECT_DOUBLE_EQ(cell.cellHeightForWidth(width), tallest + 10);
    EXPECT_TRUE(view.deleteButton().isHidden());
    EXPECT_TRUE(view.profileViews()[1]->isSelected());

    cell.setSelectedProfile(custom);
    // The 45 points are 10 above the buttons, 25 for the buttons and 10 below them. The same cell
    // was 35 points lower a moment ago, so the height must follow the selection and not be kept
    // from the first question.
    EXPECT_DOUBLE_EQ(cell.cellHeightForWidth(width), tallest + 45);
    EXPECT_FALSE(view.deleteButton().isHidden());
    // At a width of 375 the delete button spans 340 to 365 and the rename button 305 to 330, which
    // leaves 10 points to the edge and 10 between them.
    EXPECT_EQ(view.deleteButton().frame(), Rect(width - 35, tallest + 10, 25, 25));
    EXPECT_EQ(view.renameButton().frame(), Rect(width - 70, tallest + 10, 25, 25));
    EXPECT_FALSE(view.profileViews()[1]->isSelected());
    EXPECT_TRUE(view.profileViews()[2]->isSelected());
}

// A label is hidden when it overlaps its direct neighbour on the left and that neighbour is shown;
// a hidden neighbour hides nothing. The bar runs from 15 to 360, so on a scale up to 40 the speeds
// 10 and 11 lie under 9 points apart and 11 is hidden. In the third case 10.5 is hidden instead,
// and 11 stays although it is just as close to 10 as before.
TEST_F(ColourProfileCellsTest, SpeedLabelsHideWhenTheyOverlapTheirShownPredecessor) {
    struct Case {
        const char* label;
        std::vector<double> speeds;
        std::vector<bool> hidden;
    };
    const Case cases[] = {
        {"10 and 11 overlap; 40 follows a hidden label", {0, 10, 11, 40}, {false, false, true, false}},
        {"far apart", {0, 20, 40}, {false, false, false}},
        {"three close: the third is compared with the hidden second", {0, 10, 10.5, 11, 40}, {false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KelvrabarTableViewCell cell;
        cell.setFrame(Rect(0, 0, 375, 120));
        cell.setColorItems(steps(c.speeds));
        // The labels get their places and their hidden state in layout, so it has to run before
        // either is read.
        cell.layoutIfNeeded();
        std::vector<bool> hidden;
        for (const auto& label : cell.labelViews()) hidden.push_back(label->isHidden());
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_DOUBLE_EQ(cell.labelViews().back()->frame().midX(), 360);  // the bar's right edge
        EXPECT_DOUBLE_EQ(cell.labelViews().front()->frame().minY(), cell.kelvrabarView().frame().maxY());
    }
}

// Each pair of neighbouring steps gives one blend, so three steps give two. The first width is
// rounded up and the second takes what is left, 173 + 172 = 345, so no gap or overlap appears
// between them.
TEST_F(ColourProfileCellsTest, BarBlendsSplitTheWidthBySpeed) {
    KelvraBarView bar;
    bar.setFrame(Rect(0, 0, 345, 20));
    bar.setColorItems(steps({0, 20, 40}));
    const auto halves = bar.blendRects();
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0], Rect(0, 0, 173, 20));  // ceil(172.5)
    EXPECT_EQ(halves[1], Rect(173, 0, 172, 20));
    // A new frame alone has to move the blends, without the steps being set again. Half of 300 is
    // whole, so both parts are 150 wide.
    bar.setFrame(Rect(0, 0, 300, 20));
    EXPECT_EQ(bar.blendRects()[0].width(), bar.blendRects()[1].width());

    // A single step has no neighbour to blend with, so there is nothing to draw.
    bar.setColorItems(steps({10}));
    EXPECT_TRUE(bar.blendRects().empty());
    bar.setColorItems(steps({0, 0}));  // a scale without width
    EXPECT_TRUE(bar.blendRects().empty());

    // With equal speeds a label's share of the scale would be a division by zero. All labels are
    // expected at the bar's left edge, 15, instead of at a place that is no number.
    KelvrabarTableViewCell cell;
    cell.setFrame(Rect(0, 0, 375, 120));
    cell.setColorItems(steps({0, 0}));
    cell.layoutIfNeeded();
    for (const auto& label : cell.labelViews()) EXPECT_DOUBLE_EQ(label->frame().midX(), 15);
}

// --- Screens ---------------------------------------------------------------------------------------

class ColourProfileScreens : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        YQSession::session()->setWindSpeedUnit(0);
        KLVAppTheme::setLightColorThemeEnabled(GetParam());
    }
    // The reset sits here and not at the end of the test body, because an ASSERT that fails leaves
    // the body early while TearDown still runs.
    void TearDown() override { KLVAppTheme::setLightColorThemeEnabled(false); }

    // The row on the screen's background, as the colour profile screen shows it.
    void save(const std::shared_ptr<View>& row, double height, const std::string& what) {
        // The row is rendered on a plain view without a window, so the background has to be
        // supplied here: a fixed dark blue in the main theme and the theme's own background colour
        // otherwise.
        auto screen = View::create(Rect(0, 0, 375, height));
        const auto theme = KLVAppTheme::colorTheme();
        screen->setBackgroundColor(theme->type == KLVColorThemeType::Main ? Color(35 / 255.0, 53 / 255.0, 71 / 255.0, 1)
                                                                         : colorOf(theme->mainBgColor));
        row->setFrame(Rect(0, 0, 375, height));
        screen->addSubview(row);
        // The row has just been given its frame, so its subviews are laid out before the picture
        // is taken.
        screen->layoutIfNeeded();
        const auto png = renderViewToImage(*screen, 2).pngData();
        EXPECT_GT(png.size(), 1000u);
        EXPECT_TRUE(testing::saveScreen("colour-profile-" + what + (GetParam() ? "-light" : "-dark") + ".png", png));
    }
};

TEST_P(ColourProfileScreens, ChipsBarAndBanner) {
    auto profiles = KLVForecastTableProfile::builtInProfiles();
    ASSERT_GE(profiles.size(), 3u);
    // Two built-in profiles are kept and a custom copy of the second goes between them. Together
    // with the plus chip that makes four chips, and the second profile and its copy stand side by
    // side.
    profiles.resize(2);
    const Profile custom = profiles[1]->copyForCustomProfileWithName("Custom #1");
    profiles.insert(profiles.begin() + 1, custom);  // four chips fit the row's width
    auto chips = std::make_shared<ProfileTableViewCell>();
    chips->setProfiles(profiles);
    // Selecting the custom profile brings the rename and delete buttons into the picture, and
    // cellHeightForWidth below then includes their line.
    chips->setSelectedProfile(custom);
    const char* icons[] = {"spot_details_select_profile_kelvra", "spot_details_select_profile_kite",
                           "spot_details_select_profile_kite"};
    // The loop starts at 1 to pass over the plus chip, hence icons[i - 1]. The icons are set by
    // hand so that the picture does not depend on a download.
    for (std::size_t i = 1; i < chips->profilesSelectView().profileViews().size(); ++i)
        chips->profilesSelectView().profileViews()[i]->imageView().setImage(imageNamed(icons[i - 1], std::nullopt));
    save(chips, chips->cellHeightForWidth(375), "chips");

    const auto colors = profiles[0]->colorItems();
    auto bar = std::make_shared<KelvrabarTableViewCell>();
    bar->setColorItems(colors);
    save(bar, 120, "bar");

    auto banner = std::make_shared<KLVKelvrabarBannerTableViewCell>();
    banner->setColorItems(colors);
    save(banner, 74, "banner");
}

// Bool() runs the test once with false and once with true. The parameter means the light theme,
// and the generator turns it into a readable test name.
INSTANTIATE_TEST_SUITE_P(Themes, ColourProfileScreens, ::testing::Bool(),
                         [](const auto& testInfo) { return testInfo.param ? "Light" : "Dark"; });

}  // namespace
}  // namespace kelvra

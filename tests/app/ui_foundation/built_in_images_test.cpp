// Every picture name the app asks for without a fallback of its own resolves to a built-in image
// (an SVG of resources/images or a glyph), so no screen draws the missing-image placeholder.

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/accounts/klv_business_info.h"
#include "app/accounts/klv_user_sport.h"
#include "app/forecast/forecast_condition.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/image.h"

namespace kelvra {
namespace {

::testing::AssertionResult resolves(const std::string& name) {
    const auto image = Image::named(name);
    if (!image) return ::testing::AssertionFailure() << "no built-in image named \"" << name << "\"";
    if (image->size().width <= 0 || image->size().height <= 0) {
        return ::testing::AssertionFailure() << "\"" << name << "\" is empty";
    }
    return ::testing::AssertionSuccess();
}

TEST(BuiltInImages, NamedPicturesOfControlsAndProfilesResolve) {
    graphics::setScreenScale(2);
    const char* const names[] = {
        // Forecast options row: one picture per built-in colour profile, and the fallback.
        "spot_details_select_profile_kelvra",
        "spot_details_select_profile_kite",
        "spot_details_select_profile_sailing",
        "spot_details_select_profile_snow",
        "spot_details_select_profile_compare",
        "spot_details_select_profile_ecmwf_ens",
        "spot_details_select_profile_logo",
        // Badge button and horizontal selector.
        "badge_new",
        "cmn_next_bold",
        "cmn_prev_bold",
        // The map's layer chips of hourly and accumulated precipitation.
        "legend_small_prate",
        "legend_small_prate_sum",
    };
    for (const char* name : names) EXPECT_TRUE(resolves(name));
}

// The profile pictures above are the ones the bundled profiles point at: the options row names
// a profile's picture after the file of its icon URL.
TEST(BuiltInImages, EveryBundledProfileHasItsPicture) {
    std::ifstream in(graphics::resourceDirectory() + "/default_profiles.json");
    ASSERT_TRUE(in);
    const auto profiles = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(profiles.is_array());
    std::set<std::string> names;
    for (const auto& profile : profiles) {
        std::string url = profile.value("iconURL", std::string());
        std::string file = url.substr(url.find_last_of('/') + 1);
        names.insert("spot_details_select_profile_" + file);  // ".png" is dropped by the lookup
    }
    EXPECT_EQ(names.size(), 6u);
    for (const auto& name : names) EXPECT_TRUE(resolves(name));
}

// The tiles of a profile's business kinds and sports: every kind names its picture, and the
// built-in sports, which come without an icon address, show theirs.
TEST(BuiltInImages, EveryBusinessKindAndBuiltInSportHasItsPicture) {
    graphics::setScreenScale(2);
    for (const auto& supply : KLVBusinessSupply::allSupplies()) {
        const auto icon = supply->icon();
        ASSERT_TRUE(icon.imageName) << supply->title();
        EXPECT_TRUE(resolves(*icon.imageName));
    }
    std::ifstream in(graphics::resourceDirectory() + "/sports.json");
    ASSERT_TRUE(in);
    const auto sports = KLVUserActivityParser::parseActivities(nlohmann::json::parse(in)["response"]["activities"]);
    ASSERT_TRUE(sports);
    for (const auto& sport : *sports) {
        const auto icon = sport->icon();
        EXPECT_FALSE(icon.url) << sport->title();
        ASSERT_TRUE(icon.imageName) << sport->title();
        EXPECT_TRUE(resolves(*icon.imageName));
    }
}

TEST(BuiltInImages, CompactWidgetBackgroundOfEveryConditionResolves) {
    graphics::setScreenScale(2);
    for (std::int64_t condition = 1; condition <= 13; ++condition) {
        for (bool night : {false, true}) {
            const auto name = KLVForecastConditionHelper::liteWidgetBgImageNameForCondition(condition, night);
            ASSERT_TRUE(name) << "condition " << condition << (night ? " night" : " day");
            EXPECT_TRUE(resolves(*name)) << "condition " << condition << (night ? " night" : " day");
        }
    }
}

}  // namespace
}  // namespace kelvra

/*
 * Checks how a gradient is parsed, blended between its steps and loaded from the built-in files,
 * and then how the shared profile manager colours the forecast scales. A gradient hands out a
 * colour function that does not keep it alive, so whoever uses the function must hold the gradient
 * too. The last test changes process-wide state, the shared manager and the installed colour
 * sources, and clears the sources when it ends. The backend address is set before any test runs,
 * because the shared manager sends requests of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/forecast/color_gradient.h"
#include "app/forecast/color_utils.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/settings/klv_user_gradient.h"

namespace kelvra {
namespace {

// No backend answers this program: the shared manager's requests fail at once.
class NoBackendEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::setenv("KELVRA_BACKEND_URL", "http://127.0.0.1:9", 1); }
};
// Registered during static initialisation, before the tests are run. GoogleTest takes ownership of
// the object, so it must not be deleted here.
[[maybe_unused]] auto* const noBackend = ::testing::AddGlobalTestEnvironment(new NoBackendEnvironment);

// ASSERT_TRUE returns from this helper only and keeps an empty colour from being dereferenced; the
// calling test goes on.
void expectColor(const std::optional<Color>& actual, const Color& expected) {
    ASSERT_TRUE(actual.has_value());
    EXPECT_TRUE(actual->nearlyEquals(expected, 1e-6)) << *actual << " expected " << expected;
}

TEST(KLVUserGradient, ParsesStepsAndBlends) {
    const auto gradient = KLVUserGradient::parseGradient(nlohmann::json::parse(R"([
        {"value": 0, "color": "#0000FF"},
        {"value": "10", "color": "#FF0000", "alpha": "0.4"},
        {"value": null, "color": "#00FF00"},
        {"value": 20, "color": 65280},
        {"color": "#00FF00"},
        {"value": 30, "color": "#00FF00", "alpha": null}
    ])"));
    ASSERT_TRUE(gradient);
    // Steps with a null value, a missing value or a colour given as a number are dropped, which
    // leaves 0, 10 and 30. The value "10" is accepted as text.
    EXPECT_EQ(gradient->steps(), (std::vector<double>{0, 10, 30}));
    expectColor(gradient->colorForValue(-3), Color(0, 0, 1, 1));
    // Halfway between 0 and 10, so alpha is blended as well: (1 + 0.4) / 2 = 0.7. Values outside
    // the steps take the nearest end, as -3 and 50 show.
    expectColor(gradient->colorForValue(5), Color(0.5, 0, 0.5, 0.7));
    expectColor(gradient->colorForValue(50), Color(0, 1, 0, 1));
    // A list in which no step can be used gives nullptr and not an empty gradient, as does JSON
    // that is not an array.
    EXPECT_EQ(KLVUserGradient::parseGradient(nlohmann::json::parse(R"([{"value": null, "color": "#000000"}])")), nullptr);
    EXPECT_EQ(KLVUserGradient::parseGradient(nlohmann::json::object()), nullptr);
}

TEST(KLVUserGradient, ColourSourceHoldsTheGradientWeakly) {
    auto gradient = KLVUserGradient::initWithColors({Color(1, 0, 0, 1)}, {1});
    const KLVColorFunctor source = gradient->colorSource();
    expectColor(source(3), Color(1, 0, 0, 1));
    // Drops the only owner. The function then answers with no colour instead of reaching a
    // destroyed gradient.
    gradient.reset();
    EXPECT_FALSE(source(3).has_value());
}

TEST(KLVUserGradient, BuiltInFiles) {
    for (const char* name : {"gradient_prate.json", "gradient_prate_hour.json", "kelvraBar_prate.json",
                             "global_current_colors.json", "uvi_colors.json"}) {
        const auto gradient = KLVUserGradient::loadFromFileName(name);
        ASSERT_TRUE(gradient) << name;
        EXPECT_TRUE(std::is_sorted(gradient->steps().begin(), gradient->steps().end())) << name;
    }
    EXPECT_EQ(KLVUserGradient::loadFromFileName("gradient_prate"), nullptr);  // without its extension
    EXPECT_EQ(KLVUserGradient::loadFromFileName("../CMakeLists.txt"), nullptr);
}

TEST(KLVColorProfileManager, TheSharedManagerColoursTheForecastScales) {
    KLVColorProfileManager& manager = KLVColorProfileManager::sharedManager();
    EXPECT_EQ(manager.currentColorProfile()->colorProfileID, "2");  // the built-in list's current
    auto marked = std::make_shared<KLVForecastTableProfile>();
    marked->isDefaultProfile = true;
    marked->setColorItems({KLVWindTablePreferencesColorItem::initWithSpeedMS(0, Color(0, 0, 0, 1)),
                           KLVWindTablePreferencesColorItem::initWithSpeedMS(40, Color(1, 1, 1, 1))});
    // The marked profile comes second, so the mark decides and not the position.
    manager.setColorProfiles({std::make_shared<KLVForecastTableProfile>(), marked});
    EXPECT_EQ(manager.currentColorProfile(), marked);

    KLVColorProfileManager::installForecastColorSources();
    // 20 lies halfway between black at 0 and white at 40, hence 0.5 in each channel.
    EXPECT_EQ(colorStructForWindSpeed(20), (KLVColorStruct{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(colorStructForWindSpeed(80), (KLVColorStruct{1, 1, 1, 1}));  // clamped to 40
    const auto rain = colorForPrecipitation(64);
    ASSERT_TRUE(rain.has_value());
    EXPECT_LE(rain->alpha, 0.8);
    EXPECT_TRUE(colorForCurrentSpeed(1).has_value());

    auto chosen = std::make_shared<KLVForecastTableProfile>();
    // The chosen profile was not in the list; choosing it also takes the mark off the former one.
    manager.setCurrentProfile(chosen);
    EXPECT_EQ(manager.currentColorProfile(), chosen);
    EXPECT_FALSE(marked->isDefaultProfile);
    // The sources are process-wide, so they are emptied for whatever test runs next.
    setWindSpeedColorSource({});
    setUserGradientLoader({});
}

}  // namespace
}  // namespace kelvra

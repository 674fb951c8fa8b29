#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "app/table/model/klv_forecast_table_profile.h"
#include "app/table/model/klv_wind_color_calculator.h"

namespace kelvra {
namespace {

KLVForecastTableProfile::ColorItems blueToRed() {
    return {KLVWindTablePreferencesColorItem::initWithSpeedMS(0, Color(0, 0, 1, 1)),
            KLVWindTablePreferencesColorItem::initWithSpeedMS(10, Color(1, 0, 0, 1))};
}

TEST(KLVWindColorCalculator, SlotsOfSpeeds) {
    struct Case {
        double speed;
        std::optional<std::int64_t> slot;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{1.23, 120},  {0.05, 10},    {0.7, 69},     {0.74, 69},
                          {0.75, 80},   {5.55, 559},   {2.54, 250},   {2.5, 250},
                          {39.94, 3990}, {39.95, 4000}, {-0.3, -30},  {std::nan(""), std::nullopt},
                          {inf, std::nullopt}, {-inf, std::nullopt}, {1e300, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(KLVWindColorCalculator::slotForSpeedMS(c.speed), c.slot) << c.speed;
}

TEST(KLVWindColorCalculator, SpeedsWithoutSlotAreComputedEveryTime) {
    const KLVWindColorCalculator calculator(blueToRed());
    // NaN meets no step: transparent black, and it reads or fills no slot.
    EXPECT_EQ(calculator.colorStructForSpeedMS(std::nan("")), KLVColorStruct{});
    EXPECT_EQ(calculator.colorStructForSpeedMS(0.04), (KLVColorStruct{0.004f, 0, 0.996f, 1}));
    // Huge and infinite speeds lie above the last step; nothing cached on their behalf.
    EXPECT_EQ(calculator.colorStructForSpeedMS(1e300), (KLVColorStruct{1, 0, 0, 1}));
    EXPECT_EQ(calculator.colorStructForSpeedMS(std::numeric_limits<double>::infinity()), (KLVColorStruct{1, 0, 0, 1}));
    // Slot 3990 is still free for its own group.
    EXPECT_EQ(calculator.colorStructForSpeedMS(39.94), (KLVColorStruct{1, 0, 0, 1}));
    // A speed of 40 m/s and more has no slot; it is the last step's colour, computed.
    const KLVWindColorCalculator short_({KLVWindTablePreferencesColorItem::initWithSpeedMS(0, Color(0, 0, 1, 1)),
                                         KLVWindTablePreferencesColorItem::initWithSpeedMS(50, Color(1, 0, 0, 1))});
    EXPECT_NEAR(short_.colorStructForSpeedMS(45).r, 0.9f, 1e-6);
    EXPECT_NEAR(short_.colorStructForSpeedMS(40.01).r, 0.8002f, 1e-6);
}

TEST(KLVWindColorCalculator, StepsAreReadWhenMade) {
    // Editing a step afterwards does not reach the calculator (the profile makes a new one).
    auto items = blueToRed();
    const KLVWindColorCalculator calculator(items);
    items[1]->setColor(Color(0, 1, 0, 1));
    EXPECT_EQ(calculator.colorStructForSpeedMS(10), (KLVColorStruct{1, 0, 0, 1}));
}

TEST(KLVWindColorCalculator, BlendsBetweenStepsAndCachesPerGroup) {
    const KLVWindColorCalculator calculator(blueToRed());
    EXPECT_EQ(calculator.colorStructForSpeedMS(0), (KLVColorStruct{0, 0, 1, 1}));
    EXPECT_EQ(calculator.colorStructForSpeedMS(10), (KLVColorStruct{1, 0, 0, 1}));
    EXPECT_EQ(calculator.colorStructForSpeedMS(15), (KLVColorStruct{1, 0, 0, 1}));  // above the last step
    // 2.54 first, then 2.5: both in slot 250, both the colour of 2.54.
    const KLVColorStruct first = calculator.colorStructForSpeedMS(2.54);
    EXPECT_NEAR(first.r, 0.254, 1e-6);
    EXPECT_EQ(calculator.colorStructForSpeedMS(2.5), first);
    // Below the first step: transparent black, not kept.
    EXPECT_EQ(calculator.colorStructForSpeedMS(-1), KLVColorStruct{});
    const KLVWindColorCalculator fresh(blueToRed());
    EXPECT_EQ(fresh.colorStructForSpeedMS(2.5), (KLVColorStruct{0.25f, 0, 0.75f, 1}));
    EXPECT_EQ(KLVWindColorCalculator({}).colorStructForSpeedMS(5), KLVColorStruct{});
}

TEST(KLVWindColorCalculator, ZeroResultsAreNotKept) {
    // A step of all zeros blends toward transparent black; 0 itself is never stored.
    const KLVWindColorCalculator calculator({KLVWindTablePreferencesColorItem::initWithSpeedMS(0, Color(0, 0, 0, 0)),
                                             KLVWindTablePreferencesColorItem::initWithSpeedMS(10, Color(1, 1, 1, 1))});
    EXPECT_EQ(calculator.colorStructForSpeedMS(0), KLVColorStruct{});
    // 0.04 falls in slot 0 too; had 0 been kept, it would answer zeros.
    EXPECT_NEAR(calculator.colorStructForSpeedMS(0.04).a, 0.004, 1e-6);
}

TEST(KLVWindColorCalculator, ConcurrentReadersAgree) {
    const KLVWindColorCalculator calculator(blueToRed());
    std::vector<std::thread> threads;
    std::vector<std::vector<KLVColorStruct>> results(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) results[t].push_back(calculator.colorStructForSpeedMS(i / 10.0));
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 1; t < 4; ++t) EXPECT_EQ(results[t], results[0]);

    // Two speeds of one group asked at once: whichever is published first answers for the group
    // from then on.
    const KLVWindColorCalculator raced(blueToRed());
    const KLVColorStruct a = KLVWindColorCalculator(blueToRed()).colorStructForSpeedMS(2.54);
    const KLVColorStruct b = KLVWindColorCalculator(blueToRed()).colorStructForSpeedMS(2.46);
    std::thread first([&] { raced.colorStructForSpeedMS(2.54); });
    std::thread second([&] { raced.colorStructForSpeedMS(2.46); });
    first.join();
    second.join();
    const KLVColorStruct settled = raced.colorStructForSpeedMS(2.5);
    EXPECT_TRUE(settled == a || settled == b);
    EXPECT_EQ(raced.colorStructForSpeedMS(2.54), settled);
    EXPECT_EQ(raced.colorStructForSpeedMS(2.46), settled);
}

TEST(KLVForecastTableProfile, ColoursComeFromItsSteps) {
    KLVForecastTableProfile profile;
    profile.setColorItems(blueToRed());
    EXPECT_EQ(profile.colorStructForWindSpeedMS(5), (KLVColorStruct{0.5f, 0, 0.5f, 1}));
    EXPECT_EQ(profile.colorForWindSpeedMS(10), Color(1, 0, 0, 1));
    // New steps, new calculator: the old cache is gone.
    profile.setColorItems({KLVWindTablePreferencesColorItem::initWithSpeedMS(0, Color(0, 1, 0, 1))});
    EXPECT_EQ(profile.colorStructForWindSpeedMS(5), (KLVColorStruct{0, 1, 0, 1}));
    const auto defaults = KLVForecastTableProfile::defaultColorItems();
    ASSERT_EQ(defaults.size(), 5u);
    EXPECT_EQ(defaults[1]->speedMS(), 10);
    EXPECT_EQ(defaults[1]->color(), Color::redColor());
    EXPECT_EQ(KLVForecastTableProfile::backendStringForForecastModelType(KLVForecastModelTypeGFS27), "gfs27");
}

}  // namespace
}  // namespace kelvra

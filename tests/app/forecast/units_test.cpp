#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "app/forecast/units.h"

namespace kelvra {
namespace {

constexpr double kUnitsNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUnitsInf = std::numeric_limits<double>::infinity();

TEST(ZTMUnit, BeaufortFromMS) {
    struct Case {
        double ms;
        double bft;
    };
    const Case cases[] = {
        {0, 0},     {0.29, 0},  {0.3, 1},   {1.6, 2},   {8.0, 5},   {32.69, 11}, {32.7, 12},
        {40, 12},   {40.01, 12}, {1500, 12}, {-3, 0},   {kUnitsNaN, 0},  {kUnitsInf, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZTMUnit::bftFromMS(c.ms), c.bft) << "ms " << c.ms;
    }
}

TEST(ZTMUnit, BeaufortRoundTripsEveryWholeNumber) {
    EXPECT_EQ(ZTMUnit::msFromBft(0), 0);
    EXPECT_DOUBLE_EQ(ZTMUnit::msFromBft(4), 6.688);
    EXPECT_NEAR(ZTMUnit::msFromBft(12), 34.75, 0.01);
    for (int b = 0; b <= 12; ++b) {
        EXPECT_EQ(ZTMUnit::bftFromMS(ZTMUnit::msFromBft(b)), b) << "Beaufort " << b;
    }
}

TEST(ZTMUnit, DirectionFromComponents) {
    struct Case {
        double u, v, from;
    };
    const Case cases[] = {
        {0, 0, 360}, {1, 0, 270}, {0, 1, 180}, {-1, 0, 90}, {0, -1, 360}, {1, 1, 225}, {-1, -1, 45},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ZTMUnit::angleFromUGRD(c.u, c.v), c.from) << c.u << "," << c.v;
        EXPECT_EQ(ZTMUnit::windDirectionFromUGRD(c.u, c.v), ZTMUnit::angleFromUGRD(c.u, c.v));
        EXPECT_EQ(KLVUnitHelper::angleFromUGRD(c.u, c.v), ZTMUnit::angleFromUGRD(c.u, c.v));
    }
}

TEST(ZTMUnit, SpeedFromComponentsSumsInSinglePrecision) {
    EXPECT_EQ(ZTMUnit::windSpeedFromUGRD(3, 4), 5);
    EXPECT_EQ(KLVUnitHelper::windSpeedFromUGRD(-3, 4), 5);
    // 0.1 as a float squared and summed in float, not double.
    const float f = 0.1f;
    EXPECT_EQ(ZTMUnit::windSpeedFromUGRD(0.1, 0), std::sqrt(static_cast<double>(f * f)));
}

TEST(ZTMUnit, OppositeDirection) {
    struct Case {
        double from, to;
    };
    const Case cases[] = {{270, 90}, {180, 0}, {720, 180}, {0, 180}, {-540, 0}, {-1000, 260}, {359.5, 179.5}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ZTMUnit::directionToFromDirectionFrom(c.from), c.to) << c.from;
    }
    // Values that would never leave a subtract-360 loop.
    EXPECT_TRUE(std::isnan(ZTMUnit::directionToFromDirectionFrom(kUnitsInf)));
    EXPECT_TRUE(std::isnan(ZTMUnit::directionToFromDirectionFrom(kUnitsNaN)));
    const double huge = ZTMUnit::directionToFromDirectionFrom(1e300);
    EXPECT_TRUE(huge >= 0 && huge < 360);
}

TEST(ZTMUnit, ConversionsAndTheirInverses) {
    EXPECT_NEAR(ZTMUnit::fahrenheitFromKlevin(273.15), 32, 1e-9);
    EXPECT_DOUBLE_EQ(ZTMUnit::celsiumFromKlevin(0), -273.15);
    EXPECT_EQ(ZTMUnit::kelvinFromKlevin(281.5), 281.5);
    EXPECT_DOUBLE_EQ(ZTMUnit::kelvinFromCelsium(-273.15), 0);
    EXPECT_DOUBLE_EQ(ZTMUnit::knotsFromMS(10), 19.4);
    EXPECT_DOUBLE_EQ(ZTMUnit::mphFromMS(10), 22.4);
    EXPECT_DOUBLE_EQ(ZTMUnit::kmhFromMS(10), 36);
    EXPECT_DOUBLE_EQ(ZTMUnit::milesFromMeters(1000), 0.62);
    EXPECT_DOUBLE_EQ(ZTMUnit::nauticalMilesFromMeters(1000), 0.539957);
    EXPECT_DOUBLE_EQ(ZTMUnit::kilometersFromMeters(1500), 1.5);
    EXPECT_DOUBLE_EQ(ZTMUnit::hectoPascalsFromPascals(101325), 1013.25);
    EXPECT_DOUBLE_EQ(ZTMUnit::inchesOfMercuryFromPascals(101325), 101325 * 0.0002953);
    EXPECT_DOUBLE_EQ(ZTMUnit::milimetersOfMercuryFromPascals(101325), 101325 * 0.00750061683);
    EXPECT_DOUBLE_EQ(KLVUnitHelper::knotsFromMS(10), 19.4);

    struct Pair {
        const char* name;
        double (*there)(double);
        double (*back)(double);
    };
    const Pair pairs[] = {
        {"knots", ZTMUnit::knotsFromMS, ZTMUnit::msFromKnots},
        {"km/h", ZTMUnit::kmhFromMS, ZTMUnit::msFromKmh},
        {"mph", ZTMUnit::mphFromMS, ZTMUnit::msFromMph},
        {"feet", ZTMUnit::feetFromMeters, ZTMUnit::metersFromFeet},
        {"lbs", ZTMUnit::lbsFromKg, ZTMUnit::kgFromLbs},
        {"inches", ZTMUnit::inchesFromMM, ZTMUnit::mmFromInch},
        {"celsius", ZTMUnit::celsiumFromKlevin, ZTMUnit::kelvinFromCelsium},
    };
    const double values[] = {0, 0.3, 7.25, 75, 273.15, 1013.25e2};
    for (const Pair& p : pairs) {
        for (double v : values) {
            EXPECT_NEAR(p.back(p.there(v)), v, 1e-12 * std::max(1.0, v)) << p.name << " " << v;
        }
    }
}

TEST(KLVWindSpeedTextFormatter, ConvertsThenRounds) {
    struct Case {
        int unit;
        bool ceilValues;
        double ms;
        std::string text;
    };
    const Case cases[] = {
        {KLVWindSpeedUnitBeaufort, false, 7, "4"},    // whole Beaufort number, rounded
        {KLVWindSpeedUnitMS, false, 5.5, "5.5"},      // below 10: one decimal
        {KLVWindSpeedUnitMS, false, 5.04, "5"},       // ".0" dropped
        {KLVWindSpeedUnitMS, true, 5.5, "6"},         // ceilValues rounds
        {KLVWindSpeedUnitMS, false, 10.4, "10"},      // 10 and above rounds
        {KLVWindSpeedUnitKMH, false, 3, "11"},        // 10.8 km/h
        {KLVWindSpeedUnitKnots, false, 2, "3.9"},     // 3.88 kn
        {KLVWindSpeedUnitMPH, false, 1, "2.2"},       // 2.24 mph
        {17, false, 2.26, "2.3"},                     // unknown code: m/s
    };
    for (const Case& c : cases) {
        const KLVWindSpeedTextFormatter formatter(c.unit, c.ceilValues);
        EXPECT_EQ(formatter.stringForValue(c.ms), c.text) << "unit " << c.unit << " " << c.ms;
    }
}

TEST(KLVWindSpeedTextFormatter, FormatBlockFollowsTheSharedFormatter) {
    auto formatter = KLVWindSpeedTextFormatter::initWithTargetUnit(KLVWindSpeedUnitMS, false);
    const auto block = formatter->formatBlock();
    formatter->targetUnit = KLVWindSpeedUnitKnots;
    formatter.reset();  // the block keeps it alive
    EXPECT_EQ(block(10), "19");

    const KLVWindSpeedTextFormatter local(KLVWindSpeedUnitMS, true);
    EXPECT_EQ(local.formatBlock()(5.5), "6");
}

}  // namespace
}  // namespace kelvra

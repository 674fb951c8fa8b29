/*
 * Checks the colour scales of the forecast against hand-computed answers: stepped, blended, hex,
 * temperature, wind and gradient-file colours, plus the text colours, bold rules and shade
 * helpers. Scales that can have no answer return an optional, which `expectColor` unwraps before
 * comparing, while most other results are compared directly. The wind speed source and the
 * gradient loader are shared by the whole process, so the two tests that install one capture
 * locals by reference and put an empty one back before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/forecast/color_gradient.h"
#include "app/categories/color_shades.h"
#include "app/forecast/color_utils.h"

namespace kelvra {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The halfway blend uses the same function as the scales, so cases built on it check which two
// colours are chosen; the blend arithmetic has its own test below.
Color mid(std::uint32_t a, std::uint32_t b) {
    return colorBetweenColor1(colorWithHex(a), colorWithHex(b), 0.5f);
}

void expectColor(const std::optional<Color>& actual, const Color& expected, const std::string& what) {
    // The assertion keeps an empty optional from being dereferenced. It returns only from this
    // helper, so the calling test goes on with its next case.
    ASSERT_TRUE(actual.has_value()) << what;
    EXPECT_TRUE(actual->nearlyEquals(expected, 1e-6)) << what << ": " << *actual << " expected " << expected;
}

// A gradient of fixed answers, counting its calls.
class FixedGradient final : public KLVValueColorGradient {
public:
    explicit FixedGradient(Color color) : color_(color) {}
    // The value is ignored, so a difference between the colour given and the colour received comes
    // from the scale around the gradient.
    std::optional<Color> colorForValue(double) const override { return color_; }

private:
    Color color_;
};

TEST(ColorScales, FixedStepScales) {
    struct Case {
        const char* name;
        std::optional<Color> actual;
        Color expected;
    };
    // At 98600 Pa the fraction is (98600 − 98400) / 400 = 0.5, hence the halfway blend. At exactly
    // 98400 the answer is still colour 0, so the scale jumps to colour 1 just above that step.
    const Case cases[] = {
        {"wave 50", colorForWaveEnergy(50), colorWithHex(0x4E4198)},
        {"wave 100", colorForWaveEnergy(100), colorWithHex(0x4E4198)},
        {"wave 200", colorForWaveEnergy(200), mid(0x4E4198, 0x247EB5)},
        {"wave 20000", colorForWaveEnergy(20000), colorWithHex(0x53001B)},
        {"pressure 98000", pressureColorForPressureInPa(98000), colorWithHex(0x4498F0)},
        {"pressure 98400", pressureColorForPressureInPa(98400), colorWithHex(0x4498F0)},
        // The first step is given twice, so 98400..98800 blends colours 1 and 2.
        {"pressure 98600", pressureColorForPressureInPa(98600), mid(0x64B0D1, 0x79CAF0)},
        {"pressure 103000", pressureColorForPressureInPa(103000), colorWithHex(0xD67962)},
    };
    for (const Case& c : cases) expectColor(c.actual, c.expected, c.name);
    // The 98600 case depends on this repeated step: without it the blend would start from colour
    // 0.
    EXPECT_EQ(pressureSteps()[0], pressureSteps()[1]);
    // NaN compares false with every step, and the expected answer is no colour rather than one of
    // the end colours.
    EXPECT_FALSE(colorForWaveEnergy(kNaN).has_value());
}

TEST(ColorScales, SteppedScaleEdges) {
    const std::vector<Color> colors{Color::blueColor(), Color::redColor()};
    // Either list being empty means no colour at all, unlike a list of colours that is merely too
    // short.
    EXPECT_FALSE(colorWithColors({}, {1, 2}, 1).has_value());
    EXPECT_FALSE(colorWithColors(colors, {}, 1).has_value());
    // Previous starts at 0: a value between 0 and the first step is still the first colour.
    expectColor(colorWithColors(colors, {10, 20}, 5), Color::blueColor(), "below first");
    // (15 − 10) / (20 − 10) = 0.5.
    expectColor(colorWithColors(colors, {10, 20}, 15), colorBetweenColor1(Color::blueColor(), Color::redColor(), 0.5f), "between");
    // Fewer colours than steps: the missing colour is the last one.
    expectColor(colorWithColors({Color::blueColor()}, {10, 20, 30}, 25), Color::blueColor(), "short colours");
}

TEST(ColorScales, BlendIsCappedAtOneButNotFloored) {
    const Color blend = colorBetweenColor1(Color(0.2, 0.5, 1, 1), Color(0.8, 1, 1, 1), 2.0f);
    EXPECT_DOUBLE_EQ(blend.red, 1.0);  // 1.4 capped
    const Color below = colorBetweenColor1(Color(0.2, 0.2, 0.2, 1), Color(0.8, 0.8, 0.8, 1), -1.0f);
    // 0.2 + (0.8 − 0.2) × −1 = −0.4: a negative fraction extrapolates past the first colour and
    // the channel stays negative.
    EXPECT_NEAR(below.red, -0.4, 1e-9);
    const KLVColorStruct s = colorStructBetweenColor1({0, 0, 1, 1}, {1, 0, 0, 1}, 0.25f);
    EXPECT_EQ(s, (KLVColorStruct{0.25f, 0, 0.75f, 1}));
}

TEST(ColorScales, HexStrings) {
    struct Case {
        const char* text;
        std::uint32_t hex;
    };
    // Reading stops at the first character that is not a hex digit, so "#12zz" gives 0x12 and
    // "#zz" gives 0. "FF0000" loses its first F and is read as F0000. A 0x prefix is accepted
    // after the skipped character.
    const Case cases[] = {
        {"#FF0000", 0xFF0000}, {"FF0000", 0x0F0000},  // the first character is always skipped
        {"", 0},          {"#", 0},          {"#zz", 0},          {"#12zz", 0x12},
        {"#0x64B0D1", 0x64B0D1}, {"#123456789", 0xFFFFFF},  // overflow saturates: white
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorFromHexString(c.text), colorWithHex(c.hex)) << c.text;
    }
    EXPECT_EQ(hexStringRepresentation(colorWithHex(0x64B0D1)), "#64B0D1");
    EXPECT_EQ(colorWithHex(0x64B0D1, 0.25).alpha, 0.25);
    EXPECT_EQ(KLVColorStructDescription({1, 0.5f, 0.25f, 1}), "r=1.000000, g=0.500000, b=0.250000, a=1.000000");
    // Exact equality holds even for 0.1f, because widening a float to double and narrowing it
    // again loses nothing.
    EXPECT_EQ(colorStruct(colorWithColorStruct({0.1f, 0.2f, 0.3f, 0.4f})), (KLVColorStruct{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST(ColorScales, TextColours) {
    const Color black = Color::blackColor();
    const Color white = Color::whiteColor();
    // A grey whose luma is 0.5 (in the single-precision weights) ties and gives white.
    const double half = 0.5 / luma(Color(1, 1, 1, 1));
    EXPECT_EQ(textColorForBackgroundColor(white), black);
    EXPECT_EQ(textColorForBackgroundColor(black), white);
    EXPECT_EQ(textColorForBackgroundColor(Color(half, half, half, 1)), white);
    EXPECT_EQ(textColorForBackgroundColor(Color(0.51, 0.51, 0.51, 1)), black);

    EXPECT_EQ(textColorForBackgroundColors({}), white);
    // The mean luma is (1 + 0.46 + 0) / 3 ≈ 0.49, and judged singly two of the three would ask for
    // white text. Black is expected all the same, so a list follows a rule of its own rather than
    // the 0.5 limit for one colour.
    EXPECT_EQ(textColorForBackgroundColors({white, Color(0.46, 0.46, 0.46, 1), black}), black);
    EXPECT_EQ(textColorForBackgroundColors({white, black}), white);  // a tie is white

    EXPECT_EQ(windTextColorForBackgroundColors({}), white);
    EXPECT_EQ(windTextColorForBackgroundColors({white, white, black}), black);  // 2 × 0.49 vs 0.49
    EXPECT_EQ(windTextColorForBackgroundColors({Color(0.5, 0.5, 0.5, 1), black}), white);
}

TEST(ColorScales, TemperatureColours) {
    // 213.15 K is −60 °C and 373.15 K is 100 °C, both well outside the range.
    EXPECT_EQ(tempColorForTempInKelvin(213.15), tempColorForTempInKelvin(243.15));  // clamped at −30 °C
    EXPECT_EQ(tempColorForTempInKelvin(373.15), tempColorForTempInKelvin(313.15));  // and at 40 °C
    // −30 °C: hue 2/3 (blue), r = 30^(1/4), saturation 0.25 r + 0.2, brightness 1 − r / 100.
    const double r = std::pow(30.0, 0.25);
    // With r ≈ 2.340 the brightness is about 0.977 and the saturation about 0.785, so at pure blue
    // the red and green channels are both 0.977 × 0.215 ≈ 0.210.
    const double brightness = 1 - r / 100;
    const double saturation = 0.25 * r + 0.2;
    EXPECT_TRUE(tempColorForTempInKelvin(243.15).nearlyEquals(
        Color(brightness * (1 - saturation), brightness * (1 - saturation), brightness, 1), 1e-5));
    // 40 °C: hue 0 (red), saturation √30 / 15 + 0.5, brightness 0.95 − 30 / 700.
    const double s40 = std::sqrt(30.0) / 15 + 0.5;
    // Saturation ≈ 0.865 and brightness ≈ 0.907 leave green and blue at about 0.122.
    const double b40 = 0.95 - 30.0 / 700;
    EXPECT_TRUE(tempColorForTempInKelvin(313.15).nearlyEquals(Color(b40, b40 * (1 - s40), b40 * (1 - s40), 1), 1e-5));
}

TEST(ColorScales, OldWindColourAndNamedColours) {
    // Below 3 m/s: saturation 0.55, brightness 0.65, hue 1 − v / 25 × 0.32580015 + 0.5833 − 1.
    const Color calm = colorForWindSpeedOld(0);
    // At 0 m/s the hue is 0.5833, and 0.5833 × 6 ≈ 3.5 lies halfway from cyan to blue: red is at
    // its lowest, 0.65 × 0.45 ≈ 0.293, blue at its highest, 0.65, and green between them at about
    // 0.471.
    EXPECT_TRUE(calm.nearlyEquals(Color(0.65 * 0.45, 0.65 * (1 - 0.55 * (0.5833 * 6 - 3)), 0.65, 1), 1e-4)) << calm;
    EXPECT_EQ(colorForUnavailableData(), colorWithHex(0x617785));
    EXPECT_EQ(kDarkColorForMapWithAlpha(0.3), colorWithHex(0x29465A, 0.3));
    EXPECT_EQ(kDarkColorForMap(), colorWithHex(0x29465A));
    // Palette index = sum of UTF-16 units mod 9; the palette's hue is index / 10.
    EXPECT_TRUE(colorByString(std::nullopt).nearlyEquals(Color(0.5, 0.25, 0.25, 1), 1e-9));
    EXPECT_EQ(colorByString(std::string("")), colorByString(std::nullopt));
    EXPECT_EQ(colorByString(std::string("a")), colorByString(std::string("a")));
    EXPECT_EQ(colorByString(std::string("a")), colorByString(std::string("j")));  // 97 and 106: both 7
    // 98 mod 9 is 8, the palette entry after the one for "a".
    EXPECT_NE(colorByString(std::string("a")), colorByString(std::string("b")));
}

TEST(ColorScales, WindSpeedGoesThroughTheInstalledSource) {
    // Holds only while no source is installed, so a test that runs earlier must not leave one
    // behind.
    EXPECT_EQ(colorStructForWindSpeed(10), KLVColorStruct{});  // no profile yet: transparent black
    std::vector<double> asked;
    setWindSpeedColorSource([&asked](double speed) {
        asked.push_back(speed);
        return KLVColorStruct{static_cast<float>(speed / 40), 0, 0, 1};
    });
    EXPECT_EQ(colorForWindSpeed(-3), colorForWindSpeed(0));
    EXPECT_EQ(colorForWindSpeed(55), colorForWindSpeed(40));
    EXPECT_EQ(colorStructForWindSpeed(20), (KLVColorStruct{0.5f, 0, 0, 1}));
    // The speed is clamped to 0..40 before the source is asked: −3 arrives as 0 and 55 as 40. Both
    // sides of each comparison above ask for the same speed, so their order of evaluation does not
    // matter.
    EXPECT_EQ(asked, (std::vector<double>{0, 0, 40, 40, 20}));
    // The source refers to `asked`, which is destroyed when the test ends.
    setWindSpeedColorSource({});
}

TEST(ColorScales, GradientScalesLoadOnceThroughTheLoaderAndCapAlpha) {
    std::mutex mutex;
    std::vector<std::string> loaded;
    setUserGradientLoader([&](const std::string& name) -> std::shared_ptr<const KLVValueColorGradient> {
        std::lock_guard lock(mutex);
        loaded.push_back(name);
        if (name == "global_current_colors.json") return nullptr;  // missing file
        return std::make_shared<FixedGradient>(Color(0, 0, 1, 1));
    });
    expectColor(colorForAccumulatedPrecipitation(3), Color(0, 0, 1, 0.8), "alpha capped");
    expectColor(colorForAccumulatedPrecipitation(4), Color(0, 0, 1, 0.8), "again");
    EXPECT_FALSE(colorForCurrentSpeed(1).has_value());
    // A failed load is remembered too: the second call does not ask for the missing file again.
    EXPECT_FALSE(colorForCurrentSpeed(2).has_value());
    EXPECT_NE(precipitationColorGradient(), nullptr);
    // Five calls gave three loads, one per file, in order of first use.
    EXPECT_EQ(loaded, (std::vector<std::string>{"gradient_prate.json", "global_current_colors.json", "kelvraBar_prate.json"}));

    // A replaced gradient holds for all later calls; a colour at alpha 0.5 keeps it.
    setPrecipitationGradient(std::make_shared<FixedGradient>(Color(1, 0, 0, 0.5)));
    expectColor(colorForPrecipitation(1), Color(1, 0, 0, 0.5), "replaced");

    const KLVColorFunctor functor = KLVColorFunctorHelper::colorFunctorWithGradientFile("uvi_colors.json");
    // The functor passes the gradient's colour through at alpha 1; the 0.8 cap belongs to the
    // precipitation scale above.
    expectColor(functor(3), Color(0, 0, 1, 1), "functor");
    EXPECT_FALSE(KLVColorFunctorHelper::colorFunctorWithGradient(nullptr)(3).has_value());
    setUserGradientLoader({});
    // This gradient had already been loaded, so changing the loader also drops what the earlier
    // one supplied.
    EXPECT_FALSE(colorForAccumulatedPrecipitation(3).has_value());  // the loader is gone
    EXPECT_FALSE(KLVColorFunctorHelper::colorFunctorWithGradientFile("uvi_colors.json")(3).has_value());
}

TEST(ColorScales, BoldValues) {
    struct Case {
        double value;
        KLVForecastParameterType parameter;
        bool bold;
    };
    // Air temperatures are in kelvin: 318.15 is 45 °C and bold, 318.0 falls just short. The cold
    // limit lies between 235 and 236. Limits belong to the parameter, so 400 is not bold for water
    // although it is far above the hot limit for air.
    const Case cases[] = {
        {18, KLVForecastParameterTypeWindSpeed, true},       {17.99, KLVForecastParameterTypeWindSpeed, false},
        {25, KLVForecastParameterTypeWindGust, true},        {318.15, KLVForecastParameterTypeTemperature, true},
        {318.0, KLVForecastParameterTypeTemperature, false}, {235.0, KLVForecastParameterTypeTemperatureTop, true},
        {236.0, KLVForecastParameterTypeTemperatureBottom, false}, {100, KLVForecastParameterTypeHumidity, false},
        {400, KLVForecastParameterTypeWaterTemperature, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KLVForecastParameterDisplayRules::boldForValue(c.value, c.parameter), c.bold)
            << c.value << " type " << c.parameter;
    }
}

TEST(ColorShades, LighterDarkerGreyAndFourFloats) {
    const Color base(0.9, 0.5, 0.1, 1);
    // 30 means 0.3 added to each channel: 0.9 would become 1.2 and is capped at 1. Darkening has
    // no such limit at the bottom, so 0.1 becomes −0.2.
    EXPECT_TRUE(lighterBy(base, 30).nearlyEquals(Color(1, 0.8, 0.4, 1), 1e-12));
    EXPECT_TRUE(darkerBy(base, 30).nearlyEquals(Color(0.6, 0.2, -0.2, 1), 1e-12));
    EXPECT_EQ(lighterBy(base, -30), lighterBy(base, 30));  // the sign is ignored
    EXPECT_EQ(darkerBy(base, -30), darkerBy(base, 30));
    // Pure red turns into its luma weight, 0.299, and the alpha is kept.
    EXPECT_TRUE(grayscale(Color(1, 0, 0, 0.5)).nearlyEquals(Color::withWhite(0.299, 0.5), 1e-12));
    EXPECT_EQ(asCCColor4F(Color::withWhite(0.25, 0.5)), (ccColor4F{0.25f, 0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(colorWithCCColor4F({0.25f, 0.5f, 0.75f, 1}), Color(0.25, 0.5, 0.75, 1));
}

}  // namespace
}  // namespace kelvra

/*
 * Turns forecast values, hex text and plain strings into colours, and chooses black or white text
 * to lie on them. Some scales are step tables or formulas held here; others come from gradients
 * and a wind source that are installed from outside. Those installed parts share one struct behind
 * a mutex, and readers copy the function out and call it with the lock released. Gradient slots
 * fill on first use, and a new loader empties them again except where a setter has filled them.
 * Until something is installed, gradient scales give no colour and the wind scale gives a default
 * struct.
 */
#include "app/forecast/color_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <ostream>

#include "app/forecast/color_gradient.h"
#include "app/forecast/units.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// The luma weights as the platform's single-precision constants.
constexpr double kLumaRed = static_cast<double>(0.299f);
constexpr double kLumaGreen = static_cast<double>(0.587f);
constexpr double kLumaBlue = static_cast<double>(0.114f);

// Hue, saturation and brightness (each 0..1) to a colour, as the platform's colour constructor does.
Color colorWithHSB(double hue, double saturation, double brightness, double alpha) {
    // An infinite or undefined hue would survive the wrap below as NaN, and converting that to an
    // integer is undefined.
    if (!std::isfinite(hue)) hue = 0;
    // Wraps the hue into one turn: 1.25 becomes 0.25 and -0.1 becomes 0.9.
    hue = hue - std::floor(hue);
    // NaN has to be caught first because `clamp` would pass it through.
    saturation = std::clamp(std::isnan(saturation) ? 0.0 : saturation, 0.0, 1.0);
    brightness = std::clamp(std::isnan(brightness) ? 0.0 : brightness, 0.0, 1.0);
    const double h = hue * 6.0;
    // For a tiny negative hue the wrap can round up to exactly 1, which makes `h` 6. The cap keeps
    // it in the last sector with `f` at 1, where the result is the same red as for hue 0.
    const int sector = std::min(static_cast<int>(h), 5);
    const double f = h - sector;
    // Hue 0.5, saturation 0.5 and brightness 0.8 give sector 3 with `f` 0, so `p` is 0.4 and `q`
    // is 0.8. The colour is then (0.4, 0.8, 0.8).
    const double p = brightness * (1 - saturation);
    const double q = brightness * (1 - saturation * f);
    const double t = brightness * (1 - saturation * (1 - f));
    switch (sector) {
    case 0: return Color(brightness, t, p, alpha);
    case 1: return Color(q, brightness, p, alpha);
    case 2: return Color(p, brightness, t, alpha);
    case 3: return Color(p, q, brightness, alpha);
    case 4: return Color(t, p, brightness, alpha);
    default: return Color(brightness, p, q, alpha);
    }
}

// The value of the digit, or -1 for any other character, which callers use as the sign to stop.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// --- Gradient scales, loaded on first use ---

struct GradientSlot {
    const char* fileName;
    // May be null while `loaded` is set: that records a failed try, so a missing file is not read
    // again for each value.
    std::shared_ptr<const KLVValueColorGradient> gradient;
    bool loaded = false;    // tried with the current loader
    bool replaced = false;  // set through a setter: kept until set again
};

// The mutex guards the loader, the wind source and the changing parts of the slots. The file names
// are set at construction and stay as they are, so they may be read without it.
struct GradientScales {
    std::mutex mutex;
    KLVUserGradientLoader loader;
    GradientSlot accumulated{"gradient_prate.json"};
    GradientSlot hourly{"gradient_prate_hour.json"};
    GradientSlot bar{"kelvraBar_prate.json"};
    GradientSlot current{"global_current_colors.json"};
    KLVWindSpeedColorSource windSource;
};

GradientScales& scales() {
    static GradientScales* s = new GradientScales();  // lives until the process ends
    return *s;
}

// The pointer to member picks the slot, so the four scales share one loading path.
std::shared_ptr<const KLVValueColorGradient> gradientOf(GradientSlot GradientScales::*slot) {
    GradientScales& s = scales();
    KLVUserGradientLoader loader;
    {
        std::lock_guard lock(s.mutex);
        GradientSlot& g = s.*slot;
        // Without a loader the slot is not marked as loaded, so it is tried again once a loader
        // has been installed.
        if (g.loaded || g.replaced || !s.loader) return g.gradient;
        loader = s.loader;
    }
    // Load outside the lock (a file read); the first result to arrive is kept.
    auto loaded = loader(std::string((s.*slot).fileName));
    std::lock_guard lock(s.mutex);
    GradientSlot& g = s.*slot;
    // Checked again because another thread may have loaded the slot, or a setter filled it, while
    // the lock was released. Its gradient then stays and this one is dropped.
    if (!g.loaded && !g.replaced) {
        g.gradient = std::move(loaded);
        g.loaded = true;
    }
    return g.gradient;
}

void replaceGradient(GradientSlot GradientScales::*slot, std::shared_ptr<const KLVValueColorGradient> gradient) {
    GradientScales& s = scales();
    std::lock_guard lock(s.mutex);
    GradientSlot& g = s.*slot;
    g.gradient = std::move(gradient);
    // A null gradient counts as a replacement too: the scale then gives no colour and its file is
    // not loaded.
    g.replaced = true;
}

std::optional<Color> precipitationColor(const std::shared_ptr<const KLVValueColorGradient>& gradient, float mm) {
    if (!gradient) return std::nullopt;
    auto color = gradient->colorForValue(mm);
    // Limits the opacity to 0.8: a colour with alpha 1 comes out at 0.8, one with 0.5 stays as it
    // is.
    if (color && color->alpha > 0.8) color->alpha = 0.8;
    return color;
}

struct SteppedScale {
    std::vector<double> steps;
    std::vector<Color> colors;
};

// Splits the pairs into two lists of equal length, matched by index. The entries must be in rising
// order of step, since `colorWithColors` walks them from the front.
SteppedScale makeScale(std::initializer_list<std::pair<double, std::uint32_t>> entries) {
    SteppedScale scale;
    for (const auto& [step, hex] : entries) {
        scale.steps.push_back(step);
        scale.colors.push_back(colorWithHex(hex));
    }
    return scale;
}

const SteppedScale& waveEnergyScale() {
    static const SteppedScale scale = makeScale({{100, 0x4E4198}, {300, 0x247EB5}, {400, 0x57BA9B}, {500, 0xA1D99A},
                                                 {700, 0xE2F38D}, {1000, 0xFEFFB6}, {1200, 0xFEDC7F}, {1500, 0xFDA351},
                                                 {1800, 0xF15C34}, {2200, 0xCE2C3F}, {2800, 0x970233}, {10000, 0x53001B}});
    return scale;
}

// The first step appears twice: the scale has no step at 98000.
const SteppedScale& pressureScale() {
    // The repeated step makes a jump. At 98400 and below the first colour applies; just above it
    // the blend starts from the second one, so 98600 lies halfway between the second and third
    // colours. The zero-width piece is never blended, because 98400 itself is already answered by
    // the first step.
    static const SteppedScale scale = makeScale({{98400, 0x4498F0}, {98400, 0x64B0D1}, {98800, 0x79CAF0}, {99200, 0xA3DAEC},
                                                 {99600, 0xD6E9E6}, {100000, 0xE2E6C4}, {100400, 0xEEE196}, {100800, 0xF7E075},
                                                 {101200, 0xF0C66F}, {101600, 0xE7AC67}, {102000, 0xDE9064}, {102400, 0xD67962}});
    return scale;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const KLVColorStruct& c) {
    return os << "KLVColorStruct(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

KLVColorStruct KLVColorStructMake(float r, float g, float b, float a) {
    return KLVColorStruct{r, g, b, a};
}

std::string KLVColorStructDescription(KLVColorStruct c) {
    char buffer[200];
    // In `printf` the forms `%lf` and `%f` print a double alike, so all four parts have six
    // decimals, as in "r=0.500000".
    std::snprintf(buffer, sizeof buffer, "r=%lf, g=%lf, b=%f, a=%lf", static_cast<double>(c.r), static_cast<double>(c.g),
                  static_cast<double>(c.b), static_cast<double>(c.a));
    return buffer;
}

// --- Hex colours ---

Color colorFromHexString(std::string_view text) {
    // Skip the first character (a whole UTF-8 sequence).
    if (!text.empty()) {
        // The first character is dropped whatever it is: "#FF8800" is read as FF8800, but "FF8800"
        // as F8800. Bytes of the form 10xxxxxx continue a UTF-8 character and go with it.
        std::size_t skip = 1;
        while (skip < text.size() && (static_cast<unsigned char>(text[skip]) & 0xC0) == 0x80) ++skip;
        text.remove_prefix(skip);
    }
    // A hexadecimal scanner: blanks first, an optional "0x", then the digits it can read.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    // The prefix is removed only when a hexadecimal digit follows. In "0xZZ" it stays, and the
    // scan reads the single digit 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigit(text[2]) >= 0) {
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) break;
        // More than eight significant digits stick at 0xFFFFFFFF. Since the value is capped after
        // each digit, the shift stays far within 64 bits.
        value = std::min<std::uint64_t>((value << 4) | static_cast<std::uint64_t>(d), 0xFFFFFFFFull);
    }
    // Text without a readable digit arrives here as 0.
    return colorWithHex(static_cast<std::uint32_t>(value));
}

std::string hexStringRepresentation(const Color& color) {
    return color.hexString();
}

Color colorWithColorStruct(KLVColorStruct c) {
    return Color(c.r, c.g, c.b, c.a);
}

KLVColorStruct colorStruct(const Color& color) {
    return KLVColorStruct{static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
                          static_cast<float>(color.alpha)};
}

double luma(const Color& color) {
    // The weights add up to about 1, so black gives 0, white about 1, and colours with parts in
    // 0..1 lie between. The text colour functions below rely on that range.
    return kLumaRed * color.red + kLumaGreen * color.green + kLumaBlue * color.blue;
}

double blackTextBiasBasedOnBackgroundColor(const Color& color) {
    return luma(color);
}

// --- Blending ---

Color colorBetweenColor1(const Color& c1, const Color& c2, float offset) {
    const double t = offset;
    // A plain linear mix: 0.2 and 0.6 at offset 0.25 give 0.3. Only the upper end is limited, so
    // the offset is expected in 0..1.
    auto mix = [t](double a, double b) { return std::min(a * (1 - t) + b * t, 1.0); };
    return Color(mix(c1.red, c2.red), mix(c1.green, c2.green), mix(c1.blue, c2.blue), mix(c1.alpha, c2.alpha));
}

KLVColorStruct colorStructBetweenColor1(KLVColorStruct c1, KLVColorStruct c2, float t) {
    // The same mix in single precision, for callers that stay with the struct form.
    auto mix = [t](float a, float b) { return std::min(a * (1.0f - t) + b * t, 1.0f); };
    return KLVColorStruct{mix(c1.r, c2.r), mix(c1.g, c2.g), mix(c1.b, c2.b), mix(c1.a, c2.a)};
}

// Finds the pair of steps around the value and blends their colours. On the wave energy scale 200
// lies between 100 and 300, so the first two colours are mixed half and half. The steps have to be
// in rising order.
std::optional<Color> colorWithColors(const std::vector<Color>& colors, const std::vector<double>& steps, double value) {
    if (colors.empty() || steps.empty()) return std::nullopt;
    // A colour list shorter than the steps repeats its last colour.
    auto colorAt = [&colors](std::size_t i) { return colors[std::min(i, colors.size() - 1)]; };
    auto blend = [&](std::size_t i, float t) { return colorBetweenColor1(colorAt(i), colorAt(i + 1), t); };
    double previous = 0;
    for (std::size_t j = 0; j < steps.size(); ++j) {
        const double step = steps[j];
        // Values below the scale take its first colour.
        if (j == 0 && value <= step) return colorAt(0);
        // A value exactly on an inner step belongs to the piece that ends there, with offset 1.
        // That also keeps two equal steps from dividing by zero, as the earlier of them has
        // already answered.
        if (j > 0 && previous <= value && value <= step) {
            return blend(j - 1, static_cast<float>((value - previous) / (step - previous)));
        }
        // Values beyond the last step keep its colour.
        if (j + 1 == steps.size() && value >= step) return colorAt(j);
        previous = step;
    }
    // NaN ends up here, since it fails every comparison above.
    return std::nullopt;
}

// --- Scales ---

Color colorForWindSpeed(float speedMS) {
    return colorWithColorStruct(colorStructForWindSpeed(speedMS));
}

KLVColorStruct colorStructForWindSpeed(float speedMS) {
    // The source is asked only for speeds within the scale: 55 m/s is looked up as 40, a negative
    // speed as 0.
    const float clamped = std::clamp(speedMS, 0.0f, 40.0f);
    KLVWindSpeedColorSource source;
    {
        GradientScales& s = scales();
        std::lock_guard lock(s.mutex);
        // Copied under the lock and called after it, so the source may take locks of its own or
        // call back into these functions.
        source = s.windSource;
    }
    return source ? source(clamped) : KLVColorStruct{};
}

void setWindSpeedColorSource(KLVWindSpeedColorSource source) {
    GradientScales& s = scales();
    std::lock_guard lock(s.mutex);
    // An empty function removes the source. `hasWindSpeedColorSource` then answers false, which
    // the start-up check reports as a missing seam.
    s.windSource = std::move(source);
}

bool hasWindSpeedColorSource() {
    GradientScales& s = scales();
    std::lock_guard lock(s.mutex);
    return static_cast<bool>(s.windSource);
}

Color colorForUnavailableData() {
    return colorWithHex(0x617785);
}

std::optional<Color> colorForAccumulatedPrecipitation(float mm) {
    return precipitationColor(gradientOf(&GradientScales::accumulated), mm);
}

std::optional<Color> colorForPrecipitation(float mm) {
    return precipitationColor(gradientOf(&GradientScales::hourly), mm);
}

std::shared_ptr<const KLVValueColorGradient> precipitationColorGradient() {
    // Hands out the gradient itself, so the opacity limit of the two precipitation colours above
    // does not apply. It is null when nothing could be loaded.
    return gradientOf(&GradientScales::bar);
}

void setAccumulatedPrecipitationGradient(std::shared_ptr<const KLVValueColorGradient> gradient) {
    replaceGradient(&GradientScales::accumulated, std::move(gradient));
}

void setPrecipitationGradient(std::shared_ptr<const KLVValueColorGradient> gradient) {
    replaceGradient(&GradientScales::hourly, std::move(gradient));
}

std::optional<Color> colorForCurrentSpeed(float speedMS) {
    const auto gradient = gradientOf(&GradientScales::current);
    if (!gradient) return std::nullopt;
    // The gradient's own opacity is kept here, unlike for precipitation.
    return gradient->colorForValue(speedMS);
}

// These lists belong to a static scale, so the references stay valid between calls, and an index
// into the steps fits the colours too.
const std::vector<double>& waveEnergySteps() { return waveEnergyScale().steps; }
const std::vector<Color>& waveEnergyColors() { return waveEnergyScale().colors; }
const std::vector<double>& pressureSteps() { return pressureScale().steps; }
const std::vector<Color>& pressureColors() { return pressureScale().colors; }

std::optional<Color> colorForWaveEnergy(double energy) {
    return colorWithColors(waveEnergyColors(), waveEnergySteps(), energy);
}

std::optional<Color> pressureColorForPressureInPa(double pascal) {
    return colorWithColors(pressureColors(), pressureSteps(), pascal);
}

Color tempColorForTempInKelvin(double kelvin) {
    float c = static_cast<float>(kelvin - 273.15);
    // Colder and warmer values take the colours of -30 and 40 degrees.
    c = std::clamp(c, -30.0f, 40.0f);
    float hue;
    float saturation;
    float brightness;
    if (c <= 0) {
        // The hue runs from about 0.667 at -30 degrees to 0.528 at 0, which still belongs to this
        // branch. Just above 0 the other branch starts at 0.194, so the scale jumps there.
        hue = 0.6666667f - 0.1388889f * (c + 30.0f) / 30.0f;
        // The fourth root makes the change steepest near freezing. At -30 it is about 2.34, which
        // gives saturation 0.785 and brightness 0.977; at 0 they are 0.2 and 1.
        const float r = std::pow(std::fabs(c), 0.25f);
        saturation = 0.25f * r + 0.2f;
        brightness = 1.0f - r / 100.0f;
    } else {
        // Falls evenly from 0.194 at 0 degrees to 0 at 40.
        hue = 0.19444445f - 0.19444445f * c / 40.0f;
        if (c > 10) {
            const float d = std::fabs(c - 10.0f);
            // At 26 degrees `d` is 16, so the saturation is 4 / 15 + 0.5, about 0.767, and the
            // brightness about 0.927.
            saturation = std::sqrt(d) / 15.0f + 0.5f;
            brightness = 0.95f - d / 700.0f;
        } else {
            // At 8 degrees the cube root is 2 and the saturation about 0.475. At 10 it reaches
            // about 0.5, where the branch above takes over without a visible step.
            saturation = std::cbrt(c) / 6.15f + 0.15f;
            brightness = 0.95f;
        }
    }
    return colorWithHSB(hue, saturation, brightness, 1.0);
}

Color colorForWindSpeedOld(float v) {
    float saturation;
    float brightness;
    float k;
    if (v < 3.0f) {
        saturation = 0.55f;
        brightness = 0.65f;
        // Equals the value that the formula of the next band gives at 3, so the hue does not jump
        // between the two.
        k = 0.32580015f;
    } else if (v < 5.5f) {
        // Runs from 0 at 3 to 1 at 5.5 and leads saturation and brightness from the lower band's
        // values to the upper band's.
        const float u = (v - 3.0f) / 2.5f;
        saturation = 0.55f + 0.25f * u;
        brightness = 0.65f + 0.2f * u;
        // Rises to 1 as `v` nears 5.5, which is where the last band starts. `v` is below 5.5 here,
        // so the root stays defined.
        k = 1.0f - std::sqrt(1.0f - v / 5.5f);
    } else {
        saturation = 0.8f;
        brightness = 0.85f;
        // Above 12 the hue's movement is damped: at 24 the factor is 1 - 0.5 * 12 / 24, or 0.75.
        k = v <= 12.0f ? 1.0f : 1.0f - 0.5f * (v - 12.0f) / v;
    }
    // At 0 this gives 1.5833, wrapped below to 0.5833; at 10 it gives 1.1833, wrapped to 0.1833.
    // From 25 on the speed part stays at 1 and only `k` still changes.
    float h = 1.0f - std::min(v / 25.0f, 1.0f) * k + 0.5833f;
    if (h > 1.0f) h -= 1.0f;
    return colorWithHSB(h, saturation, brightness, 1.0);
}

// --- Text over colour ---

Color textColorForBackgroundColor(const Color& background) {
    const double b = luma(background);
    const double black = luma(Color::blackColor());
    const double white = luma(Color::whiteColor());
    // Takes whichever of the two is further from the background in luma: yellow (1, 1, 0) has
    // 0.886 and gets black text. A tie gives white.
    return std::fabs(b - black) > std::fabs(b - white) ? Color::blackColor() : Color::whiteColor();
}

Color textColorForBackgroundColors(const std::vector<Color>& backgrounds) {
    const double black = luma(Color::blackColor());
    const double white = luma(Color::whiteColor());
    int light = 0;
    int dark = 0;
    for (const Color& color : backgrounds) {
        const double l = luma(color);
        // With black at 0 and white at about 1 this holds for a luma above roughly 0.45, so a
        // background slightly darker than the middle still counts as light.
        if (std::fabs(l - black) - std::fabs(l - white) > -0.1) {
            ++light;
        } else {
            ++dark;
        }
    }
    // A tie gives white, and so does an empty list.
    return light > dark ? Color::blackColor() : Color::whiteColor();
}

Color windTextColorForBackgroundColors(const std::vector<Color>& backgrounds) {
    double lightSum = 0;
    double darkSum = 0;
    for (const Color& color : backgrounds) {
        const double l = luma(color);
        // Each background adds the square of its distance to one side, so strong ones weigh more
        // than a simple count would let them. Lumas of 0.9 and 0.2 add 0.36 to the light side and
        // 0.25 to the dark side, which gives black text.
        if (l > 0.3) {
            lightSum += (l - 0.3) * (l - 0.3);
        } else {
            darkSum += (0.7 - l) * (0.7 - l);
        }
    }
    const double count = static_cast<double>(backgrounds.size());
    // Both sums are divided by the number of all backgrounds. For an empty list both sides are 0 /
    // 0, the comparison is false and the text is white.
    return std::sqrt(lightSum / count) > std::sqrt(darkSum / count) ? Color::blackColor() : Color::whiteColor();
}

Color kDarkColorForMap() {
    return kDarkColorForMapWithAlpha(1);
}

Color kDarkColorForMapWithAlpha(double alpha) {
    return colorWithHex(0x29465A, alpha);
}

Color colorByString(const std::optional<std::string>& text) {
    static std::mutex mutex;
    static auto* cache = new std::map<std::string, Color>();
    // Nine colours are in use, index 0 to 8, with hues from 0 to 0.8 and the same saturation and
    // brightness.
    auto paletteColor = [](std::size_t index) { return colorWithHSB(0.1 * static_cast<double>(index), 0.5, 0.5, 1.0); };
    // No text takes the first colour and is not put in the cache.
    if (!text) return paletteColor(0);
    {
        std::lock_guard lock(mutex);
        if (auto it = cache->find(*text); it != cache->end()) return it->second;
    }
    std::uint64_t sum = 0;
    // The colour depends on the text alone and so is the same in every run. For "ab" the sum is 97
    // + 98 = 195, which leaves 6 when divided by 9 and gives hue 0.6; "ba" gets the same colour.
    for (char16_t unit : text::toUtf16(*text)) sum += unit;
    const Color color = paletteColor(static_cast<std::size_t>(sum % 9));
    // The lock was released for the calculation, so two threads may work out the same text.
    // `emplace` keeps the first entry, and both results are equal.
    std::lock_guard lock(mutex);
    cache->emplace(*text, color);
    return color;
}

// --- Bold values ---

bool KLVForecastParameterDisplayRules::boldForValue(double value, KLVForecastParameterType parameter) {
    switch (parameter) {
    case KLVForecastParameterTypeTemperature:
    case KLVForecastParameterTypeTemperatureBottom:
    case KLVForecastParameterTypeTemperatureTop: {
        // Temperatures arrive in kelvin and the limits are in Celsius: 320 K is about 46.85
        // degrees and bold, 300 K is not.
        const double celsius = ZTMUnit::celsiumFromKlevin(value);
        return celsius >= 45 || celsius <= -38;
    }
    case KLVForecastParameterTypeWindSpeed:
    case KLVForecastParameterTypeWindGust:
        return value >= 18;
    default:
        return false;
    }
}

// --- Gradients ---

void setUserGradientLoader(KLVUserGradientLoader loader) {
    GradientScales& s = scales();
    std::lock_guard lock(s.mutex);
    s.loader = std::move(loader);
    for (GradientSlot* slot : {&s.accumulated, &s.hourly, &s.bar, &s.current}) {
        // Slots filled by a setter keep their gradient. The others forget theirs, including a
        // failed try, and load through the new loader when next used.
        if (!slot->replaced) {
            slot->loaded = false;
            slot->gradient.reset();
        }
    }
}

std::shared_ptr<const KLVValueColorGradient> loadUserGradient(const std::string& fileName) {
    KLVUserGradientLoader loader;
    {
        GradientScales& s = scales();
        std::lock_guard lock(s.mutex);
        // Unlike `gradientOf`, this keeps no result: each call runs the loader again, with the
        // lock released.
        loader = s.loader;
    }
    return loader ? loader(fileName) : nullptr;
}

KLVColorFunctor KLVColorFunctorHelper::colorFunctorWithGradient(std::shared_ptr<const KLVValueColorGradient> gradient) {
    // The block shares ownership of the gradient, which therefore lives as long as any copy of the
    // block.
    return [gradient = std::move(gradient)](double value) -> std::optional<Color> {
        if (!gradient) return std::nullopt;
        return gradient->colorForValue(value);
    };
}

KLVColorFunctor KLVColorFunctorHelper::colorFunctorWithGradientFile(const std::string& fileName) {
    // The file is loaded once, here, and not for each value. A loader installed later does not
    // change a block that already exists.
    return colorFunctorWithGradient(loadUserGradient(fileName));
}

}  // namespace kelvra

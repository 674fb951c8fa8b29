/*
 * Supplies the colour functions for row values, plus helpers that turn a list of values into
 * gradient colours, stop positions and a clip rectangle. A factory returns a functor, which does
 * its lookup when it is called with a value, narrowed to float where the factory casts it. The
 * opacity variants use the same lookup and then force alpha to 1. Functors that convert units ask
 * the session at each call, not when they are made.
 */
#include "app/table/model/klv_wind_table_row_color_util.h"

#include <cmath>
#include <mutex>

#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/forecast/units.h"

namespace kelvra {

namespace {

Color opaque(Color c) {
    c.alpha = 1.0;
    return c;
}

// Keeps a missing colour missing, so an opacity variant does not invent one.
std::optional<Color> opaque(std::optional<Color> c) {
    if (c) c->alpha = 1.0;
    return c;
}

}  // namespace

KLVColorFunctor KLVWindTableRowColorUtil::windSpeedColorFunctor() {
    return [](double v) -> std::optional<Color> { return colorForWindSpeed(static_cast<float>(v)); };
}

KLVColorFunctor KLVWindTableRowColorUtil::windSpeedColorOpacityFunctor() {
    return [](double v) -> std::optional<Color> { return opaque(colorForWindSpeed(static_cast<float>(v))); };
}

KLVColorFunctor KLVWindTableRowColorUtil::windSpeedColorForCompareModelsWithHZUnitsFunctor() {
    return [](double v) -> std::optional<Color> {
        const float ms = YQSession::session()->windSpeedMSFromWindSpeedHZ(static_cast<float>(v));
        return opaque(colorForWindSpeed(ms));
    };
}

KLVColorFunctor KLVWindTableRowColorUtil::waveEnergyColorFunctor() {
    return [](double v) { return colorForWaveEnergy(static_cast<float>(v)); };
}

KLVColorFunctor KLVWindTableRowColorUtil::precipitationChartWithMMUnitsFunctor() {
    return [](double) -> std::optional<Color> { return Color::fromHex(0x1698FB); };
}

KLVColorFunctor KLVWindTableRowColorUtil::currentsSpeedColorFunctor() {
    return [](double v) { return colorForCurrentSpeed(static_cast<float>(v)); };
}

KLVColorFunctor KLVWindTableRowColorUtil::currentsSpeedColorOpacityFunctor() {
    return [](double v) { return opaque(colorForCurrentSpeed(static_cast<float>(v))); };
}

KLVColorFunctor KLVWindTableRowColorUtil::accumulatedPrecipitationColorFunctor() {
    return [](double v) { return colorForAccumulatedPrecipitation(static_cast<float>(v)); };
}

KLVColorFunctor KLVWindTableRowColorUtil::accumlatedPrecipitationOpacityColorFunctor() {
    return [](double v) { return opaque(colorForAccumulatedPrecipitation(static_cast<float>(v))); };
}

KLVColorFunctor KLVWindTableRowColorUtil::kelvraBarPrecipitationColorFunctor() {
    // The gradient is fetched when the functor is made, not for each value.
    return KLVColorFunctorHelper::colorFunctorWithGradient(precipitationColorGradient());
}

KLVColorFunctor KLVWindTableRowColorUtil::precipitationColorFunctor() {
    return [](double v) { return colorForPrecipitation(static_cast<float>(v)); };
}

KLVColorFunctor KLVWindTableRowColorUtil::precipitationOpacityColorFunctor() {
    return [](double v) { return opaque(colorForPrecipitation(static_cast<float>(v))); };
}

KLVColorFunctor KLVWindTableRowColorUtil::tempColorForTempInKelvinFunction() {
    return [](double v) -> std::optional<Color> { return tempColorForTempInKelvin(v); };
}

KLVColorFunctor KLVWindTableRowColorUtil::pressureColorForPressureInPaFunctor() {
    return [](double v) { return pressureColorForPressureInPa(v); };
}

KLVColorFunctor KLVWindTableRowColorUtil::heightOfZeroTemprature() {
    // Made once, under the language's thread-safe static initialisation.
    static const std::vector<Color> colors{Color::fromHex(0xFF670E), Color::fromHex(0x0A70C9)};
    // The steps pair with the colours by index, 0 with the first and 2000 with the second, so both
    // lists must keep the same length. The lambda uses these statics without capturing them.
    static const std::vector<double> steps{0.0, 2000.0};
    return [](double v) { return colorWithColors(colors, steps, v); };
}

KLVColorFunctor KLVWindTableRowColorUtil::heightOfZeroTempratureForChartFromHZUnitsFunctionWithZeroHeight(
    double zeroHeight) {
    return [zeroHeight](double v) -> std::optional<Color> {
        const double metres = YQSession::session()->heightFromHZ(static_cast<float>(zeroHeight - v));
        // At 6.5 degrees per 1000 m, a height difference of 2000 m gives 13 °C and one of -1000 m
        // gives -6.5 °C; the result goes to kelvin because the temperature colours are looked up
        // in it.
        const double celsius = metres * 6.5 / 1000.0;
        return tempColorForTempInKelvin(ZTMUnit::kelvinFromCelsium(celsius));
    };
}

KLVColorFunctor KLVWindTableRowColorUtil::uvIndexColorFunctor() {
    static std::once_flag once;
    static KLVColorFunctor functor;
    // The functor is built from the file on the first call only, even when several threads arrive
    // together; later calls return a copy of the kept one.
    std::call_once(once, [] { functor = KLVColorFunctorHelper::colorFunctorWithGradientFile("uvi_colors.json"); });
    return functor;
}

KLVColorFunctor KLVWindTableRowColorUtil::solidColorFunctorForColor(Color color) {
    return [color](double) -> std::optional<Color> { return color; };
}

std::vector<Color> colorsForValues(const std::vector<double>& values, const KLVColorFunctor& functor) {
    std::vector<Color> out;
    if (!functor) return out;
    out.reserve(values.size());
    for (double v : values) {
        // Values without a colour are dropped, so the result can be shorter than the input and its
        // indexes need not match. Stop positions for these colours need the count of the result,
        // not of the values.
        if (auto c = functor(static_cast<double>(static_cast<float>(v)))) out.push_back(*c);
    }
    return out;
}

Rect gradientClipRect(const Rect& rect) {
    // The left edge and the width round up separately: x 10.2 with width 50.5 becomes 11 and 51,
    // so the right edge moves from 60.7 to 62.
    return Rect(std::ceil(rect.origin.x), rect.origin.y, std::ceil(rect.size.width), rect.size.height);
}

std::vector<double> gradientLocations(std::size_t count) {
    std::vector<double> out;
    if (count == 0) return out;
    // A single stop is handled apart because the division below would be 0 / 0. Three stops give
    // 0, 0.5 and 1.
    if (count == 1) return {0.0};
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<double>(i) / static_cast<double>(count - 1));
    return out;
}

}  // namespace kelvra

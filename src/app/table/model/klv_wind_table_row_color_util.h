#pragma once
// Colour functors of the forecast table: small blocks from a forecast value to a colour, shared by
// the table rows, the row builders and the forecast charts.

#include <vector>

#include "app/forecast/color_gradient.h"
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

class KLVWindTableRowColorUtil {
public:
    KLVWindTableRowColorUtil() = delete;

    // Wind speed in m/s, clamped to 0..40 by the colour profile.
    static KLVColorFunctor windSpeedColorFunctor();
    static KLVColorFunctor windSpeedColorOpacityFunctor();
    // Wind speed in the user's unit.
    static KLVColorFunctor windSpeedColorForCompareModelsWithHZUnitsFunctor();
    static KLVColorFunctor waveEnergyColorFunctor();
    static KLVColorFunctor precipitationChartWithMMUnitsFunctor();
    static KLVColorFunctor currentsSpeedColorFunctor();
    static KLVColorFunctor currentsSpeedColorOpacityFunctor();
    static KLVColorFunctor accumulatedPrecipitationColorFunctor();
    static KLVColorFunctor accumlatedPrecipitationOpacityColorFunctor();
    static KLVColorFunctor kelvraBarPrecipitationColorFunctor();
    static KLVColorFunctor precipitationColorFunctor();
    static KLVColorFunctor precipitationOpacityColorFunctor();
    static KLVColorFunctor tempColorForTempInKelvinFunction();
    static KLVColorFunctor pressureColorForPressureInPaFunctor();
    // Height in metres: 0xFF670E at 0 m to 0x0A70C9 at 2000 m.
    static KLVColorFunctor heightOfZeroTemprature();
    // Height in the user's unit: the colour of the air temperature there when the freezing level
    // lies at `zeroHeight` (same unit), falling 6.5 °C per 1000 m.
    static KLVColorFunctor heightOfZeroTempratureForChartFromHZUnitsFunctionWithZeroHeight(double zeroHeight);
    static KLVColorFunctor uvIndexColorFunctor();
    static KLVColorFunctor solidColorFunctorForColor(Color color);
};

// The colours the functor gives for the values (each read as a 32-bit float), leaving out values
// without a colour.
std::vector<Color> colorsForValues(const std::vector<double>& values, const KLVColorFunctor& functor);

// The rectangle a horizontal gradient is clipped to: x and width rounded up to whole points.
Rect gradientClipRect(const Rect& rect);

// Locations of n gradient colours spread evenly from 0 to 1 (one colour: 0; none: empty).
std::vector<double> gradientLocations(std::size_t count);

}  // namespace kelvra

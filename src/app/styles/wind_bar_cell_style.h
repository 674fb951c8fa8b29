#pragma once
// The look of the wind bar above the spot forecast table: its background and the styles of the
// day labels of business days and of weekend days. Presets read the current colour theme when
// called and return a new record on each call.

#include <cstdint>
#include <memory>

#include "app/styles/style_values.h"

namespace kelvra {

struct KLVWindBarCellDayStyle {
    TextAttributesRef dateAttributes;     // the day of the month
    TextAttributesRef weekdayAttributes;  // the short weekday name
    ColorRef verticalLineColor;           // the line where the day starts
    double verticalGap = 0;
    double horizontalGap = 0;
};

struct KLVWindBarCellStyle {
    std::shared_ptr<KLVWindBarCellDayStyle> businessDayStyle;
    std::shared_ptr<KLVWindBarCellDayStyle> weekendDayStyle;
    ColorRef backgroundColor;
    // 0 in the forecast preset, 2 in the history preset; the bar's views do not read it.
    std::uint64_t dateDisplayMeasure = 0;

    // Fonts of 9 (weekday) and 11 (date) points, 12 and 14 on a tablet; day texts in the theme's
    // tint (weekends in its accent), or in 90AFC0 (weekends in the tint) under the light theme.
    // The labels' horizontal gap is 4 on screens wider than 320 points, else 2.
    static std::shared_ptr<KLVWindBarCellStyle> forecastStyle();
    static std::shared_ptr<KLVWindBarCellStyle> forecastStyle(double screenWidth, bool tablet);
    // The forecast preset with dateDisplayMeasure 2.
    static std::shared_ptr<KLVWindBarCellStyle> historyStyle();
};

}  // namespace kelvra

#pragma once
// The short texts that tables, widgets, legends and cells show for numbers, amounts and ages,
// written the same way on every screen.

#include <functional>
#include <string>

#include "platform/foundation/date.h"

namespace kelvra {

// A value formatter: one number in, its text out. Table rows and widgets take these as plain
// functions.
using KLVValueFormatter = std::function<std::string(double)>;

class KLVTextFormatHelper {
public:
    KLVTextFormatHelper() = delete;

    // Above 1000 "%.1fk" of the thousands («1.5k»); otherwise the value rounded (halves away
    // from zero) when `numberOfSymbols` is 0 or the value has no fraction within three decimals,
    // else written with that many decimals, a trailing ".0" (1 decimal) or ".00" (2) dropped.
    static std::string shortStringFromValueNumberOfSymbols(double value, unsigned numberOfSymbols);
    // With rounding allowed the count is 0, else 1.
    static std::string shortStringFromValueCanRounding(double value, bool canRounding);
    // The value rounded to the nearest whole number (not up, in spite of the name).
    static std::string ceilShortStringFromValue(double value);
    // At most one decimal.
    static std::string floatShortStringFromValue(double value);

    // The formatters are made on first request and kept for the life of the process; later
    // requests return the same function. The values are already in the user's unit.
    static const KLVValueFormatter& ceilShortFormatter();
    static const KLVValueFormatter& floatShortFormatter();
    // «12°»
    static const KLVValueFormatter& tempShortFormatter();
    // «+12°», «-3°», «0°» (no sign when the rounded text is "0")
    static const KLVValueFormatter& tempShortWithSignFormatter();
    // «+12», «-3», «0»
    static const KLVValueFormatter& tempShortOnlyValueWithSignFormatter();
    // Two decimals in inches of mercury, none in the other units; without the unit's name.
    static const KLVValueFormatter& pressureFormatter();
    // «56%»
    static const KLVValueFormatter& relativeHumidityFormatter();

    // The user's air-pressure unit (0 hPa, 1 inHg, 2 mmHg) as the pressure formatter reads it at
    // each call. The session installs its own source at start-up; until then the unit is 0.
    // nullptr restores that default. Thread-safe.
    static void setAirPressureUnitSource(std::function<int()> source);

    // «EUR 15», «EUR 15.50»
    static std::string currencyStringFromValue(double value, const std::string& currency);

    // The age of `date` (now minus the date, by the foundation's clock) in minutes, hours or days,
    // from the localised texts "report_minutes_ago", "report_hours_ago" and "report_days_ago".
    static std::string timeAgoForDate(Date date);
    // The same with the remaining minutes after the hours.
    static std::string timeAgoLongForDate(Date date);
};

// Tidies spacing next to punctuation in texts from the backend, and strips phone numbers to digits.
class KLVTextNormalizer {
public:
    static const KLVTextNormalizer& defaultTextNormalizer();

    // «Hello ,world !» gives «Hello, world!». A full stop gains a following blank («a.b» gives
    // «a. b»), except between two digits, so that numbers such as «2.5» stay whole.
    std::string normalizeText(const std::string& text) const;
    // Only the digits 0-9 of the text, in order.
    std::string normalizePhone(const std::string& phone) const;
};

// «3» for a whole number, else the number with `symbolsCount` decimals («0.50»).
std::string klv_intOrFloatStringWithSymbolsCount(double number, int symbolsCount);
// With 2 decimals.
std::string klv_intOrFloatString(double number);

// The numeric test of texts (`isNumeric`) is the decimal scanner's, in platform/foundation/decimal.h.

}  // namespace kelvra

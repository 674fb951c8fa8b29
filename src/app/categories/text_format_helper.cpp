/*
 * Builds the short display texts for numbers, amounts and ages, and tidies texts and phone
 * numbers. Most number texts end in shortStringFromValueNumberOfSymbols, which the ready-made
 * formatters wrap as function objects. Both age texts start from ageOf, which picks the unit; the
 * long form adds the minutes left over. The pressure formatter depends on shared state, a unit
 * source guarded by a mutex.
 */
#include "app/categories/text_format_helper.h"

#include <cmath>
#include <mutex>
#include <utility>

#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/numeric.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// Works in one pass from left to right and does not search the inserted text again: four blanks
// with "  " replaced by " " become two, not one. `from` must not be empty, or the search position
// would never advance.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(from, start)) != std::string::npos; start = found + from.size()) {
        out.append(text, start, found - start);
        out.append(to);
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

std::mutex& pressureUnitMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<int()>& pressureUnitSource() {
    static std::function<int()> source;
    return source;
}

int airPressureUnit() {
    std::lock_guard<std::mutex> lock(pressureUnitMutex());
    // The source is called with the mutex held, so it must not replace itself through
    // setAirPressureUnitSource or format a pressure.
    return pressureUnitSource() ? pressureUnitSource()() : 0;
}

std::string signedTemperature(double value, const char* zero, const char* plus, const char* minus) {
    // The sign comes from the chosen format, so the number is written without its own. The
    // absolute value also lets large negative values reach the "k" form, whose test looks only at
    // values above 1000: -1500 gives "-1.5k" before any degree sign.
    const std::string s = KLVTextFormatHelper::ceilShortStringFromValue(std::fabs(value));
    // The choice rests on the rounded text, not on the value: -0.4 rounds to "0" and takes the
    // format without a sign.
    const char* format = s == "0" ? zero : (value > 0 ? plus : minus);
    return stringWithFormat(format, {s});
}

std::string localized(const char* key, std::int64_t number) {
    return stringWithFormat(localizedString(key), {number});
}

struct Age {
    double seconds;
    std::string text;     // the minutes, hours or days text
    std::int64_t hours;   // the whole hours, in the hours row only; else -1
};

// Tests the largest unit first, so each later branch can rely on the age being below the previous
// limit. Days and hours are rounded down: 172799 seconds is 1 day, and 5400 seconds is 1 hour.
Age ageOf(Date date) {
    const double a = Date::now().timeIntervalSince1970() - date.timeIntervalSince1970();
    if (a >= 86400) {
        return {a, localized("report_days_ago", saturatingCast<std::int64_t>(std::floor(a / 86400))), -1};
    }
    if (a >= 3600) {
        const std::int64_t hours = saturatingCast<std::int64_t>(std::floor(a / 3600));
        return {a, localized("report_hours_ago", hours), hours};
    }
    if (a >= 60) {
        // Minutes are rounded up, unlike hours and days: 61 seconds gives 2, and 3599 seconds
        // gives 60 rather than an hour.
        const float minutes = std::ceil(static_cast<float>(a) / 60.0f);
        return {a, localized("report_minutes_ago", saturatingCast<std::int64_t>(minutes)), -1};
    }
    // Less than a minute, a date in the future, or a NaN date.
    return {a, stringWithFormat("<%@", {localized("report_minutes_ago", 1)}), -1};
}

}  // namespace

std::string KLVTextFormatHelper::shortStringFromValueNumberOfSymbols(double value, unsigned numberOfSymbols) {
    // The limit is strict: 1000 is written "1000", while 1500 becomes "1.5k".
    if (value > 1000) {
        return formatNumber("%.1f", value / 1000) + "k";
    }
    const float single = static_cast<float>(value);
    // Compares the value cut to three decimals with its whole part, so 2.0004 counts as whole and
    // 2.5 does not. Working in float also absorbs tiny errors: 2.9999999999 becomes 3 before the
    // test.
    const bool noFraction = std::floor(single * 1000.0f) / 1000.0f == std::floor(single);
    if (numberOfSymbols == 0 || noFraction) {
        // Rounded before formatting because "%.0f" alone would normally turn the tie 2.5 into "2";
        // std::round makes it 3.
        return formatNumber("%.0f", std::round(value));
    }
    // Builds the number format itself first: a count of 2 gives "%.2f".
    std::string text = formatNumber(stringWithFormat("%%.%if", {numberOfSymbols}), value);
    if (numberOfSymbols == 1) {
        // Reached when the fraction vanishes only on rounding: 2.04 is written "2.0" and then "2".
        // With a single decimal the match can only be at the end of the text.
        replaceAll(text, ".0", "");
    } else if (numberOfSymbols == 2) {
        replaceAll(text, ".00", "");
    }
    return text;
}

std::string KLVTextFormatHelper::shortStringFromValueCanRounding(double value, bool canRounding) {
    return shortStringFromValueNumberOfSymbols(value, canRounding ? 0 : 1);
}

std::string KLVTextFormatHelper::ceilShortStringFromValue(double value) {
    return shortStringFromValueCanRounding(value, true);
}

std::string KLVTextFormatHelper::floatShortStringFromValue(double value) {
    return shortStringFromValueCanRounding(value, false);
}

const KLVValueFormatter& KLVTextFormatHelper::ceilShortFormatter() {
    static const KLVValueFormatter formatter = [](double v) { return ceilShortStringFromValue(v); };
    return formatter;
}

const KLVValueFormatter& KLVTextFormatHelper::floatShortFormatter() {
    static const KLVValueFormatter formatter = [](double v) { return floatShortStringFromValue(v); };
    return formatter;
}

const KLVValueFormatter& KLVTextFormatHelper::tempShortFormatter() {
    static const KLVValueFormatter formatter = [](double v) {
        return stringWithFormat("%@°", {ceilShortStringFromValue(v)});
    };
    return formatter;
}

const KLVValueFormatter& KLVTextFormatHelper::tempShortWithSignFormatter() {
    static const KLVValueFormatter formatter = [](double v) { return signedTemperature(v, "%@°", "+%@°", "-%@°"); };
    return formatter;
}

const KLVValueFormatter& KLVTextFormatHelper::tempShortOnlyValueWithSignFormatter() {
    static const KLVValueFormatter formatter = [](double v) { return signedTemperature(v, "%@", "+%@", "-%@"); };
    return formatter;
}

const KLVValueFormatter& KLVTextFormatHelper::pressureFormatter() {
    static const KLVValueFormatter formatter = [](double v) {
        return formatNumber(airPressureUnit() == 1 ? "%.2f" : "%.0f", v);
    };
    return formatter;
}

const KLVValueFormatter& KLVTextFormatHelper::relativeHumidityFormatter() {
    static const KLVValueFormatter formatter = [](double v) { return ceilShortStringFromValue(v) + "%"; };
    return formatter;
}

void KLVTextFormatHelper::setAirPressureUnitSource(std::function<int()> source) {
    std::lock_guard<std::mutex> lock(pressureUnitMutex());
    pressureUnitSource() = std::move(source);
}

std::string KLVTextFormatHelper::currencyStringFromValue(double value, const std::string& currency) {
    std::string amount = formatNumber("%.2f", value);
    // Exactly two decimals are present, so only an all-zero fraction matches: 14.999 is written
    // "15.00" and then "15", while 15.5 keeps "15.50".
    replaceAll(amount, ".00", "");
    return stringWithFormat("%@ %@", {currency, amount});
}

std::string KLVTextFormatHelper::timeAgoForDate(Date date) { return ageOf(date).text; }

std::string KLVTextFormatHelper::timeAgoLongForDate(Date date) {
    // The age is taken once and its seconds reused below, so the hours and the leftover minutes
    // refer to the same moment.
    Age age = ageOf(date);
    if (age.hours < 0) {
        return age.text;
    }
    // Rounded down, so the remainder stays between 0 and 59. 5400 seconds is 1 hour plus 30
    // minutes; 7230 seconds leaves half a minute, and the hours text stands alone.
    const std::int64_t minutes =
        saturatingCast<std::int64_t>(std::floor((age.seconds - static_cast<double>(age.hours) * 3600) / 60));
    if (minutes < 1) {
        return age.text;
    }
    return stringWithFormat("%@ %@", {age.text, localized("report_minutes_ago", minutes)});
}

const KLVTextNormalizer& KLVTextNormalizer::defaultTextNormalizer() {
    static const KLVTextNormalizer normalizer;
    return normalizer;
}

std::string KLVTextNormalizer::normalizeText(const std::string& text) const {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Every full stop gains a following blank, except one between two digits («2.5»).
    std::string s;
    s.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        s.push_back(text[i]);
        if (text[i] == '.') {
            // A point at either end of the text is not inside a number; the bounds are checked
            // before the neighbours are read.
            const bool inNumber = i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) && isDigit(text[i + 1]);
            if (!inNumber) s.push_back(' ');
        }
    }
    // Moves the blank from before the mark to after it. Surplus blanks are harmless here because
    // the trim and the loop below remove them: "Wait . Go" passes through "Wait.   Go" and ends as
    // "Wait. Go".
    replaceAll(s, " ,", ", ");
    replaceAll(s, " .", ". ");
    replaceAll(s, " ?", "? ");
    replaceAll(s, " !", "! ");
    s = text::trimWhitespaceAndNewlines(s);
    // One pass only about halves a run of blanks, so it repeats until no pair is left; each pass
    // shortens the text, so the loop ends.
    while (s.find("  ") != std::string::npos) {
        replaceAll(s, "  ", " ");
    }
    return s;
}

// A leading plus is dropped with the other characters: "+49 30" gives "4930".
std::string KLVTextNormalizer::normalizePhone(const std::string& phone) const {
    std::string digits;
    for (char c : phone) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits;
}

std::string klv_intOrFloatStringWithSymbolsCount(double number, int symbolsCount) {
    // Beyond the 32-bit range the cast saturates and the difference below becomes large, so
    // 3000000000 with two decimals is written "3000000000.00".
    const std::int32_t whole = saturatingCast<std::int32_t>(number);
    if (std::fabs(number - whole) < 2.220446049250313e-16) {
        return stringWithFormat("%i", {whole});
    }
    return formatNumber(stringWithFormat("%%.%if", {symbolsCount}), number);
}

std::string klv_intOrFloatString(double number) { return klv_intOrFloatStringWithSymbolsCount(number, 2); }

}  // namespace kelvra

/*
 * Formats and parses numbers for one locale through ICU. Each setter stores its value and rebuilds
 * the ICU objects from all the settings, so formatting and parsing just read a finished Impl. A
 * rebuild swaps in a new Impl and leaves the old one untouched, so copies of a formatter can share
 * one until either is reconfigured.
 */
#include "platform/foundation/number_format.h"

#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>

#include <algorithm>
#include <mutex>

#include "platform/foundation/locale_icu.h"

namespace kelvra {

struct NumberFormatter::Impl {
    icu::number::LocalizedNumberFormatter formatter;
    // Serialises use of the parser, which threads calling number() on the same formatter, or on
    // copies sharing this Impl, have in common. Mutable because the Impl is held as const.
    mutable std::mutex parseMutex;
    std::unique_ptr<icu::NumberFormat> parser;
};

NumberFormatter::NumberFormatter(Locale locale) : locale_(std::move(locale)) { rebuild(); }

NumberFormatter& NumberFormatter::setStyle(Style style) {
    style_ = style;
    rebuild();
    return *this;
}
NumberFormatter& NumberFormatter::setMinimumFractionDigits(int digits) {
    minFraction_ = std::clamp(digits, 0, 100);
    // Raises the maximum along with the minimum, since the precision needs min <= max: from the
    // default 0 to 3, a minimum of 5 gives 5 to 5.
    maxFraction_ = std::max(maxFraction_, minFraction_);
    rebuild();
    return *this;
}
NumberFormatter& NumberFormatter::setMaximumFractionDigits(int digits) {
    maxFraction_ = std::clamp(digits, 0, 100);
    // The later call wins here too: with a minimum of 2, setting a maximum of 1 gives 1 to 1.
    minFraction_ = std::min(minFraction_, maxFraction_);
    rebuild();
    return *this;
}
NumberFormatter& NumberFormatter::setMinimumIntegerDigits(int digits) {
    minInteger_ = std::clamp(digits, 0, 100);
    rebuild();
    return *this;
}
NumberFormatter& NumberFormatter::setUsesGrouping(bool grouping) {
    grouping_ = grouping;
    rebuild();
    return *this;
}
NumberFormatter& NumberFormatter::setRounding(Rounding rounding) {
    rounding_ = rounding;
    rebuild();
    return *this;
}

void NumberFormatter::rebuild() {
    using namespace icu::number;
    UNumberFormatRoundingMode mode = UNUM_ROUND_HALFEVEN;
    switch (rounding_) {
        case Rounding::HalfEven: mode = UNUM_ROUND_HALFEVEN; break;
        case Rounding::HalfUp: mode = UNUM_ROUND_HALFUP; break;
        case Rounding::HalfDown: mode = UNUM_ROUND_HALFDOWN; break;
        case Rounding::Ceiling: mode = UNUM_ROUND_CEILING; break;
        case Rounding::Floor: mode = UNUM_ROUND_FLOOR; break;
        case Rounding::Up: mode = UNUM_ROUND_UP; break;
        case Rounding::Down: mode = UNUM_ROUND_DOWN; break;
    }
    UnlocalizedNumberFormatter f = icu::number::NumberFormatter::with()
                                       .precision(Precision::minMaxFraction(minFraction_, maxFraction_))
                                       .roundingMode(mode)
                                       .integerWidth(IntegerWidth::zeroFillTo(minInteger_))
                                       .grouping(grouping_ ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
    // The percent unit adds the sign but does not multiply, hence the scale by 100. Fraction
    // digits count after scaling: 0.12345 keeps three and reads "12.345%" in English.
    if (style_ == Style::Percent) f = f.unit(icu::NoUnit::percent()).scale(Scale::powerOfTen(2));
    const icu::Locale loc = icuLocale(locale_);
    auto impl = std::make_shared<Impl>();
    impl->formatter = f.locale(loc);
    UErrorCode status = U_ZERO_ERROR;
    // The parser depends on locale and style alone; digit limits, grouping and rounding do not
    // reach it. In percent style "25%" reads back as 0.25.
    impl->parser.reset(style_ == Style::Percent ? icu::NumberFormat::createPercentInstance(loc, status)
                                                : icu::NumberFormat::createInstance(loc, status));
    // Without a parser, number() returns none, while string() keeps working.
    if (U_FAILURE(status)) impl->parser.reset();
    impl_ = std::move(impl);
}

std::string NumberFormatter::string(double value) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = impl_->formatter.formatDouble(value, status);
    if (U_FAILURE(status)) return {};
    return fromIcu(formatted.toString(status));
}

std::optional<double> NumberFormatter::number(std::string_view text) const {
    if (!impl_->parser || text.empty()) return std::nullopt;
    const icu::UnicodeString input = toIcu(text);
    icu::Formattable result;
    icu::ParsePosition position(0);
    {
        std::lock_guard lock(impl_->parseMutex);
        impl_->parser->parse(input, result, position);
    }
    // Parsing stops quietly at the first character that does not fit, so the end position must
    // equal the input length, both in UTF-16 units. "12 km" stops before its end and is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // ICU may have stored an integer or a double; this converts either one and reports failure
    // through the status.
    const double value = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return value;
}

}  // namespace kelvra

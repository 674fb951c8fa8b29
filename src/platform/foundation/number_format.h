#pragma once
// Numbers as the user reads them: the locale's digits, decimal and grouping separators (ICU).
// For fixed machine or printf-style texts use stringWithFormat / formatNumber (format.h) instead,
// which never depend on the locale.
//
// Configure a formatter first, then use it: the setters are not meant to run while another
// thread formats; string() and number() may run on several threads at once.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/locale.h"

namespace kelvra {

class NumberFormatter {
public:
    enum class Style { Decimal, Percent };
    enum class Rounding { HalfEven, HalfUp, HalfDown, Ceiling, Floor, Up, Down };

    // Decimal style: no more than 3 fraction digits, grouping on, halves to even.
    explicit NumberFormatter(Locale locale = Locale::current());

    NumberFormatter& setStyle(Style style);
    NumberFormatter& setMinimumFractionDigits(int digits);
    NumberFormatter& setMaximumFractionDigits(int digits);
    NumberFormatter& setMinimumIntegerDigits(int digits);
    NumberFormatter& setUsesGrouping(bool grouping);
    NumberFormatter& setRounding(Rounding rounding);

    // "1,234.5" (en), "1.234,5" (de); NaN gives "NaN" and infinities "∞" as the locale writes them.
    std::string string(double value) const;
    // The number of a text in the locale's form; none when the whole text is not a number.
    std::optional<double> number(std::string_view text) const;

    const Locale& locale() const { return locale_; }

private:
    void rebuild();

    struct Impl;
    Locale locale_;
    Style style_ = Style::Decimal;
    int minFraction_ = 0;
    int maxFraction_ = 3;
    int minInteger_ = 1;
    bool grouping_ = true;
    Rounding rounding_ = Rounding::HalfEven;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace kelvra

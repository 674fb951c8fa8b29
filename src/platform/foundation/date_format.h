#pragma once
// Dates as text, by pattern ("EEE, dd MMM", "HH:mm", "hh:mm a", "ccc", "LLL", "dd.MM.yyyy"), in a
// locale and a time zone, always in the Gregorian calendar. Patterns follow the Unicode date field
// symbols (as ICU reads them). A formatter is fixed at creation and may be shared between threads.
//
// For machine-readable texts use Locale::posix(), so that the user's locale cannot change digits,
// month names or the calendar; the strict UTC form below needs no formatter at all.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

class DateFormatter {
public:
    explicit DateFormatter(std::string pattern, Locale locale = Locale::current(),
                           TimeZone zone = TimeZone::system());

    // A formatter whose pattern is the locale's best form of a skeleton ("jmm" gives "HH:mm" in
    // German and "h:mm a" in US English; "MMMd" gives "d. MMM" and "MMM d").
    static DateFormatter fromTemplate(std::string_view skeleton, Locale locale = Locale::current(),
                                      TimeZone zone = TimeZone::system());

    std::string string(Date date) const;
    // The date of a text that matches the pattern in full (no lenient guessing); none otherwise.
    // Safe for any outside text: none, before any parsing, for a text over 256 bytes or with a
    // run of more than 9 digits (more only where the pattern abuts that many field letters, as in
    // "yyyyMMddHHmmss"), which no field of a real date needs.
    std::optional<Date> date(std::string_view text) const;

    const std::string& pattern() const { return pattern_; }
    const Locale& locale() const { return locale_; }
    const TimeZone& timeZone() const { return zone_; }

    // Names in the formatter's locale, January or Sunday first.
    std::vector<std::string> monthSymbols() const;                 // "January"
    std::vector<std::string> shortMonthSymbols() const;            // "Jan"
    std::vector<std::string> standaloneMonthSymbols() const;       // nominative forms ("январь")
    std::vector<std::string> shortStandaloneMonthSymbols() const;  // "LLL"
    std::vector<std::string> weekdaySymbols() const;               // "Sunday"
    std::vector<std::string> shortWeekdaySymbols() const;          // "Sun"
    std::vector<std::string> shortStandaloneWeekdaySymbols() const;  // "ccc"
    std::vector<std::string> veryShortWeekdaySymbols() const;      // "S"
    std::string amSymbol() const;
    std::string pmSymbol() const;

private:
    struct Impl;
    std::string pattern_;
    Locale locale_;
    TimeZone zone_;
    std::shared_ptr<Impl> impl_;
};

// The strict UTC form with milliseconds, "2024-03-31T01:30:00.250Z" (pattern
// "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"), independent of any locale. Milliseconds are truncated.
std::string formatUTCMilliseconds(Date date);
// Reads exactly that form: 24 characters, every field in range; none for anything else.
std::optional<Date> parseUTCMilliseconds(std::string_view text);
// Reads "yyyy-MM-dd HH:mm:ss.SSS" in UTC (`separator` between date and time) with a fraction of 1
// to 9 digits, of which the milliseconds count (truncated): every field in range, nothing before
// or after; none for anything else. Bounded and independent of any locale, for outside texts.
std::optional<Date> parseUTCDateTime(std::string_view text, char separator = ' ');

}  // namespace kelvra

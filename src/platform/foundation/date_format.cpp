#include "platform/foundation/date_format.h"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "platform/foundation/locale_icu.h"

namespace kelvra {

namespace {

// The longest text handed to the date parser. A date of any pattern, month and weekday names
// spelled out in any locale, is a fraction of it.
constexpr std::size_t kMaxParsedDateLength = 256;

// The longest run of digits the parser is given where the pattern has no run of adjacent fields
// that is longer (a run like "yyyyMMddHHmmss" reads its fields by their widths). Nine digits keep
// every number within the parser's 32-bit arithmetic: ten already overflow, and a fraction of a
// second of 35 digits or more divides by zero in it.
constexpr int kMaxDigitRun = 9;
// The most a pattern can raise that to, whatever its fields.
constexpr int kMaxPatternDigitRun = 30;

// The longest run of digits a text of this pattern may need: the longest run of field letters
// outside quoted literals, within the bounds above.
int digitRunAllowance(std::string_view pattern) {
    int longest = 0, run = 0;
    bool quoted = false;
    for (const char c : pattern) {
        if (c == '\'') {
            quoted = !quoted;  // "''" leaves and re-enters a literal, which breaks the run as it should
            run = 0;
        } else if (!quoted && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            longest = std::max(longest, ++run);
        } else {
            run = 0;
        }
    }
    return std::clamp(longest, kMaxDigitRun, kMaxPatternDigitRun);
}

// True when no run of decimal digits (of any script, as the parser reads them) is longer than
// `allowance`.
bool digitRunsWithin(const icu::UnicodeString& text, int allowance) {
    int run = 0;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        if (!u_isdigit(text.char32At(i))) {
            run = 0;
        } else if (++run > allowance) {
            return false;
        }
    }
    return true;
}

}  // namespace

struct DateFormatter::Impl {
    std::mutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> format;
    int digitRunAllowance = kMaxDigitRun;
};

DateFormatter::DateFormatter(std::string pattern, Locale locale, TimeZone zone)
    : pattern_(std::move(pattern)), locale_(std::move(locale)), zone_(std::move(zone)), impl_(std::make_shared<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icuLocale(locale_);
    auto format = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern_), loc, status);
    if (U_FAILURE(status)) {
        // a pattern ICU rejects (an unclosed quote) formats as the empty text and parses nothing
        status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), loc, status);
    }
    status = U_ZERO_ERROR;
    auto* calendar = new icu::GregorianCalendar(icuTimeZone(zone_), loc, status);
    calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
    format->adoptCalendar(calendar);
    format->setLenient(false);
    impl_->format = std::move(format);
    impl_->digitRunAllowance = digitRunAllowance(pattern_);
}

DateFormatter DateFormatter::fromTemplate(std::string_view skeleton, Locale locale, TimeZone zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
    std::string pattern(skeleton);
    if (U_SUCCESS(status)) {
        const icu::UnicodeString best = generator->getBestPattern(toIcu(skeleton), status);
        if (U_SUCCESS(status)) pattern = fromIcu(best);
    }
    return DateFormatter(std::move(pattern), std::move(locale), std::move(zone));
}

std::string DateFormatter::string(Date date) const {
    if (!std::isfinite(date.seconds)) return {};
    std::lock_guard lock(impl_->mutex);
    icu::UnicodeString out;
    impl_->format->format(date.seconds * 1000.0, out);
    return fromIcu(out);
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    // Texts come from outside (replies, files): bounded before the parser sees them.
    if (text.empty() || text.size() > kMaxParsedDateLength) return std::nullopt;
    const icu::UnicodeString input = toIcu(text);
    if (!digitRunsWithin(input, impl_->digitRunAllowance)) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    icu::ParsePosition position(0);
    const UDate u = impl_->format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || input.isEmpty())
        return std::nullopt;
    return Date(u / 1000.0);
}

namespace {

std::vector<std::string> symbols(const icu::SimpleDateFormat& f, bool months,
                                 icu::DateFormatSymbols::DtContextType context,
                                 icu::DateFormatSymbols::DtWidthType width) {
    const icu::DateFormatSymbols* s = f.getDateFormatSymbols();
    std::vector<std::string> out;
    if (!s) return out;
    int32_t count = 0;
    const icu::UnicodeString* names = months ? s->getMonths(count, context, width) : s->getWeekdays(count, context, width);
    // weekday arrays start with an empty slot so that Sunday is at index 1
    for (int32_t i = months ? 0 : 1; i < count; ++i) out.push_back(fromIcu(names[i]));
    return out;
}

}  // namespace

#define KELVRA_SYMBOLS(name, months, context, width)                                        \
    std::vector<std::string> DateFormatter::name() const {                                   \
        std::lock_guard lock(impl_->mutex);                                                  \
        return symbols(*impl_->format, months, icu::DateFormatSymbols::context, icu::DateFormatSymbols::width); \
    }
KELVRA_SYMBOLS(monthSymbols, true, FORMAT, WIDE)
KELVRA_SYMBOLS(shortMonthSymbols, true, FORMAT, ABBREVIATED)
KELVRA_SYMBOLS(standaloneMonthSymbols, true, STANDALONE, WIDE)
KELVRA_SYMBOLS(shortStandaloneMonthSymbols, true, STANDALONE, ABBREVIATED)
KELVRA_SYMBOLS(weekdaySymbols, false, FORMAT, WIDE)
KELVRA_SYMBOLS(shortWeekdaySymbols, false, FORMAT, ABBREVIATED)
KELVRA_SYMBOLS(shortStandaloneWeekdaySymbols, false, STANDALONE, ABBREVIATED)
KELVRA_SYMBOLS(veryShortWeekdaySymbols, false, FORMAT, NARROW)
#undef KELVRA_SYMBOLS

std::string DateFormatter::amSymbol() const {
    std::lock_guard lock(impl_->mutex);
    int32_t count = 0;
    const icu::UnicodeString* names = impl_->format->getDateFormatSymbols()->getAmPmStrings(count);
    return count > 0 ? fromIcu(names[0]) : "AM";
}

std::string DateFormatter::pmSymbol() const {
    std::lock_guard lock(impl_->mutex);
    int32_t count = 0;
    const icu::UnicodeString* names = impl_->format->getDateFormatSymbols()->getAmPmStrings(count);
    return count > 1 ? fromIcu(names[1]) : "PM";
}

// ---- strict UTC form ----

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

std::string formatUTCMilliseconds(Date date) {
    if (!std::isfinite(date.seconds) || std::fabs(date.seconds) > 1e14) return {};
    // whole microseconds first, so that 1.001 s (1000.999... ms in binary) prints as .001
    const auto micros = static_cast<std::int64_t>(std::llround(date.seconds * 1e6));
    std::int64_t millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    std::int64_t days = millis >= 0 ? millis / 86400000 : -((-millis + 86399999) / 86400000);
    std::int64_t msOfDay = millis - days * 86400000;
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(y), m, d,
                  static_cast<long long>(msOfDay / 3600000), static_cast<long long>(msOfDay / 60000 % 60),
                  static_cast<long long>(msOfDay / 1000 % 60), static_cast<long long>(msOfDay % 1000));
    return buffer;
}

namespace {

// "yyyy-MM-dd?HH:mm:ss" at the start of `s` with `separator` at '?', in UTC: milliseconds since
// 1970; none when the layout differs or a field is out of range. The caller checks the length.
std::optional<std::int64_t> utcMillisecondsOfDateTime(std::string_view s, char separator) {
    if (s.size() < 19 || s[4] != '-' || s[7] != '-' || s[10] != separator || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    int year, month, day, hour, minute, second;
    if (!digits(s, 0, 4, year) || !digits(s, 5, 2, month) || !digits(s, 8, 2, day) || !digits(s, 11, 2, hour) ||
        !digits(s, 14, 2, minute) || !digits(s, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return days * 86400000 + hour * 3600000LL + minute * 60000LL + second * 1000LL;
}

}  // namespace

std::optional<Date> parseUTCMilliseconds(std::string_view s) {
    // yyyy-MM-ddTHH:mm:ss.SSSZ
    if (s.size() != 24 || s[19] != '.' || s[23] != 'Z') return std::nullopt;
    int milli;
    const auto millis = utcMillisecondsOfDateTime(s, 'T');
    if (!millis || !digits(s, 20, 3, milli)) return std::nullopt;
    return Date(static_cast<double>(*millis + milli) / 1000.0);
}

std::optional<Date> parseUTCDateTime(std::string_view s, char separator) {
    // yyyy-MM-dd HH:mm:ss.S to yyyy-MM-dd HH:mm:ss.SSSSSSSSS
    constexpr std::size_t kFractionAt = 20, kMaxFractionDigits = 9;
    if (s.size() <= kFractionAt || s.size() > kFractionAt + kMaxFractionDigits || s[19] != '.') return std::nullopt;
    int fraction;
    const auto millis = utcMillisecondsOfDateTime(s, separator);
    if (!millis || !digits(s, kFractionAt, s.size() - kFractionAt, fraction)) return std::nullopt;
    // Milliseconds are the first three digits of the fraction, as many as there are.
    int milli = 0;
    for (std::size_t i = kFractionAt; i < kFractionAt + 3; ++i) milli = milli * 10 + (i < s.size() ? s[i] - '0' : 0);
    return Date(static_cast<double>(*millis + milli) / 1000.0);
}

}  // namespace kelvra

#pragma once
// Locales: a language with an optional script and region, and what follows from it (measurement
// system, decimal separator). Identifiers are in the underscore form ("en_US", "de_DE", "zh_Hans");
// BCP 47 tags ("en-US") are accepted too.
//
// The user's locale is, in this order: the one a test installed, $KELVRA_LOCALE, then the POSIX
// environment ($LC_ALL, $LC_MESSAGES, $LANG; encoding and modifier are dropped), and "en_US_POSIX"
// for "C", "POSIX" or nothing. The preferred languages are, in this order: the list a test
// installed, $LANGUAGE (colon-separated, as GNU gettext reads it), then the user's locale.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

class Locale {
public:
    enum class MeasurementSystem { Metric, US, UK };

    // The root locale (no language).
    Locale() = default;
    explicit Locale(std::string_view identifier);

    // The user's locale (see above).
    static Locale current();
    // Replaces the user's locale for the process (tests); none returns to the environment's.
    static void installCurrent(std::optional<Locale> locale);
    // A fixed locale for machine-readable formats: English, Gregorian, Latin digits, 24-hour.
    static Locale posix() { return Locale("en_US_POSIX"); }

    // The user's languages, most preferred first, as BCP 47 tags ("de-DE", "en").
    static std::vector<std::string> preferredLanguages();
    static void installPreferredLanguages(std::optional<std::vector<std::string>> languages);

    const std::string& identifier() const { return identifier_; }
    std::string languageCode() const;  // "en"; empty for the root locale
    std::string countryCode() const;   // "US"; empty when the locale names no region
    std::string scriptCode() const;    // "Hans"; empty when none
    std::string languageTag() const;   // BCP 47: "en-US"

    MeasurementSystem measurementSystemKind() const;
    // "Metric", "U.S." or "U.K.": the region's system, unless the identifier chooses one
    // ("en_US@measure=metric", "en-US-u-ms-metric").
    std::string measurementSystem() const;
    // False only for the U.S. system (the U.K. one counts as metric).
    bool usesMetricSystem() const;
    // Whether the locale's clock runs from 0 to 23 rather than with AM and PM.
    bool uses24HourClock() const;

    // The measurement system and clock the user's system settings choose, for the units a user
    // gets before choosing any. A locale a test installed, or $KELVRA_LOCALE, answers from its
    // own data; otherwise the C library's LC_MEASUREMENT and LC_TIME data of the locale the
    // environment names for that category ($LC_ALL, $LC_MEASUREMENT or $LC_TIME, $LANG; "C" when
    // none), so that "C.UTF-8" is metric with a 24-hour clock. A locale the C library does not
    // have installed answers from its own data.
    static MeasurementSystem userMeasurementSystem();
    static bool userUses24HourClock();
    // The C library's data for one POSIX locale name ("C.UTF-8", "en_US.UTF-8"); none when that
    // locale is not installed. LC_MEASUREMENT knows only metric and U.S.
    static std::optional<MeasurementSystem> posixMeasurementSystem(const std::string& name);
    static std::optional<bool> posixUses24HourClock(const std::string& name);

    std::string decimalSeparator() const;
    std::string groupingSeparator() const;

    friend bool operator==(const Locale& a, const Locale& b) { return a.identifier_ == b.identifier_; }

private:
    std::string identifier_;
};

std::ostream& operator<<(std::ostream& os, const Locale& locale);

}  // namespace kelvra

/*
 * Answers locale questions such as language, separators, units and clock style. Locale::current
 * takes an installed locale first and the environment variables second; the member functions then
 * ask ICU about that identifier. The two user... functions follow the same order, but for a locale
 * from the environment they ask the C library before ICU. The installed locale and language list
 * are shared by all threads under one mutex, and readers take copies.
 */
#include "platform/foundation/locale.h"

#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <mutex>
#include <ostream>

#include <unicode/dcfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/ulocdata.h>

#include "platform/foundation/locale_icu.h"

namespace kelvra {
namespace {

// Guards both installed values below. It is not recursive, so no code may call Locale::current()
// or preferredLanguages() while holding it.
std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}
// To be touched only with overrideMutex() held. Empty means that the environment decides.
std::optional<Locale>& installedLocale() {
    static std::optional<Locale> locale;
    return locale;
}
std::optional<std::vector<std::string>>& installedLanguages() {
    static std::optional<std::vector<std::string>> languages;
    return languages;
}

std::string canonical(std::string_view identifier) {
    std::string id(identifier);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale;
    // A hyphen marks a language tag, anything else is taken as an ICU name, so "de-DE" and "de_DE"
    // both end as "de_DE". A tag that ICU rejects is kept as given.
    if (id.find('-') != std::string::npos) {
        locale = icu::Locale::forLanguageTag(id, status);
        if (U_FAILURE(status)) return id;
    } else {
        locale = icu::Locale(id.c_str());
    }
    return locale.isBogus() ? id : std::string(locale.getName());
}

// "de_DE.UTF-8@euro" -> "de_DE"; "C" and "POSIX" -> none.
std::optional<std::string> posixLocaleName(const char* value) {
    if (!value || !*value) return std::nullopt;
    std::string name(value);
    if (auto at = name.find_first_of(".@"); at != std::string::npos) name.resize(at);
    // Tested after the cut, so "C.UTF-8" counts as no locale too.
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    return name;
}

// The POSIX locale name the environment gives one category, as the C library resolves it.
std::string environmentCategoryName(const char* categoryVariable) {
    // LC_ALL beats the category and LANG comes last; an empty variable counts as unset. With only
    // LC_TIME=de_DE.UTF-8 and LANG=en_US.UTF-8 set, times follow de_DE and the other categories
    // en_US.
    for (const char* var : {"LC_ALL", categoryVariable, "LANG"}) {
        if (const char* value = std::getenv(var); value && *value) return value;
    }
    return "C";
}

// The ICU locale of a POSIX name ("en_US.UTF-8" -> "en_US"; "C" -> the POSIX locale).
Locale localeOfPosixName(const std::string& name) {
    if (auto stripped = posixLocaleName(name.c_str())) return Locale(*stripped);
    return Locale::posix();
}

Locale environmentLocale() {
    // Passed on unstripped, so this variable may hold a language tag or ICU keywords, unlike the
    // POSIX names below.
    if (const char* v = std::getenv("KELVRA_LOCALE"); v && *v) return Locale(v);
    // the first variable that is set decides, even when it says "C"
    return localeOfPosixName(environmentCategoryName("LC_MESSAGES"));
}

// A locale that a test installed or $KELVRA_LOCALE names; none when the environment decides.
std::optional<Locale> chosenLocale() {
    {
        std::lock_guard lock(overrideMutex());
        if (installedLocale()) return *installedLocale();
    }
    if (const char* v = std::getenv("KELVRA_LOCALE"); v && *v) return Locale(v);
    return std::nullopt;
}

// The data of `name` for the categories of `mask`, read by `read`; none when not installed.
template <typename Read>
auto withPosixLocale(int mask, const std::string& name, Read read) -> std::optional<decltype(read(locale_t{}))> {
    locale_t loc = ::newlocale(mask, name.c_str(), static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return std::nullopt;
    const auto value = read(loc);
    ::freelocale(loc);
    return value;
}

}  // namespace

Locale::Locale(std::string_view identifier) : identifier_(canonical(identifier)) {}

Locale Locale::current() {
    {
        std::lock_guard lock(overrideMutex());
        if (installedLocale()) return *installedLocale();
    }
    return environmentLocale();
}

// std::nullopt hands the choice back to the environment. Copies that callers already hold do not
// change.
void Locale::installCurrent(std::optional<Locale> locale) {
    std::lock_guard lock(overrideMutex());
    installedLocale() = std::move(locale);
}

std::vector<std::string> Locale::preferredLanguages() {
    {
        // The lock must end with this block: current(), called further down, takes the same mutex
        // and would deadlock.
        std::lock_guard lock(overrideMutex());
        if (installedLanguages()) return *installedLanguages();
    }
    std::vector<std::string> languages;
    if (const char* v = std::getenv("LANGUAGE"); v && *v) {
        std::string list(v);
        std::size_t start = 0;
        // "de_AT:de:C" gives de-AT and de, in that order; "C" and empty entries are skipped. After
        // the last entry `start` is size + 1, which ends the loop.
        while (start <= list.size()) {
            auto end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (auto name = posixLocaleName(list.substr(start, end - start).c_str()))
                languages.push_back(Locale(*name).languageTag());
            start = end + 1;
        }
    }
    // A list made from the environment therefore has at least one entry; an installed list is
    // returned as it is.
    if (languages.empty()) languages.push_back(current().languageTag());
    return languages;
}

void Locale::installPreferredLanguages(std::optional<std::vector<std::string>> languages) {
    std::lock_guard lock(overrideMutex());
    installedLanguages() = std::move(languages);
}

std::string Locale::languageCode() const { return icuLocale(*this).getLanguage(); }
std::string Locale::countryCode() const { return icuLocale(*this).getCountry(); }
std::string Locale::scriptCode() const { return icuLocale(*this).getScript(); }

std::string Locale::languageTag() const {
    UErrorCode status = U_ZERO_ERROR;
    std::string tag = icuLocale(*this).toLanguageTag<std::string>(status);
    // When ICU cannot form a tag, the caller gets the plain identifier instead of an empty text.
    return U_FAILURE(status) ? identifier_ : tag;
}

Locale::MeasurementSystem Locale::measurementSystemKind() const {
    UErrorCode status = U_ZERO_ERROR;
    // an explicit choice in the identifier ("en_US@measure=metric", "en-US-u-ms-metric") wins
    const std::string chosen = icuLocale(*this).getKeywordValue<std::string>("measure", status);
    if (U_SUCCESS(status) && !chosen.empty()) {
        if (chosen == "metric") return MeasurementSystem::Metric;
        if (chosen == "ussystem") return MeasurementSystem::US;
        if (chosen == "uksystem") return MeasurementSystem::UK;
    }
    // ICU calls return at once when handed a failed status, so a failure above must be cleared
    // first. An unknown keyword value also ends up here and lets the region decide.
    status = U_ZERO_ERROR;
    const UMeasurementSystem system = ulocdata_getMeasurementSystem(identifier_.c_str(), &status);
    if (U_FAILURE(status)) return MeasurementSystem::Metric;
    switch (system) {
        case UMS_US: return MeasurementSystem::US;
        case UMS_UK: return MeasurementSystem::UK;
        default: return MeasurementSystem::Metric;
    }
}

std::string Locale::measurementSystem() const {
    switch (measurementSystemKind()) {
        case MeasurementSystem::US: return "U.S.";
        case MeasurementSystem::UK: return "U.K.";
        default: return "Metric";
    }
}

// The U.K. system counts as metric here; measurementSystemKind() tells the two apart.
bool Locale::usesMetricSystem() const { return measurementSystemKind() != MeasurementSystem::US; }

bool Locale::uses24HourClock() const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(*this), status));
    if (U_FAILURE(status)) return true;
    // The skeleton "j" asks ICU for the hour in the style the locale prefers, "h a" for en_US for
    // instance.
    const std::string pattern = fromIcu(generator->getBestPattern(icu::UnicodeString(u"j"), status));
    if (U_FAILURE(status)) return true;
    // Quoted text is literal: the h in a pattern like "HH 'h'" is a printed letter, not a 12-hour
    // field.
    bool quoted = false;
    for (const char c : pattern) {
        // h counts 1 to 12 and K counts 0 to 11; a pattern with neither uses the 24-hour clock.
        if (c == '\'') quoted = !quoted;
        else if (!quoted && (c == 'h' || c == 'K')) return false;
    }
    return true;
}

// Empty when the C library has no such locale, so the caller can turn to ICU. The answer is US or
// Metric, never UK.
std::optional<Locale::MeasurementSystem> Locale::posixMeasurementSystem(const std::string& name) {
    return withPosixLocale(LC_MEASUREMENT_MASK, name, [](locale_t loc) {
        // one byte: 1 for metric, 2 for U.S. customary
        const char* value = ::nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
        return value && value[0] == 2 ? MeasurementSystem::US : MeasurementSystem::Metric;
    });
}

std::optional<bool> Locale::posixUses24HourClock(const std::string& name) {
    return withPosixLocale(LC_TIME_MASK, name, [](locale_t loc) {
        // the time format names the 12-hour hour (%I, %l), AM/PM (%p, %P) or the 12-hour time (%r)
        const std::string format = ::nl_langinfo_l(T_FMT, loc);
        for (std::size_t i = 0; i + 1 < format.size(); ++i) {
            if (format[i] != '%') continue;
            // Steps past the conversion letter as well, so the second sign of "%%I" is not taken
            // for the start of "%I".
            const char c = format[++i];
            if (c == 'I' || c == 'l' || c == 'p' || c == 'P' || c == 'r') return false;
        }
        return true;
    });
}

Locale::MeasurementSystem Locale::userMeasurementSystem() {
    if (auto chosen = chosenLocale()) return chosen->measurementSystemKind();
    // The name keeps its encoding ("de_DE.UTF-8"), since newlocale looks for an installed locale
    // by that name; only the ICU fallback strips it.
    const std::string name = environmentCategoryName("LC_MEASUREMENT");
    if (auto system = posixMeasurementSystem(name)) return *system;
    return localeOfPosixName(name).measurementSystemKind();
}

// Works like userMeasurementSystem() but by LC_TIME, so the clock style can differ from the
// language and the units.
bool Locale::userUses24HourClock() {
    if (auto chosen = chosenLocale()) return chosen->uses24HourClock();
    const std::string name = environmentCategoryName("LC_TIME");
    if (auto uses24 = posixUses24HourClock(name)) return *uses24;
    return localeOfPosixName(name).uses24HourClock();
}

std::string Locale::decimalSeparator() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icuLocale(*this), status);
    if (U_FAILURE(status)) return ".";
    return fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
}

// Returned as UTF-8 text because the separator may take more than one byte, as a no-break space
// does.
std::string Locale::groupingSeparator() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icuLocale(*this), status);
    if (U_FAILURE(status)) return ",";
    return fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
}

icu::Locale icuLocale(const Locale& locale) {
    // An empty identifier maps to ICU's root locale, so the result does not hang on a process
    // default.
    if (locale.identifier().empty()) return icu::Locale::getRoot();
    return icu::Locale(locale.identifier().c_str());
}

std::ostream& operator<<(std::ostream& os, const Locale& locale) {
    return os << "Locale(" << locale.identifier() << ")";
}

}  // namespace kelvra

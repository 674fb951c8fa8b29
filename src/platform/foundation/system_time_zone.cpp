#include "platform/foundation/system_time_zone.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/dtrule.h>
#include <unicode/rbtz.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>

#include "platform/foundation/locale_icu.h"

namespace kelvra {

namespace {

// ---- TZif files (RFC 8536) ----

struct TzifLocalTime {
    int32_t utoff = 0;  // seconds east of UTC
    bool isdst = false;
    std::string abbreviation;
};

struct TzifData {
    std::vector<int64_t> times;  // transitions in seconds since 1970, ascending
    std::vector<uint8_t> kinds;  // the local time type that each transition starts
    std::vector<TzifLocalTime> localTimes;
    std::string footer;  // POSIX TZ string for the times after the last transition
};

struct TzifHeader {
    int version = 1;
    uint32_t isutcnt = 0, isstdcnt = 0, leapcnt = 0, timecnt = 0, typecnt = 0, charcnt = 0;

    uint64_t blockSize(int timeWidth) const {
        return uint64_t{timecnt} * (timeWidth + 1) + uint64_t{typecnt} * 6 + charcnt +
               uint64_t{leapcnt} * (timeWidth + 4) + isstdcnt + isutcnt;
    }
};

// Big-endian reads that never pass the end of the bytes.
class TzifReader {
public:
    explicit TzifReader(std::string_view bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::string_view rest() const { return bytes_.substr(position_); }
    bool skip(uint64_t n) {
        ok_ = ok_ && n <= bytes_.size() - position_;
        if (ok_) position_ += static_cast<size_t>(n);
        return ok_;
    }
    uint64_t read(int width) {
        if (!skip(static_cast<uint64_t>(width))) return 0;
        uint64_t v = 0;
        for (size_t i = position_ - width; i < position_; ++i) v = v << 8 | static_cast<unsigned char>(bytes_[i]);
        return v;
    }

private:
    std::string_view bytes_;
    size_t position_ = 0;
    bool ok_ = true;
};

std::optional<TzifHeader> readTzifHeader(TzifReader& in) {
    if (in.rest().substr(0, 4) != "TZif") return std::nullopt;
    in.skip(4);
    TzifHeader h;
    const uint64_t version = in.read(1);
    if (version == 0) {
        h.version = 1;
    } else if (version >= '2' && version <= '9') {
        h.version = static_cast<int>(version - '0');
    } else {
        return std::nullopt;
    }
    in.skip(15);
    h.isutcnt = static_cast<uint32_t>(in.read(4));
    h.isstdcnt = static_cast<uint32_t>(in.read(4));
    h.leapcnt = static_cast<uint32_t>(in.read(4));
    h.timecnt = static_cast<uint32_t>(in.read(4));
    h.typecnt = static_cast<uint32_t>(in.read(4));
    h.charcnt = static_cast<uint32_t>(in.read(4));
    if (!in.ok() || h.typecnt == 0 || h.typecnt > 256 || h.charcnt == 0 ||
        (h.isutcnt != 0 && h.isutcnt != h.typecnt) || (h.isstdcnt != 0 && h.isstdcnt != h.typecnt)) {
        return std::nullopt;
    }
    return h;
}

std::optional<TzifData> readTzif(std::string_view bytes) {
    TzifReader in(bytes);
    auto header = readTzifHeader(in);
    if (!header) return std::nullopt;
    int width = 4;
    if (header->version >= 2) {
        // the first block has 32-bit times only; the second one is complete
        if (!in.skip(header->blockSize(4))) return std::nullopt;
        header = readTzifHeader(in);
        if (!header || header->version < 2) return std::nullopt;
        width = 8;
    }
    // times that count leap seconds ("right/" zones) are not times since 1970
    if (header->leapcnt != 0 || header->blockSize(width) > in.rest().size()) return std::nullopt;

    TzifData z;
    z.times.reserve(header->timecnt);
    for (uint32_t i = 0; i < header->timecnt; ++i) {
        const uint64_t raw = in.read(width);
        const int64_t t = width == 4 ? static_cast<int32_t>(static_cast<uint32_t>(raw)) : static_cast<int64_t>(raw);
        if (!z.times.empty() && t <= z.times.back()) return std::nullopt;
        z.times.push_back(t);
    }
    z.kinds.reserve(header->timecnt);
    for (uint32_t i = 0; i < header->timecnt; ++i) {
        const auto kind = static_cast<uint8_t>(in.read(1));
        if (kind >= header->typecnt) return std::nullopt;
        z.kinds.push_back(kind);
    }
    std::vector<uint8_t> abbreviationIndices;
    for (uint32_t i = 0; i < header->typecnt; ++i) {
        const auto utoff = static_cast<int32_t>(static_cast<uint32_t>(in.read(4)));
        const uint64_t isdst = in.read(1);
        const auto abbreviation = static_cast<uint8_t>(in.read(1));
        if (utoff < -93599 || utoff > 93599 || isdst > 1 || abbreviation >= header->charcnt) return std::nullopt;
        z.localTimes.push_back({utoff, isdst == 1, {}});
        abbreviationIndices.push_back(abbreviation);
    }
    // the abbreviations: NUL-terminated strings, each local time type naming the start of one
    const std::string_view characters = in.rest().substr(0, header->charcnt);
    for (size_t i = 0; i < abbreviationIndices.size(); ++i) {
        const std::string_view from = characters.substr(abbreviationIndices[i]);
        z.localTimes[i].abbreviation = std::string(from.substr(0, from.find('\0')));
    }
    in.skip(uint64_t{header->charcnt} + header->isstdcnt + header->isutcnt);
    if (!in.ok()) return std::nullopt;
    if (header->version >= 2) {
        const std::string_view rest = in.rest();
        const size_t end = rest.find('\n', 1);
        if (rest.empty() || rest.front() != '\n' || end == std::string_view::npos) return std::nullopt;
        z.footer = std::string(rest.substr(1, end - 1));
    }
    return z;
}

// ---- POSIX TZ strings ("CET-1CEST,M3.5.0,M10.5.0/3") ----

struct PosixChange {
    int month = 1;             // 1 ... 12
    int week = 0;              // 1 ... 5 (5: the last); 0 for a fixed day of the month
    int weekday = 0;           // 0 Sunday ... 6 Saturday
    int day = 1;               // day of the month when week is 0
    int32_t seconds = 7200;    // local time of the change, -167 ... 167 hours
};

struct PosixZone {
    std::string standardName, daylightName;  // "CET", "CEST", "+03"
    int32_t standardOffset = 0;  // seconds east of UTC
    std::optional<int32_t> daylightOffset;
    PosixChange start, end;  // of daylight saving time
};

class PosixParser {
public:
    explicit PosixParser(std::string_view text) : s_(text) {}

    std::optional<PosixZone> zone() {
        PosixZone z;
        if (!name(z.standardName)) return std::nullopt;
        const auto standard = time(24);
        if (!standard) return std::nullopt;
        z.standardOffset = -*standard;
        if (atEnd()) return z;
        if (!name(z.daylightName)) return std::nullopt;
        z.daylightOffset = z.standardOffset + 3600;
        if (!atEnd() && peek() != ',') {
            const auto daylight = time(24);
            if (!daylight) return std::nullopt;
            z.daylightOffset = -*daylight;
        }
        // the database always states the days of the change; no default rules are guessed
        if (!accept(',') || !change(z.start) || !accept(',') || !change(z.end) || !atEnd()) return std::nullopt;
        return z;
    }

private:
    bool atEnd() const { return i_ >= s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[i_]; }
    bool accept(char c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    bool name(std::string& out) {
        if (accept('<')) {
            const size_t close = s_.find('>', i_);
            if (close == std::string_view::npos || close == i_) return false;
            out = std::string(s_.substr(i_, close - i_));
            i_ = close + 1;
            return true;
        }
        const size_t begin = i_;
        while (isAlpha(peek())) ++i_;
        out = std::string(s_.substr(begin, i_ - begin));
        return i_ - begin >= 3;
    }

    std::optional<int> number(int maxDigits) {
        int v = 0, digits = 0;
        while (digits < maxDigits && isDigit(peek())) v = v * 10 + (s_[i_++] - '0'), ++digits;
        if (digits == 0) return std::nullopt;
        return v;
    }

    // [+-]hh[:mm[:ss]] in seconds
    std::optional<int32_t> time(int maxHours) {
        const bool negative = accept('-');
        if (!negative) accept('+');
        const auto hours = number(3);
        if (!hours || *hours > maxHours) return std::nullopt;
        int32_t seconds = *hours * 3600;
        for (int factor : {60, 1}) {
            if (!accept(':')) break;
            const auto part = number(2);
            if (!part || *part > 59) return std::nullopt;
            seconds += *part * factor;
        }
        return negative ? -seconds : seconds;
    }

    bool change(PosixChange& c) {
        if (accept('M')) {
            const auto month = number(2);
            if (!month || *month < 1 || *month > 12 || !accept('.')) return false;
            const auto week = number(1);
            if (!week || *week < 1 || *week > 5 || !accept('.')) return false;
            const auto weekday = number(1);
            if (!weekday || *weekday > 6) return false;
            c.month = *month, c.week = *week, c.weekday = *weekday;
        } else if (accept('J')) {
            // day 1 ... 365, February 29 never counted
            const auto julian = number(3);
            if (!julian || *julian < 1 || *julian > 365) return false;
            static constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            int day = *julian, month = 0;
            while (day > kMonthLengths[month]) day -= kMonthLengths[month++];
            c.month = month + 1, c.week = 0, c.day = day;
        } else {
            return false;  // zero-based days of the year: not used by the database
        }
        if (accept('/')) {
            const auto at = time(167);
            if (!at) return false;
            c.seconds = *at;
        }
        return true;
    }

    std::string_view s_;
    size_t i_ = 0;
};

// ---- ICU zones ----

UDate tzifMillis(int64_t seconds) { return static_cast<double>(seconds) * 1000.0; }

int tzifYear(int64_t seconds) {
    namespace chrono = std::chrono;
    // a file may put a transition at the dawn of time (-2^59); years stay within ICU's range
    constexpr int64_t kLimit = int64_t{1} << 40;
    const chrono::sys_seconds at(chrono::seconds(std::clamp(seconds, -kLimit, kLimit)));
    const auto day = chrono::floor<chrono::days>(at);
    return static_cast<int>(chrono::year_month_day(day).year());
}

icu::DateTimeRule* icuChangeRule(const PosixChange& c) {
    // POSIX times are wall-clock times of the offset in force before the change
    const int32_t millis = c.seconds * 1000;
    if (c.week == 0) return new icu::DateTimeRule(c.month - 1, c.day, millis, icu::DateTimeRule::WALL_TIME);
    return new icu::DateTimeRule(c.month - 1, c.week == 5 ? -1 : c.week, c.weekday + 1, millis,
                                 icu::DateTimeRule::WALL_TIME);
}

// A RuleBasedTimeZone whose rules, worked out once, are shared by all its copies. ICU copies a
// zone for every calendar and formatter (and for every date a formatter formats), and a
// RuleBasedTimeZone's own copy works out all its transitions again, which takes tens of
// microseconds; this copy is one small allocation. It stays a RuleBasedTimeZone, since ICU's
// calendars ask only their own zone classes for transitions around skipped and repeated wall-clock
// times; every query goes to the shared rules.
class SharedRulesTimeZone final : public icu::RuleBasedTimeZone {
public:
    explicit SharedRulesTimeZone(std::shared_ptr<const icu::RuleBasedTimeZone> rules)
        : RuleBasedTimeZone(idOf(*rules), new icu::InitialTimeZoneRule(u"shared", 0, 0)), rules_(std::move(rules)) {}

    SharedRulesTimeZone* clone() const override { return new SharedRulesTimeZone(*this); }

    bool operator==(const icu::TimeZone& that) const override {
        const auto* other = dynamic_cast<const SharedRulesTimeZone*>(&that);
        // Called by name: ICU's operator takes a TimeZone, so C++20's reversed candidate would
        // make `a == b` ambiguous between two RuleBasedTimeZones.
        return other && (rules_ == other->rules_ || rules_->operator==(*other->rules_));
    }
    bool operator!=(const icu::TimeZone& that) const override { return !(*this == that); }

    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek, int32_t millis,
                      UErrorCode& status) const override {
        return rules_->getOffset(era, year, month, day, dayOfWeek, millis, status);
    }
    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek, int32_t millis,
                      int32_t monthLength, UErrorCode& status) const override {
        return rules_->getOffset(era, year, month, day, dayOfWeek, millis, monthLength, status);
    }
    void getOffset(UDate date, UBool local, int32_t& rawOffset, int32_t& dstOffset,
                   UErrorCode& status) const override {
        rules_->getOffset(date, local, rawOffset, dstOffset, status);
    }
    void getOffsetFromLocal(UDate date, UTimeZoneLocalOption nonExistingTimeOpt,
                            UTimeZoneLocalOption duplicatedTimeOpt, int32_t& rawOffset, int32_t& dstOffset,
                            UErrorCode& status) const override {
        rules_->getOffsetFromLocal(date, nonExistingTimeOpt, duplicatedTimeOpt, rawOffset, dstOffset, status);
    }
    void setRawOffset(int32_t) override {}
    int32_t getRawOffset() const override { return rules_->getRawOffset(); }
    UBool useDaylightTime() const override { return rules_->useDaylightTime(); }
    // the saving of daylight saving time now, else of the next (half an hour at Lord Howe Island)
    int32_t getDSTSavings() const override {
        UDate at = icu::Calendar::getNow();
        int32_t raw = 0, dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        rules_->getOffset(at, false, raw, dst, status);
        if (U_SUCCESS(status) && dst != 0) return dst;
        icu::TimeZoneTransition next;
        for (int i = 0; i < 2 && rules_->getNextTransition(at, false, next); ++i, at = next.getTime()) {
            if (next.getTo() && next.getTo()->getDSTSavings() != 0) return next.getTo()->getDSTSavings();
        }
        return 0;
    }
    UBool inDaylightTime(UDate date, UErrorCode& status) const override { return rules_->inDaylightTime(date, status); }
    UBool hasSameRules(const icu::TimeZone& other) const override {
        const auto* shared = dynamic_cast<const SharedRulesTimeZone*>(&other);
        return shared ? rules_ == shared->rules_ || rules_->hasSameRules(*shared->rules_) : rules_->hasSameRules(other);
    }
    UBool getNextTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const override {
        return rules_->getNextTransition(base, inclusive, result);
    }
    UBool getPreviousTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const override {
        return rules_->getPreviousTransition(base, inclusive, result);
    }
    int32_t countTransitionRules(UErrorCode& status) const override { return rules_->countTransitionRules(status); }
    void getTimeZoneRules(const icu::InitialTimeZoneRule*& initial, const icu::TimeZoneRule* trsrules[],
                          int32_t& trscount, UErrorCode& status) const override {
        rules_->getTimeZoneRules(initial, trsrules, trscount, status);
    }

private:
    static icu::UnicodeString idOf(const icu::TimeZone& zone) {
        icu::UnicodeString id;
        return zone.getID(id);
    }

    std::shared_ptr<const icu::RuleBasedTimeZone> rules_;
};

using Offsets = std::pair<int32_t, int32_t>;  // raw offset and daylight saving, seconds

// A POSIX string's annual changes: standard time's raw offset, the saving, and the changes to
// daylight saving time and back.
struct AnnualRules {
    int32_t raw = 0;
    int32_t saving = 0;
    PosixChange toDaylight, toStandard;
};

// The offsets of each period of a file: period 0 is before the first transition (local time type
// 0), period p > 0 follows transition p - 1.
std::vector<Offsets> periodOffsets(const TzifData& z, const std::optional<PosixZone>& posix) {
    const size_t periods = z.times.size() + 1;
    auto local = [&](size_t p) -> const TzifLocalTime& { return z.localTimes[p == 0 ? 0 : z.kinds[p - 1]]; };

    // TZif files flag daylight saving time but do not say the standard offset beneath it. It is that
    // of the standard time before or after (whichever gives the smaller non-zero saving: countries
    // have changed their standard offset and daylight saving at one stroke), else an hour below.
    std::vector<std::optional<int32_t>> standardBefore(periods), standardAfter(periods);
    for (size_t p = 1; p < periods; ++p)
        standardBefore[p] = !local(p - 1).isdst ? std::optional(local(p - 1).utoff) : standardBefore[p - 1];
    for (size_t p = periods - 1; p-- > 0;)
        standardAfter[p] = !local(p + 1).isdst ? std::optional(local(p + 1).utoff) : standardAfter[p + 1];

    std::vector<Offsets> offsets(periods);
    for (size_t p = 0; p < periods; ++p) {
        const TzifLocalTime& t = local(p);
        if (!t.isdst) {
            offsets[p] = {t.utoff, 0};
            continue;
        }
        int32_t saving = 0;
        for (const auto& standard : {standardBefore[p], standardAfter[p]}) {
            if (!standard || *standard == t.utoff) continue;
            const int32_t candidate = t.utoff - *standard;
            if (saving == 0 || std::abs(candidate) < std::abs(saving)) saving = candidate;
        }
        if (saving == 0 && posix && posix->daylightOffset && posix->standardOffset != t.utoff)
            saving = t.utoff - posix->standardOffset;
        if (saving == 0) saving = 3600;
        offsets[p] = {t.utoff - saving, saving};
    }
    return offsets;
}

// ICU's view of the same offsets, as its own data has them: a negative saving (Irish winter time)
// is standard time, and a standard time between two stretches of that lower offset (Irish summer
// time) is daylight saving time above it. A standard time that ends such a run for good (Namibia's
// since 2017) stays standard time.
std::vector<Offsets> positiveSavings(const std::vector<Offsets>& offsets) {
    const auto utoff = [&](size_t p) { return offsets[p].first + offsets[p].second; };
    std::vector<Offsets> positive = offsets;
    for (size_t p = 0; p < offsets.size(); ++p) {
        const auto [raw, saving] = offsets[p];
        if (saving < 0) {
            positive[p] = {raw + saving, 0};
            continue;
        }
        if (saving != 0) continue;
        for (const auto& [q, other] : {std::pair(p - 1, p + 1), std::pair(p + 1, p - 1)}) {
            if (q < offsets.size() && other < offsets.size() && offsets[q].second < 0 && offsets[q].first == raw &&
                utoff(other) == utoff(q)) {
                positive[p] = {utoff(q), -offsets[q].second};
                break;
            }
        }
    }
    return positive;
}

// A completed RuleBasedTimeZone of the file's transitions with the given offsets of each period,
// and the annual rules after them.
std::unique_ptr<icu::RuleBasedTimeZone> ruleBasedZone(const TzifData& z, const std::vector<Offsets>& offsets,
                                                      const std::optional<AnnualRules>& annual, std::string_view id) {
    // the transitions proper: those that change an offset
    struct Change {
        int64_t time;
        Offsets to;
    };
    std::vector<Change> changes;
    for (size_t p = 1; p < offsets.size(); ++p)
        if (offsets[p] != offsets[p - 1]) changes.push_back({z.times[p - 1], offsets[p]});

    // The annual changes go on where the transitions end, from the next year on (ICU's annual rules
    // begin with a year). Transitions that merely repeat them are left to them (whole years of
    // them), as zic's "slim" files do: the database's files spell out every year up to 2037, and a
    // short list is quicker to build and to search.
    int startYear = 1900;
    std::unique_ptr<icu::AnnualTimeZoneRule> daylight, standard;
    if (annual) {
        daylight = std::make_unique<icu::AnnualTimeZoneRule>(u"daylight", annual->raw * 1000, annual->saving * 1000,
                                                              icuChangeRule(annual->toDaylight), 1800,
                                                              icu::AnnualTimeZoneRule::MAX_YEAR);
        standard = std::make_unique<icu::AnnualTimeZoneRule>(u"standard", annual->raw * 1000, 0,
                                                              icuChangeRule(annual->toStandard), 1800,
                                                              icu::AnnualTimeZoneRule::MAX_YEAR);
        // the annual rules' next change from a state at a time
        auto annualChange = [&](const Change& from) -> std::optional<Change> {
            std::optional<Change> next;
            for (const icu::AnnualTimeZoneRule* rule : {daylight.get(), standard.get()}) {
                const Offsets to{rule->getRawOffset() / 1000, rule->getDSTSavings() / 1000};
                UDate at = 0;
                if (to == from.to ||
                    !rule->getNextStart(tzifMillis(from.time), from.to.first * 1000, from.to.second * 1000, false, at))
                    continue;
                const auto seconds = static_cast<int64_t>(at / 1000);
                if (!next || seconds < next->time) next = Change{seconds, to};
            }
            return next;
        };
        size_t repeated = changes.size();  // the first of the trailing transitions that repeat the rules
        while (repeated > 1) {
            const auto next = annualChange(changes[repeated - 2]);
            if (!next || next->time != changes[repeated - 1].time || next->to != changes[repeated - 1].to) break;
            --repeated;
        }
        if (!z.times.empty()) {
            Change from{};  // where the rules take over, and the offsets there
            int lastYear = 0;
            if (repeated < changes.size()) {
                lastYear = tzifYear(changes[repeated].time);
                while (tzifYear(changes.back().time) > lastYear) changes.pop_back();
                from = changes.back();
            } else {
                // they govern from the file's last transition on, even one that changes nothing
                // (RFC 8536, 3.3), and say the offsets there themselves
                from.time = z.times.back();
                if (!changes.empty() && changes.back().time == from.time) changes.pop_back();
                const Offsets before = changes.empty() ? offsets[0] : changes.back().to;
                UDate daylightStart = 0, standardStart = 0;
                const bool hasDaylight = daylight->getPreviousStart(tzifMillis(from.time), standard->getRawOffset(),
                                                                    0, true, daylightStart);
                const bool hasStandard = standard->getPreviousStart(tzifMillis(from.time), daylight->getRawOffset(),
                                                                    daylight->getDSTSavings(), true, standardStart);
                from.to = hasDaylight && (!hasStandard || daylightStart > standardStart)
                              ? Offsets(annual->raw, annual->saving)
                              : Offsets(annual->raw, 0);
                if (from.to != before) changes.push_back(from);
                lastYear = tzifYear(from.time);
            }
            // whole years are kept, and the rules' changes in the rest of the last one spelled out
            for (auto next = annualChange(from); next && tzifYear(next->time) == lastYear; next = annualChange(from))
                changes.push_back(from = *next);
            startYear = lastYear + 1;
        }
    }

    UErrorCode status = U_ZERO_ERROR;
    auto zone = std::make_unique<icu::RuleBasedTimeZone>(
        toIcu(id), new icu::InitialTimeZoneRule(u"initial", offsets[0].first * 1000, offsets[0].second * 1000));
    // one rule for each pair of offsets, with the times at which it begins
    std::vector<std::pair<Offsets, std::vector<UDate>>> rules;
    for (const Change& change : changes) {
        auto it = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.first == change.to; });
        if (it == rules.end()) it = rules.insert(rules.end(), {change.to, {}});
        it->second.push_back(tzifMillis(change.time));
    }
    for (size_t i = 0; i < rules.size(); ++i) {
        const auto& [o, starts] = rules[i];
        zone->addTransitionRule(
            new icu::TimeArrayTimeZoneRule(toIcu("period" + std::to_string(i)), o.first * 1000, o.second * 1000,
                                           starts.data(), static_cast<int32_t>(starts.size()),
                                           icu::DateTimeRule::UTC_TIME),
            status);
    }
    if (annual) {
        for (const icu::AnnualTimeZoneRule* rule : {daylight.get(), standard.get()}) {
            icu::UnicodeString name;
            rule->getName(name);
            zone->addTransitionRule(new icu::AnnualTimeZoneRule(name, rule->getRawOffset(), rule->getDSTSavings(),
                                                                *rule->getRule(), startYear,
                                                                icu::AnnualTimeZoneRule::MAX_YEAR),
                                    status);
        }
    }
    zone->complete(status);
    if (U_FAILURE(status)) return nullptr;
    return zone;
}

std::optional<SystemTimeZone> icuZones(const TzifData& z, std::string_view id) {
    const std::optional<PosixZone> posix = z.footer.empty() ? std::nullopt : PosixParser(z.footer).zone();
    std::optional<AnnualRules> annual;
    if (posix && posix->daylightOffset && *posix->daylightOffset != posix->standardOffset)
        annual = AnnualRules{posix->standardOffset, *posix->daylightOffset - posix->standardOffset, posix->start,
                             posix->end};
    const std::vector<Offsets> offsets = periodOffsets(z, posix);
    const std::vector<Offsets> positive = positiveSavings(offsets);
    const bool negativeAnnual = annual && annual->saving < 0;
    std::optional<AnnualRules> positiveAnnual = annual;
    if (negativeAnnual)
        positiveAnnual = AnnualRules{annual->raw + annual->saving, -annual->saving, annual->toStandard,
                                     annual->toDaylight};

    SystemTimeZone zones;
    auto abbreviations = std::make_shared<TimeZoneAbbreviations>();
    abbreviations->times = z.times;
    abbreviations->kinds = z.kinds;
    for (const TzifLocalTime& local : z.localTimes) abbreviations->names.push_back(local.abbreviation);
    if (posix) {
        abbreviations->standard = posix->standardName;
        abbreviations->daylight = posix->daylightOffset ? posix->daylightName : posix->standardName;
        abbreviations->standardOffset = posix->standardOffset;
    }
    zones.abbreviations = std::move(abbreviations);
    std::unique_ptr<icu::RuleBasedTimeZone> rules = ruleBasedZone(z, positive, positiveAnnual, id);
    if (!rules) return std::nullopt;
    zones.zone = std::make_unique<SharedRulesTimeZone>(std::move(rules));
    if (positive != offsets || negativeAnnual) {
        zones.daylightFlags = ruleBasedZone(z, offsets, annual, id);
        if (!zones.daylightFlags) return std::nullopt;
    }
    return zones;
}

bool isZoneName(std::string_view name) {
    // a relative path below the database's folder, without "." or ".." steps; not the database's
    // own copies ("posix/", "right/") and aliases of files ("posixrules", "localtime")
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                        c == '_' || c == '-' || c == '+' || c == '.';
        if (!ok) return false;
    }
    size_t begin = 0;
    while (begin <= name.size()) {
        const size_t end = std::min(name.find('/', begin), name.size());
        const std::string_view step = name.substr(begin, end - begin);
        if (step.empty() || step == "." || step == "..") return false;
        begin = end + 1;
    }
    return !(name.starts_with("posix/") || name.starts_with("right/") || name == "posixrules" || name == "localtime");
}

}  // namespace

std::string_view TimeZoneAbbreviations::at(double seconds, int32_t utoff) const {
    // the rule governs from the last transition on
    if (!standard.empty() && (times.empty() || seconds >= static_cast<double>(times.back())))
        return utoff == standardOffset ? standard : daylight;
    // local time type 0 before the first transition, then that of the last one passed
    const auto next = std::upper_bound(times.begin(), times.end(), seconds,
                                       [](double t, int64_t time) { return t < static_cast<double>(time); });
    const size_t kind = next == times.begin() ? 0 : kinds[static_cast<size_t>(next - times.begin()) - 1];
    return kind < names.size() ? std::string_view(names[kind]) : std::string_view();
}

std::string systemTimeZoneDirectory() {
    const char* dir = std::getenv("TZDIR");
    return dir && *dir ? std::string(dir) : std::string("/usr/share/zoneinfo");
}

std::optional<SystemTimeZone> timeZoneFromTZif(std::string_view bytes, std::string_view id) {
    const auto data = readTzif(bytes);
    return data ? icuZones(*data, id) : std::nullopt;
}

std::optional<SystemTimeZone> systemTimeZone(std::string_view name, std::string_view id) {
    if (!isZoneName(name)) return std::nullopt;
    std::ifstream in(systemTimeZoneDirectory() + "/" + std::string(name), std::ios::binary);
    if (!in) return std::nullopt;
    // zone files are a few kilobytes; anything past a megabyte is not one
    std::string bytes;
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > (1u << 20)) return std::nullopt;
    }
    return timeZoneFromTZif(bytes, id);
}

}  // namespace kelvra

// Zones from the system's database: reading a zone's file once, later lookups, offset queries, and
// the calendars and formatters that copy the zone; with ICU's built-in zone beside for comparison.
#include <benchmark/benchmark.h>

#include <unicode/timezone.h>

#include <memory>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/system_time_zone.h"
#include "platform/foundation/time_zone.h"

namespace {

constexpr double kJanuary2026 = 1767225600;

// The first lookup of a name: its file read and its rules made into an ICU zone.
void BM_ReadZoneFromDatabase(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kelvra::systemTimeZone("Europe/Berlin", "Europe/Berlin"));
}
BENCHMARK(BM_ReadZoneFromDatabase);

void BM_ReadZoneFromICU(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Europe/Berlin"));
        benchmark::DoNotOptimize(zone.get());
    }
}
BENCHMARK(BM_ReadZoneFromICU);

// Every later lookup of the name.
void BM_NamedZone(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kelvra::TimeZone::named("Europe/Berlin"));
}
BENCHMARK(BM_NamedZone);

void BM_SecondsFromGMT(benchmark::State& state) {
    const kelvra::TimeZone zone = *kelvra::TimeZone::named("Europe/Berlin");
    double t = kJanuary2026;
    for (auto _ : state) benchmark::DoNotOptimize(zone.secondsFromGMT(kelvra::Date(t += 3600)));
}
BENCHMARK(BM_SecondsFromGMT);

void BM_SecondsFromGMTInICU(benchmark::State& state) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Europe/Berlin"));
    double t = kJanuary2026 * 1000;
    for (auto _ : state) {
        int32_t raw = 0, dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        zone->getOffset(t += 3600e3, false, raw, dst, status);
        benchmark::DoNotOptimize(raw + dst);
    }
}
BENCHMARK(BM_SecondsFromGMTInICU);

// ICU copies the zone into every calendar (and formatter, and for every date it formats).
void BM_CopyZone(benchmark::State& state) {
    const auto zones = kelvra::systemTimeZone("Europe/Berlin", "Europe/Berlin");
    for (auto _ : state) {
        std::unique_ptr<icu::TimeZone> copy(zones->zone->clone());
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_CopyZone);

void BM_MakeCalendar(benchmark::State& state) {
    const kelvra::TimeZone zone = *kelvra::TimeZone::named("Europe/Berlin");
    for (auto _ : state) {
        kelvra::Calendar calendar(zone);
        benchmark::DoNotOptimize(&calendar);
    }
}
BENCHMARK(BM_MakeCalendar);

void BM_CalendarStartOfDay(benchmark::State& state) {
    const kelvra::Calendar calendar(*kelvra::TimeZone::named("Europe/Berlin"));
    double t = kJanuary2026;
    for (auto _ : state) benchmark::DoNotOptimize(calendar.startOfDay(kelvra::Date(t += 3600)));
}
BENCHMARK(BM_CalendarStartOfDay);

}  // namespace

// Hot text paths of the forecast table: number texts, localised formats and hour labels.
#include <benchmark/benchmark.h>

#include "platform/foundation/date_format.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"

namespace {

void BM_FormatNumberFixed(benchmark::State& state) {
    double v = 12.345;
    // The value grows before each call, so the first text is made from 12.346 and the input
    // differs every time; past 99.95, after some 87,600 iterations, the text gains a digit.
    for (auto _ : state) benchmark::DoNotOptimize(kelvra::formatNumber("%.1f", v += 0.001));
}
BENCHMARK(BM_FormatNumberFixed);

void BM_StringWithFormat(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kelvra::stringWithFormat("%@ %.6g, %@ %.6g", {"N", 55.7558, "E", 37.6173}));
}
BENCHMARK(BM_StringWithFormat);

void BM_ScanDouble(benchmark::State& state) {
    // A leading space, a sign, a fraction and an exponent in one text, which as a decimal number
    // is -101.325.
    for (auto _ : state) benchmark::DoNotOptimize(kelvra::doubleValue(" -1013.25e-1"));
}
BENCHMARK(BM_ScanDouble);

void BM_DateFormatterHour(benchmark::State& state) {
    // Built once outside the loop, so the timing covers formatting alone, not the pattern, locale
    // or zone look-up.
    const kelvra::DateFormatter f("HH:mm", kelvra::Locale("en_US"), *kelvra::TimeZone::named("Europe/Berlin"));
    double t = 1711848600;
    for (auto _ : state) benchmark::DoNotOptimize(f.string(kelvra::Date(t += 3600)));
}
BENCHMARK(BM_DateFormatterHour);

void BM_LatinWithoutMarks(benchmark::State& state) {
    // Cyrillic input with a marked letter (Й) and an ASCII hyphen.
    for (auto _ : state) benchmark::DoNotOptimize(kelvra::text::latinWithoutMarks("Йошкар-Ола"));
}
BENCHMARK(BM_LatinWithoutMarks);

}  // namespace

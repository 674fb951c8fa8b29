// The forecast reply parser on a realistic reply: ten days of hourly steps of four models with
// every extra field (about 1 MB), made by the development backend. Beside it, in the same run,
// the bare JSON decoders on the same bytes: simdjson's DOM parse (the floor of the text road) and
// nlohmann's parse (what decoding into the program's JSON value alone costs).

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <string>

#include "app/forecast/gfs_data_storage_parser.h"
#include "devbackend/forecasts.h"
#include "support/turns.h"

namespace {

const std::string& replyText() {
    static const std::string text = [] {
        const kelvra::devbackend::WeatherModel weather(1);
        kelvra::devbackend::ForecastRequest request;
        request.lat = 43.3;
        request.lon = 5.4;
        request.models = {"gfs27", "ecmwf", "iconglobal", "ecmwf_ens"};
        request.forecastFields = {"waves", "tides", "uvi", "solunar", "spot_attributes", "currents", "snow_report"};
        request.step = 3600;
        const double now = 1718000000;
        request.fromTs = now - 86400;
        return kelvra::devbackend::forecastReply(weather, request, now).dump();
    }();
    return text;
}

void BM_SimdjsonDomParse(benchmark::State& state) {
    const simdjson::padded_string padded(replyText());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * padded.size()));
}
BENCHMARK(BM_SimdjsonDomParse);

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = replyText();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse);

// Text to series: the road of replies and cached replies.
void BM_ForecastReplyTextToSeries(benchmark::State& state) {
    const std::string& text = replyText();
    kelvra::GFSDataStorageParser parser;
    std::size_t steps = 0;
    for (auto _ : state) {
        auto series = parser.gfsStorageFromJsonText(text);
        steps = series->gfsDataItems().size();
        benchmark::DoNotOptimize(series);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["reply_kB"] = static_cast<double>(text.size()) / 1024;
}
BENCHMARK(BM_ForecastReplyTextToSeries);

// The text road beside simdjson's DOM parse, by turns (the ratio guard reads its "ratio").
void BM_ForecastReplyBesideSimdjson(benchmark::State& state) {
    const std::string& text = replyText();
    const simdjson::padded_string padded(text);
    simdjson::dom::parser dom;
    kelvra::GFSDataStorageParser parser;
    kelvra::bench::timeByTurns(
        state, "series",
        [&] {
            auto series = parser.gfsStorageFromJsonText(text);
            if (!series) state.SkipWithError("no series");
            benchmark::DoNotOptimize(series);
        },
        "simdjson",
        [&] {
            simdjson::dom::element root;
            if (dom.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(root);
        });
}
BENCHMARK(BM_ForecastReplyBesideSimdjson);

// An already decoded reply to series (bytes counted are the reply's text).
void BM_ForecastReplyDecodedToSeries(benchmark::State& state) {
    const std::string& text = replyText();
    const nlohmann::json reply = nlohmann::json::parse(text);
    kelvra::GFSDataStorageParser parser;
    for (auto _ : state) {
        auto series = parser.gfsStorageFromDictionary(reply);
        benchmark::DoNotOptimize(series);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ForecastReplyDecodedToSeries);

}  // namespace

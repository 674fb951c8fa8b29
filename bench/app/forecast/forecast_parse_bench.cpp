// The program's forecast road, from a reply's bytes to the query's response: what the backend
// client does with the body of a "forecastConstructor" reply (KLVAPI::readResponseText: the
// envelope read from the text, "response" handed on as text; the usual reply's "response" is found
// from the envelope's ends and scanned once, by the parser) and what the forecast query does
// with that text (KLVForecastByCoordinateQuery::responseFromBackendText: the response's copy of the
// text, read in place by the shared parser's text road, gfsStorageFromPaddedJsonText).
// BM_ForecastReplyBesideSimdjson times that road by turns with simdjson's DOM parse of the same
// bytes; the speed guard reads its ratio. A step's wind and current directions are worked out when
// the step is first read: BM_ForecastReplyAndFirstReads times the road with that first read of
// every step, as a screen that shows the whole series pays it. The reply is realistic:
// ten days of hourly steps of four models with every extra field (about 1 MB), made by the
// development backend and wrapped in the backend's envelope. Beside it: the parser's text road
// alone, the tree road the program took before (the body decoded by nlohmann, then the series),
// and the bare decoders on the same bytes.

#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "app/data/klv_api.h"
#include "app/data/klv_forecast_query.h"
#include "app/forecast/gfs_data_storage_parser.h"
#include "devbackend/forecasts.h"
#include "platform/foundation/json_value.h"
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

// The reply as the backend sends it: inside its envelope.
const std::string& replyBody() {
    static const std::string body =
        nlohmann::json{{"status", "success"}, {"response", nlohmann::json::parse(replyText())}}.dump();
    return body;
}

std::shared_ptr<kelvra::KLVForecastByCoordinateQuery> spotQuery() {
    return std::make_shared<kelvra::KLVForecastByCoordinateQuery>(
        kelvra::KLVForecastCoordinate{43.3, 5.4}, 3600, std::vector<std::uint64_t>{1, 6, 5, 14},
        kelvra::KLVForecastByCoordinateQuery::allFields(), std::nullopt, kelvra::Date(1718000000 - 86400),
        std::nullopt, true);
}

// The program's road: the body's bytes to the query's response, as the web executor reads them.
kelvra::KLVForecastResponsePtr responseFromBody(const kelvra::KLVForecastByCoordinateQuery& query,
                                               std::string_view body) {
    kelvra::KLVForecastResponsePtr response;
    kelvra::KLVAPI::readResponseText(body, [&](std::string_view text) {
        response = query.responseFromBackendText(text);
        return response != nullptr;
    });
    return response;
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

// The program's road beside simdjson's DOM parse of the same bytes, by turns (the speed guard
// reads its "ratio").
void BM_ForecastReplyBesideSimdjson(benchmark::State& state) {
    const std::string& body = replyBody();
    const simdjson::padded_string padded(body);
    simdjson::dom::parser dom;
    const auto query = spotQuery();
    std::size_t steps = 0;
    kelvra::bench::timeByTurns(
        state, "response",
        [&] {
            auto response = responseFromBody(*query, body);
            if (!response) return state.SkipWithError("no response");
            steps = response->forecast()->gfsDataItems().size();
            benchmark::DoNotOptimize(response);
        },
        "simdjson",
        [&] {
            simdjson::dom::element root;
            if (dom.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(root);
        });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["body_kB"] = static_cast<double>(body.size()) / 1024;
}
BENCHMARK(BM_ForecastReplyBesideSimdjson);

// The program's road and the first read of every step (which works out the step's directions).
void BM_ForecastReplyAndFirstReads(benchmark::State& state) {
    const std::string& body = replyBody();
    const auto query = spotQuery();
    for (auto _ : state) {
        auto response = responseFromBody(*query, body);
        if (!response) return state.SkipWithError("no response");
        std::size_t records = 0;
        for (const auto& step : response->forecast()->gfsDataItems()) records += step->parameters().size();
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ForecastReplyAndFirstReads);

// The road the program took before: the body decoded into a tree, its "response" handed to the
// query as a tree (the tree road of the query, which a reply the text road declines still takes).
void BM_ForecastReplyBodyThroughTree(benchmark::State& state) {
    const std::string& body = replyBody();
    const auto query = spotQuery();
    for (auto _ : state) {
        auto envelope = kelvra::parseJson(body);
        auto response = query->parseBackendResponse(envelope->at("response"));
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ForecastReplyBodyThroughTree);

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

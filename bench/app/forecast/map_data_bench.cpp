// Decoding a map frame of 1440 x 721 pixels (the 0.25° grid) through the program's path
// (GFSMapData::initWithPNGData, as a downloaded map frame is read) beside libspng's decode of the
// same PNG bytes alone, libspng beside itself (the noise of a ratio by turns, the speed guard's
// margin for the frame's), and bilinear (u, v) lookups as the wind animation makes them for its
// particles.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>
#include <spng.h>

#include "app/forecast/gfs_map_data.h"
#include "devbackend/map_frames.h"
#include "devbackend/weather.h"
#include "support/turns.h"

namespace {

const std::vector<std::uint8_t>& frameBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        const kelvra::devbackend::WeatherModel weather(1);
        kelvra::devbackend::MapFrameRequest request;
        request.layer = 0;
        request.variant = 1;
        request.grid = *kelvra::devbackend::mapGridForResolution("high");
        request.time = 1718010000;
        const std::string frame = kelvra::devbackend::mapFrame(weather, request);
        return std::vector<std::uint8_t>(frame.begin(), frame.end());
    }();
    return bytes;
}

// The PNG stream alone: the frame without its 15 trailing floats.
std::size_t pngLength() {
    return frameBytes().size() - 15 * 4;
}

void BM_GFSMapDataDecode(benchmark::State& state) {
    const auto& bytes = frameBytes();
    for (auto _ : state) {
        auto frame = kelvra::GFSMapData::initWithPNGData(bytes);
        if (!frame.ok() || frame.value()->width() != 1440) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(frame.value()->uvItems().data());
    }
    state.counters["png_bytes"] = static_cast<double>(pngLength());
}
BENCHMARK(BM_GFSMapDataDecode)->Unit(benchmark::kMillisecond);

// libspng alone: the frame's PNG to RGBA, as the decoder's own floor.
bool spngDecode(const std::vector<std::uint8_t>& bytes) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), pngLength());
    std::size_t size = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    void* image = std::malloc(size);
    const bool decoded = spng_decode_image(ctx, image, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
    benchmark::DoNotOptimize(image);
    std::free(image);
    spng_ctx_free(ctx);
    return decoded;
}

void BM_SpngDecodeAlone(benchmark::State& state) {
    const auto& bytes = frameBytes();
    for (auto _ : state) {
        if (!spngDecode(bytes)) state.SkipWithError("decode failed");
    }
}
BENCHMARK(BM_SpngDecodeAlone)->Unit(benchmark::kMillisecond);

// The frame's decode beside libspng's, by turns (the ratio guard reads its "ratio").
void BM_GFSMapDataDecodeBesideSpng(benchmark::State& state) {
    const auto& bytes = frameBytes();
    kelvra::bench::timeByTurns(
        state, "frame",
        [&] {
            auto frame = kelvra::GFSMapData::initWithPNGData(bytes);
            if (!frame.ok()) state.SkipWithError("decode failed");
            else benchmark::DoNotOptimize(frame.value()->uvItems().data());
        },
        "spng", [&] {
            if (!spngDecode(bytes)) state.SkipWithError("decode failed");
        });
}
BENCHMARK(BM_GFSMapDataDecodeBesideSpng)->Unit(benchmark::kMillisecond);

// The same decode by turns with itself: how far from 1.00 a tie comes out on this machine now.
void BM_SpngBesideSpng(benchmark::State& state) {
    const auto& bytes = frameBytes();
    const auto decode = [&] {
        if (!spngDecode(bytes)) state.SkipWithError("decode failed");
    };
    kelvra::bench::timeByTurns(state, "first", decode, "second", decode);
}
BENCHMARK(BM_SpngBesideSpng)->Unit(benchmark::kMillisecond);

// A million points spread over the world (the worst case: nearly every cell read comes from
// memory), looked up as the particle step looks them up: in batches of 64 into vertex records of
// ten floats.
std::vector<kelvra::LocationCoordinate2D> lookupPoints() {
    constexpr std::size_t kLookups = 1'000'000;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(-80, 80);
    std::uniform_real_distribution<double> lon(-180, 180);
    std::vector<kelvra::LocationCoordinate2D> points(kLookups);
    for (auto& p : points) {
        p.latitude = lat(random);
        p.longitude = lon(random);
    }
    return points;
}

void setLookupCounters(benchmark::State& state, std::size_t lookups) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lookups));
    state.counters["ns_per_lookup"] = benchmark::Counter(static_cast<double>(state.iterations() * lookups),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BilinearLookups(benchmark::State& state) {
    const auto frame = kelvra::GFSMapData::initWithPNGData(frameBytes()).value();
    const auto points = lookupPoints();
    constexpr std::size_t kBatch = 64;
    constexpr std::size_t kStride = 10;
    std::vector<float> records(kBatch * kStride);
    for (auto _ : state) {
        for (std::size_t first = 0; first < points.size(); first += kBatch) {
            const std::size_t n = std::min(kBatch, points.size() - first);
            kelvra::KLVMapDataInterpolatedUVs(frame.get(), std::span(points).subspan(first, n), records, kStride);
            benchmark::DoNotOptimize(records.data());
        }
    }
    setLookupCounters(state, points.size());
}
BENCHMARK(BM_BilinearLookups)->Unit(benchmark::kMillisecond);

// One lookup at a time, for comparison.
void BM_BilinearLookupsOneByOne(benchmark::State& state) {
    const auto frame = kelvra::GFSMapData::initWithPNGData(frameBytes()).value();
    const auto points = lookupPoints();
    std::array<float, 8> vertex{};
    for (auto _ : state) {
        for (const auto& p : points) {
            kelvra::KLVMapDataInterpolatedUV(frame.get(), vertex, p.latitude, p.longitude);
            benchmark::DoNotOptimize(vertex);
        }
    }
    setLookupCounters(state, points.size());
}
BENCHMARK(BM_BilinearLookupsOneByOne)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Turns a weather model and a frame request into PNG bytes with a trailer of floats. To build a
 * request, mapGridForResolution and mapLayerCode translate names into a grid and a layer code, and
 * the time is either checked with isMapFrameTime or set by applyMapFramePeriod. mapFrame then
 * samples each grid point, finds the largest magnitude, scales the samples to bytes by it and
 * passes them through encodePng and appendMapTrailer. The scale travels in the trailer, because
 * the pixels hold only fractions of it.
 */
#include "devbackend/map_frames.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <spng.h>

namespace kelvra::devbackend {
namespace {

struct Sample {
    double magnitude = 0;
    double direction = 0;  // degrees the field comes from
};

// The frame's moments: for a "prate" frame the hours summed, from the latest back; else the one.
std::vector<WeatherModel::Moment> momentsOf(const WeatherModel& weather, const MapFrameRequest& request) {
    std::vector<WeatherModel::Moment> moments;
    // Layers other than 1 get exactly one moment, which sampleAt relies on when it calls front().
    // Layer 1 with 3 hours gets time, time - 3600 and time - 7200; with 0 hours the list is empty
    // and each sum is 0.
    const int count = request.layer == 1 ? std::max(request.accumulatedHours, 0) : 1;
    moments.reserve(static_cast<std::size_t>(count));
    for (int h = 0; h < count; ++h) moments.push_back(weather.moment(request.time - 3600.0 * h, request.variant));
    return moments;
}

Sample sampleAt(const std::vector<WeatherModel::Moment>& moments, int layer, double lat, double lon) {
    switch (layer) {
    case 1: {  // precipitation of the hours up to the moment
        double sum = 0;
        for (const auto& moment : moments) sum += moment.precipitationAt(lat, lon);
        return {sum, 0};
    }
    case 2: return {moments.front().precipitationAt(lat, lon), 0};
    case 3: {  // a surface drift: 3 % of the wind, turned 20° to the right
        const Weather w = moments.front().at(lat, lon);
        // The modulo keeps the turned direction below 360: wind of 10 from 350° gives a drift of
        // 0.3 from 10°.
        return {0.03 * w.windSpeed, std::fmod(w.windDirection + 20, 360.0)};
    }
    case 4: {
        const Weather w = moments.front().at(lat, lon);
        return {w.windGust, w.windDirection};
    }
    default: {
        const Weather w = moments.front().at(lat, lon);
        return {w.windSpeed, w.windDirection};
    }
    }
}

std::uint8_t byteOf(double value, double max) {
    // Written as negated comparisons so that NaN gives 0 too, and a zero max never becomes a
    // divisor. For example, 7.3 of 8 is 232.7, stored as 233.
    if (!(max > 0) || !(value > 0)) return 0;
    return static_cast<std::uint8_t>(std::clamp(std::lround(value / max * 255), 0L, 255L));
}

}  // namespace

std::optional<MapGrid> mapGridForResolution(const std::string& resolution) {
    double step = 0;
    if (resolution == "low") step = 1;
    if (resolution == "mid") step = 0.5;
    if (resolution == "high") step = 0.25;
    if (step == 0) return std::nullopt;
    MapGrid grid;
    grid.dx = grid.dy = step;
    // -180 and 180 are the same meridian, so the first column starts one step in and none is drawn
    // twice. Both poles have a row, hence the extra one in height: "mid" gives 720 x 361.
    grid.lon1 = -180 + step;
    grid.lon2 = 180;
    grid.lat1 = -90;
    grid.lat2 = 90;
    grid.width = static_cast<std::uint32_t>(std::lround(360 / step));
    grid.height = static_cast<std::uint32_t>(std::lround(180 / step)) + 1;
    return grid;
}

std::optional<int> mapLayerCode(const std::string& parameter) {
    // The position in this list is the layer code that sampleAt switches on and the trailer
    // carries, so the order must not change, and the loop bound must match the length.
    static const char* const names[] = {"wind", "prate", "prate-hour", "current", "gust"};
    for (int i = 0; i < 5; ++i) {
        if (parameter == names[i]) return i;
    }
    return std::nullopt;
}

// rgba must hold width * height * 4 bytes. Throws std::runtime_error when the encoder can't be
// made or the encoding fails.
std::string encodePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) throw std::runtime_error("devbackend: no PNG encoder");
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    const int status = spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    int error = 0;
    void* png = status == 0 ? spng_get_png_buffer(ctx, &length, &error) : nullptr;
    // The finished buffer belongs to the caller once fetched, so it outlives the context and is
    // released with std::free below.
    spng_ctx_free(ctx);
    if (!png) throw std::runtime_error(std::string("devbackend: PNG encoding failed: ") + spng_strerror(status ? status : error));
    std::string bytes(static_cast<const char*>(png), length);
    std::free(png);
    return bytes;
}

// Shifting the bits out gives the low byte first on any host. The count is written as a float as
// well: 14 becomes the bytes 00 00 60 41. The trailer is 60 bytes, and a reader can find its start
// from the count in the last four.
std::string appendMapTrailer(std::string png, const std::array<float, 14>& header) {
    auto append = [&png](float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) png.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    };
    for (float f : header) append(f);
    append(static_cast<float>(header.size()));
    return png;
}

std::string mapFrame(const WeatherModel& weather, const MapFrameRequest& request) {
    const MapGrid& grid = request.grid;
    const std::size_t pixels = std::size_t(grid.width) * grid.height;
    std::vector<Sample> samples(pixels);
    const std::vector<WeatherModel::Moment> moments = momentsOf(weather, request);
    // Rows in parallel: the weather is a pure function of place and time.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::atomic<bool> givenUp{false};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t) {
        threads.emplace_back([&, t] {
            // Rows are dealt out in turn: with 4 workers, thread 1 takes rows 1, 5, 9 and so on.
            // No two threads write the same sample, so samples needs no lock. The abandoned
            // callback is called from several threads at once and must allow that.
            for (std::uint32_t row = t; row < grid.height; row += workers) {
                if (givenUp.load(std::memory_order_relaxed)) return;
                if (request.abandoned && request.abandoned()) {
                    givenUp = true;
                    return;
                }
                const double lat = grid.lat2 - row * grid.dy;
                for (std::uint32_t col = 0; col < grid.width; ++col) {
                    const double lon = grid.lon1 + col * grid.dx;
                    samples[std::size_t(row) * grid.width + col] = sampleAt(moments, request.layer, lat, lon);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Empty can only mean given up, since a finished frame has at least its trailer; mapDataPng
    // turns it into a failure reply.
    if (givenUp) return {};

    double largest = 0;
    for (const Sample& s : samples) largest = std::max(largest, s.magnitude);
    // Whole units for wind, tenths for the small fields.
    const double unit = request.layer == 0 || request.layer == 4 ? 1 : 0.1;
    // Rounded up to a whole unit and never below one, so a calm field does not scale by zero. A
    // largest wind of 12.3 gives 13, a largest "prate" of 0.42 gives 0.5.
    const double rmax = std::max(unit, std::ceil(largest / unit) * unit);
    std::vector<std::uint8_t> rgba(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgba[4 * i] = byteOf(samples[i].magnitude, rmax);
        // 360° would be green 255, which reads as 360°, that is north again.
        rgba[4 * i + 1] = byteOf(samples[i].direction, 360);
        rgba[4 * i + 2] = 0;
        rgba[4 * i + 3] = 255;
    }
    // The order is fixed by the decoder's format. A float keeps 24 significant bits, so
    // present-day times land on multiples of 128 seconds: 1718010000 is stored as 1718009984.
    const std::array<float, 14> header = {
        static_cast<float>(grid.lon1), static_cast<float>(grid.lon2), static_cast<float>(grid.lat1),
        static_cast<float>(grid.lat2), static_cast<float>(grid.dx),   static_cast<float>(grid.dy),
        static_cast<float>(rmax),      360.0f,                         0.0f,
        1.0f,                          static_cast<float>(request.layer), static_cast<float>(request.time),
        static_cast<float>(request.time + kMapFrameStep), static_cast<float>(request.generatedAt),
    };
    return appendMapTrailer(encodePng(grid.width, grid.height, rgba), header);
}

// At 10:20 UTC the list is 10:00, then 12:00, 15:00 and on to 09:00 seven days later. The loop
// starts after the current hour, so that hour is not listed twice, and the list is never empty.
std::vector<double> mapFrameTimes(double now) {
    const double hour = std::floor(now / 3600) * 3600;
    const double last = std::floor(now / kMapFrameStep) * kMapFrameStep + 7 * 86400;
    std::vector<double> times{hour};
    for (double t = std::floor(hour / kMapFrameStep) * kMapFrameStep + kMapFrameStep; t <= last; t += kMapFrameStep) {
        times.push_back(t);
    }
    return times;
}

bool isMapFrameTime(double now, double time) {
    // A client keeps a list for a while, so the hours that earlier lists named still have frames.
    const double hour = std::floor(now / 3600) * 3600;
    if (std::fmod(time, 3600) != 0) return false;
    return time >= hour - 86400 && time <= mapFrameTimes(now).back();
}

// With the current hour at 10:00, a "prate" period of -6 stays at 10:00 and sums 6 hours back; +6
// moves to 16:00 and sums the 6 hours up to it. Period 0 sums nothing and gives an all-zero field.
// For other layers -6 is simply 04:00. The period must fit an int; mapDataPng limits it to 240
// either way.
void applyMapFramePeriod(MapFrameRequest& request, double now, long long period) {
    const double hour = std::floor(now / 3600) * 3600;
    const double moment = hour + 3600.0 * static_cast<double>(period);
    if (request.layer == 1) {
        request.time = std::max(hour, moment);
        request.accumulatedHours = static_cast<int>(std::llabs(period));
    } else {
        request.time = moment;
    }
}

}  // namespace kelvra::devbackend

// The development backend's map frames, decoded by the application's own frame decoder.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/forecast/gfs_map_data.h"
#include "devbackend/map_frames.h"
#include "devbackend/weather.h"
#include "devbackend_fixture.h"

namespace kelvra {
namespace {

using testing::DevBackendOptions;
using testing::DevBackendProcess;

// Requests map frames over HTTP from one backend with a fixed clock, decodes the PNGs and compares
// pixels with a weather model run in the test itself. frameOf() turns a reply into a frame or
// null, and listedMoments() supplies the times the server offers. The process is shared by the
// fixture's tests, so a test that plans faults must use them up or delete them before it ends. The
// last two tests call the frame encoder directly, without a server.
constexpr double kFramesNow = 1718000000;      // 2024-06-10 06:13 UTC
// Rounded down to a three-hour step, the spacing of the listed moments. The number is already a
// multiple of 10800, so the remainder is 0 and the time is 09:00 UTC.
constexpr double kFrameTime = 1718010000 - 1718010000 % 10800;

httplib::Result get(DevBackendProcess& backend, const std::string& query) {
    httplib::Client client(backend.host(), backend.port());
    return client.Get("/apiV9.php?" + query);
}

// Null stands for a failed call, a status other than 200 and a body that is no frame. The last
// case matters because refusals arrive as JSON with status 200.
std::shared_ptr<GFSMapData> frameOf(const httplib::Result& result) {
    if (!result || result->status != 200) return nullptr;
    auto frame = GFSMapData::initWithPNGData(std::vector<std::uint8_t>(result->body.begin(), result->body.end()));
    return frame.ok() ? frame.value() : nullptr;
}

// One backend for the suite: its frames depend only on the request, and the one test that plans
// faults leaves none behind.
class DevBackendMapFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DevBackendOptions o;
        o.now = kFramesNow;
        shared = std::make_unique<DevBackendProcess>(o);
    }
    // Ends the process while the test program is still running, not during the destruction of
    // statics.
    static void TearDownTestSuite() { shared.reset(); }

    static inline std::unique_ptr<DevBackendProcess> shared;
    // Bound anew for each test object. This works because the suite's set-up runs before the first
    // one is built.
    DevBackendProcess& backend = *shared;
    // The seed must be the one the backend process runs with, or the comparisons of pixels with
    // weather fail.
    devbackend::WeatherModel weather{1};
};

TEST_F(DevBackendMapFrames, WindFrameCarriesTheWeather) {
    const auto result = get(backend, "method=mapDataPng&model=gfs27&parameter=wind&type=low&ts=" +
                                         std::to_string(static_cast<long long>(kFrameTime)));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_header_value("Content-Type"), "image/png");
    const auto frame = frameOf(result);
    ASSERT_TRUE(frame);
    // One degree per pixel: longitudes -179 to 180 make 360 columns, and latitudes -90 to 90 with
    // both poles make 181 rows.
    EXPECT_EQ(frame->width(), 360u);
    EXPECT_EQ(frame->height(), 181u);
    EXPECT_EQ(frame->layer(), KLVMapForecastLayerWind);
    EXPECT_EQ(frame->structure().lon1, -179);
    EXPECT_EQ(frame->structure().lat2, 90);
    ASSERT_TRUE(frame->fromDate().has_value());
    EXPECT_NEAR(frame->fromDate()->seconds, kFrameTime, 128);  // a float holds times to 128 s
    const float rmax = frame->speedMax();
    EXPECT_GT(rmax, 5);
    // Besides ordinary places, the list has the first and last columns and the south pole, where a
    // grid shifted by one would show.
    for (const auto& [lat, lon] : {std::pair{43.0, 5.0}, {-33.0, 151.0}, {0.0, -30.0}, {60.0, -179.0}, {-90.0, 180.0}}) {
        // Variant 1 is the one drawn for gfs27.
        const devbackend::Weather w = weather.at(lat, lon, kFrameTime, 1);
        // The direction says where the wind comes from, so the components below are negated. A
        // wind of 10 from 270 degrees has a sine of -1, giving u = 10 and v = 0.
        const double from = w.windDirection * std::numbers::pi / 180;
        const KLVMapDataUVItem uv = frame->uvForCoordinate({lat, lon});
        // Pixels hold 8-bit values scaled by the frame's maximum, so the error grows with rmax.
        // With rmax 25.5 and a wind of 10 the tolerance is 0.1 + 0.2 = 0.3.
        const double tolerance = rmax / 255.0 + 0.02 * w.windSpeed;
        EXPECT_NEAR(uv.u, -w.windSpeed * std::sin(from), tolerance) << lat << "," << lon;
        EXPECT_NEAR(uv.v, -w.windSpeed * std::cos(from), tolerance) << lat << "," << lon;
    }
}

TEST_F(DevBackendMapFrames, LayersResolutionsAndPeriods) {
    const auto rain = frameOf(get(backend, "method=mapDataPng&model=ecmwf&parameter=prate-hour&type=mid&period=3"));
    ASSERT_TRUE(rain);
    EXPECT_EQ(rain->width(), 720u);
    EXPECT_EQ(rain->height(), 361u);
    EXPECT_EQ(rain->layer(), KLVMapForecastLayerPrateHour);
    // Without ts the frame stands at the current hour plus the period: 06:00 + 3 h = 09:00 UTC.
    // The constant is a double, so floor() does the rounding that integer division does elsewhere.
    EXPECT_NEAR(rain->fromDate()->seconds, std::floor(kFramesNow / 3600) * 3600 + 3 * 3600, 128);
    bool anyRain = false;
    for (const KLVMapDataUVItem& item : rain->uvItems()) {
        // A layer with a single quantity carries the same value in both components.
        EXPECT_EQ(item.u, item.v);
        anyRain = anyRain || item.u > 0;
    }
    EXPECT_TRUE(anyRain);

    for (const char* layer : {"prate", "current", "gust"}) {
        const auto frame = frameOf(get(backend, std::string("method=mapDataPng&model=gfs27&type=low&parameter=") + layer));
        ASSERT_TRUE(frame) << layer;
        // The layer is read from the frame itself, so this shows that the header names what was
        // asked for.
        EXPECT_EQ(KLVMapForecastLayerBackendString(frame->layer()), layer);
    }
    const auto error = get(backend, "method=mapDataPng&model=gfs27&parameter=snow&type=low");
    ASSERT_TRUE(error);
    EXPECT_EQ(nlohmann::json::parse(error->body).value("status", ""), "error");
    EXPECT_FALSE(frameOf(get(backend, "method=mapDataPng&model=nope&parameter=wind")));
}

std::vector<long long> listedMoments(DevBackendProcess& backend, const std::string& model) {
    const auto result = get(backend, "method=getTimePeriod&model=" + model);
    std::vector<long long> moments;
    if (!result) return moments;
    const auto reply = nlohmann::json::parse(result->body, nullptr, false);
    // The server sends the timestamps as strings, so they are converted one by one.
    for (const auto& t : reply["response"]["timePeriod"]) moments.push_back(std::stoll(t.get<std::string>()));
    return moments;
}

TEST_F(DevBackendMapFrames, TimePeriodStartsAtTheCurrentHour) {
    const auto times = listedMoments(backend, "gfs27");
    ASSERT_GT(times.size(), 50u);
    const long long hour = static_cast<long long>(kFramesNow) / 3600 * 3600;
    EXPECT_EQ(times.front(), hour);
    for (std::size_t i = 1; i < times.size(); ++i) {
        // Only the first moment may lie off the three-hour grid, as it is the current hour. The
        // rest are multiples of 10800 in rising order, without repeats.
        EXPECT_EQ(times[i] % 10800, 0) << i;
        EXPECT_GT(times[i], times[i - 1]) << i;
    }
    // The list must reach seven days ahead, less one step, since the last multiple of three hours
    // may fall short of the full span.
    EXPECT_GE(times.back(), hour + 7 * 86400 - 10800);
}

// Every moment of the lists has a frame (every moment of one model's, the first and the last of
// the others), of every layer: the map opens on the first one.
TEST_F(DevBackendMapFrames, EveryListedMomentHasFramesOfEveryLayerAndModel) {
    for (const char* model : {"gfs27", "ecmwf", "iconglobal", "wwrf8"}) {
        const auto times = listedMoments(backend, model);
        ASSERT_FALSE(times.empty()) << model;
        for (const long long ts : times) {
            const bool firstOrLast = ts == times.front() || ts == times.back();
            // Keeps the number of requests down. A gfs27 list of 57 moments costs 5 layers at each
            // end and 55 wind frames between, 65 in all, while each other model costs 10.
            if (!firstOrLast && std::string(model) != "gfs27") continue;
            for (const char* layer : {"wind", "gust", "prate-hour", "prate", "current"}) {
                if (!firstOrLast && std::string(layer) != "wind") continue;
                const auto frame = frameOf(get(backend, std::string("method=mapDataPng&type=low&model=") + model +
                                                            "&parameter=" + layer + "&ts=" + std::to_string(ts)));
                ASSERT_TRUE(frame) << model << " " << layer << " " << ts;
                EXPECT_NEAR(frame->fromDate()->seconds, static_cast<double>(ts), 128);
            }
        }
    }
}

TEST_F(DevBackendMapFrames, TimestampMustBeAWholeHourOfTheFrameRange) {
    const auto reply = [&](long long ts) {
        const auto result =
            get(backend, "method=mapDataPng&model=gfs27&parameter=wind&type=low&ts=" + std::to_string(ts));
        return result ? result->body : std::string();
    };
    const long long hour = static_cast<long long>(kFramesNow) / 3600 * 3600;
    // The hours a list fetched a while ago named still have frames.
    for (const long long ts : {hour - 3600, hour - 86400, static_cast<long long>(kFrameTime)}) {
        // A frame is a PNG and no valid JSON, whereas a refusal is JSON, so failing to parse means
        // that a frame came.
        EXPECT_FALSE(nlohmann::json::accept(reply(ts))) << ts;
    }
    // One case for each rule: 06:13 is no whole hour, 25 hours back is one hour past the oldest
    // allowed, and nine days ahead is beyond the range.
    for (const long long ts : {static_cast<long long>(kFramesNow), hour - 86400 - 3600, hour + 9 * 86400}) {
        const auto failed = nlohmann::json::parse(reply(ts), nullptr, false);
        EXPECT_EQ(failed.value("status", ""), "error") << ts;
        EXPECT_EQ(failed.value("description", ""), "No map data for ts") << ts;
    }
}

// A person trying the program in its window plans a frame fault for the next calls.
TEST_F(DevBackendMapFrames, APlannedFaultFailsTheNextCallsOfItsMethodOnly) {
    httplib::Client client(backend.host(), backend.port());
    const auto plan = [&](const nlohmann::json& body) { return client.Put("/_devbackend/faults", body.dump(), "application/json"); };
    // An unknown fault is rejected when planned, so a typing error shows at once and not as a
    // fault that never happens.
    ASSERT_EQ(plan({{"method", "mapDataPng"}, {"fault", "bogus"}})->status, 400);
    ASSERT_EQ(plan({{"method", "mapDataPng"}, {"fault", "status=500"}, {"count", 2}})->status, 200);
    const std::string frame = "method=mapDataPng&model=gfs27&parameter=wind&type=low";
    // A call of another method neither fails nor uses up the count: both planned failures are
    // still there for the two frame calls, and the third gets its frame.
    EXPECT_EQ(get(backend, "method=getTimePeriod&model=gfs27")->status, 200);
    EXPECT_EQ(get(backend, frame)->status, 500);
    EXPECT_EQ(get(backend, frame)->status, 500);
    EXPECT_TRUE(frameOf(get(backend, frame)));

    // No count is given here. The delete after one failed call must clear what is left of the
    // plan, or the tests that follow on the shared backend would meet it.
    ASSERT_EQ(plan({{"method", "mapDataPng"}, {"fault", "status=503"}})->status, 200);
    EXPECT_EQ(get(backend, frame)->status, 503);
    ASSERT_EQ(client.Delete("/_devbackend/faults")->status, 200);
    EXPECT_TRUE(frameOf(get(backend, frame)));

    // A plan may name a path outside the RPC endpoint: the chat sign-in, say.
    ASSERT_EQ(plan({{"method", "/chat/api/v1/login/anonymous"}, {"fault", "status=401"}, {"count", 1}})->status, 200);
    const std::string body = R"({"user_id": "u-1"})";
    // The same body is sent twice. The first 401 comes from the plan and the 200 after it shows
    // that the request itself is acceptable.
    EXPECT_EQ(client.Post("/chat/api/v1/login/anonymous", body, "application/json")->status, 401);
    EXPECT_EQ(client.Post("/chat/api/v1/login/anonymous", body, "application/json")->status, 200);
    EXPECT_TRUE(frameOf(get(backend, frame)));
}

TEST_F(DevBackendMapFrames, PrateByPeriodSumsThoseHours) {
    const double hour = std::floor(kFramesNow / 3600) * 3600;
    struct Case {
        // The sign gives the side of the current hour: positive periods look ahead, negative ones
        // back.
        int period;
        double end;  // the last hour summed, where the frame stands
    };
    // With the clock at 06:13 the current hour is 06:00. Period 6 ends at 12:00 and sums 07:00 to
    // 12:00, period -6 ends at 06:00 and sums 01:00 to 06:00, and period 1 takes 07:00 alone.
    for (const Case& c : {Case{6, hour + 6 * 3600}, Case{-6, hour}, Case{1, hour + 3600}}) {
        const auto frame = frameOf(
            get(backend, "method=mapDataPng&model=gfs27&parameter=prate&type=low&period=" + std::to_string(c.period)));
        ASSERT_TRUE(frame) << c.period;
        EXPECT_NEAR(frame->fromDate()->seconds, c.end, 128) << c.period;
        for (const auto& [lat, lon] : {std::pair{43.0, 5.0}, {10.0, 100.0}, {-5.0, -60.0}, {55.0, -20.0}}) {
            double sum = 0;
            // Counts back from the end, which is included, so the hour at the far side of the span
            // is left out.
            for (int h = 0; h < std::abs(c.period); ++h) sum += weather.at(lat, lon, c.end - 3600.0 * h, 1).precipitation;
            // Allows one 8-bit step of the frame's maximum. The added 1e-6 keeps the tolerance
            // above zero for a frame without rain.
            EXPECT_NEAR(frame->prateMMForCoordinate({lat, lon}), sum, frame->speedMax() / 255.0 + 1e-6)
                << c.period << " at " << lat << "," << lon;
        }
    }
}

TEST(DevBackendMapFrameEncoder, HighResolutionGrid) {
    // A quarter of a degree per pixel: 360 / 0.25 = 1440 columns, and 180 / 0.25 + 1 = 721 rows
    // with both poles. The first column is one step east of -180, because 180 is already the last.
    const auto grid = devbackend::mapGridForResolution("high");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->width, 1440u);
    EXPECT_EQ(grid->height, 721u);
    EXPECT_EQ(grid->lon1, -179.75);
    // An unknown resolution name gives no grid instead of falling back to a default.
    EXPECT_FALSE(devbackend::mapGridForResolution("ultra"));
}

// A stopping backend gives up the frames it is drawing; one that goes on draws them as ever.
TEST(DevBackendMapFrameEncoder, AFrameGivenUpIsEmpty) {
    const devbackend::WeatherModel weather{1};
    devbackend::MapFrameRequest request;
    // A coarse grid of ten degrees keeps the drawing quick. Width and height must match the bounds
    // and steps: 350 / 10 + 1 = 36 and 180 / 10 + 1 = 19.
    request.grid = {.lon1 = -170, .lon2 = 180, .lat1 = -90, .lat2 = 90, .dx = 10, .dy = 10, .width = 36, .height = 19};
    request.time = kFrameTime;
    // Drawn without the callback, this is the reference for the last comparison.
    const std::string whole = devbackend::mapFrame(weather, request);
    ASSERT_FALSE(whole.empty());

    std::atomic<int> rows{0};
    // Answers false twice and true from the third call on, so drawing is given up partway. The
    // counter is captured by reference and must outlive the callback's use.
    request.abandoned = [&rows] { return ++rows > 2; };
    EXPECT_TRUE(devbackend::mapFrame(weather, request).empty());
    // Fewer calls than the grid has rows shows that drawing stopped early and did not merely throw
    // away a finished frame.
    EXPECT_LT(rows.load(), 19);
    request.abandoned = [] { return false; };
    // A callback that never gives up must not change a byte of the result.
    EXPECT_EQ(devbackend::mapFrame(weather, request), whole);
}

}  // namespace
}  // namespace kelvra

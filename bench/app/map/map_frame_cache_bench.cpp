// A map frame served from the persistent cache by the online map forecast service, beside the
// decode of the same bytes alone: the cache should add little to the decode. The frame is the
// development backend's wind on the 0.5° grid (720 x 361). The "CPU" column is the whole process's CPU time
// (the load runs on background queues); real time adds the hand-overs between threads.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#include "app/data/klv_persistent_cache.h"
#include "app/data/kws_web_service.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "app/map/online/klv_online_map_forecast_service.h"
#include "devbackend/map_frames.h"
#include "devbackend/weather.h"

namespace {

using namespace kelvra;

constexpr double kFrameTime = 1718010000;

const net::Data& frameBytes() {
    static const net::Data bytes = [] {
        devbackend::MapFrameRequest request;
        request.grid = *devbackend::mapGridForResolution("mid");
        request.time = kFrameTime;
        const std::string frame = devbackend::mapFrame(devbackend::WeatherModel(1), request);
        return net::Data(frame.begin(), frame.end());
    }();
    return bytes;
}

// The transport of the first load, which fills the cache.
class FrameTransport final : public KwsWebService {
public:
    Promise<KwsWebResponse> execute(const KwsRequestRef&, ProgressBlock, double) override {
        ++calls;
        KwsWebResponse response;
        response.data = frameBytes();
        response.urlResponse.statusCode = 200;
        return Promise<KwsWebResponse>::resolved(std::move(response));
    }
    int calls = 0;
};

// Waits for a promise that settles on a background queue.
template <typename T>
bool waitFor(const Promise<T>& promise) {
    std::mutex mutex;
    std::condition_variable settled;
    bool done = false;
    promise.ensure(globalQueue(QualityOfService::UserInitiated), [&] {
        std::lock_guard lock(mutex);
        done = true;
        settled.notify_all();
    });
    std::unique_lock lock(mutex);
    settled.wait(lock, [&] { return done; });
    return promise.isFulfilled();
}

void BM_DecodeFrameBytes(benchmark::State& state) {
    const net::Data& bytes = frameBytes();
    for (auto _ : state) {
        auto frame = GFSMapData::initWithPNGData(bytes);
        if (!frame.ok()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(frame.value()->uvItems().data());
    }
}
BENCHMARK(BM_DecodeFrameBytes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_CachedFrameLoad(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("kelvra-map-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    KlvOnlineMapForecastConstants::setSharedKelvraUrl([] { return std::string("https://rpc.invalid/apiV9.php"); });
    auto transport = std::make_shared<FrameTransport>();
    KlvOnlineMapForecastService service(transport, std::make_shared<KLVPersistentCache>(dir));
    const auto load = [&] {
        return service.loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27, Date(kFrameTime),
                                       GFSMapDataResolutionMid, {});
    };
    if (!waitFor(load())) state.SkipWithError("first load failed");
    for (auto _ : state) {
        if (!waitFor(load())) state.SkipWithError("cached load failed");
    }
    if (transport->calls != 1) state.SkipWithError("the cache was missed");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CachedFrameLoad)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The cache's share: reading the frame's bytes back from the persistent cache.
void BM_PersistentCacheRead(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("kelvra-map-bench-read-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    KLVPersistentCache cache(dir);
    cache.saveData(frameBytes(), "frame", 3600);
    for (auto _ : state) {
        auto bytes = cache.dataForKey("frame");
        if (!bytes) state.SkipWithError("no bytes");
        benchmark::DoNotOptimize(bytes->data());
    }
    state.counters["bytes"] = static_cast<double>(frameBytes().size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PersistentCacheRead)->Unit(benchmark::kMillisecond);

}  // namespace

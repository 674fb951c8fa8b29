// The offline world map forecast: the pack record and the stored frames of the development
// backend, read back by date.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/offline/klv_offline_map_forecast_service.h"
#include "devbackend/map_frames.h"
#include "devbackend/weather.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/paths.h"
#include "recorder.h"

namespace kelvra {
namespace {

constexpr double kFrameTime = 1546300800;

struct Read {
    std::optional<net::Data> bytes;
    std::optional<Error> error;
    bool onMainThread = true;
};

Read readFrame(KLVOfflineMapForecastService& service, Date date) {
    testing::Recorder<Read> reads;
    service.loadMapForecastForDate(
        date, [&](const net::Data& bytes) { reads.add({bytes, std::nullopt, MainQueue::shared().isCurrent()}); },
        [&](const Error& error) { reads.add({std::nullopt, error, MainQueue::shared().isCurrent()}); });
    EXPECT_TRUE(reads.waitForCount(1));
    return reads.values().at(0);
}

TEST(KLVOfflineMapForecastService, ReadsTheStoredFrameOfADateFromTheDocuments) {
    KLVOfflineMapForecastService service;
    EXPECT_EQ(service.rootDir(), Paths::documentsDirectory() / "offline-forecast");
    EXPECT_EQ(service.p_filePathForDate(Date(kFrameTime + 0.9)).filename(), "1546300800.png");

    devbackend::MapFrameRequest request;
    request.grid = *devbackend::mapGridForResolution("mid");
    request.time = kFrameTime;
    const std::string frame = devbackend::mapFrame(devbackend::WeatherModel(1), request);
    std::filesystem::create_directories(service.forecastRootDir());
    std::ofstream(service.forecastRootDir() / "1546300800.png", std::ios::binary) << frame;

    const Read found = readFrame(service, Date(kFrameTime + 0.9));
    ASSERT_TRUE(found.bytes);
    EXPECT_EQ(std::string(found.bytes->begin(), found.bytes->end()), frame);
    EXPECT_FALSE(found.onMainThread);

    const Read missing = readFrame(service, Date(kFrameTime + 10800));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->domain, "NSCocoaErrorDomain");
    EXPECT_EQ(missing.error->code, 2147483647);
    EXPECT_EQ(missing.error->description, "File not found");
    EXPECT_FALSE(missing.onMainThread);
}

TEST(KLVOfflineMapForecastService, EnabledExactlyWhileAPackExists) {
    KLVOfflineMapForecastService service;
    EXPECT_FALSE(service.isMapForecastEnabled());
    const auto pack = KLVOfflineMapForecast().mutateWithDates({Date(30), Date(10), Date(20)});
    EXPECT_EQ(pack.state, 1u);
    EXPECT_EQ(pack.dates, (std::vector<Date>{Date(10), Date(20), Date(30)}));
    service.p_updateWorldForecastPack(std::make_shared<const KLVOfflineMapForecast>(pack));
    EXPECT_TRUE(service.isMapForecastEnabled());
    EXPECT_EQ(service.mapForecastPack()->dates, pack.dates);
    service.p_updateWorldForecastPack(nullptr);
    EXPECT_FALSE(service.isMapForecastEnabled());
}

}  // namespace
}  // namespace kelvra

// One reload of the map presenter: a frame arrives for a screen with 80 dates on the strip and a
// spot pinned, so the view state (selectors, legend, the grouped date strip) and the pin popup
// (twice, as the presenter builds it) are made and handed to a view that keeps them. Target: well
// under 1 ms.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/analytics/klv_event_logger_new.h"
#include "app/form/cells/segments/klv_grouped_segment_cell.h"
#include "app/map/module/klv_new_map_presenter.h"
#include "devbackend/map_frames.h"
#include "devbackend/weather.h"
#include "platform/services/analytics_clients.h"

namespace {

using namespace kelvra;

// Stands in for the screen: it holds the last view state it was given and ignores the rest, so a
// timed reload contains no layout or drawing. Each setter replaces what the reload before left, so
// letting go of the old view models falls inside the timing too.
class KeepingView final : public KLVNewMapViewInput {
public:
    void setOutput(std::shared_ptr<KLVNewMapViewOutput>) override {}
    void setModuleInput(std::weak_ptr<KLVNewMapModuleInput>) override {}
    void startLoadingDates() override {}
    void stopLoadingDates() override {}
    void startLoading() override {}
    void setLoadingProgress(double) override {}
    void stopLoading() override {}
    void showAddNewSpotPrompt() override {}
    void showNoInternetConnection() override {}
    void showLoadFailure(const std::string&) override {}
    LocationCoordinate2D cameraCurrentCenterCoordinates() override { return {}; }
    void showSpot(const KLVSpotViewModel&) override {}
    std::shared_ptr<KLVFormActionBus> actionBus() override { return nullptr; }
    void setForecastModelsViewModel(std::shared_ptr<KLVSegmentViewModel> vm) override { models = std::move(vm); }
    void setParameterModelsViewModel(std::shared_ptr<KLVSegmentViewModel> vm) override { layers = std::move(vm); }
    void setTopLegendViewModel(std::shared_ptr<KLVMapLegendViewModel> vm) override { legend = std::move(vm); }
    void setDatesViewModel(std::shared_ptr<KLVGroupedSegmentViewModel> vm) override { dates = std::move(vm); }
    void setMapData(GFSMapDataPtr data) override { frame = std::move(data); }
    void setDatesFromOffline(bool) override {}
    void setShowBurbsButton(bool) override {}
    void setSelectedDate(std::optional<Date>) override {}
    void setPinDetails(std::optional<KLVMapSpotDetailViewModel> details) override { pin = std::move(details); }
    std::optional<KLVSpotViewModel> spotViewModel() const override { return std::nullopt; }
    map::MapCore* mapView() override { return nullptr; }

    // The latest hand-over of each kind. The benchmark reads dates and pin after its loop to see
    // that state got this far.
    std::shared_ptr<KLVSegmentViewModel> models, layers;
    std::shared_ptr<KLVMapLegendViewModel> legend;
    std::shared_ptr<KLVGroupedSegmentViewModel> dates;
    GFSMapDataPtr frame;
    std::optional<KLVMapSpotDetailViewModel> pin;
};

// Answers with a fixed model and layer and starts no loads. The only dates and frames the
// presenter gets are therefore those the benchmark passes in by hand, and nothing arrives late in
// the middle of a timed reload.
class IdleInteractor final : public KLVNewMapInteractorInput {
public:
    void loadDates() override {}
    void loadMapDataForDate(Date) override {}
    void loadMeteostationDataForMeteostaionID(const std::string&) override {}
    void toggleFavoritesForSpotID(const std::string&) override {}
    void toggleFavoritesForMeteostationID(const std::string&) override {}
    KLVForecastModelType forecastModelType() const override { return KLVForecastModelTypeGFS27; }
    void setForecastModelType(KLVForecastModelType) override {}
    KLVMapForecastLayer layer() const override { return KLVMapForecastLayerWind; }
    void setLayer(KLVMapForecastLayer) override {}
    bool datesLoadedFromOffline() const override { return false; }
};

// Drops every event and user property, so the timing holds no analytics delivery.
class SilentProductAnalytics final : public ProductAnalyticsClient {
public:
    void setUserId(const std::optional<std::string>&) override {}
    void logEvent(const std::string&, const nlohmann::json&) override {}
    void identifySet(const std::string&, const std::string&) override {}
    void identifyAdd(const std::string&, long long) override {}
};

// Makes the frame the way a download would yield it: the development backend encodes the
// low-resolution grid to bytes and the program's own decoder reads them back. The weather model is
// static, so it is built on the first call only.
GFSMapDataPtr windFrame(double time) {
    devbackend::MapFrameRequest request;
    request.grid = *devbackend::mapGridForResolution("low");
    request.time = time;
    request.generatedAt = time;
    static const devbackend::WeatherModel weather{1};
    const std::string bytes = devbackend::mapFrame(weather, request);
    return *GFSMapData::initWithPNGData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Dates, pinned spot and decoded frame are all in place before the loop, so an iteration times
// didLoadMapData alone.
void BM_MapPresenterReloadWithPin(benchmark::State& state) {
    // Both hooks are process-wide. They go in before the presenter exists, so that what the setup
    // logs ends here as well.
    ProductAnalyticsClient::install(std::make_shared<SilentProductAnalytics>());
    KLVEventLoggerNew::setIdentitySender([](const std::string&, const std::string&, const std::string&) {});

    // Steps of 10800 s are three hours: the 80 dates start at 08:00 UTC and the last one lies 79 x
    // 3 = 237 hours later.
    constexpr double kFirst = 1718006400;
    std::vector<Date> dates;
    for (int i = 0; i < 80; ++i) dates.emplace_back(kFirst + i * 10800.0);
    auto view = std::make_shared<KeepingView>();
    auto presenter = std::make_shared<KLVNewMapPresenter>();
    presenter->view = view;
    presenter->interactor = std::make_shared<IdleInteractor>();
    presenter->didLoadDates(dates, false);
    KLVSpotViewModel spot;
    spot.ID = "42";
    spot.name = spot.simplifiedName = "Les Saintes-Maries-de-la-Mer";
    spot.lat = 43.45;
    spot.lon = 4.43;
    // The tap has to come before the loop: it pins the spot, and without a pin a reload would have
    // no popup to build.
    presenter->didTapOnSpot(spot);
    // Decoded once and shared by all iterations, which keeps the PNG work out of the figure. Its
    // time is the first date on the strip.
    const GFSMapDataPtr frame = windFrame(kFirst);

    for (auto _ : state) {
        presenter->didLoadMapData(frame);
        benchmark::DoNotOptimize(view->pin);
    }
    // A reload that stopped short of the view would look very fast, so an empty date strip or a
    // lacking pin turns the result into an error.
    if (!view->dates || view->dates->groups.empty() || !view->pin) state.SkipWithError("the view got no state");
    // Takes the process-wide hooks out again, so that benchmarks run later in the same process
    // don't inherit them.
    KLVEventLoggerNew::setIdentitySender(nullptr);
    ProductAnalyticsClient::install(nullptr);
}
BENCHMARK(BM_MapPresenterReloadWithPin)->Unit(benchmark::kMicrosecond);

}  // namespace

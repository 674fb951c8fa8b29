// The map preview widget with a host double: no rows before data and after an error, the place it
// centres on (options, else the location manager, else none), one load at a time, and location
// updates loading only while no data is held.

#include <gtest/gtest.h>

#include <vector>

#include "app/widgets/map_preview/klv_map_preview_widget.h"
#include "map_frame_encoder.h"
#include "platform/foundation/run_loop.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Keeps the requests open; the test settles them.
class FakeMapPngService : public KLVOnlineMapForecastServiceInterface {
public:
    // The stored promise shares its state with the one returned to the caller, so settling it here
    // later answers the widget's request.
    struct DatesRequest {
        LocationCoordinate2D coordinate;
        Promise<std::vector<Date>> reply;
    };
    struct LayerRequest {
        KLVMapForecastLayer layer;
        KLVForecastModelType model;
        std::int64_t period;
        GFSMapDataResolution resolution;
        Promise<GFSMapDataRef> reply;
    };
    // Both lists grow in call order, so their sizes tell how many loads were started and back() is
    // the newest.
    std::vector<DatesRequest> dates;
    std::vector<LayerRequest> layers;

    Promise<std::vector<Date>> loadMapForecastDatesForCoordinate(LocationCoordinate2D coordinate,
                                                                 KLVForecastModelType) override {
        Promise<std::vector<Date>> reply;
        dates.push_back({coordinate, reply});
        return reply;
    }
    // The overload that takes a date is refused at once and not recorded. The widget is expected
    // to ask by period, and a test would notice a switch because no layer request would appear.
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, Date, GFSMapDataResolution,
                                           KLVMapForecastProgressBlock) override {
        return Promise<GFSMapDataRef>::rejected(Error::make("test", 1, "unused"));
    }
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model, std::int64_t period,
                                           GFSMapDataResolution resolution, KLVMapForecastProgressBlock) override {
        Promise<GFSMapDataRef> reply;
        layers.push_back({layer, model, period, resolution, reply});
        return reply;
    }
};

class FakeLocationManager : public KLVLocationManagerInterface {
public:
    std::int32_t authorization = 4;
    std::optional<Location> position;
    // The tests reach the widget's interactor through this pointer, as it registers itself here as
    // the delegate.
    std::weak_ptr<KLVLocationManagerDelegate> delegate;
    std::int32_t status() const override { return authorization; }
    std::optional<Location> location() const override { return position; }
    void setDelegate(std::weak_ptr<KLVLocationManagerDelegate> d) override { delegate = std::move(d); }
};

class RecordingPreviewHost : public KLVMapPreviewWidgetModuleOutput {
public:
    int reloads = 0;
    std::vector<std::shared_ptr<ViewController>> children;
    void widgetDidReloadViewModels(KLVFormWidgetInput&) override { ++reloads; }
    void widgetNeedAddChildViewController(const std::shared_ptr<ViewController>& controller) override {
        children.push_back(controller);
    }
};

class MapPreviewWidget : public ::testing::Test {
protected:
    // The widget is built afresh for each test, but it isn't configured or started. Tests do that
    // themselves, because the order of the two is part of what they check.
    void SetUp() override {
        widget = KLVMapPreviewWidgetAssembly(locations, service).mapPreviewWidgetWithViewController(nullptr);
        widget->setWidgetOutput(host);
    }
    void TearDown() override {
        widget.reset();
        // Work the widget had queued runs now, while the service, the manager and the host still
        // exist.
        pump();
        // An unanswered request's continuation holds the service that holds the request.
        service->dates.clear();
        service->layers.clear();
    }
    // A task may queue further tasks, so this repeats until a pass finds nothing to run.
    static void pump() {
        while (RunLoop::runPending() > 0) {
        }
    }
    // Answers the last dates request and then its layer request (with `frame`, or fails it).
    void answer(const GFSMapDataRef& frame, std::optional<Error> error = std::nullopt) {
        // A failed ASSERT returns from this helper alone, and the calling test goes on.
        ASSERT_FALSE(service->dates.empty());
        service->dates.back().reply.fulfill({Date(1'700'000'000)});
        // The layer request is made in the continuation of the dates reply, so it doesn't exist
        // until the run loop has been pumped.
        pump();
        ASSERT_FALSE(service->layers.empty());
        if (error) service->layers.back().reply.reject(*error);
        else service->layers.back().reply.fulfill(frame);
        pump();
    }
    // A 2 x 1 world frame of precipitation.
    static GFSMapDataRef someFrame() {
        const std::vector<std::uint8_t> rgba{10, 0, 0, 255, 200, 0, 0, 255};
        auto frame = GFSMapData::initWithPNGData(
            testing::encodeFrame(2, 1, rgba, testing::gridHeader(-180, 180, -90, 90, 180, 180, 50, 0, 1)));
        // Gives null if the frame can't be decoded, so a caller that depends on real data should
        // check it first.
        return frame.ok() ? frame.value() : nullptr;
    }

    // Declared first, so the virtual clock is set up before the other members and taken down after
    // them.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<FakeMapPngService> service = std::make_shared<FakeMapPngService>();
    std::shared_ptr<FakeLocationManager> locations = std::make_shared<FakeLocationManager>();
    std::shared_ptr<RecordingPreviewHost> host = std::make_shared<RecordingPreviewHost>();
    std::shared_ptr<KLVMapPreviewWidgetPresenter> widget;
};

TEST_F(MapPreviewWidget, OptionsForTwelveHoursOfPrecipitation) {
    const auto o = KLVMapPreviewWidgetDataOptions::accumulatedPrateFor12HForLocation(std::nullopt);
    EXPECT_EQ(o->layer(), KLVMapForecastLayerPrate);
    EXPECT_EQ(o->model(), KLVForecastModelTypeGFS27);
    EXPECT_EQ(o->resolution(), GFSMapDataResolutionMid);
    EXPECT_EQ(o->period(), 24);
}

TEST_F(MapPreviewWidget, StatesHoldOnlyTheirOneValue) {
    const auto loading = KLVMapPreviewWidgetState::stateForLoading();
    EXPECT_TRUE(loading.isLoading());
    const auto failed = KLVMapPreviewWidgetState::stateWithError(Error::make("d", 3, "x"));
    // A failed state is neither loading nor holding data, so a reader can branch on any one of the
    // three.
    EXPECT_FALSE(failed.isLoading());
    EXPECT_FALSE(failed.mapData());
    ASSERT_TRUE(failed.lastError());
    EXPECT_EQ(failed.lastError()->code, 3);
}

TEST_F(MapPreviewWidget, RowAppearsOnlyWithDataAndGoesWithAnError) {
    auto frame = someFrame();
    ASSERT_TRUE(frame);
    widget->configureWithConfig(KLVMapPreviewWidgetDataOptions::accumulatedPrateFor12HForLocation(Location(43, -8)));
    widget->start();
    EXPECT_TRUE(widget->state().isLoading());
    // Loading alone produces no row; the list stays empty until the layer's frame arrives.
    EXPECT_TRUE(widget->viewModels()->empty());
    ASSERT_EQ(service->dates.size(), 1u);

    answer(frame);
    ASSERT_EQ(service->layers.size(), 1u);
    EXPECT_EQ(service->layers[0].period, 24);
    EXPECT_EQ(service->layers[0].layer, KLVMapForecastLayerPrate);
    ASSERT_EQ(widget->viewModels()->size(), 1u);
    EXPECT_EQ(widget->viewModels()->at(0)->identifier(), "map");
    ASSERT_EQ(host->children.size(), 1u);
    // The map controller gets the same frame object the service delivered, not a copy.
    EXPECT_EQ(widget->mapVC()->mapData(), frame);
    EXPECT_TRUE(widget->mapVC()->colorFunctor());
    EXPECT_FALSE(widget->mapVC()->windAnimationEnabled());
    EXPECT_FALSE(widget->mapVC()->showMapButton());

    // Starting again asks for new data even though a frame is held. The answer below settles this
    // newest request, and its failure removes both the row and the old frame.
    widget->start();
    answer(nullptr, Error::make("net", -1009, "offline"));
    EXPECT_TRUE(widget->viewModels()->empty());
    EXPECT_FALSE(widget->state().mapData());
    EXPECT_EQ(host->children.size(), 1u);  // one map for the widget's life
}

TEST_F(MapPreviewWidget, CentresOnTheOptionsPlaceElseTheUserElseNowhere) {
    struct Case {
        const char* name;
        std::optional<Location> optionsPlace;
        std::optional<Location> userPlace;
        std::optional<map::Coordinate> centre;  // none: the map is not centred
    };
    const Case cases[] = {
        {"options' place wins", Location(43, -8), Location(10, 10), map::Coordinate{43, -8}},
        {"the user's without one", std::nullopt, Location(10, 10), map::Coordinate{10, 10}},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The position is set before start, since the load begins there and picks its place at
        // that moment.
        locations->position = c.userPlace;
        // Clearing the lists makes index 0 this case's own request. The service, location manager
        // and host are shared by the cases, while the widget is new each time.
        service->dates.clear();
        service->layers.clear();
        auto w = KLVMapPreviewWidgetAssembly(locations, service).mapPreviewWidgetWithViewController(nullptr);
        w->setWidgetOutput(host);
        w->configureWithConfig(KLVMapPreviewWidgetDataOptions::accumulatedPrateFor12HForLocation(c.optionsPlace));
        w->start();
        ASSERT_EQ(service->dates.size(), 1u);
        const map::Coordinate asked = service->dates[0].coordinate;
        // Without any place the service is still asked, with a default coordinate. The map then
        // shows the data but isn't told to centre on that coordinate.
        EXPECT_EQ(asked, c.centre.value_or(map::Coordinate{}));
        answer(someFrame());
        ASSERT_EQ(w->viewModels()->size(), 1u);
        EXPECT_EQ(w->mapVC()->needCenter(), c.centre.has_value());
        if (c.centre) { EXPECT_EQ(w->mapVC()->centerCoordinate(), *c.centre); }
    }
}

TEST_F(MapPreviewWidget, OneLoadAtATimeAndLocationUpdatesLoadOnlyWithoutData) {
    widget->configureWithConfig(KLVMapPreviewWidgetDataOptions::accumulatedPrateFor12HForLocation(Location(43, -8)));
    widget->start();
    auto interactor = std::dynamic_pointer_cast<KLVMapPreviewWidgetInteractor>(locations->delegate.lock());
    ASSERT_TRUE(interactor);
    EXPECT_TRUE(interactor->isLocationTrackingEnabled());
    // The first request is still open, so this call is ignored and the number of requests stays at
    // 1.
    interactor->loadData();
    EXPECT_EQ(service->dates.size(), 1u);

    // The failure ends the open load and leaves no data, which are the two conditions for the next
    // location update to start a load.
    answer(nullptr, Error::make("net", -1009, "offline"));
    interactor->locationManagerDidUpdateLocation(*locations, Location(1, 2));  // no data: loads
    EXPECT_EQ(service->dates.size(), 2u);
    answer(someFrame());
    interactor->locationManagerDidUpdateLocation(*locations, Location(3, 4));  // data held: nothing
    EXPECT_EQ(service->dates.size(), 2u);

    widget->stop();
    // Stopping also ends location tracking, which starting had switched on.
    EXPECT_FALSE(interactor->isLocationTrackingEnabled());
    EXPECT_FALSE(widget->isActive());
}

TEST_F(MapPreviewWidget, ConfiguringAnActiveWidgetWithoutDataLoads) {
    // The widget becomes active here without any request, so the later configuration has to start
    // the load itself.
    widget->start();  // no options: nothing to load
    EXPECT_TRUE(service->dates.empty());
    widget->configureWithConfig(KLVMapPreviewWidgetDataOptions::accumulatedPrateFor12HForLocation(Location(43, -8)));
    EXPECT_EQ(service->dates.size(), 1u);
    // The request is open but unanswered, so there is still no row.
    EXPECT_TRUE(widget->viewModels()->empty());
}

}  // namespace
}  // namespace kelvra

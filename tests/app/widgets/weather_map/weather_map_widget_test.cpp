// The weather map widget: its rows and the map row's height, the add-report button's spot, centring on the default spot while
// the user's position may not be used (with the set-once user property only once the map holds
// data), one load per start, data held back while stopped until the next appearance, location
// updates, the map row's display and select handlers, and the interactor's failures.

#include <algorithm>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/klv_event_logger_new.h"
#include "app/core/yq_location_manager.h"
#include "app/form/cells/attributes/klv_vc_container_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/widgets/weather_map/klv_weather_map_widget.h"
#include "app/widgets/what_is/klv_what_is_banner_cell.h"
#include "gl_test_context.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "screens.h"
#include "virtual_clock.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

// Runs the weather map widget's presenter and interactor against a fake adapter that only stores
// requests, so a test decides when data arrives. A start asks for the dates at a coordinate, their
// answer leads to a frame request, and the frame passes through the presenter to the map
// controller; deliverFrame answers both steps. Permission status, location and the default spot
// are fixture fields read through lambdas, so they can change between events. Queued work runs
// when a test pumps the run loop, and delays pass when it advances the virtual clock.
std::uint8_t weatherMapRamp(std::uint32_t column) { return static_cast<std::uint8_t>(column * 16); }

// Keeps the adapter's requests; the test answers them.
class FakeMapAdapter : public KLVMapForecastAdapterInterface {
public:
    // Both blocks are kept, so a test can answer the same kind of request with success or with an
    // error.
    struct DatesRequest {
        LocationCoordinate2D coordinate;
        DatesCompletion completion;
        ErrorBlock error;
    };
    struct FrameRequest {
        bool fromOffline;
        Date date;
        GFSMapDataResolution resolution;
        FrameCompletion completion;
        ErrorBlock error;
    };
    // Answered requests stay in the lists, so their sizes count every load asked for since the
    // test began.
    std::vector<DatesRequest> dates;
    std::vector<FrameRequest> frames;

    void loadAvailableDatesForCoordinate(LocationCoordinate2D coordinate, KLVForecastModelType model,
                                         DatesCompletion completion, ErrorBlock errorBlock) override {
        EXPECT_EQ(model, KLVForecastModelTypeGFS27);
        dates.push_back({coordinate, std::move(completion), std::move(errorBlock)});
    }
    void loadForecastFromOffline(bool fromOffline, Date date, GFSMapDataResolution resolution,
                                 FrameCompletion completion, ErrorBlock errorBlock) override {
        frames.push_back({fromOffline, date, resolution, std::move(completion), std::move(errorBlock)});
    }
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, std::int64_t,
                                           GFSMapDataResolution, KLVMapForecastProgressBlock) override {
        // Part of the interface but not of the path tested here; it answers with an error at once
        // instead of leaving a promise open.
        return Promise<GFSMapDataRef>::rejected(Error::make("test", 1, "unused"));
    }
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, Date, GFSMapDataResolution,
                                           bool, KLVMapForecastProgressBlock) override {
        return Promise<GFSMapDataRef>::rejected(Error::make("test", 1, "unused"));
    }
};

class RecordingHost : public KLVMainWidgetOutput {
public:
    int reloads = 0;
    std::vector<std::shared_ptr<ViewController>> children;
    void widgetDidReloadViewModels(KLVMainWidgetInput&) override { ++reloads; }
    void widgetAddChildViewController(const std::shared_ptr<ViewController>& controller) override {
        children.push_back(controller);
    }
    void widgetPresentingMap() override {}
};

// Notes whether the map was frozen when the map route ran, and the spots add-report opened for.
class RecordingWeatherMapRouter : public KLVWeatherMapWidgetRouterInput {
public:
    // Filled in by the fixture. While it is empty a presented map is noted as not frozen.
    std::function<bool()> mapIsFrozen;
    std::vector<bool> presentedMaps;
    std::vector<std::string> addReportSpots;
    void presentAddReportVcForSpot(const KLVSpotViewModel& spot) override { addReportSpots.push_back(spot.ID); }
    void presentSpotDetails(const KLVSpotViewModel&) override {}
    void presentSpotDetailsForSpotID(const std::string&) override {}
    void presentSpotDetailsForLocation(KLVCoordinate2D) override {}
    void presentMeteostationDetails(const KLVSpotViewModel&) override {}
    void presentMeteostationDetailsForMeteostationID(const std::string&) override {}
    // Asked at the moment of the route, because what matters is the map's state right then and not
    // after the tap has been handled.
    void presentMap() override { presentedMaps.push_back(mapIsFrozen && mapIsFrozen()); }
    void presentSearchFromView(View*) override {}
    void presentReport(const std::string&) override {}
};

class WeatherMapWidget : public testing::GLContextTest {
protected:
    void SetUp() override {
        testing::GLContextTest::SetUp();
        // A skip or failure in the base SetUp does not leave this function by itself. TearDown
        // still runs afterwards, when the presenter and interactor are null but the adapter, built
        // with the fixture, exists.
        if (IsSkipped() || HasFatalFailure()) return;
        Screen::mainScreen().setBounds(Size(375, 812));
        Screen::mainScreen().setScale(1);
        defaultSpot.ID = "23140";
        defaultSpot.lat = 36.0143;
        defaultSpot.lon = -5.6044;
        // This one frame answers every request, so tests can compare pointers to see that it
        // arrived. In the ramp column 15 gives 240, and a column 16 would wrap to 0.
        frame = testing::windFrame(16, 8, 30, weatherMapRamp);
        ASSERT_TRUE(frame);

        KLVWeatherMapWidgetInteractor::Services services;
        // The services read the fixture's fields at each call, so a new status or location takes
        // effect without building the interactor again.
        services.authorizationStatus = [this] { return status; };
        services.location = [this] { return location; };
        services.spotByID = [this](const std::string& id) -> std::optional<KLVSpotViewModel> {
            // The default spot is the only one known here, and clearing the flag makes it unknown
            // too.
            if (catalogueHasDefault && id == defaultSpot.ID) return defaultSpot;
            return std::nullopt;
        };
        // Answers inside the call with spot 7, whatever the coordinate. The counter shows how
        // often the widget reacted to a position.
        services.findNearbySmartSpot = [this](KLVCoordinate2D, auto block) {
            ++nearbyLookups;
            KLVSpotViewModel near;
            near.ID = "7";
            block(near);
        };
        interactor = std::make_shared<KLVWeatherMapWidgetInteractor>(services);
        interactor->mapForecastAdapter = adapter;
        KLVWeatherMapWidgetPresenter::Environment env;
        env.animatedMapOnMainEnabled = [] { return false; };
        // Keeps every call instead of only the first per name, so that repeated marking shows up
        // in the tests.
        env.setIdentityOnce = [this](const std::string& name, const std::string& value) {
            identities.push_back(name + "=" + value);
        };
        presenter = std::make_shared<KLVWeatherMapWidgetPresenter>(interactor, router, env);
        // The presenter takes the interactor in its constructor, so the link back can be made only
        // once both exist.
        interactor->output = presenter;
        presenter->setWidgetOutput(host);
        // The map counts as frozen while it holds a snapshot view.
        router->mapIsFrozen = [this] { return map() && map()->snapshotView() != nullptr; };
    }
    void TearDown() override {
        // The open requests keep the interactor (a frame's completion holds it until it runs).
        adapter->dates.clear();
        adapter->frames.clear();
        presenter.reset();
        interactor.reset();
        window.reset();
        // Work still queued runs now, before the screen and the base fixture are taken down.
        pump();
        Screen::mainScreen().reset();
        testing::GLContextTest::TearDown();
    }

    static void pump() {
        // A task may queue another, so this goes on until a pass runs nothing. It does not move
        // the virtual clock; delayed work needs clock.advance first.
        while (RunLoop::runPending() > 0) {
        }
    }
    // A bare pointer that lasts only as long as something holds the controller, so do not use it
    // after the presenter has been reset.
    KLVSimpleMapViewController* map() const { return presenter->mapVC().get(); }
    // Answers the oldest open dates request, then its frame request.
    void deliverFrame(bool fromOffline = false) {
        // An ASSERT in a helper leaves only the helper; the calling test goes on after the
        // failure.
        ASSERT_FALSE(adapter->dates.empty());
        // Takes the last request in the list. As answered requests stay there, a second call with
        // no newer request answers the same one again.
        adapter->dates.back().completion(fromOffline, {Date(1'700'000'000)});
        // Nothing is pumped in between, so the frame has to be requested while the dates'
        // completion is still running.
        ASSERT_FALSE(adapter->frames.empty());
        EXPECT_EQ(adapter->frames.back().resolution, GFSMapDataResolutionLow);
        adapter->frames.back().completion(frame);
        pump();
    }
    void postLocationUpdate() {
        NotificationCenter::defaultCenter().post(kEventLocationManagerDidUpdateLocation);
        pump();
    }
    // Gives the first row with this identifier, or null when there is none.
    std::shared_ptr<KLVBaseViewModel> rowWithID(const std::string& id) const {
        for (const auto& row : *presenter->viewModels())
            if (row->identifier() == id) return row;
        return nullptr;
    }
    void send(const std::string& action, const std::string& id = KLVWeatherMapWidgetModelBuilder::kMapRowID) {
        // Holding the row here keeps its actions alive even if a handler makes the presenter
        // replace its rows.
        auto row = rowWithID(id);
        ASSERT_TRUE(row);
        for (const auto& a : *row->actions())
            if (a->actionType() == action)
                a->handler()->invokeWithOptions(std::make_shared<KLVFormActionOptions>(row, nullptr, std::any()));
    }
    // Hosts the map's view directly, without a form list around it. No row is shown or hidden by
    // scrolling, so tests send the display actions by hand.
    void putMapInWindow() {
        window = std::make_shared<Window>(Rect(0, 0, 375, 206.25));
        window->addSubview(map()->view());
        map()->view()->setFrame(window->bounds());
        window->layoutIfNeeded();
    }

    testing::ScopedVirtualClock clock;
    // With 4 the widget goes by the user's location; the tests without permission set 2, which
    // turns it to the default spot.
    std::int32_t status = 4;
    std::optional<Location> location = Location(43.3, -8.4);
    bool catalogueHasDefault = true;
    KLVSpotViewModel defaultSpot;
    int nearbyLookups = 0;
    std::vector<std::string> identities;
    std::shared_ptr<GFSMapData> frame;
    std::shared_ptr<FakeMapAdapter> adapter = std::make_shared<FakeMapAdapter>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<RecordingWeatherMapRouter> router = std::make_shared<RecordingWeatherMapRouter>();
    std::shared_ptr<KLVWeatherMapWidgetInteractor> interactor;
    std::shared_ptr<KLVWeatherMapWidgetPresenter> presenter;
    std::shared_ptr<Window> window;
};

TEST_F(WeatherMapWidget, RowsAreTheTitleAndAMapRowOfScreenProportion) {
    presenter->start();
    pump();
    ASSERT_EQ(host->children.size(), 1u);
    EXPECT_EQ(host->children[0].get(), map());
    // The map takes no touches itself; opening the full map is the job of the row's select action.
    EXPECT_FALSE(map()->view()->isUserInteractionEnabled());
    EXPECT_TRUE(map()->showMapButton());
    EXPECT_EQ(map()->centerCoordinate(), location->coordinate());

    // Whatever the nearby spot, and after the data came: the same three rows.
    for (int pass = 0; pass < 2; ++pass) {
        // A copy of the list, so the rebuild caused by deliverFrame at the end of the pass cannot
        // change it. Pass 0 sees the rows before the data, pass 1 after it.
        const auto rows = *presenter->viewModels();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0]->identifier(), "title-header");
        auto row = std::dynamic_pointer_cast<KLVVcContainerViewModel>(rows[1]);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->identifier(), "KLVWeatherMapWidgetMapVCContainerID");
        EXPECT_EQ(row->vc.get(), map());
        // 206.25 is 0.55 of the 375 screen width set in SetUp.
        EXPECT_DOUBLE_EQ(row->style->height, 206.25);
        EXPECT_FALSE(row->topRightImage);
        auto button = std::dynamic_pointer_cast<KLVButtonViewModel>(rows[2]);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->identifier(), "KLVWeatherMapWidgetAddReportButtonID");
        EXPECT_EQ(button->title, "ADD REPORT");
        deliverFrame();
    }
    EXPECT_EQ(map()->mapData(), frame);
    EXPECT_TRUE(map()->colorFunctor());
    EXPECT_TRUE(identities.empty());  // the user's position is in use
}

TEST_F(WeatherMapWidget, WithoutPermissionCentresOnTheDefaultSpotAndMarksTheUserOnlyWithData) {
    status = 2;
    presenter->start();
    pump();
    ASSERT_EQ(adapter->dates.size(), 1u);
    // The fixture's location is still 43.3, -8.4, so it is the status and not a missing location
    // that brings in the default spot.
    EXPECT_EQ(adapter->dates[0].coordinate, (LocationCoordinate2D{36.0143, -5.6044}));
    EXPECT_EQ(map()->centerCoordinate(), (map::Coordinate{36.0143, -5.6044}));
    EXPECT_TRUE(identities.empty());

    deliverFrame();
    EXPECT_EQ(identities, (std::vector<std::string>{"ab_test_default_map_on_main_enabled=1"}));
    // Every rebuild centres on the spot again.
    map()->centerAtCoordinate({10, 10}, false);
    // Stands in for any rebuild. The map was moved to 10, 10 just before, otherwise the return to
    // the spot could not be seen.
    presenter->didLoadNearbySpot(std::nullopt);
    EXPECT_EQ(map()->centerCoordinate(), (map::Coordinate{36.0143, -5.6044}));
    // One mark came with the frame and one with this rebuild, as the map now holds data.
    EXPECT_EQ(identities.size(), 2u);
}

TEST_F(WeatherMapWidget, WithoutTheDefaultSpotTheMapKeepsItsOwnStart) {
    status = 2;
    catalogueHasDefault = false;
    // With neither a location nor a stored default spot there is no coordinate to take, so the
    // request falls back to the map's start constants.
    location = std::nullopt;
    presenter->start();
    pump();
    ASSERT_EQ(adapter->dates.size(), 1u);
    EXPECT_EQ(adapter->dates[0].coordinate, (LocationCoordinate2D{KLVSimpleMapViewController::kStartLatitude,
                                                                  KLVSimpleMapViewController::kStartLongitude}));
    EXPECT_FALSE(map()->needCenter());
}

TEST_F(WeatherMapWidget, TwoStartsLoadOnceAndEachLocationPostIsHandledOnce) {
    presenter->start();
    presenter->start();
    pump();
    EXPECT_EQ(adapter->dates.size(), 1u);
    // The starts may look up a spot themselves, so the count is taken as a base instead of
    // assuming zero.
    const int lookups = nearbyLookups;
    postLocationUpdate();
    // One more and not two: the second start must not leave a second observer behind.
    EXPECT_EQ(nearbyLookups, lookups + 1);
    EXPECT_EQ(adapter->dates.size(), 1u);  // still loading

    presenter->stop();
    postLocationUpdate();
    // After stop a location post goes unheard.
    EXPECT_EQ(nearbyLookups, lookups + 1);
}

TEST_F(WeatherMapWidget, LocationUpdateWithDataRecentresAndRebuildsButLoadsNothing) {
    presenter->start();
    pump();
    deliverFrame();
    const int reloads = host->reloads;
    // Changed before the post, because the new position is read from the location service.
    location = Location(51.5, -0.1);
    postLocationUpdate();
    // Still the request of the start: once the map has data, a new position moves the map but asks
    // for nothing.
    EXPECT_EQ(adapter->dates.size(), 1u);
    EXPECT_EQ(map()->centerCoordinate(), (map::Coordinate{51.5, -0.1}));
    EXPECT_GT(host->reloads, reloads);
}

TEST_F(WeatherMapWidget, DataArrivingWhileStoppedReachesTheMapAtTheNextAppearance) {
    presenter->start();
    pump();
    putMapInWindow();
    // With the user's position in use this stops the widget even though no data has come yet.
    presenter->prepareForPresentingAnotherMap();
    EXPECT_TRUE(presenter->stoped());
    // The offline flag has to be held back together with the frame; it is checked again once the
    // map gets both.
    deliverFrame(true);
    EXPECT_FALSE(map()->mapData());

    presenter->viewDidAppear();
    // The widget resumes a little after the appearance: nothing has happened at 0.09 s, and the
    // frame is on the map at 0.09 + 0.02 = 0.11 s. Each advance needs a pump to run what has come
    // due.
    clock.advance(0.09);
    pump();
    EXPECT_FALSE(map()->mapData());
    clock.advance(0.02);
    pump();
    EXPECT_FALSE(presenter->stoped());
    EXPECT_EQ(map()->mapData(), frame);
    EXPECT_TRUE(map()->isDataFromOffline());
    EXPECT_TRUE(map()->colorFunctor());
    EXPECT_FALSE(map()->snapshotView());  // the map is live again
}

TEST_F(WeatherMapWidget, WithoutPermissionAndDataTheMapStillTakesTheDefaultSpotsFrame) {
    status = 2;
    presenter->start();
    pump();
    presenter->prepareForPresentingAnotherMap();
    // Without permission and data the same call does not stop the widget, so the frame below
    // reaches the map without waiting for an appearance.
    EXPECT_FALSE(presenter->stoped());
    deliverFrame();
    EXPECT_EQ(map()->mapData(), frame);
}

TEST_F(WeatherMapWidget, MapRowDrawsOnlyWhileDisplayedAndSelectFreezesBeforeOpeningTheMap) {
    presenter->start();
    pump();
    putMapInWindow();
    send(KLVFormActionEnum::willDisplay());
    EXPECT_TRUE(map()->drawingEnabled());
    send(KLVFormActionEnum::didEndDisplay());
    EXPECT_FALSE(map()->drawingEnabled());

    deliverFrame();
    send(KLVFormActionEnum::select());
    // True means that the snapshot was already in place when the route ran; freezing after the
    // route would give false.
    EXPECT_EQ(router->presentedMaps, std::vector<bool>{true});
    // The router double opens nothing, so the test itself tells the presenter that another map is
    // coming.
    presenter->prepareForPresentingAnotherMap();
    send(KLVFormActionEnum::willDisplay());
    EXPECT_FALSE(map()->drawingEnabled());  // stopped for the other map
}

// The button reports on the spot the widget stands for; "add_report_main" goes first.
TEST_F(WeatherMapWidget, AddReportButtonOpensTheFormForTheWidgetsSpot) {
    struct Case {
        const char* name;
        std::int32_t status;
        bool catalogueHasDefault;
        // The spots expected at the router. An empty list also means that no event may be logged.
        std::vector<std::string> opened;
    };
    const Case cases[] = {{"nearby spot", 4, true, {"7"}},
                          {"no permission: the default spot", 2, true, {"23140"}},
                          {"no permission, no default spot: nothing", 2, false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before start, since all cases share one presenter and interactor.
        status = c.status;
        catalogueHasDefault = c.catalogueHasDefault;
        router->addReportSpots.clear();
        std::vector<std::string> events;
        (void)KLVEventLoggerNew::logger();
        // The sink belongs to the logger and not to the fixture, so it is set for each case. Only
        // the event names are kept.
        KLVEventLoggerNew::setEventSink(
            [&events](const std::string& name, Date, const nlohmann::json&) { events.push_back(name); });
        presenter->start();
        pump();
        send(KLVFormActionEnum::buttonDidPress(), KLVWeatherMapWidgetModelBuilder::kAddReportButtonID);
        // The sink refers to this pass's vector, so it must be gone before the vector is.
        KLVEventLoggerNew::setEventSink(nullptr);
        EXPECT_EQ(router->addReportSpots, c.opened);
        EXPECT_EQ(std::count(events.begin(), events.end(), "add_report_main"), c.opened.empty() ? 0 : 1);
        // Ends this case's run so that the next start takes effect with its own status.
        presenter->stop();
    }
}

// The widget's rows under the home screen's "what is" banner, drawn to weather-map-widget.png.
TEST_F(WeatherMapWidget, RowsDrawUnderTheWhatIsBanner) {
    KlvWhatIsBannerCell::registerDefaultRow();
    presenter->start();
    pump();
    deliverFrame();
    auto banner = std::make_shared<KlvWhatIsBannerViewModel>("What is\n**KELVRAPRO**?",
                                                              Image::named("bannerWhatIs"), KlvWhatIsBannerType::Default);
    banner->setIdentifier("KLVWhatIsBanner");
    banner->style = KlvWhatIsBannerStyle::onMainDefaultStyle();
    std::vector<KLVBaseViewModelPtr> rows{banner};
    for (const auto& row : *presenter->viewModels()) rows.push_back(row);
    auto list = std::make_shared<KLVBaseFormViewController>();
    window = std::make_shared<Window>(Rect(0, 0, 375, 480));
    window->setRootViewController(list);
    window->makeKeyAndVisible();
    list->setViewModels(KLVMakeViewModelArray(rows));
    // Ten steps of 1/60 s, about 0.17 s in all, each followed by a pump, so work queued or timed
    // by showing the list gets its turn.
    for (int i = 0; i < 10; ++i) {
        clock.advance(1.0 / 60);
        pump();
    }
    window->layoutIfNeeded();
    // Asserted and not just expected, as the view's superview is dereferenced below.
    ASSERT_TRUE(map()->view()->window());
    EXPECT_TRUE(map()->drawingEnabled());  // the row came on screen
    EXPECT_TRUE(map()->forecastAnimationManager());
    EXPECT_DOUBLE_EQ(map()->view()->superview()->frame().height(), 206.25);
    EXPECT_TRUE(testing::saveScreen("weather-map-widget.png", renderViewToImage(*window, 2).pngData()));
}

// The interactor's own failures, heard by a recording output.
class RecordingInteractorOutput : public KLVWeatherMapWidgetInteractorOutput {
public:
    std::vector<Error> errors;
    // Counts the frames passed on, to show that a failed load delivers none.
    int frames = 0;
    void didChangeUserLocation(const std::optional<Location>&) override {}
    void didLoadNearbySpot(const std::optional<KLVSpotViewModel>&) override {}
    void didChangeMapData(const GFSMapDataRef&, bool) override { ++frames; }
    void didFailWithError(const Error& error) override { errors.push_back(error); }
};

TEST_F(WeatherMapWidget, FailuresEndTheLoadAndReachTheOutput) {
    auto output = std::make_shared<RecordingInteractorOutput>();
    // Takes the presenter's place, so what is recorded comes straight from the interactor.
    interactor->output = output;
    interactor->start();
    // The request is there as soon as start returns, with no pump. An empty list of dates leaves
    // no frame to ask for and counts as a failure.
    adapter->dates.back().completion(false, {});
    pump();
    ASSERT_EQ(output->errors.size(), 1u);
    EXPECT_EQ(output->errors[0].domain, "NSCocoaErrorDomain");
    EXPECT_EQ(output->errors[0].code, 2147483647);
    EXPECT_EQ(output->errors[0].description, "Unknown error");
    // The flag has to be cleared on failure too, or the next start would be taken for one already
    // loading.
    EXPECT_FALSE(interactor->isLoading());

    interactor->start();  // loads again
    ASSERT_EQ(adapter->dates.size(), 2u);
    adapter->dates.back().completion(false, {Date(1'700'000'000)});
    // The dates succeed this time and the frame fails; its error reaches the output with its own
    // code, not as the unknown error above.
    adapter->frames.back().error(Error::make("net", -1009, "offline"));
    pump();
    ASSERT_EQ(output->errors.size(), 2u);
    EXPECT_EQ(output->errors[1].code, -1009);
    EXPECT_FALSE(interactor->isLoading());
    EXPECT_EQ(output->frames, 0);
}

}  // namespace
}  // namespace kelvra

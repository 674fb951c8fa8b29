// The map module from the view's first event to the drawn frame, against the development backend:
// dates and frames, failures and their retry, quick date picks, periods, layers and models, and
// the offline pack.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../map_frame_bytes.h"
#include "../map_module_fixture.h"
#include "app/core/yq_session.h"
#include "app/data/klv_persistent_cache.h"
#include "app/data/kws_request.h"
#include "app/data/kws_web_service.h"
#include "app/map/klv_map_forecast_adapter.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "app/offline/klv_offline_map_forecast_service.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "app/stations/klv_meteostation_service.h"
#include "devbackend_fixture.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/url_session.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using maptest::secondsOf;

// The one moment shared by both sides of a flow: options() gives it to the backend as its present,
// and the fixture's virtual clock starts from it. Pack dates are offsets from it, for example
// kFlowNow + 3 * 3600 = 1718010800.
constexpr double kFlowNow = 1718000000;

// Asks the development backend to fail one request: HTTP status 500 and a body that does not parse.
class FaultedRequest final : public KwsRequestI {
public:
    explicit FaultedRequest(KwsRequestRef origin) : origin_(std::move(origin)) {}
    // The origin builds the request and a header is all that is added, so URL and body still carry
    // the method and user that received() looks for. If the origin cannot build its request, its
    // error is returned as it is.
    Result<net::URLRequest> urlRequest() const override {
        auto request = origin_->urlRequest();
        if (request) request->setValue("status=500,malformed", "X-Devbackend-Fault");
        return request;
    }

private:
    KwsRequestRef origin_;
};

// The transport over a URL session; requests of the method named by `setFault` fail at the backend.
class FaultingWebService final : public KwsWebService {
public:
    FaultingWebService() : origin_(net::URLSession::create(net::URLSessionConfiguration()), 20, nullptr) {}

    // Applies to requests executed after the call; one already handed to origin_ keeps its fate. A
    // new name replaces the former one, and an empty string ends the failures.
    void setFault(std::string method) {
        std::lock_guard lock(mutex_);
        fault_ = std::move(method);
    }
    Promise<KwsWebResponse> execute(const KwsRequestRef& request, ProgressBlock progress, double priority) override {
        std::string fault;
        {
            // The lock covers just the copy, so building and sending the request happen with the
            // mutex free and setFault does not wait for them.
            std::lock_guard lock(mutex_);
            fault = fault_;
        }
        auto url = request->urlRequest();
        // The empty check has to stay: without a name the needle would be the bare "method=" and
        // match any request that names a method. A request that could not be built also skips the
        // search and goes to origin_.
        if (!fault.empty() && url) {
            const std::string body(url->httpBody.begin(), url->httpBody.end());
            const std::string needle = "method=" + fault;
            // Looks in both the URL and the body, so it does not matter whether the parameters
            // travel in the query or in a form. The match is by substring, so pass the full method
            // name.
            if (url->url.find(needle) != std::string::npos || body.find(needle) != std::string::npos) {
                // The caller's request is wrapped, not changed: the same object executed again
                // after setFault("") goes out without the header.
                return origin_.execute(std::make_shared<FaultedRequest>(request), std::move(progress), priority);
            }
        }
        return origin_.execute(request, std::move(progress), priority);
    }

private:
    KwsWebServiceOnUrlSession origin_;
    std::mutex mutex_;
    std::string fault_;
};

// One backend serves the suite; each test's requests carry a user of its own, so that a request
// of an earlier test still on its way is not counted for the next one. The backend keeps nothing a
// flow changes: its failures are asked for per request.
class MapModuleFlows : public maptest::MapModuleFixture {
protected:
    // Used for the suite's backend and for those that single tests start themselves, so that all
    // of them count time from the same moment as the virtual clock.
    static testing::DevBackendOptions options() {
        testing::DevBackendOptions o;
        o.now = kFlowNow;
        return o;
    }
    static void SetUpTestSuite() { shared = std::make_unique<testing::DevBackendProcess>(options()); }
    // Ends the process with the suite instead of leaving it to the destruction of statics at
    // program exit.
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override {
        // The base goes first: it clears the stored map settings and sets resolution 1, which
        // would overwrite the 0 set below if it ran afterwards.
        MapModuleFixture::SetUp();
        // The flows do not depend on a frame's size: the smallest frames cost the backend least.
        YQSession::session()->setMapResolution(0);
        useBackend(*shared);
        user = std::string("u-map-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The callback keeps its own copy of the name and does not reach into the fixture. The
        // same name is what received() filters by.
        KwsRequestInjectKelvraParams::setSharedGetUserId([id = user] { return id; });
        // installPack writes through std::ofstream, which creates a file but not the directories
        // above it.
        std::filesystem::create_directories(offline->forecastRootDir());
    }
    void TearDown() override {
        // Both hooks are static and outlive the fixture, so they are cleared before the base
        // undoes its own part; a later test would otherwise inherit this one's address and user.
        KlvOnlineMapForecastConstants::setSharedKelvraUrl(nullptr);
        KwsRequestInjectKelvraParams::setSharedGetUserId(nullptr);
        MapModuleFixture::TearDown();
    }

    KLVNewMapServices services() { return {detector, offline, adapter, stations}; }

    // A world forecast pack of one date, with its frame on disk.
    void installPack(Date date) {
        const net::Data bytes = testing::devBackendWindFrame(date.seconds);
        // The stream is a temporary that closes at the end of this statement, so the whole frame
        // is on disk before the pack that lists its date is announced. Binary mode keeps the bytes
        // unchanged.
        std::ofstream(offline->p_filePathForDate(date), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        offline->p_updateWorldForecastPack(
            std::make_shared<const KLVOfflineMapForecast>(KLVOfflineMapForecast().mutateWithDates({date})));
    }

    // Points the module at a backend, its journal emptied.
    void useBackend(testing::DevBackendProcess& serving) {
        // Not owned. A test that passes a process of its own must not call received() once that
        // process has gone out of scope.
        backend = &serving;
        backend->clearReceivedRequests();
        const std::string rpc = backend->baseURL() + "/apiV9.php";
        // The address is captured by value, so the callback stays usable apart from the local
        // string and the backend object.
        KlvOnlineMapForecastConstants::setSharedKelvraUrl([rpc] { return rpc; });
    }

    // The parameters of this test's requests of one method, in arrival order.
    std::vector<nlohmann::json> received(const std::string& method) {
        std::vector<nlohmann::json> mine;
        // Emptying the journal does not stop a late request of an earlier test from arriving,
        // hence the filter by user. A request without userID reads as "" and is skipped. Callers
        // that take back() or [0] need at least one matching request to have arrived.
        for (auto& params : backend->receivedParams(method)) {
            if (params.value("userID", "") == user) mine.push_back(std::move(params));
        }
        return mine;
    }

    // The development backend draws accumulation periods of up to 240 hours: slow on a busy machine.
    bool waitFor(const std::function<bool()>& condition) { return RunLoop::runUntil(condition, 30); }
    // Looks at the present state, not at a change of it: a pick must already have moved the module
    // out of the awaited state when this is called. The view's flag is checked too, so that the
    // date strip has also finished.
    bool waitForState(std::int64_t loadingState) {
        return waitFor([&] { return presenter->mapState()->loadingState() == loadingState && !view->datesLoading; });
    }
    // Ready, and the first frame drawn.
    void openMap() {
        // The start of each flow: the module is wired earlier, but it loads nothing for a test
        // until this event.
        view->output->didTriggerViewReadyEvent();
        // A failed ASSERT leaves openMap, not the test that called it.
        ASSERT_TRUE(waitFor([&] { return view->frame != nullptr; }));
        // Lets the work queued behind the frame finish before a test reads or clears the log.
        pump();
    }
    // The lines come without their "view " prefix, which is why the expected lists do not have it.
    std::vector<std::string> viewLines() const { return log->with("view"); }
    // The notices of failed loads that name the server's failure.
    std::size_t loadFailureNotices() const { return log->with("view showLoadFailure").size(); }
    // Needs the dates to be loaded and the index to be within them, as at() throws beyond the end.
    Date dateAt(std::size_t index) const { return presenter->mapState()->dates()->at(index); }

    static inline std::unique_ptr<testing::DevBackendProcess> shared;
    // Retry delays pass by advance(), not by waiting. Declared ahead of the services and the
    // presenter, it is in force while they are built and is destroyed after them.
    testing::ScopedVirtualClock clock{kFlowNow};
    testing::DevBackendProcess* backend = nullptr;
    std::string user;
    // Has to precede the online and offline services, which are built on paths below it.
    testing::TempDir root{"kelvra-map-module"};
    // One transport for the map and the stations, so a single setFault reaches the requests of
    // either.
    std::shared_ptr<FaultingWebService> web = std::make_shared<FaultingWebService>();
    std::shared_ptr<KlvOnlineMapForecastService> online =
        std::make_shared<KlvOnlineMapForecastService>(web, std::make_shared<KLVPersistentCache>(root.path() / "cache"));
    std::shared_ptr<KLVOfflineModeDetector> detector = std::make_shared<KLVOfflineModeDetector>(false);
    std::shared_ptr<KLVOfflineMapForecastService> offline =
        std::make_shared<KLVOfflineMapForecastService>(root.path() / "offline");
    std::shared_ptr<KLVMapForecastAdapter> adapter = std::make_shared<KLVMapForecastAdapter>(detector, offline, online);
    std::shared_ptr<KlvMeteostationService> stations = std::make_shared<KlvMeteostationService>(web);
    // Last on purpose: members are initialised in order of declaration, and services() reads the
    // four services above. The wiring therefore happens before SetUp, when neither the backend's
    // address nor the user is set, so nothing may be requested until a test sends the ready event.
    std::shared_ptr<KLVNewMapPresenter> presenter = wire(services());
};

TEST_F(MapModuleFlows, ViewReadyLoadsTheDatesThenTheFirstFrame) {
    // Replaces the 0 from SetUp, because the frame request is checked for the type that goes with
    // resolution 1, "mid".
    YQSession::session()->setMapResolution(1);
    openMap();
    const Date first = dateAt(0);
    // The order is the point: the strip finishes and a date is chosen before the frame starts
    // loading, and loading stops before the frame is handed over.
    EXPECT_EQ(viewLines(), (std::vector<std::string>{"startLoadingDates", "stopLoadingDates", "date " + secondsOf(first),
                                                     "startLoading", "stopLoading", "frame layer 0"}));
    EXPECT_EQ(presenter->mapState()->loadingState(), KLVMapLoadingStateLoaded);
    EXPECT_EQ(maptest::RecordingMapView::itemIDs(view->layers), (std::vector<std::string>{"0", "4", "2", "1"}));
    EXPECT_EQ(maptest::RecordingMapView::itemIDs(view->models), (std::vector<std::string>{"1", "6", "5", "10"}));
    EXPECT_EQ(view->models->selectedItemIDs, std::set<std::string>{"1"});
    EXPECT_TRUE(view->burbs);

    const auto frames = received("mapDataPng");
    // ASSERT and not EXPECT, since the element is read right after.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].value("ts", ""), secondsOf(first));
    EXPECT_EQ(frames[0].value("parameter", ""), "wind");
    EXPECT_EQ(frames[0].value("model", ""), "gfs27");
    EXPECT_EQ(frames[0].value("type", ""), "mid");

    EXPECT_EQ(log->count("identity new add number_of_map_view=1"), 1u);
    // The values are 0 because the base fixture's reader answers 0 for any flag. Each flag is
    // expected once through either identity channel.
    for (const char* name : {"ab_colored_pins_on_map", "ab_tips_on_sport_filter", "ab_select_color_profile_through_models"}) {
        EXPECT_EQ(log->count(std::string("identity old ") + name + "=0"), 1u) << name;
        EXPECT_EQ(log->count(std::string("identity new ") + name + "=0"), 1u) << name;
    }
}

TEST_F(MapModuleFlows, AFrameFailureShowsTheNoticeAndAsksForTheSameDateFiveSecondsLater) {
    // Just the frames fail: the dates still load, so dateAt(0) can be read below.
    web->setFault("mapDataPng");
    view->output->didTriggerViewReadyEvent();
    ASSERT_TRUE(waitFor([&] { return loadFailureNotices() > 0; }));
    // The server answered: the notice names its failure, not a missing connection.
    EXPECT_EQ(log->count("view showNoInternetConnection"), 0u);
    EXPECT_NE(log->with("view showLoadFailure")[0], "view showLoadFailure ");
    const Date first = dateAt(0);
    // The state stays at the frame step, so the retry repeats the frame request and not the dates.
    EXPECT_EQ(presenter->mapState()->loadingState(), KLVMapLoadingStateFrame);
    EXPECT_TRUE(presenter->mapState()->lastError());
    EXPECT_EQ(received("mapDataPng").size(), 1u);

    // Just short of the five seconds. Together with the 0.2 below it makes 5.1, so the two steps
    // enclose the moment of the retry.
    clock.advance(4.9);
    pump();
    EXPECT_EQ(received("mapDataPng").size(), 1u);

    // Lifted before the clock moves on, because the transport reads the fault when the retry is
    // executed.
    web->setFault("");
    clock.advance(0.2);
    ASSERT_TRUE(waitFor([&] { return view->frame != nullptr; }));
    const auto frames = received("mapDataPng");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].value("ts", ""), secondsOf(first));
    EXPECT_EQ(presenter->mapState()->loadingState(), KLVMapLoadingStateLoaded);
    EXPECT_FALSE(presenter->mapState()->lastError());
}

TEST_F(MapModuleFlows, ADatesFailureAsksForTheDatesAgain) {
    web->setFault("getTimePeriod");
    view->output->didTriggerViewReadyEvent();
    ASSERT_TRUE(waitFor([&] { return loadFailureNotices() > 0; }));
    EXPECT_EQ(presenter->mapState()->loadingState(), KLVMapLoadingStateDates);

    web->setFault("");
    clock.advance(5);
    ASSERT_TRUE(waitFor([&] { return view->frame != nullptr; }));
    // The failed request counts as well: it reached the backend, which journalled it and answered
    // with the error.
    EXPECT_EQ(received("getTimePeriod").size(), 2u);
}

TEST_F(MapModuleFlows, AStoppedBackendShowsNoConnectionAndKeepsTrying) {
    testing::DevBackendProcess own(options());  // the suite's one keeps serving
    // The address is taken while the process runs; after the stop the requests go where nobody
    // answers, which is a missing connection and not a server failure.
    useBackend(own);
    ASSERT_EQ(own.stop(), 0);
    view->output->didTriggerViewReadyEvent();
    ASSERT_TRUE(waitFor([&] { return log->count("view showNoInternetConnection") > 0; }));
    EXPECT_EQ(loadFailureNotices(), 0u);
    EXPECT_EQ(presenter->mapState()->loadingState(), KLVMapLoadingStateDates);
    clock.advance(5);
    // The log folds equal neighbours, so a second notice is counted only if another line came
    // between the two.
    EXPECT_TRUE(waitFor([&] { return log->count("view showNoInternetConnection") > 1; }));

    // Released, the module tries once more and ends: no retry is left for the next test.
    std::weak_ptr<KLVNewMapPresenter> weak = presenter;
    // Both references have to go, as the view holds the module through its output. The pending
    // retry keeps the presenter until the clock reaches it.
    presenter.reset();
    view.reset();
    clock.advance(5);
    EXPECT_TRUE(waitFor([&] { return weak.expired(); }));
}

TEST_F(MapModuleFlows, TwoFailuresWithinFiveSecondsLeaveOneRetry) {
    web->setFault("getTimePeriod");
    view->output->didTriggerViewReadyEvent();
    ASSERT_TRUE(waitFor([&] { return loadFailureNotices() > 0; }));
    clock.advance(2);
    // Another model: its dates fail too, 2 s after the first failure.
    view->output->didSelectForecastModel(KLVSegmentItemViewModel("6", std::nullopt, std::nullopt));
    // The journal grows when the request arrives, before its answer is handled. Waiting for the
    // error too makes sure the second retry is scheduled before the clock moves.
    ASSERT_TRUE(waitFor([&] { return received("getTimePeriod").size() == 2 && presenter->mapState()->lastError(); }));
    pump();

    clock.advance(3.1);  // the first retry would have fired here
    pump();
    EXPECT_EQ(received("getTimePeriod").size(), 2u);
    // Counted from the first failure this is 2 + 3.1 + 2 = 7.1 s. The second failure came at 2 s,
    // so its retry is due at 7 s and has now fired.
    clock.advance(2);
    EXPECT_TRUE(waitFor([&] { return received("getTimePeriod").size() == 3; }));

    // The retries go on while the failures do; none is left pending once a load succeeds.
    ASSERT_TRUE(waitFor([&] { return presenter->mapState()->lastError().has_value(); }));
    web->setFault("");
    // Fires the retry left by the third failure, this time with the fault lifted.
    clock.advance(5);
    ASSERT_TRUE(waitFor([&] { return view->frame != nullptr; }));
}

TEST_F(MapModuleFlows, AModuleReleasedDuringAPendingRetrySendsOneRequestThenNothing) {
    web->setFault("getTimePeriod");
    view->output->didTriggerViewReadyEvent();
    ASSERT_TRUE(waitFor([&] { return loadFailureNotices() > 0; }));
    std::weak_ptr<KLVNewMapPresenter> weak = presenter;
    presenter.reset();
    view.reset();
    EXPECT_FALSE(weak.expired());  // the pending retry holds it

    clock.advance(5);
    // The fault is still on, so this request fails too; the checks below show that its failure
    // schedules nothing more.
    ASSERT_TRUE(waitFor([&] { return received("getTimePeriod").size() == 2; }));
    EXPECT_TRUE(weak.expired());
    // Room for six more retries at five seconds each, had they gone on.
    clock.advance(30);
    pump();
    EXPECT_EQ(received("getTimePeriod").size(), 2u);
}

TEST_F(MapModuleFlows, TwoQuickDatePicksEndWithOneStopNoticeAndTheSecondFrame) {
    openMap();
    const Date third = dateAt(2), fourth = dateAt(3);
    // Counts below cover the two picks alone, without the lines of the opening.
    log->lines.clear();
    // Nothing is pumped between the picks, so the second one arrives while the first is still
    // loading and replaces it.
    view->pickDateItem(secondsOf(third));
    view->pickDateItem(secondsOf(fourth));
    ASSERT_TRUE(waitForState(KLVMapLoadingStateLoaded));
    pump();
    EXPECT_EQ(log->count("view stopLoading"), 1u);
    EXPECT_EQ(log->with("view frame").size(), 1u);
    EXPECT_EQ(view->selectedDate, fourth);
    ASSERT_TRUE(view->frame->fromDate());
    EXPECT_NEAR(view->frame->fromDate()->seconds, fourth.seconds, 60);  // a single-precision header
}

TEST_F(MapModuleFlows, AccumulationPeriodsAskForWholeHoursWithoutAStartNotice) {
    // A backend of its own: the sum of 240 hours it is still drawing for a replaced pick ends with it.
    testing::DevBackendProcess own(options());
    useBackend(own);
    openMap();
    log->lines.clear();
    view->output->didSelectParameterModel(KLVSegmentItemViewModel("1", std::nullopt, std::nullopt));
    ASSERT_TRUE(waitForState(KLVMapLoadingStateLoaded));
    // The first period is the next 12 hours, not the first of the ten.
    EXPECT_EQ(view->selectedDate, Date(43200));
    EXPECT_EQ(received("mapDataPng").back().value("period", ""), "12");
    EXPECT_EQ(received("mapDataPng").back().value("parameter", ""), "prate");

    // Each pick replaces the period still loading: only the last one's frame arrives.
    const struct {
        // The strip's identifier in seconds; the period is the same span in hours with its sign
        // kept: 864000 / 3600 = 240 and -86400 / 3600 = -24.
        const char* item;
        const char* period;
    } picks[] = {{"864000", "240"}, {"-43200", "-12"}, {"-86400", "-24"}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.item);
        view->pickDateItem(pick.item);
        // Checked without pumping: the choice shows at once, before its frame is asked for.
        EXPECT_EQ(view->selectedDate, Date(std::stod(pick.item)));
        // Waits for the request to arrive before the next pick, so that each period is seen by the
        // backend even though its frame may be dropped.
        ASSERT_TRUE(waitFor([&] { return received("mapDataPng").back().value("period", "") == pick.period; }));
    }
    ASSERT_TRUE(waitForState(KLVMapLoadingStateLoaded));
    pump();
    EXPECT_EQ(log->count("view startLoading"), 0u);
    // One stop for the first period and one for the last pick. They stay two lines in the log
    // because the first frame's line stands between them.
    EXPECT_EQ(log->count("view stopLoading"), 2u);
    EXPECT_EQ(log->with("view frame"), (std::vector<std::string>{"layer 1", "layer 1"}));
}

TEST_F(MapModuleFlows, APrecipitationLayerNarrowsTheModelsToOne) {
    YQSession::session()->setForecastModelType(KLVForecastModelTypeECMWF);
    openMap();
    EXPECT_EQ(received("getTimePeriod").back().value("model", ""), "ecmwf");
    view->output->didSelectParameterModel(KLVSegmentItemViewModel("2", std::nullopt, std::nullopt));
    // Read straight after the call, with no pumping in between.
    EXPECT_EQ(YQSession::session()->forecastModelType(), 1u);  // stored before the dates are asked for
    ASSERT_TRUE(waitForState(KLVMapLoadingStateLoaded));
    EXPECT_EQ(maptest::RecordingMapView::itemIDs(view->models), std::vector<std::string>{"1"});
    EXPECT_FALSE(view->burbs);
    EXPECT_EQ(received("mapDataPng").back().value("parameter", ""), "prate-hour");
    // The lines match as a whole, so the two counts are separate: one for the analytics worker,
    // one for the new logger's sink.
    EXPECT_EQ(log->count("event map_layer_selected_prate_hour"), 1u);
    EXPECT_EQ(log->count("event new map_layer_selected_prate_hour"), 1u);

    view->output->didSelectParameterModel(KLVSegmentItemViewModel("0", std::nullopt, std::nullopt));
    ASSERT_TRUE(waitForState(KLVMapLoadingStateLoaded));
    // Going back to the wind layer does not bring the earlier ECMWF choice back: the narrowed
    // model stays stored.
    EXPECT_EQ(YQSession::session()->forecastModelType(), 1u);
    EXPECT_EQ(view->models->selectedItemIDs, std::set<std::string>{"1"});
}

TEST_F(MapModuleFlows, PackDatesRefuseOtherModels) {
    const Date packDate(kFlowNow + 3 * 3600);
    installPack(packDate);
    YQSession::session()->setForecastModelType(KLVForecastModelTypeECMWF);
    auto offlineDetector = std::make_shared<KLVOfflineModeDetector>(true);
    // The adapter is rebuilt as well, since it keeps the detector it was given; the module and its
    // adapter must agree on being offline.
    adapter = std::make_shared<KLVMapForecastAdapter>(offlineDetector, offline, online);
    // Replaces the presenter and the view from the member initialisers, so it has to come before
    // openMap.
    presenter = wire({offlineDetector, offline, adapter, stations});
    openMap();
    EXPECT_EQ(presenter->mapState()->dates(), std::vector<Date>{packDate});
    EXPECT_TRUE(view->datesFromOffline);
    EXPECT_EQ(YQSession::session()->forecastModelType(), 1u);
    // The frame was drawn from the pack's file; no frame request reached the backend.
    EXPECT_TRUE(received("mapDataPng").empty());

    view->output->didSelectForecastModel(KLVSegmentItemViewModel("6", std::nullopt, std::nullopt));
    pump();
    const auto events = log->with("event");
    // Lines from the new logger would appear here as "new ...", so the list also shows that these
    // two events go through the analytics worker alone.
    EXPECT_EQ(events, (std::vector<std::string>{"map_model_cant_select_in_offline", "map_model_cant_select_in_offline_ecmwf"}));
    EXPECT_EQ(YQSession::session()->forecastModelType(), 1u);
    EXPECT_EQ(view->models->selectedItemIDs, std::set<std::string>{"1"});
    EXPECT_EQ(log->with("popup"),
              std::vector<std::string>{"alert " + localizedString("map_models_cant_select_model_in_offline")});
}

TEST_F(MapModuleFlows, AnOfflineNoticeReloadsTheDatesFromAPackOnly) {
    openMap();
    // Remembered to show at the end that the pack's dates came without another request.
    const auto askedOnline = received("getTimePeriod").size();
    detector->p_unreachable();  // no pack: nothing
    pump();
    EXPECT_FALSE(presenter->mapState()->isDatesFromOffline());
    // Back online first, so that the next p_unreachable is again a change to offline and not a
    // repeat.
    detector->p_reachable();
    pump();

    const Date packDate(kFlowNow + 3 * 3600);
    installPack(packDate);
    detector->p_unreachable();
    // The frame alone would prove nothing, as openMap has already set one; the offline flag and
    // the loaded state tell that the pack's load is complete.
    ASSERT_TRUE(waitFor([&] { return presenter->mapState()->isDatesFromOffline() && view->frame &&
                                     presenter->mapState()->loadingState() == KLVMapLoadingStateLoaded; }));
    EXPECT_EQ(presenter->mapState()->dates(), std::vector<Date>{packDate});
    EXPECT_TRUE(view->datesFromOffline);
    EXPECT_EQ(received("getTimePeriod").size(), askedOnline);
}

TEST_F(MapModuleFlows, APinnedStationShowsItsLatestWind) {
    openMap();
    KLVSpotViewModel station;
    station.ID = "1";
    station.type = KLVSpotViewModelTypeMeteostation;
    station.name = "Station";
    station.simplifiedName = "Station";
    view->output->didTapOnSpot(station);
    ASSERT_TRUE(view->pinDetails);
    // The pin opens at once in its loading state, before any reading has arrived.
    EXPECT_TRUE(view->pinDetails->isLoading);
    ASSERT_TRUE(waitFor([&] { return view->pinDetails && !view->pinDetails->isLoading; }));
    EXPECT_EQ(view->pinDetails->dataType, KLVMapSpotDetailViewModel::kDataTypeWind);
    EXPECT_GT(view->pinDetails->windSpeed, 0);
    EXPECT_EQ(received("getMeteostationData").back().value("meteostationID", ""), "1");

    // Another station: the readings of the first are not shown for it, even when its load fails.
    web->setFault("getMeteostationData");
    station.ID = "2";
    view->output->didTapOnSpot(station);
    ASSERT_TRUE(waitFor([&] { return received("getMeteostationData").size() == 2; }));
    pump();
    EXPECT_TRUE(view->pinDetails->isLoading);
    EXPECT_EQ(view->pinDetails->dataType, 0u);
}

}  // namespace
}  // namespace kelvra

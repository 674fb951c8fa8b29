// The today forecast widget module: its states as rows for the host, the remote small-widget flag,
// the gear's sheet and the search screen's answers, the error banner, selection, the 600 s rebuild
// that ends with the presenter, states that arrive off the main thread, and its rows in a real list.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../spots_list/spots_list_support.h"
#include "app/categories/foundation_helpers.h"
#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/klv_form_ddm.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "app/widgets/today/cells/klv_weekly_weather_cell.h"
#include "app/widgets/today/module/klv_today_forecast_widget.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using spots_list_test::sendRowAction;

// Hands out a promise that stays pending and keeps a copy of it. A test settles the stored copy
// later, which also settles the one the service got. `promises.size()` is therefore the number of
// requests made so far.
class TodayExecutor final : public KLVForecastQueryExecutorI {
public:
    KLVForecastPromise executeQuery(const KLVForecastQueryRef&) override {
        promises.emplace_back();
        return promises.back();
    }
    std::vector<KLVForecastPromise> promises;
};

// Shows nothing and keeps the titles and index block of the latest action sheet. A call of
// `press(i)` plays the tap on title i. A later sheet replaces both, so a press goes to the sheet
// asked for last.
class SheetRouter final : public KLVPopupRouterInput {
public:
    void showGlobalThrobber() override {}
    void hideGlobalThrobber() override {}
    void showErrorAlertWithDetails(const std::optional<std::string>&) override {}
    void showErrorAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&) override {}
    void showErrorAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                                 KLVPopupRouterBlock) override {}
    void showAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                            const std::optional<std::string>&, KLVPopupRouterBlock, KLVPopupRouterBlock) override {}
    void showActionSheetWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                                  const std::vector<std::string>& titles, KLVPopupRouterIndexBlock block,
                                  KLVPopupRouterBlock) override {
        sheetTitles = titles;
        press = std::move(block);
    }
    std::vector<std::string> sheetTitles;
    KLVPopupRouterIndexBlock press;
};

// Writes navigation down as words in `calls`, in the order it was asked for, so one comparison
// covers which screens were opened and when. The search delegate is held weakly here, so this fake
// does not keep the presenter alive.
class ScreenRouter final : public KLVTodayForecastWidgetRouterInput {
public:
    void showSpotDetailsForSpot(const KLVSpotViewModel& spot) override { calls.push_back("spot " + spot.ID); }
    void presentSettings() override { calls.push_back("settings"); }
    void presentSearchSpotWithDelegate(std::weak_ptr<KLVSearchModuleOutput> delegate) override {
        searchDelegate = delegate;
        calls.push_back("search");
    }
    void popSearchViewController() override { calls.push_back("pop"); }
    std::vector<std::string> calls;
    std::weak_ptr<KLVSearchModuleOutput> searchDelegate;
};

// Stores the presenter's list at each reload, so `lists.size()` counts the reloads and `lists[i]`
// is what reload i showed.
class TodayHost final : public KLVMainWidgetOutput {
public:
    void widgetDidReloadViewModels(KLVMainWidgetInput& widget) override { lists.push_back(widget.viewModels()); }
    void widgetAddChildViewController(const std::shared_ptr<ViewController>&) override {}
    void widgetPresentingMap() override {}
    std::vector<KLVViewModelArray> lists;
};

// The one spot this fixture knows, by ID and as the nearest. It lies at (45, 10), about 111 m
// south of the position `make` reports, well inside the five kilometres within which the service
// accepts a nearest spot.
KLVSpotViewModel storedSpot() {
    KLVSpotViewModel spot;
    spot.ID = "7";
    spot.name = "Lago";
    spot.lat = 45;
    spot.lon = 10;
    spot.timeZoneName = "Europe/Rome";
    return spot;
}

// Hourly points from 30 hours before now to 144 hours after it, 175 in total. They are laid out
// around the present, so both the day row and the week row find data whatever the date of the run.
GFSDataStoragePtr dayOfForecast() {
    GFSDataStorageBuilder builder;
    const double now = Date::now().timeIntervalSince1970();
    for (int h = -30; h <= 24 * 6; ++h) {
        builder.addGFSDataItem(std::make_shared<GFSDataItem>(
            Date(now + h * 3600.0),
            std::vector<KLVForecastParameter>{{KLVForecastModelTypeGFS27, KLVForecastParameterTypeTemperature, 283},
                                              {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 3.0 + h % 9}}));
    }
    return builder.build();
}

// Returns null both when there is no list at all and when no row has the ID, so a test can ask
// before the first reload. With duplicate IDs the first row wins.
KLVBaseViewModelPtr rowWithID(const KLVViewModelArray& rows, const std::string& id) {
    if (rows)
        for (const auto& row : *rows)
            if (row->identifier() == id) return row;
    return nullptr;
}

// Runs the real service, interactor and presenter over fake executor, routers and host. The fakes
// belong to the fixture and not to `make`, so their records carry over when a test builds the
// widget a second time.
class TodayForecastWidgetTest : public ::testing::Test {
protected:
    // Runs what earlier tests left on the main run loop, so that it cannot count as work of this
    // one.
    void SetUp() override { RunLoop::runPending(); }
    // Some tests also call this in their body to build the widget again with other settings.
    // Resetting an empty pointer does nothing, so it may run before `make` or twice. The run loop
    // goes last, so that blocks still queued find the objects gone and do not reach the next
    // widget.
    void TearDown() override {
        presenter.reset();
        interactor.reset();
        service.reset();
        RunLoop::runPending();
    }

    // Builds service, interactor and presenter in this order, as each takes the one before.
    // Without a position `deps.location` stays unset, and the service ends up with no nearby spot.
    void make(bool withPosition = true) {
        KLVWeatherWidgetService::Dependencies deps;
        deps.forecastExecutor = executor;
        // Status 3 is one of the two values, with 4, for which the service counts as enabled; with
        // another one it would not look for a place.
        deps.locationStatus = [] { return 3; };
        if (withPosition) deps.location = [] { return std::optional<Location>(Location(45.001, 10)); };
        deps.spotByID = [](const std::string& id) -> std::optional<KLVSpotViewModel> {
            if (id == "7") return storedSpot();
            return std::nullopt;
        };
        deps.findNearbySpot = [](KLVCoordinate2D, KLVWeatherWidgetService::SpotBlock block) { block(storedSpot()); };
        deps.showWeatherWidgetOnMain = [] { return true; };
        deps.defaults = &defaults;
        service = KLVWeatherWidgetService::create(std::move(deps));
        // The nearest spot is answered inside the call but taken over on the main queue. This run
        // puts it in place before the presenter starts.
        RunLoop::runPending();

        KLVTodayForecastWidgetInteractor::Services services;
        services.weatherWidgetService = service;
        services.smallWidgetOnMain = [this] { return smallWidget; };
        // Only records the wish. The service's own setting above is fixed to true, so hiding the
        // widget from the sheet does not disable the service in these tests.
        services.setShowWeatherWidgetOnMain = [this](bool show) { shown.push_back(show); };
        interactor = KLVTodayForecastWidgetInteractor::create(std::move(services));

        KLVTodayForecastWidgetEvents events;
        events.logBoth = [this](const std::string& name) { logged.push_back(name); };
        // The prefix keeps the two kinds of event apart while one list still shows their order.
        events.logOld = [this](const std::string& name) { logged.push_back("old " + name); };
        events.setIdentityOnBoth = [this](const std::string& name, const std::string& value) {
            identities.push_back(name + "=" + value);
        };
        presenter = std::make_shared<KLVTodayForecastWidgetPresenter>(interactor, router, sheet, std::move(events));
        // Closes the circle: the presenter asks the interactor, and the interactor reports states
        // back. It has to be set before `start`, or the first state would have no receiver. This
        // link must not own the presenter, since the rebuild test expects it to die while the
        // interactor lives on.
        interactor->output = presenter;
        presenter->setWidgetOutput(host);
    }
    // Brings the widget to its loaded state: start, let the request go out, answer it, let the
    // answer through. The last promise is the one to settle, because earlier ones may belong to a
    // widget already torn down. A failing ASSERT here leaves this helper but not the calling test.
    void startAndAnswer() {
        presenter->start();
        RunLoop::runPending();
        ASSERT_FALSE(executor->promises.empty());
        executor->promises.back().fulfill(
            std::make_shared<KLVForecastByCoordinateResponse>(dayOfForecast(), nlohmann::json()));
        RunLoop::runPending();
    }

    // The order of these members matters. They are destroyed from the bottom up, so the clock
    // outlives the widget's timers, and `defaults`, which the service holds by pointer, outlives
    // the service. `defaults` also needs `home` to exist for its path.
    testing::ScopedVirtualClock clock;
    testing::TempDir home{"kelvra-today-widget"};
    UserDefaults defaults{home / "defaults.json"};
    std::shared_ptr<TodayExecutor> executor = std::make_shared<TodayExecutor>();
    std::shared_ptr<KLVWeatherWidgetService> service;
    std::shared_ptr<KLVTodayForecastWidgetInteractor> interactor;
    std::shared_ptr<KLVTodayForecastWidgetPresenter> presenter;
    std::shared_ptr<SheetRouter> sheet = std::make_shared<SheetRouter>();
    std::shared_ptr<ScreenRouter> router = std::make_shared<ScreenRouter>();
    std::shared_ptr<TodayHost> host = std::make_shared<TodayHost>();
    bool smallWidget = false;
    std::vector<bool> shown;
    std::vector<std::string> logged;
    std::vector<std::string> identities;
};

// The flag shows up in three places: the height of the loading row (210 or 120), whether the day
// row is there, and the reported identity. The week row stays in both cases.
TEST_F(TodayForecastWidgetTest, SmallWidgetFlagDropsTheTodayBlock) {
    struct Case {
        bool small;
        double loadingHeight;
        bool todayBlock;
        const char* identity;
    };
    for (const auto& c : {Case{false, 210, true, "ab_small_widget_on_main=0"},
                          Case{true, 120, false, "ab_small_widget_on_main=1"}}) {
        SCOPED_TRACE(c.small);
        // Does nothing in the first pass. In the second it drops the first widget before the
        // records are cleared, so that no late reload of the old presenter is counted for the new
        // one.
        TearDown();
        smallWidget = c.small;
        host->lists.clear();
        identities.clear();
        make();
        presenter->start();
        RunLoop::runPending();
        // The loading state accounts for this single reload; the answer below brings the second.
        ASSERT_EQ(host->lists.size(), 1u);
        auto throbber = std::dynamic_pointer_cast<KLVThrobberViewModel>(rowWithID(host->lists[0], KLVTodayForecastThrobberID));
        ASSERT_TRUE(throbber);
        EXPECT_EQ(throbber->style->forcedHeight, c.loadingHeight);

        // The executor is shared by both passes, so in the second one the first promise is the old
        // widget's and only the last belongs to this load.
        executor->promises.back().fulfill(
            std::make_shared<KLVForecastByCoordinateResponse>(dayOfForecast(), nlohmann::json()));
        RunLoop::runPending();
        ASSERT_EQ(host->lists.size(), 2u);
        EXPECT_EQ(rowWithID(host->lists[1], KLVTodayForecastDayWeatherID) != nullptr, c.todayBlock);
        EXPECT_TRUE(rowWithID(host->lists[1], KLVTodayForecastWeekWeatherID));
        EXPECT_EQ(identities.back(), c.identity);

        // Hidden for a while, or a load that failed: the size is not reported as small meanwhile.
        const auto reported = identities.size();
        presenter->didUpdateState(nullptr);
        presenter->didUpdateState(KLVTodayForecastState::withError(Error::make("test", 1, "cut")));
        RunLoop::runPending();
        EXPECT_EQ(identities.size(), reported);
    }
}

// Index 0 of the sheet hides the widget, 1 opens the settings, 2 opens the search, and 3 returns
// to the current location. The fourth title appears only while a spot is picked, so the sheet has
// three titles before the choice and four after it.
TEST_F(TodayForecastWidgetTest, SheetOffersCurrentLocationOnlyForAChosenSpot) {
    make();
    startAndAnswer();
    auto header = rowWithID(presenter->viewModels(), KLVTodayForecastSpotTitleID);
    ASSERT_EQ(sendRowAction(header, KLVDetailedLabelActions::pressOnArrrow()), 1);
    EXPECT_EQ(sheet->sheetTitles.size(), 3u);

    sheet->press(2);
    EXPECT_EQ(router->calls.back(), "search");
    EXPECT_EQ(router->searchDelegate.lock(), presenter);
    KLVSearchModuleInput search;
    // Here the test plays the search screen. The presenter must store the ID as the service's
    // forced spot and close the search by itself.
    presenter->searchModuleDidSelectSpotID(search, "7");
    RunLoop::runPending();
    EXPECT_EQ(service->forceSpotID(), "7");
    EXPECT_EQ(router->calls.back(), "pop");

    // The header is looked up again because the choice may have replaced the rows. Until this
    // action asks for a new sheet, `press` still holds the block of the three-title one.
    sendRowAction(rowWithID(presenter->viewModels(), KLVTodayForecastSpotTitleID), KLVDetailedLabelActions::pressOnArrrow());
    ASSERT_EQ(sheet->sheetTitles.size(), 4u);
    EXPECT_EQ(sheet->sheetTitles[3], localizedString("main_today_widget_use_current_location"));
    sheet->press(3);
    RunLoop::runPending();
    EXPECT_FALSE(service->forceSpotID());

    // The block of the last sheet can be called again, so presses 3, 1 and 0 all go to the same
    // four-title sheet.
    sheet->press(1);
    EXPECT_EQ(router->calls.back(), "settings");
    const auto reloads = host->lists.size();
    sheet->press(0);
    EXPECT_EQ(shown, std::vector<bool>{false});
    EXPECT_EQ(host->lists.size(), reloads + 1) << "the list is handed over again";
    // One event for each step that sends one, in the order of the steps above, from opening the
    // search to hiding the widget.
    EXPECT_EQ(logged, (std::vector<std::string>{"weather_widget_will_change_spot", "weather_widget_did_change_spot",
                                                "weather_widget_did_use_location", "weather_widget_open_settings",
                                                "weather_widget_disable_from_gear"}));
}

// The service can only be pinned to a spot ID, and neither of these answers gives one. Both close
// the search, hence two pops, and leave the place and its forecast alone.
TEST_F(TodayForecastWidgetTest, StationOrFreeLocationFromSearchOnlyClosesIt) {
    make();
    startAndAnswer();
    KLVSearchModuleInput search;
    presenter->searchModuleDidSelectMeteostationID(search, "st-1");
    presenter->searchModuleDidSelectLocation(search, 1, 2, "Somewhere");
    RunLoop::runPending();
    EXPECT_EQ(router->calls, (std::vector<std::string>{"pop", "pop"}));
    EXPECT_FALSE(service->forceSpotID());
    EXPECT_EQ(executor->promises.size(), 1u) << "no new load";
}

// Selecting other rows opens the spot, but the banner must not pass a select on; its button is
// what starts the second request.
TEST_F(TodayForecastWidgetTest, ErrorBannerRetriesAndIgnoresSelection) {
    make();
    presenter->start();
    RunLoop::runPending();
    executor->promises.back().reject(Error::make("net", 5, "offline"));
    RunLoop::runPending();
    auto banner = rowWithID(presenter->viewModels(), KLVTodayForecastErrorID);
    ASSERT_TRUE(banner);
    // The "old" prefix shows that the error goes through `logOld` and not through `logBoth`.
    EXPECT_EQ(logged, std::vector<std::string>{"old weather_widget_display_error"});

    EXPECT_EQ(sendRowAction(banner, KLVFormActionEnum::select()), 0);
    EXPECT_TRUE(router->calls.empty());
    EXPECT_EQ(sendRowAction(banner, KLVFormActionEnum::infoBannerButtonDidPress()), 1);
    RunLoop::runPending();
    EXPECT_EQ(executor->promises.size(), 2u);
}

// First a widget without a position, which still shows rows but has no spot behind them, then one
// with a position. The same select must lead nowhere in the first case and to spot 7 in the
// second.
TEST_F(TodayForecastWidgetTest, SelectingARowOpensThePlaceOnlyWhenThereIsOne) {
    make(false);
    presenter->start();
    RunLoop::runPending();
    ASSERT_TRUE(presenter->viewModels());
    EXPECT_FALSE(interactor->nearbySpot());
    sendRowAction(rowWithID(presenter->viewModels(), KLVTodayForecastSpotTitleID), KLVFormActionEnum::select());
    EXPECT_TRUE(router->calls.empty()) << "not the spot screen of (0, 0)";

    // The router is kept across the rebuild. Its list is still empty here, so the one entry at the
    // end can only come from the second widget.
    TearDown();
    make();
    startAndAnswer();
    sendRowAction(rowWithID(presenter->viewModels(), KLVTodayForecastWeekWeatherID), KLVFormActionEnum::select());
    EXPECT_EQ(router->calls, std::vector<std::string>{"spot 7"});
}

// Advancing 599 s must change nothing and one second more must bring exactly one reload. The
// executor still holding one promise shows that the new rows come from the forecast already
// loaded.
TEST_F(TodayForecastWidgetTest, RebuildsEveryTenMinutesWhileThePresenterLives) {
    make();
    startAndAnswer();
    const auto reloads = host->lists.size();
    // Holding the first list also keeps it from being freed, so the comparison below cannot be
    // misled by a new list at the same address.
    const auto first = presenter->viewModels();
    clock.advance(599);
    RunLoop::runPending();
    EXPECT_EQ(host->lists.size(), reloads);
    clock.advance(1);
    RunLoop::runPending();
    ASSERT_EQ(host->lists.size(), reloads + 1);
    EXPECT_NE(presenter->viewModels(), first) << "built again from the stored forecast";
    EXPECT_TRUE(rowWithID(presenter->viewModels(), KLVTodayForecastDayWeatherID));
    EXPECT_EQ(executor->promises.size(), 1u) << "without a new request";

    std::weak_ptr<KLVTodayForecastWidgetPresenter> weak = presenter;
    // Drops the fixture's own reference. Had the interactor, the host or the timer kept another
    // one, `weak` would not have expired.
    presenter.reset();
    EXPECT_TRUE(weak.expired()) << "the timer does not keep the presenter";
    // A full period passes once more, so a timer that still ran would have its chance to reload
    // the host.
    clock.advance(600);
    RunLoop::runPending();
    EXPECT_EQ(host->lists.size(), reloads + 1);
}

// A change of units only rebuilds the rows, while a new nearby spot needs a new forecast and so a
// second request. After `stop` neither of them, nor the session's notification, may have an
// effect.
TEST_F(TodayForecastWidgetTest, NotificationsCountOnlyWhileUpdatesAreOn) {
    make();
    startAndAnswer();
    const auto reloads = host->lists.size();
    // Runs the main loop after the post, so that work an observer queues is done before the counts
    // are compared.
    auto post = [](const char* name) {
        NotificationCenter::defaultCenter().post({name, {}, nullptr, {}});
        RunLoop::runPending();
    };
    post(kEventDidUnitChanged);
    EXPECT_EQ(host->lists.size(), reloads + 1) << "rebuilt";
    EXPECT_EQ(executor->promises.size(), 1u) << "without a request";
    post(KLVWeatherWidgetServiceDidUpdateNearbySpotNotification);
    EXPECT_EQ(executor->promises.size(), 2u) << "a new place loads";

    presenter->stop();
    // Counted after `stop`, so that only reloads caused by the posts below could raise it.
    const auto stopped = host->lists.size();
    post(kEventDidUnitChanged);
    post(KLVSessionDidChangeWeatherWidgetNotifications);
    post(KLVWeatherWidgetServiceDidUpdateNearbySpotNotification);
    EXPECT_EQ(host->lists.size(), stopped);
    EXPECT_EQ(executor->promises.size(), 2u);
}

// The presenter is not started, so the state handed over from the thread is the only source of
// rows.
TEST_F(TodayForecastWidgetTest, StatesFromAnotherThreadAreBuiltOnTheMainThread) {
    make();
    const auto state = KLVTodayForecastState::loading(true);
    // The join makes sure `didUpdateState` has returned before the next check. The list still
    // being empty then shows that the call only queued its work, which the run loop does
    // afterwards.
    std::thread([this, state] { presenter->didUpdateState(state); }).join();
    EXPECT_FALSE(presenter->viewModels());
    RunLoop::runPending();
    EXPECT_EQ(presenter->forecastModel(), state);
    EXPECT_TRUE(rowWithID(presenter->viewModels(), KLVTodayForecastThrobberID));
    EXPECT_EQ(host->lists.size(), 1u);
}

// Puts the presenter's rows into a collection view to see that they get cells with a height, and
// that a tap in the list arrives at the router.
TEST_F(TodayForecastWidgetTest, RowsInARealListOfTheHomeScreen) {
    // As the start-up does.
    KLVTodayForecastWidgetAssembly::registerDefaultRows();
    for (bool small : {false, true}) {
        SCOPED_TRACE(small);
        TearDown();
        smallWidget = small;
        make();
        startAndAnswer();
        auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
        auto list = View::create<CollectionView>(Rect(0, 0, 375, 812), std::make_shared<CollectionViewFlowLayout>());
        window->addSubview(list);
        window->setBackgroundColor(Color(0.15, 0.27, 0.35, 1));
        window->makeKeyAndVisible();
        auto ddm = KLVFormDDM::defaultDDMWithCollectionView(list);
        ddm->setViewModels(presenter->viewModels());
        // Half a second of virtual time in 30 frames of 1/60 s, pumped one by one, so that the
        // list can lay out its cells before they are looked up.
        for (int i = 0; i < 30; ++i) {
            clock.advance(1.0 / 60);
            pump();
        }
        window->layoutIfNeeded();

        const auto& rows = *presenter->viewModels();
        // The small widget has two rows fewer. The week row is next to last in both, at index 4 of
        // 6 or index 2 of 4, which is why it is addressed from the end.
        ASSERT_EQ(rows.size(), small ? 4u : 6u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto cell = list->cellForItemAtIndexPath({static_cast<long>(i), 0});
            ASSERT_TRUE(cell) << i;
            EXPECT_GT(cell->frame().height(), 0) << rows[i]->identifier();
        }
        auto week = list->cellForItemAtIndexPath({static_cast<long>(rows.size() - 2), 0});
        EXPECT_TRUE(std::dynamic_pointer_cast<KLVWeeklyWeatherCell>(week));
        // Selects through the list's own delegate path and not by sending the row an action, so
        // the mapping from index to row is covered too.
        ddm->didSelectItemAtIndexPath(*list, {static_cast<long>(rows.size() - 2), 0});
        EXPECT_EQ(router->calls, std::vector<std::string>{"spot 7"});
        // The router outlives the pass; without this the second one would find two entries.
        router->calls.clear();
        EXPECT_FALSE(testing::saveScreenshot(*window, small ? "today_widget_small" : "today_widget_full").empty());
    }
}

}  // namespace
}  // namespace kelvra

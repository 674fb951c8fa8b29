// The favourites presenter on the virtual clock: states held while the home screen is hidden, the
// 60 s station tick and the 600 s background reload, timers that do not keep a dropped presenter
// alive, and the long-press menu of a phone and of a tablet.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui_foundation/navigation_controller.h"
#include "app/widgets/favorites/klv_favorite_spot_compact_cell.h"
#include "app/widgets/favorites/klv_favorites_widget_presenter.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Answers both loads at once with an empty forecast array, so no test waits for real data. Cache
// reads are counted and the other load is not, because the tests take a rising cacheReads as the
// sign that a reload has reached the service.
struct CountingForecasts : KLVForecastOnlineServiceInterface {
    int cacheReads = 0;
    Promise<KLVMultispotForecasts> forecastsFromCacheForMultispots(
        std::shared_ptr<const KLVForecastMultispotQuery>) override {
        ++cacheReads;
        return Promise<KLVMultispotForecasts>::resolved(KLVMultispotForecasts::value_type{});
    }
    Promise<KLVMultispotForecasts> forecastsForMultispots(std::shared_ptr<const KLVForecastMultispotQuery>,
                                                          bool) override {
        return Promise<KLVMultispotForecasts>::resolved(KLVMultispotForecasts::value_type{});
    }
};

// Gives value-initialised results for both loads. Station rows in these tests therefore come from
// stateWith or from the favorites list, not from loaded station data.
struct NoStations : KLVMeteostationsServiceInterface {
    Promise<KLVMeteostationDataRef> loadMeteostationDataForID(const std::string&) override { return {}; }
    Promise<KlvMeteostationDataAndRatePackRef> loadDataForMeteostationIDs(const std::vector<std::string>&, bool,
                                                                          bool) override {
        return {};
    }
};

// Plays both outputs of the widget at once. reloads counts full reloads, while refreshed takes one
// entry per refresh holding its row count, so {2, 2, 2} reads as three refreshes of two rows each.
struct Host : KLVMainWidgetOutput, KLVSpotsWidgetModuleOutput {
    int reloads = 0;
    std::vector<std::size_t> refreshed;
    void widgetDidReloadViewModels(KLVMainWidgetInput&) override { ++reloads; }
    void widgetAddChildViewController(const std::shared_ptr<ViewController>&) override {}
    void widgetPresentingMap() override {}
    void spotsWidgetDidSelectSpotID(KLVMainWidgetInput&, const std::string&) override {}
    void spotsWidgetDidSelectMeteostationID(KLVMainWidgetInput&, const std::string&) override {}
    void spotsWidgetDidSelectLocation(KLVMainWidgetInput&, KLVCoordinate2D, const std::string&) override {}
    void spotsWidgetDidRefreshViewModels(KLVMainWidgetInput&, const KLVViewModelArray& rows) override {
        refreshed.push_back(rows->size());
    }
};

class FavoritesWidgetPresenterTest : public ::testing::Test {
protected:
    // Builds interactor, router and presenter in that order, since the presenter is created from
    // the other two, and then links the interactor back to it. The service lambdas capture the
    // fixture and read favorites when they are called, so the list may change between loads.
    std::shared_ptr<KLVFavoritesWidgetPresenter> makePresenter() {
        KLVSpotsWidgetInteractor::Services s;
        s.position = [] { return std::nullopt; };
        s.locationAuthorized = [] { return false; };
        s.favorites = [this](std::int32_t) { return favorites; };
        s.windAlertSpotIDs = [] { return std::set<std::string>{}; };
        // A bare pointer goes in here. The fixture declares center before interactor, so its own
        // reference to the interactor is released before center is destroyed.
        s.center = &center;
        KLVFavoritesWidgetInteractor::FavoritesServices f;
        f.forecastService = forecasts;
        f.meteostationsService = std::make_shared<NoStations>();
        // The exchange moves the object out of the fixture into the lambda's capture, leaving
        // keptByInteractor null. From then on it lives as long as some copy of this closure does;
        // the body never uses it.
        f.barType = [keep = std::exchange(keptByInteractor, nullptr)] { return std::int64_t{1}; };
        f.makeReachability = [] { return nullptr; };
        // An empty function is not handed over, so without a test's own runOnMain the value
        // FavoritesServices starts with stays in force.
        if (runOnMain) f.runOnMain = runOnMain;
        interactor = KLVFavoritesWidgetInteractor::create(s, f);
        router = std::make_shared<KLVFavoritesWidgetRouter>();
        router->transitionHandler = hostController;
        KLVSpotsWidgetEvents events;
        events.logOld = [this](const std::string& name, const nlohmann::json&) { logged.push_back(name); };
        events.logNew = [](const std::string&, const nlohmann::json&) {};
        auto presenter = KLVFavoritesWidgetPresenter::create(interactor, router, events);
        // This link can be set only now, because the presenter needs the interactor to be created.
        // It must not own the presenter: ADroppedPresenterStopsTicking expects the presenter to
        // expire while the fixture still holds the interactor.
        interactor->output = presenter;
        presenter->setWidgetOutput(host);
        presenter->setModuleOutput(host);
        return presenter;
    }

    // Makes one station row per ID, each with a single wind speed reading of 4.0 taken 60 s before
    // now. The readings are keyed by the same ID as the row, so {"m1", "m2"} gives two rows and
    // two data entries.
    static KLVSpotsWidgetStatePtr stateWith(const std::vector<std::string>& stationIDs) {
        auto state = std::make_shared<KLVFavoritesWidgetState>();
        KLVFavoritesWidgetState::StationData data;
        for (const auto& id : stationIDs) {
            KLVSpotViewModel station;
            station.ID = id;
            station.type = KLVSpotViewModelTypeMeteostation;
            state->spots.push_back(station);
            data[id] = std::make_shared<KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
                {Date::now() - 60, KLVForecastParameterTypeWindSpeed, 4.0}});
        }
        state->dataByMeteostationID = data;
        return state;
    }

    // Set before makePresenter: what only the interactor keeps, and how it reaches the main thread.
    std::shared_ptr<void> keptByInteractor;
    std::function<void(std::function<void()>)> runOnMain;

    // Declared first, so it is constructed before the other members and destroyed after them.
    // Whatever they do with time while being built or released still runs on the virtual clock.
    testing::ScopedVirtualClock clock;
    NotificationCenter center;
    std::vector<KLVSpotViewModel> favorites;
    std::vector<std::string> logged;
    std::shared_ptr<CountingForecasts> forecasts = std::make_shared<CountingForecasts>();
    std::shared_ptr<KLVFavoritesWidgetInteractor> interactor;
    std::shared_ptr<KLVFavoritesWidgetRouter> router;
    std::shared_ptr<ViewController> hostController = std::make_shared<ViewController>();
    std::shared_ptr<Host> host = std::make_shared<Host>();
};

// Three states arrive while hidden and cause no reload. Coming back causes exactly one, and
// lastState is compared by pointer with the third state, so neither an older state nor a rebuilt
// copy would pass.
TEST_F(FavoritesWidgetPresenterTest, HiddenScreenShowsOnlyTheNewestStateOnReturn) {
    auto presenter = makePresenter();
    presenter->viewWillDisappear();
    const auto third = stateWith({"m3"});
    for (const auto& state : {stateWith({"m1"}), stateWith({"m2"}), third}) presenter->didLoadState(state);
    EXPECT_EQ(host->reloads, 0);
    // With nothing shown yet there is no timer at all, so no tick can touch rows of a state that
    // is still waiting.
    EXPECT_FALSE(presenter->updateTimer());
    EXPECT_FALSE(presenter->reloadTimer());

    presenter->viewWillAppear();
    pump();
    EXPECT_EQ(host->reloads, 1);
    EXPECT_EQ(presenter->lastState(), third);
    EXPECT_FALSE(presenter->pendingState());
    EXPECT_TRUE(presenter->updateTimer() && presenter->updateTimer()->isValid()) << "timers restart on return";
    EXPECT_TRUE(presenter->reloadTimer() && presenter->reloadTimer()->isValid());
}

// Covers both timers in turn: three steps of 60 s must give three refreshes of both station rows,
// and then a single 600 s reload must reach the forecast service while the screen is hidden.
TEST_F(FavoritesWidgetPresenterTest, StationRowsRenewEveryMinuteAndDataReloadOnceAfterTenMinutes) {
    favorites.resize(1);
    favorites[0].ID = "1";
    auto presenter = makePresenter();
    presenter->didLoadState(stateWith({"m1", "m2"}));
    for (int minute = 1; minute <= 3; ++minute) {
        // The clock moves one minute at a time with a pump after each step, so every tick is
        // handled before the next falls due. The expected list depends on this one-to-one pairing.
        clock.advance(60);
        pump();
    }
    EXPECT_EQ(host->refreshed, (std::vector<std::size_t>{2, 2, 2}));

    // Setting the query starts a load of its own. The pump lets it finish before reads is taken,
    // so the comparison below counts only what the timer causes.
    interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    pump();
    const int reads = forecasts->cacheReads;
    presenter->viewWillDisappear();  // states now wait: the 600 s timer is not renewed
    clock.advance(600);
    // Waits on a condition rather than on one pump, because the reload may pass through another
    // thread before it reads the cache. The 10 bounds the wait if no read comes.
    EXPECT_TRUE(RunLoop::runUntil([&] { return forecasts->cacheReads > reads; }, 10)) << "one background reload";
    pump();
    // Another full period must leave the count at reads + 1, which shows that the reload timer
    // fires once and is armed again only by a newly shown state.
    clock.advance(600);
    pump();
    EXPECT_EQ(forecasts->cacheReads, reads + 1);
}

// The interactor and host stay alive in the fixture, so a tick that still ran would have somewhere
// to leave a trace. The 600 s cover ten station ticks and one reload period, yet refreshed must
// stay empty.
TEST_F(FavoritesWidgetPresenterTest, ADroppedPresenterStopsTicking) {
    auto presenter = makePresenter();
    presenter->didLoadState(stateWith({"m1"}));
    std::weak_ptr<KLVFavoritesWidgetPresenter> weak = presenter;
    presenter.reset();
    EXPECT_TRUE(weak.expired()) << "the timers do not hold it";
    clock.advance(600);
    pump();
    EXPECT_TRUE(host->refreshed.empty());
}

// First checks the menu on its own for two window sizes, then follows one long press through the
// presenter, the presented menu and the chosen action to the logged event and the pinned spot.
TEST_F(FavoritesWidgetPresenterTest, LongPressMenuIsASheetOnAPhoneAndAnAlertOnATablet) {
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    window->setRootViewController(YQNavigationController::create(hostController));
    window->makeKeyAndVisible();
    struct Case {
        double width, height;
        AlertController::Style style;
    };
    for (const Case c : {Case{375, 812, AlertController::Style::ActionSheet},
                         Case{1024, 768, AlertController::Style::Alert}}) {
        // The profile is installed before the menu is built, since the style is chosen from the
        // profile in force at that moment. The three actions must keep their order in both styles,
        // as the later steps pick them by index.
        DeviceProfile::install(DeviceProfile::forWindowSize(c.width, c.height));
        auto menu = KLVFavoritesWidgetRouter::longPressMenu("Pin", [] {}, [] {});
        EXPECT_EQ(menu->preferredStyle(), c.style) << c.width;
        ASSERT_EQ(menu->actions().size(), 3u);
        EXPECT_EQ(menu->actions()[0]->style(), AlertAction::Style::Default);
        EXPECT_EQ(menu->actions()[1]->style(), AlertAction::Style::Destructive);
        EXPECT_EQ(menu->actions()[2]->style(), AlertAction::Style::Cancel);
    }
    // Removes the override, so the rest of this test and the tests after it do not run with the
    // tablet profile of the last case.
    DeviceProfile::install(std::nullopt);

    favorites.resize(1);
    favorites[0].ID = "1";
    auto presenter = makePresenter();
    interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    pump();
    const auto settle = [this] {
        advanceAndPump(clock);
    };
    // The ID must belong to a loaded favourite, which is why the query was set and pumped first.
    // The router presents on hostController, its transition handler, and that is where the menu is
    // looked up.
    presenter->p_onLongPressOnSpotWithID("1");
    settle();
    auto shown = std::dynamic_pointer_cast<AlertController>(hostController->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->actions()[0]->title(), localizedString("favorites_pin"));
    shown->chooseAction(*shown->actions()[0]);
    settle();
    EXPECT_EQ(logged, std::vector<std::string>{"main_pin_spot"});
    // The pair holds the spot's identity and the pin flag; true here means pinned, not unpinned.
    ASSERT_TRUE(interactor->lastPinnedSpot());
    EXPECT_TRUE(interactor->lastPinnedSpot()->second);
}

// A long press on station 1's row pins station 1, not spot 1 listed beside it.
TEST_F(FavoritesWidgetPresenterTest, ALongPressOnAStationRowPinsTheStation) {
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    window->setRootViewController(YQNavigationController::create(hostController));
    window->makeKeyAndVisible();
    favorites.resize(2);
    // Both favourites share the ID "1" and differ only in type, so an ID alone cannot tell them
    // apart. The press has to carry the row's type as well.
    favorites[0].ID = favorites[1].ID = "1";
    favorites[1].type = KLVSpotViewModelTypeMeteostation;
    auto presenter = makePresenter();
    interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    const auto settle = [this] {
        advanceAndPump(clock);
    };
    settle();
    KLVBaseViewModelPtr stationRow;
    // Rows of other kinds fail the cast and are skipped. Taking the view model from the
    // presenter's own list means the press gets the very object the screen would pass.
    for (const auto& row : *presenter->viewModels()) {
        const auto compact = std::dynamic_pointer_cast<KLVFavoriteSpotCompactViewModel>(row);
        if (compact && compact->isMeteostation) stationRow = row;
    }
    ASSERT_TRUE(stationRow);
    presenter->didLongPressViewModel(stationRow);
    settle();
    auto shown = std::dynamic_pointer_cast<AlertController>(hostController->presentedViewController());
    ASSERT_TRUE(shown);
    shown->chooseAction(*shown->actions()[0]);
    settle();
    ASSERT_TRUE(interactor->lastPinnedSpot());
    // The identity of a station carries the prefix "meteostation:", which keeps station 1 distinct
    // from spot 1 after pinning too.
    EXPECT_EQ(interactor->lastPinnedSpot()->first, "meteostation:1");
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// The timed reload with the widget going away meanwhile: the interactor ends on the main thread,
// never on a worker that happened to hold it.
TEST_F(FavoritesWidgetPresenterTest, ATimedReloadLeavesTheInteractorToEndOnTheMainThread) {
    // Shared by the test and the runOnMain callback through a shared_ptr, because a waiting worker
    // may still use it late. asked is atomic since it is polled without the lock, while dropped is
    // read and written under mutex.
    struct EndWatch {
        std::atomic<bool> ended{false};
        std::atomic<bool> onMain{false};
        std::atomic<int> asked{0};
        std::mutex mutex;
        std::condition_variable changed;
        bool dropped = false;
    };
    struct Sentinel {
        std::shared_ptr<EndWatch> watch;
        ~Sentinel() {
            watch->onMain = MainQueue::shared().isCurrent();
            watch->ended = true;
        }
    };
    auto watch = std::make_shared<EndWatch>();
    keptByInteractor = std::make_shared<Sentinel>(Sentinel{watch});
    // Off the main thread the caller holds the interactor: it waits there until the widget is gone.
    runOnMain = [watch](std::function<void()>) {
        // Counted before the wait, so the test can see that the call has arrived while its caller
        // is still held. The function passed in is ignored and does not run in this test.
        ++watch->asked;
        // A wait on the main thread would block the very thread that sets dropped, so calls from
        // there return at once.
        if (MainQueue::shared().isCurrent()) return;
        std::unique_lock lock(watch->mutex);
        // The predicate covers a notification sent before the wait begins, and the 5 s limit lets
        // the worker go on even if none is sent.
        watch->changed.wait_for(lock, std::chrono::seconds(5), [&] { return watch->dropped; });
    };
    auto presenter = makePresenter();
    // Read after makePresenter, so calls made during the set-up do not count as the reload's own.
    const int before = watch->asked;
    presenter->p_reloadForecasts();
    ASSERT_TRUE(RunLoop::runUntil([&] { return watch->asked > before; }, 10));

    presenter.reset();
    interactor.reset();
    {
        // dropped is set under the lock the waiter uses, so the change cannot fall between its
        // check of the flag and its going to sleep.
        std::lock_guard lock(watch->mutex);
        watch->dropped = true;
    }
    watch->changed.notify_all();
    ASSERT_TRUE(RunLoop::runUntil([&] { return watch->ended.load(); }, 10));
    EXPECT_TRUE(watch->onMain);
}

}  // namespace
}  // namespace kelvra

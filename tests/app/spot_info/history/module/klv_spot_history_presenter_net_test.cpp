// The spot history module against the development backend: opening for a spot or a coordinate,
// picking years and months, full statistics mode, the rose of the table's visible part, stale
// replies and failures.
#include "app/spot_info/history/module/klv_spot_history_module.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_spot_data_source.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "app/spot_info/history/klv_history_calendar_cell.h"
#include "app/spot_info/history/klv_history_year_cell.h"
#include "app/spot_info/klv_spot_info_assemblies.h"
#include "app/table/view/klv_forecast_table_cell.h"
#include "devbackend_fixture.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/run_loop.h"
#include "pump.h"

namespace kelvra {
namespace {

// The initializer calls programDevBackend() during static initialization, so that call comes
// before the test bodies run. The pointer itself is not read again, hence maybe_unused.
[[maybe_unused]] auto* const kKlvSpotHistoryPresenterNetBackend = testing::programDevBackend();

// The screen as the presenter sees it: what it was handed, and an action bus to tap rows through.
class FakeHistoryView : public KLVSpotHistoryViewInput {
public:
    // A new list drops the handlers registered for the old one, so actions have to be registered
    // again after each list. The reload log is left alone and keeps growing across lists until a
    // test clears it.
    void setViewModels(const KLVViewModelArray& viewModels) override {
        shown = viewModels;
        bus.removeAllActions();
        ++listCount;
    }
    // The completion runs before this returns and reports true, so work chained to it happens
    // within the presenter's own call.
    void setViewModels(const KLVViewModelArray& viewModels, Completion completion) override {
        setViewModels(viewModels);
        if (completion) completion(true);
    }
    KLVViewModelArray viewModels() const override { return shown; }
    // Reloads are only logged by identifier, in call order. The model is dereferenced, so it must
    // not be null.
    void forcedReloadViewModel(const KLVBaseViewModelPtr& viewModel) override { reloads.push_back(viewModel->identifier()); }
    void forcedReloadViewModelWithIdentifier(const std::string& identifier) override { reloads.push_back(identifier); }
    void replaceAndReloadViewModel(const KLVBaseViewModelPtr&) override {}
    void updateBottomGradient() override {}
    // The interface returns a reference, so a null pointer held as a member stands in for the
    // manager.
    const std::shared_ptr<KLVFormDDM>& ddm() const override { return noDDM; }
    void on(const std::string& actionName, const std::string& viewModelID, KLVFormActionBlock block) override {
        bus.on(actionName, viewModelID, std::move(block));
    }
    void on(const std::string& actionName, const std::string& viewModelID, KLVFormActionHandlerPtr handler) override {
        bus.on(actionName, viewModelID, std::move(handler));
    }
    void addAction(const KLVFormActionPtr& action) override { bus.addAction(action); }
    void addActions(const std::vector<KLVFormActionPtr>& actions) override {
        for (const auto& a : actions) bus.addAction(a);
    }
    void setTitle(const std::string& text) override { title = text; }
    void showThrobberInNavBar() override { navBarThrobber = true; }
    void hideThrobberInNavBar() override { navBarThrobber = false; }

    // Plays a tap by sending the action through the same bus the presenter registered its handlers
    // on. std::any keeps the exact type it is given, so callers spell it out, such as 190L for a
    // long or std::set<std::string> for a segment.
    void send(const std::string& action, const std::string& sender, std::any userData = {}) {
        bus.sendActionType(action, sender, std::make_shared<KLVFormActionOptions>(nullptr, nullptr, std::move(userData)));
    }
    // A banner is listed as "error" whatever its own identifier, so a test can compare the whole
    // list in one check. Needs a list to have been set, since shown is null until then.
    std::vector<std::string> identifiers() const {
        std::vector<std::string> ids;
        for (const auto& vm : *shown) ids.push_back(std::dynamic_pointer_cast<KLVInfoBannerViewModel>(vm) ? "error" : vm->identifier());
        return ids;
    }
    // Gives the first row of the current list with this identifier, or null, and like
    // identifiers() it needs a list to have been set.
    KLVBaseViewModelPtr row(const std::string& identifier) const {
        for (const auto& vm : *shown)
            if (vm->identifier() == identifier) return vm;
        return nullptr;
    }

    KLVFormActionBus bus;
    KLVViewModelArray shown;
    int listCount = 0;
    std::vector<std::string> reloads;
    std::string title;
    bool navBarThrobber = false;
    std::shared_ptr<KLVFormDDM> noDDM;
};

// The backend's history service, with failures and held replies on demand.
class ScriptedHistoryService : public KLVForecastHistoryServiceInterface {
public:
    // Counts down the failures asked for. With failYearLoads at 1 the first load is rejected
    // without reaching the backend, and the second goes through to the real service.
    Promise<KLVStatPtr> loadYearHistoryForLocation(const Location& location) override {
        if (failYearLoads > 0) {
            --failYearLoads;
            return Promise<KLVStatPtr>::rejected(Error::make("test", 7, "The backend is away"));
        }
        return real.loadYearHistoryForLocation(location);
    }
    // The request goes out at once even while replies are held. Only the answer is delayed, so
    // request counts stay true.
    Promise<KLVStatPtr> loadMontHistoryForAllYearsForLocation(const Location& location, int month) override {
        return maybeHeld(real.loadMontHistoryForAllYearsForLocation(location, month));
    }
    Promise<KlvHistDataJsonPtr> loadMonthHistoryForLocation(const Location& location, std::optional<Date> from,
                                                            std::optional<Date> to) override {
        return maybeHeld(real.loadMonthHistoryForLocation(location, from, to));
    }

    // The replies of loads made while set wait for `releaseHeld`, oldest first.
    bool hold = false;
    // How many of the next year loads to reject.
    int failYearLoads = 0;
    // Counts the held replies passed on so far. A test can wait on it when a late reply is
    // expected to change nothing it could otherwise watch.
    int delivered = 0;
    // Entries stay in the list after release, so indexes do not shift: with March held first and
    // April second, April is 1 and March is still 0 after April went out. An index with no held
    // reply throws from at().
    void releaseHeld(std::size_t index) { held.at(index)(); }

private:
    template <class T>
    Promise<T> maybeHeld(Promise<T> reply) {
        // The flag is read when the load is made, not when its reply arrives. Setting it later
        // does not hold a load already under way.
        if (!hold) return reply;
        // The caller gets this promise in place of the real one. The closure keeps a copy, and
        // fulfilling that copy settles the one returned.
        Promise<T> later;
        held.push_back([this, reply, later] {
            // The continuation is attached only on release. If the real reply has come by then it
            // is passed on, otherwise it follows once it arrives.
            reply.then([this, later](const T& value) {
                later.fulfill(value);
                ++delivered;
            });
        });
        return later;
    }

    KLVForecastHistoryService real{std::make_shared<KLVForecastHistoryAPIService>(KLVAPIRequestBuilder::sharedInstance(),
                                                                                  KLVAPI::create())};
    std::vector<std::function<void()>> held;
};

// Joins a real presenter and interactor to the recording view and the scripted service. GoogleTest
// builds a new fixture object for each test, so screen state does not carry over, while the
// backend's request log does.
class KLVSpotHistoryPresenterNetTest : public ::testing::Test {
protected:
    // The colour sources are installed before the presenter exists. Presenter and interactor refer
    // to each other, so both are made first and linked afterwards, and the request counts are
    // taken last, before the test opens the screen.
    void SetUp() override {
        KLVColorProfileManager::installForecastColorSources();
        interactor = std::make_shared<KLVSpotHistoryInteractor>(KLVSpotDataSource::sharedDataSource(), service);
        presenter = std::make_shared<KLVSpotHistoryPresenter>();
        presenter->view = view;
        presenter->interactor = interactor;
        interactor->output = presenter;
        countsBefore = {{"getSpot", sent("getSpot")},
                        {"windStat_fullStatistics", sent("windStat_fullStatistics")},
                        {"windStat_histData", sent("windStat_histData")}};
    }

    // Counts the whole log of the shared backend, including requests of earlier tests. Use
    // sentNow() for the current test alone.
    std::size_t sent(const std::string& method) const {
        return testing::DevBackendEnvironment::backend().receivedParams(method).size();
    }
    // Requests of a method since the test began.
    std::size_t sentNow(const std::string& method) { return sent(method) - countsBefore[method]; }
    // Null when no such request arrived (the check that counts them has failed already).
    nlohmann::json lastParams(const std::string& method) const {
        // This local list hides the method of the same name. The log spans tests, so the last
        // entry belongs to this test only if it has sent such a request, which is why tests wait
        // for or count requests first.
        const auto sent = testing::DevBackendEnvironment::backend().receivedParams(method);
        return sent.empty() ? nlohmann::json() : sent.back();
    }
    // ASSERT_TRUE leaves only this helper when the limit runs out, so the test body goes on with
    // the condition unmet. Code after a wait has to cope with that.
    void waitFor(const std::function<bool()>& condition) { ASSERT_TRUE(RunLoop::runUntil(condition, 10)); }
    // Opens for a free coordinate and waits for the statistics.
    void openAt(double lat, double lon) {
        // Configuration comes before the ready event, which puts up the first list. The wait
        // watches the presenter's state rather than the view, hence the pump before a test reads
        // the rows.
        presenter->configureWithCoordinate({lat, lon});
        presenter->didTriggerViewReadyEvent();
        waitFor([&] { return presenter->state()->history() != nullptr; });
        pump();
    }
    // Sends only the month, without a year. The calendar and the year table report a pick through
    // different action types, so the sender decides which one is used. Picking the month already
    // selected clears it.
    void pickMonth(const std::string& sender, int month) {
        DateComponents c;
        c.month = month;
        view->send(sender == "calendar" ? KLVHistoryCalendarActionsEnum::didSelectMonthAndYearActionType()
                                        : KLVHistoryYearActionsEnum::didSelectMonthAndYearActionType(),
                   sender, c);
        pump();
    }
    // The segment control reports its choice as a set of strings. "0" is the all-years segment,
    // which ends up as no selected year.
    void pickYear(const std::string& year) {
        view->send(KLVFormActionEnum::segmentChangedValue(), "yearSelector", std::set<std::string>{year});
        pump();
    }

    // View and service are created with the fixture, before SetUp() hands them to the presenter
    // and interactor.
    std::shared_ptr<FakeHistoryView> view = std::make_shared<FakeHistoryView>();
    std::shared_ptr<ScriptedHistoryService> service = std::make_shared<ScriptedHistoryService>();
    std::shared_ptr<KLVSpotHistoryInteractor> interactor;
    std::shared_ptr<KLVSpotHistoryPresenter> presenter;
    // Snapshot behind sentNow(). A method left out of SetUp() would count from 0 and so include
    // requests of earlier tests, so add a new method there before counting it.
    std::map<std::string, std::size_t> countsBefore;
};

// The spot is unknown at first, so its data has to arrive before the statistics can be asked for
// by position. Configuring and the ready event both need the spot, and the single getSpot shows
// that they share one request.
TEST_F(KLVSpotHistoryPresenterNetTest, ASpotNotStoredLoadsOnceThenItsStatistics) {
    presenter->configureWithSpotID("42");
    presenter->didTriggerViewReadyEvent();
    // The list is set within the ready event itself, with no wait. The assertion guards the
    // dereference on the next line.
    ASSERT_TRUE(view->shown);
    EXPECT_EQ(view->shown->size(), 1u) << "the loading row";
    EXPECT_FALSE(interactor->spot());
    waitFor([&] { return presenter->state()->history() != nullptr; });
    pump();
    EXPECT_EQ(sentNow("getSpot"), 1u) << "configuration and the first load ask once";
    EXPECT_EQ(lastParams("getSpot")["spotID"], "42");
    EXPECT_EQ(sentNow("windStat_fullStatistics"), 1u);
    // With no month picked, the list has no row for opening full statistics.
    EXPECT_EQ(view->identifiers(), (std::vector<std::string>{"rose", "yearSelector", "yearHistory"}));
    EXPECT_EQ(view->title, interactor->spot()->simplifiedName);
    EXPECT_FALSE(view->title.empty());
}

// A coordinate needs no spot lookup, so the statistics request can go out straight away. The
// second half covers the month toggle and the month 0 that a tap outside the months reports.
TEST_F(KLVSpotHistoryPresenterNetTest, AFreeCoordinateAsksAtOnceAndAMonthPickedTwiceClears) {
    presenter->configureWithCoordinate({48.5, -3.25});
    presenter->didTriggerViewReadyEvent();
    EXPECT_EQ(sentNow("getSpot"), 0u);
    waitFor([&] { return presenter->state()->history() != nullptr; });
    pump();
    // Coordinates travel as text with six decimals, so 48.5 is sent as "48.500000".
    EXPECT_EQ(lastParams("windStat_fullStatistics")["lat"], "48.500000");
    EXPECT_EQ(view->title, "") << "no name: the screen keeps its title";

    pickMonth("yearHistory", 3);
    // The throbber and the extra row appear with the tap, before the month's statistics have come.
    EXPECT_TRUE(view->navBarThrobber);
    EXPECT_EQ(view->identifiers().back(), "history-openFullStat");
    waitFor([&] { return presenter->state()->aggregatedMonthStat() != nullptr; });
    pump();
    EXPECT_EQ(lastParams("windStat_fullStatistics")["month"], "3");
    EXPECT_FALSE(view->navBarThrobber);
    // The log was not cleared since the screen opened, so this also proves that the reply reloaded
    // the rose alone and nothing else was reloaded earlier.
    EXPECT_EQ(view->reloads, std::vector<std::string>{"rose"});
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVMapRoseViewModel>(view->row("rose"))->roseData);

    // Taken after the month's reply, so that the two picks below can be shown to add no request.
    const auto requests = sentNow("windStat_fullStatistics");
    // March is already selected, so this pick clears it. The 0 that follows must neither select a
    // month nor bring March back.
    pickMonth("yearHistory", 3);
    pickMonth("yearHistory", 0);  // a tap inside the legend
    EXPECT_FALSE(presenter->state()->selectedMonth());
    EXPECT_EQ(view->identifiers(), (std::vector<std::string>{"rose", "yearSelector", "yearHistory"}));
    pump();
    EXPECT_EQ(sentNow("windStat_fullStatistics"), requests) << "no request to clear, none for month 0";
}

// Walks one screen through the whole mode, so the steps depend on each other: the table checks
// need the December series, and the later request counts build on the single request made for it.
TEST_F(KLVSpotHistoryPresenterNetTest, FullStatisticsModeLoadsTheMonthSeriesInTheSpotsZone) {
    openAt(55.75, 37.62);  // Moscow, UTC+3
    pickYear("2019");
    pickMonth("yearHistory", 12);
    view->send(KLVFormActionEnum::select(), "history-openFullStat");
    EXPECT_TRUE(presenter->state()->isFullStatisticsMode());
    const auto loading = view->identifiers();
    // Six rows with the loading row, five once the series is there. The size is asserted first
    // because the indexes below rely on it.
    ASSERT_EQ(loading.size(), 6u) << "the loading row until the series comes";
    EXPECT_EQ(loading[2], "calendar");
    EXPECT_EQ(loading[4], "table");
    waitFor([&] { return presenter->state()->selectedMonthHistory() != nullptr; });
    pump();
    // Midnight of 1 December 2019 in Moscow is three hours before midnight GMT: 1575158400 - 10800
    // = 1575147600. The end is the last second of the month, 31 * 86400 - 1 seconds later.
    EXPECT_EQ(lastParams("windStat_histData")["tsFrom"], "1575147600");
    EXPECT_EQ(lastParams("windStat_histData")["tsTo"], "1577825999");
    EXPECT_EQ(view->identifiers().size(), 5u);

    // The table's visible part drives the rose.
    const auto series = presenter->state()->selectedMonthHistory();
    // One step an hour over 31 days: 31 * 24 = 744.
    EXPECT_EQ(series->dataItems().size(), 744u);
    view->reloads.clear();
    // The range is given in fractions of the whole series. Of 744 steps, 0.25 to 0.5 covers 186 to
    // 371, and the rose is built from those.
    view->send(KLVForecastTableActions::scrollActionType(), "table", KLVDoubleRangeValue(0.25, 0.5));
    pump();
    // The wind-bar connector asks for a bar this list does not have.
    EXPECT_EQ(view->reloads, (std::vector<std::string>{"rose", "kelvraBar"}));
    EXPECT_EQ(presenter->state()->visibleRange(), (KLVDoubleRange{0.25, 0.5}));
    // Fetched once and read again after the selection below, so the presenter has to update this
    // same object rather than swap in a new one.
    const auto rose = std::dynamic_pointer_cast<KLVMapRoseViewModel>(view->row("rose"));
    ASSERT_TRUE(rose->roseData);
    EXPECT_FALSE(rose->roseData->selectedData);
    // Step 190 lies within the visible steps 186 to 371. Selecting it gives the rose the wind of
    // that one step besides the range's distribution.
    view->send(KLVForecastTableActions::didSelectActionType(), "table", 190L);
    pump();
    EXPECT_EQ(presenter->state()->selectedIndex(), 190);
    EXPECT_TRUE(rose->roseData->selectedData) << "the selected step's wind";

    // A calendar day moves the table (through the connector, by its reload).
    view->reloads.clear();
    view->send(KLVHistoryCalendarActionsEnum::didSelectDayActionType(), "calendar", 0.5);
    EXPECT_EQ(view->reloads, std::vector<std::string>{"table"});
    // The calendar reports the day as a fraction of the month, and the table gets a window of
    // 0.025 on either side: 0.5 becomes 0.475 to 0.525.
    EXPECT_EQ(std::dynamic_pointer_cast<KLVForecastTableViewModel>(view->row("table"))->selectionRange,
              (KLVDoubleRange{0.475, 0.525}));

    // The calendar reporting December again clears the month: mode and series stay, nothing loads.
    pickMonth("calendar", 12);
    EXPECT_FALSE(presenter->state()->selectedMonth());
    EXPECT_TRUE(presenter->state()->isFullStatisticsMode());
    // Compares pointers, so a series loaded again with equal values would fail here.
    EXPECT_EQ(presenter->state()->selectedMonthHistory(), series);
    pump();
    EXPECT_EQ(sentNow("windStat_histData"), 1u);

    // The all-years segment leaves the mode and asks for the month's statistics.
    pickMonth("calendar", 11);
    // Waits until November's series has been requested, so the mode is left after that request and
    // not before it.
    waitFor([&] { return sentNow("windStat_histData") == 2; });
    pickYear("0");
    EXPECT_FALSE(presenter->state()->isFullStatisticsMode());
    EXPECT_FALSE(presenter->state()->selectedYear());
    waitFor([&] { return presenter->state()->aggregatedMonthStat() != nullptr; });
    // Leaving the year does not drop the month. November stays selected and is now asked for over
    // all years.
    EXPECT_EQ(lastParams("windStat_fullStatistics")["month"], "11");
}

TEST_F(KLVSpotHistoryPresenterNetTest, FullStatisticsWithoutAYearTakes2012AndBackLeavesTheMode) {
    openAt(48.5, -3.25);
    pickMonth("yearHistory", 2);
    // The return value tells whether the presenter used up the back action: false leaves it to the
    // screen, true means that it only left the mode.
    EXPECT_FALSE(presenter->handleBackAction()) << "out of the mode the screen pops";
    view->send(KLVFormActionEnum::select(), "history-openFullStat");
    // The month series needs a definite year, so opening the mode with all years selected falls
    // back to 2012.
    EXPECT_EQ(presenter->state()->selectedYear(), 2012);
    waitFor([&] { return sentNow("windStat_histData") == 1; });
    // The expected start is worked out in the spot's zone, or GMT if it has none. The range
    // function itself is checked against fixed numbers in MonthRangeRunsInTheSpotsZone.
    const auto zone = interactor->spot()->timeZone().value_or(TimeZone::gmt());
    const auto from = KLVSpotHistoryInteractor::monthRange(2012, 2, zone).first.timeIntervalSince1970();
    EXPECT_EQ(lastParams("windStat_histData")["tsFrom"], std::to_string(static_cast<long long>(from)));
    EXPECT_TRUE(presenter->handleBackAction());
    EXPECT_FALSE(presenter->state()->isFullStatisticsMode());
    // The month outlives the mode, so the row that opens full statistics is back at the end of the
    // list.
    EXPECT_EQ(view->identifiers().back(), "history-openFullStat");
}

TEST_F(KLVSpotHistoryPresenterNetTest, ARepliesThatNoLongerMatchesIsDropped) {
    openAt(48.5, -3.25);
    // Set only after the screen has opened. From here the month replies queue up as 0 for March
    // and 1 for April.
    service->hold = true;
    pickMonth("yearHistory", 3);
    pickMonth("yearHistory", 4);
    service->releaseHeld(1);  // April's answer first
    waitFor([&] { return presenter->state()->aggregatedMonthStat() != nullptr; });
    const auto april = presenter->state()->aggregatedMonthStat();
    // Monthly values are keyed by month number, so an entry for 4 shows that this really is
    // April's reply.
    EXPECT_TRUE(april->statForYear(std::nullopt)->windStat.valuesForDateKey(4));
    service->releaseHeld(0);  // March's, late
    // Without this wait the check below could pass merely because March's answer had not arrived
    // yet.
    waitFor([&] { return service->delivered == 2; });
    pump();
    EXPECT_EQ(presenter->state()->aggregatedMonthStat(), april) << "March's statistics stay away from April";
    EXPECT_EQ(presenter->state()->selectedMonth(), 4);
}

TEST_F(KLVSpotHistoryPresenterNetTest, AFailureShowsTheBannerAndRetryLoads) {
    // Must be set before the screen opens, as the first load uses up the failure.
    service->failYearLoads = 1;
    presenter->configureWithCoordinate({48.5, -3.25});
    presenter->didTriggerViewReadyEvent();
    waitFor([&] { return presenter->state()->failure().has_value(); });
    pump();
    EXPECT_EQ(view->identifiers(), std::vector<std::string>{"error"}) << "in place of the loading row";
    const auto banner = std::dynamic_pointer_cast<KLVInfoBannerViewModel>(view->shown->front());
    ASSERT_TRUE(banner);
    // The retry is sent under the banner's real identifier, since "error" is only the fake view's
    // label for it.
    view->send(KLVFormActionEnum::infoBannerButtonDidPress(), banner->identifier());
    EXPECT_EQ(view->shown->size(), 1u);
    // Still one row, but no longer a banner: the retry swaps the row within the tap. The failure
    // counter is down to 0, so this load reaches the backend.
    EXPECT_FALSE(std::dynamic_pointer_cast<KLVInfoBannerViewModel>(view->shown->front())) << "loading again";
    waitFor([&] { return presenter->state()->history() != nullptr; });
    pump();
    EXPECT_EQ(view->identifiers(), (std::vector<std::string>{"rose", "yearSelector", "yearHistory"}));
}

// Both ends are inclusive seconds. The two December cases differ by the 10800 seconds of Moscow's
// offset, and February 2020 spans 1583020799 - 1580515200 + 1 = 2505600 seconds, which is 29 days.
TEST(KLVSpotHistoryInteractorTest, MonthRangeRunsInTheSpotsZone) {
    const struct {
        const char* zone;
        std::int64_t year, month;
        double from, to;
    } cases[] = {
        {"Europe/Moscow", 2019, 12, 1575147600, 1577825999},
        {"GMT", 2019, 12, 1575158400, 1577836799},
        {"GMT", 2020, 2, 1580515200, 1583020799},  // a leap February
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const auto zone = TimeZone::named(c.zone);
        // An unknown zone name would leave nothing to dereference below.
        ASSERT_TRUE(zone);
        const auto [from, to] = KLVSpotHistoryInteractor::monthRange(c.year, c.month, *zone);
        EXPECT_EQ(from.timeIntervalSince1970(), c.from);
        EXPECT_EQ(to.timeIntervalSince1970(), c.to);
    }
}

// Fractions become a start step and a count, kept within the series. 744 * 0.25 = 186 and 744 *
// 0.5 = 372 give 186 steps from 186. A start below 0 is moved to 0, and an end at 744 * 0.025 =
// 18.6 gives 19 steps. No steps, or equal ends, give a length of 0.
TEST(KLVSpotHistoryPresenterTest, RoseTakesTheStepsOfTheVisibleRange) {
    const struct {
        std::int32_t steps;
        double from, to;
        std::uint64_t location, length;
    } cases[] = {
        {744, 0.25, 0.5, 186, 186},
        {744, 0, 1, 0, 744},
        {744, -0.025, 0.025, 0, 19},  // a calendar tap at the first day
        {0, 0.2, 0.4, 0, 0},
        {10, 0.5, 0.5, 5, 0},
    };
    for (const auto& c : cases) {
        const auto range = KLVSpotHistoryPresenter::roseRangeForSteps(c.steps, c.from, c.to);
        EXPECT_EQ(range.location, c.location) << c.steps << " " << c.from;
        EXPECT_EQ(range.length, c.length) << c.steps << " " << c.from;
    }
}

// The wiring is global: once installed, the assembly builds a screen whose output and module input
// are the same presenter.
TEST(KLVSpotHistoryAssemblyTest, ScreensGetTheInstalledModule) {
    KLVInstallSpotHistoryModuleWiring();
    KLVSpotViewModel point;
    point.lat = 28.5;
    point.lon = 34.5;
    const auto screen = KLVSpotHistoryAssembly().viewSpotHistoryForSpot(point);
    const auto presenter = std::dynamic_pointer_cast<KLVSpotHistoryPresenter>(screen->output);
    ASSERT_TRUE(presenter);
    EXPECT_EQ(screen->moduleInput.lock(), presenter);
    // The interactor's spot is there without waiting on the network, built from the point's own
    // coordinates.
    EXPECT_EQ(presenter->interactor->spot()->lat, 28.5) << "configured through the module";
    // Takes the global wiring out again, so that later tests in this program do not get this
    // module.
    KLVSpotHistoryAssembly::setModuleWiring(nullptr);
}

}  // namespace
}  // namespace kelvra

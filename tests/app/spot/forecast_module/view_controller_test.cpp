// The spot forecast screen: how the assembly wires the module and hands it the shared services,
// how long the module lives, and what the screen does when its view loads (pinned wind bar,
// pull-to-refresh, the scroll experiment's user property and the floating button).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../forecast_form/fake_ab_testing.h"
#include "../recording_forecast_interactor.h"
#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/chat/klv_chat.h"
#include "app/chat/klv_chats_service.h"
#include "app/core/yq_session.h"
#include "app/data/klv_analytics_backend.h"
#include "app/data/klv_spot_data_source.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/offline/klv_forecast_executor.h"
#include "app/search/klv_favorite_manager.h"
#include "app/search/klv_search_history_service.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/spot/forecast/klv_spot_forecast_assembly.h"
#include "app/spot/forecast/klv_spot_forecast_identifiers.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/analytics_clients.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Each test gets a fresh fixture, and its members are destroyed in reverse order of declaration.
// `window` comes last, so a controller it still shows is let go before `ab` and `events`, which
// the screen reaches through a raw pointer and a captured `this`. Keep that order when adding
// members.
class SpotForecastScreenTest : public ::testing::Test {
protected:
    // Repeats until a pass runs nothing, so work queued by earlier pending work is drained too.
    // Work that kept queueing itself again at once would make this loop endless.
    void pump() {
        while (RunLoop::runPending() > 0) {
        }
    }
    // A screen over its own presenter and a recording interactor, on its own session and A/B flags.
    std::shared_ptr<KLVSpotForecastViewController> screen() {
        auto view = std::make_shared<KLVSpotForecastViewController>();
        auto presenter = std::make_shared<KLVSpotForecastPresenter>();
        // The presenter holds the view weakly while the view owns the presenter through `output`.
        // There is no ownership cycle, and the returned view is what keeps the presenter alive.
        presenter->view = view;
        // The recorder belongs to the fixture, so calls from several screens in one test pile up
        // in the same list unless the test clears it.
        presenter->interactor = interactor;
        presenter->logEvent = [](const std::string&, const nlohmann::json&) {};
        view->output = presenter;
        view->moduleInput = presenter;
        view->abTestingService = &ab;
        // The session is picked up at the moment of this call, so a test that wants another one
        // must assign the member before calling `screen()`.
        view->session = session;
        view->logEvent = [this](const std::string& name) { events.push_back(name); };
        return view;
    }
    // The window keeps the controller as its root after this returns, so dropping the local
    // pointer alone does not end the screen. Layout comes before the pump so that work queued by
    // loading and laying out is finished when the test looks.
    void show(const std::shared_ptr<ViewController>& controller) {
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        pump();
    }

    // Declared first, so virtual time is in force while everything below is built and torn down.
    testing::ScopedVirtualClock clock;
    testing::TempDir dir{"kelvra-spot-screen"};
    // The file lies inside `dir`, which must therefore be declared earlier.
    UserDefaults defaults{dir / "defaults.json"};
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    testing::FakeABTesting ab;
    std::shared_ptr<RecordingForecastInteractor> interactor = std::make_shared<RecordingForecastInteractor>();
    std::vector<std::string> events;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
};

TEST_F(SpotForecastScreenTest, AssemblyWiresTheRolesAndInjectsTheSharedServices) {
    auto view = KLVSpotForecastAssembly().viewSpotForecast();
    const auto presenter = view->output;
    ASSERT_TRUE(presenter);
    EXPECT_EQ(view->moduleInput.lock(), presenter);
    // The cast turns the screen into the same interface type the presenter holds, so the two
    // addresses refer to the same base subobject.
    EXPECT_EQ(presenter->view.lock().get(), static_cast<KLVBaseFormViewInput*>(view.get()));

    // The presenter knows its collaborators by interface. The cast proves which concrete class was
    // wired and gives access to its fields, and the assertion after it stops the test before a
    // null pointer is used.
    auto router = std::dynamic_pointer_cast<KLVSpotForecastRouter>(presenter->router);
    ASSERT_TRUE(router);
    EXPECT_EQ(router->transitionHandler.lock(), view);

    auto forecastInteractor = std::dynamic_pointer_cast<KLVSpotForecastInteractor>(presenter->interactor);
    ASSERT_TRUE(forecastInteractor);
    EXPECT_EQ(forecastInteractor->output.lock().get(), static_cast<KLVSpotForecastInteractorOutput*>(presenter.get()));
    // The services are compared by address: a second instance with equal content would fail,
    // because the screen has to share state with the rest of the app.
    EXPECT_EQ(forecastInteractor->profileManager, &KLVColorProfileManager::sharedManager());
    EXPECT_EQ(forecastInteractor->windAlertsManager, &KLVWindAlertsManager::sharedInstance());
    EXPECT_EQ(forecastInteractor->spotsService, &KLVSpotDataSource::sharedDataSource());
    EXPECT_TRUE(forecastInteractor->lookUpSpot);
    EXPECT_EQ(forecastInteractor->abTestingService, &KLVABTestingService::sharedInstance());
    EXPECT_EQ(forecastInteractor->forecastService, KLVForecastExecutor::fullPipelineInstance());
    EXPECT_EQ(forecastInteractor->chatsService, KLVChatsService::sharedInstance());
    EXPECT_EQ(forecastInteractor->chat, KLVChat::sharedInstance());
    auto popups = std::dynamic_pointer_cast<KLVPopupRouter>(presenter->popupRouter);
    ASSERT_TRUE(popups);
    EXPECT_EQ(popups->viewController(), view);
    EXPECT_EQ(presenter->searchHistory, KLVSearchHistoryService::sharedInstance());
    EXPECT_EQ(presenter->userDefaults, &UserDefaults::standard());
    // These hooks are only checked for being set, not called. They are joined into one condition,
    // so a failure does not say which one is empty.
    EXPECT_TRUE(presenter->makeRouteToLocation && presenter->logEvent && presenter->setIdentity && presenter->now &&
                presenter->isEveryHourForecastEnabled && presenter->kelvraCommunityDisabled &&
                presenter->abCompareUnderTable && presenter->hideMenuUnderTable && presenter->numberOfLaunches &&
                presenter->widgetFactory && presenter->presentColorProfiles);

    // The favourite press goes to the shared favourites, which decide the new state.
    ASSERT_TRUE(forecastInteractor->toggleFavoriteHandler);
    // The handler acts on the process-wide favourites. The first press adds "4242" and the second
    // removes it, which leaves the shared state as it was for later tests.
    KLVSpotViewModel spot;
    spot.ID = "4242";
    forecastInteractor->toggleFavoriteHandler(spot);
    EXPECT_TRUE(KLVFavoriteManager::sharedInstance().isItemFavorited("4242", KLVSpotViewModelTypeSpot));
    forecastInteractor->toggleFavoriteHandler(spot);
    EXPECT_FALSE(KLVFavoriteManager::sharedInstance().isItemFavorited("4242", KLVSpotViewModelTypeSpot));
}

TEST_F(SpotForecastScreenTest, TheModuleLivesExactlyAsLongAsItsScreen) {
    auto view = KLVSpotForecastAssembly().viewSpotForecast();
    // Weak pointers observe the parts without prolonging their lives; a shared pointer here would
    // make the final checks fail.
    std::weak_ptr<KLVSpotForecastPresenter> presenter = view->moduleInput;
    std::weak_ptr<KLVSpotForecastInteractorInput> weakInteractor = view->output->interactor;
    std::weak_ptr<KLVSpotForecastRouterInput> router = view->output->router;
    show(view);
    EXPECT_FALSE(presenter.expired());

    // Both owners have to let go, the window and the local pointer. The pump then releases
    // whatever queued work may still be holding.
    window->setRootViewController(nullptr);
    view.reset();
    pump();
    EXPECT_TRUE(presenter.expired());
    EXPECT_TRUE(weakInteractor.expired());
    EXPECT_TRUE(router.expired());
}

TEST_F(SpotForecastScreenTest, ScrollExperimentIsRecordedOnBothLoggersAndDecidesTheButton) {
    auto product = std::make_shared<RecordingProductAnalyticsClient>();
    // Installed for the whole process, so it is taken out again at the end of the test.
    ProductAnalyticsClient::install(product);
    (void)KLVEventLoggerNew::logger();  // made once, with the device's own identities
    // The backend client installs its analytics hooks (an identity sender among them) when first
    // made, which the screen's widgets may do: install them now so that the recorder below stays.
    KLVInstallAnalyticsBackendHooks();
    std::vector<std::string> newLogger;

    struct Case {
        bool on, forced;
        int earlierScreens;  // loaded before this one
        const char* recorded;
        bool button;
    };
    // The recorded value follows `on` alone. The button needs `on` together with either `forced`
    // or being the second screen: one earlier screen makes this the second and shows it, two make
    // it the third and do not. The first row shows that `forced` without `on` is not enough.
    for (const Case& c : std::vector<Case>{{false, true, 1, "0", false},
                                           {true, false, 1, "1", true},  // the second screen ever
                                           {true, false, 2, "1", false},
                                           {true, true, 0, "1", true}}) {
        SCOPED_TRACE(::testing::Message() << c.on << c.forced << " after " << c.earlierScreens);
        testing::TempDir home{"kelvra-spot-screen-case"};
        UserDefaults caseDefaults(home / "defaults.json");
        session = std::make_shared<YQSession>(caseDefaults);
        // Raises the counter without building screens. The session is new in each case, so the
        // count starts from zero.
        for (int i = 0; i < c.earlierScreens; ++i) session->incrementNumberOfSpotViewControllerAppears();
        // The flags must be in place before the view loads, since that is when the decision is
        // made.
        ab.flags = {{"abScrollOnSpot", c.on}, {"abScrollOnSpotForced", c.forced}};
        product->clear();
        newLogger.clear();
        // Each case is a run of its own: a backend that has been told nothing.
        KLVEventLoggerNew::setIdentitySender(
            [&](const std::string&, const std::string& name, const std::string& value) {
                newLogger.push_back(name + "=" + value);
            });

        auto view = screen();
        view->loadViewIfNeeded();
        view->loadViewIfNeeded();  // the view loads once: one count, one decision
        EXPECT_EQ(session->numberOfSpotViewControllerAppears(), c.earlierScreens + 1);
        // Comparing the whole list also catches a duplicate: two loads that each recorded the
        // property would give two entries.
        EXPECT_EQ(product->calls("identifySet"),
                  (std::vector<ServiceCall>{{"product-analytics", "identifySet",
                                             {{"property", "ab_scroll_on_spot"}, {"value", c.recorded}}}}));
        EXPECT_EQ(newLogger, std::vector<std::string>{std::string("ab_scroll_on_spot=") + c.recorded});
        EXPECT_EQ(view->floatingButtonEnabled(), c.button);
        EXPECT_EQ(view->floatingButton() != nullptr, c.button);
    }
    // The sender captures `newLogger` by reference and must be gone before that vector is. The
    // checks above are non-fatal, so this line is reached even when one fails; a fatal assertion
    // in the loop would skip it.
    KLVEventLoggerNew::setIdentitySender(nullptr);
    ProductAnalyticsClient::install(nullptr);
}

TEST_F(SpotForecastScreenTest, FloatingButtonSitsInTheCornerAndScrollsToTheEnd) {
    // With both flags on, the button appears whatever the screen count is.
    ab.flags = {{"abScrollOnSpot", 1}, {"abScrollOnSpotForced", 1}};
    auto view = screen();
    show(view);
    ASSERT_TRUE(view->floatingButton());
    std::vector<KLVBaseViewModelPtr> rows;
    // Enough rows to make the content taller than the window, so that there is a distance to
    // scroll.
    for (int i = 0; i < 200; ++i) rows.push_back(KLVGapViewModel::defaultVerticalSectionsGap());
    view->setViewModels(std::move(rows));
    window->layoutIfNeeded();
    pump();
    const Rect frame = view->floatingButton()->frame();
    // The button's right and bottom edges lie 23 points inside the view's. For a view filling the
    // 375 by 812 window that means 352 and 789.
    EXPECT_DOUBLE_EQ(frame.maxX(), view->view()->frame().maxX() - 23);
    EXPECT_DOUBLE_EQ(frame.maxY(), view->view()->frame().maxY() - 23);

    view->floatingButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // Moves virtual time on by a second so that timed work started by the press is due when the
    // pump runs.
    clock.advance(1);
    pump();
    window->layoutIfNeeded();
    EXPECT_EQ(events, std::vector<std::string>{"scroll_down_taped"});
    const auto& list = *view->collectionView();
    // Rules out a pass without movement, as the end position alone could also hold for content
    // that fits the window.
    EXPECT_GT(list.contentOffset().y, 0);
    // At the end, the bottom of the visible area meets the bottom of the content plus its inset.
    // With content 2000 high, 812 visible and an inset of 34, the offset would be 1222, as 1222 +
    // 812 = 2034. One point of tolerance absorbs rounding.
    EXPECT_NEAR(list.contentOffset().y + list.bounds().size.height,
                list.contentSize().height + list.adjustedContentInset().bottom, 1);
}

TEST_F(SpotForecastScreenTest, PullToRefreshBypassesTheCachesAndEndsWithTheNextResult) {
    struct Case {
        const char* name;
        std::function<void(KLVSpotForecastPresenter&)> result;
    };
    // Success and failure must both stop the spinner, so each is delivered to the presenter by
    // hand in the interactor's place.
    for (const Case& c : std::vector<Case>{
             {"a new state",
              [](KLVSpotForecastPresenter& p) {
                  auto state = std::make_shared<KLVSpotForecastState>();
                  state->spotTimeZone = TimeZone::named("UTC");
                  p.didLoadState(state);
              }},
             {"a failure", [](KLVSpotForecastPresenter& p) { p.didFailWithError(Error::make("spot", 1, "gone")); }}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one recorder, so the first case's calls would otherwise show up in the
        // second.
        interactor->calls.clear();
        auto view = screen();
        show(view);
        const auto& refresh = view->refreshControl();
        ASSERT_TRUE(refresh);
        EXPECT_EQ(view->collectionView()->refreshControl(), refresh);
        EXPECT_EQ(interactor->calls, std::vector<std::string>{"load"});  // the first load

        refresh->beginRefreshing();
        // Starting the spinner and telling the screen about it are separate steps; this event is
        // what triggers the forced load.
        refresh->sendActionsForControlEvents(ControlEvent::ValueChanged);
        EXPECT_EQ(interactor->calls, (std::vector<std::string>{"load", "load forced"}));
        // No result has been delivered yet, so the spinner has to keep turning until the next
        // step.
        EXPECT_TRUE(refresh->isRefreshing());
        c.result(*view->output);
        pump();
        EXPECT_FALSE(refresh->isRefreshing());
    }
}

TEST_F(SpotForecastScreenTest, WindBarIsPinnedUntilTheUpdateTimeRow) {
    auto view = screen();
    show(view);
    std::vector<KLVBaseViewModelPtr> rows;
    // The rows are all the same kind of gap, so only their identifiers can tell the layout what to
    // pin. The last one gets no identifier and places a row after the update time, which shows
    // that the stop is not simply the final row.
    for (const std::string& id : {KLVSpotForecastIdentifiersEnum::rose(), KLVSpotForecastIdentifiersEnum::kelvraBar(),
                                  KLVSpotForecastIdentifiersEnum::forecastTable(),
                                  KLVSpotForecastIdentifiersEnum::forecastUpdateTime(), std::string()}) {
        auto row = KLVGapViewModel::defaultVerticalSectionsGap();
        if (!id.empty()) row->setIdentifier(id);
        rows.push_back(row);
    }
    view->setViewModels(std::move(rows));
    window->layoutIfNeeded();
    pump();
    const auto& layout = view->pinnedLayout();
    ASSERT_TRUE(layout);
    // The collection view must use this very layout object, hence the comparison by address.
    EXPECT_EQ(&view->collectionView()->collectionViewLayout(), layout.get());
    EXPECT_TRUE(layout->disableOverscrollingForFirstItem);
    EXPECT_FALSE(view->collectionView()->showsVerticalScrollIndicator());
    // Each row is item 0 of its own section, so the second number is the row's place in the list
    // above: the bar is at 1 and the update time at 3.
    EXPECT_EQ(layout->pinnedIndexPaths(), std::vector<IndexPath>{IndexPath::forItem(0, 1)});
    EXPECT_EQ(layout->stopIndexPaths(), std::vector<IndexPath>{IndexPath::forItem(0, 3)});
}

}  // namespace
}  // namespace kelvra

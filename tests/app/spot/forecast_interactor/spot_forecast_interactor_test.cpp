/*
 * Checks which models and time step a forecast query asks for, and how replies, failures and
 * outside changes become the states sent to the output. The first test calls the configuration
 * function directly with a table of inputs; the others drive a whole interactor through
 * InteractorTest. Queries leave from a worker, so a test waits for their count before reading one,
 * and replies are applied on the main queue, so it spins the run loop before checking a state.
 * Query indexes run on through a test: the load after answer(0) is query 1.
 */
#include <gtest/gtest.h>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/core/yq_session.h"
#include "interactor_fixture.h"
#include "platform/foundation/notification_center.h"

namespace kelvra::testing {
namespace {

using Models = std::vector<std::uint64_t>;

// --- Loading configuration ---------------------------------------------------------------------------

struct ConfigCase {
    // Printed with a failed check, to tell the rows apart.
    const char* name;
    KLVSpotForecastLoadingInputs inputs;
    // Compared in order and with repeats, so {1, 5} and {1, 5, 5} are different results.
    Models models;
    // In seconds: 3600 is one hour and 10800 is three.
    std::uint64_t step;
};

// An ordinary load asks for model 1 and then the chosen one, so choosing 1 itself gives {1, 1}.
// Model 14 also brings 6 and ignores the hourly setting. A zero-degree row and the snow profile
// each append a 5, hence {1, 1, 5, 5} when both apply. A compare load replaces the whole list with
// 100500 and appends no 5; only a user-made profile with a row of model 14 adds 14 to it.
TEST(SpotForecastLoadingConfig, ModelsAndStepFollowProfileModelAndHourlySetting) {
    const ConfigCase cases[] = {
        {"gfs plus asks for gfs", {.model = 8}, {1, 1}, 10800},
        {"gfs hourly", {.everyHour = true, .model = 1}, {1, 1}, 3600},
        {"ecmwf", {.model = 6}, {1, 6}, 10800},
        {"ensemble stays at three hours", {.everyHour = true, .model = 14}, {1, 14, 6}, 10800},
        {"compare selected", {.everyHour = true, .compareSelected = true, .model = 6}, {100500}, 3600},
        {"user-made profile with an ensemble row", {.currentProfileType = 2, .currentProfileHasModel14 = true, .model = 6},
         {100500, 14}, 10800},
        {"compare under the table", {.abCompareUnderTable = true, .model = 14}, {100500}, 10800},
        {"zero-degree row", {.currentProfileHasZeroDegreeRow = true, .model = 6}, {1, 6, 5}, 10800},
        {"snow profile", {.snowProfileAutoSelected = true, .model = 1}, {1, 1, 5}, 10800},
        {"zero-degree row and snow profile", {.currentProfileHasZeroDegreeRow = true, .snowProfileAutoSelected = true, .model = 1},
         {1, 1, 5, 5}, 10800},
        {"no icon in compare loading",
         {.compareSelected = true, .currentProfileHasZeroDegreeRow = true, .snowProfileAutoSelected = true, .model = 1},
         {100500}, 10800},
    };
    // The checks do not stop the loop, so one run reports every row that fails.
    for (const auto& c : cases) {
        const auto config = KLVSpotForecastLoadingConfigFor(c.inputs);
        EXPECT_EQ(config.models, c.models) << c.name;
        EXPECT_EQ(config.step, c.step) << c.name;
    }
}

// --- Loading, failure, retry ------------------------------------------------------------------------------

TEST_F(InteractorTest, FirstStateShowsTheThrobberThenTheForecast) {
    configureSpot();
    interactor->loadForecast(false);
    // The state is delivered before loadForecast returns, so there is no wait here. Neither a
    // forecast nor an error in it means that loading is under way.
    ASSERT_FALSE(output->states.empty());
    EXPECT_EQ(output->last().forecast, nullptr);
    EXPECT_FALSE(output->last().loadingError.has_value());

    // The query itself comes later than that first state, so it has to be waited for.
    ASSERT_TRUE(executor->waitForCount(1));
    const auto query = executor->query(0);
    EXPECT_TRUE(query->canUseCache());
    EXPECT_FALSE(query->toDate.has_value());  // the future query has no end
    EXPECT_EQ(query->spotId, std::optional<std::string>("1"));

    answer(0, replyWithModels({KLVForecastModelTypeGFS27}));
    EXPECT_NE(output->last().forecast, nullptr);
    EXPECT_EQ(output->last().availableModels, std::vector<KLVForecastModelType>{KLVForecastModelTypeGFS27});
    EXPECT_EQ(output->last().selectedModel, KLVForecastModelTypeGFS27);
}

// The error must vanish as soon as the retry starts, not when its reply arrives; it is therefore
// checked right after loadForecast(true), before query 1 is answered.
TEST_F(InteractorTest, FailureKeepsTheErrorUntilARetryClearsIt) {
    configureSpot();
    interactor->loadForecast(false);
    fail(0, Error::make("KLVAPI", 500, "status 500"));
    ASSERT_TRUE(output->last().loadingError.has_value());
    EXPECT_EQ(output->last().loadingError->code, 500);
    EXPECT_EQ(output->last().forecast, nullptr);

    interactor->loadForecast(true);
    EXPECT_FALSE(output->last().loadingError.has_value());  // the throbber again
    ASSERT_TRUE(executor->waitForCount(2));
    EXPECT_FALSE(executor->query(1)->canUseCache());  // a forced reload bypasses the cache
    answer(1, replyWithModels({KLVForecastModelTypeGFS27}));
    EXPECT_NE(output->last().forecast, nullptr);
    EXPECT_FALSE(output->last().loadingError.has_value());
}

// Two model changes start two loads, and the newer one is answered first. The older reply then
// arrives last, which is the order in which it could overwrite the newer forecast.
TEST_F(InteractorTest, AnAnswerOfASupersededLoadIsDropped) {
    configureSpot();
    interactor->changeModel(KLVForecastModelTypeECMWF);
    interactor->changeModel(KLVForecastModelTypeIconGlobal);
    ASSERT_TRUE(executor->waitForCount(2));
    // The two loads are sent from a worker and may reach the executor in either order.
    const std::size_t superseded = executor->query(0)->models == Models{1, 6} ? 0 : 1;
    // The indexes are 0 and 1, so this picks the other one.
    const std::size_t latest = 1 - superseded;
    EXPECT_EQ(executor->query(superseded)->models, (Models{1, 6}));
    EXPECT_EQ(executor->query(latest)->models, (Models{1, 5}));

    answer(latest, replyWithModels({KLVForecastModelTypeGFS27, KLVForecastModelTypeIconGlobal}));
    const auto shown = output->last().forecast;
    const auto statesBefore = output->states.size();
    executor->promise(superseded).fulfill(replyWithModels({KLVForecastModelTypeGFS27, KLVForecastModelTypeECMWF}));
    // The condition is never true, so the loop turns for the full 0.2 seconds and gives the late
    // reply time to do its damage.
    RunLoop::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(output->states.size(), statesBefore);
    // The two replies differ in their last model, which shows whose forecast is in the cache.
    EXPECT_EQ(interactor->cachedForecast()->availableModels().back(), KLVForecastModelTypeIconGlobal);
    EXPECT_EQ(interactor->model(), KLVForecastModelTypeIconGlobal);
    EXPECT_EQ(output->last().forecast, shown);
}

TEST_F(InteractorTest, AReplyWithoutTheChosenModelFallsBackToGfsWithTheEvent) {
    // The fixture has already made an interactor, so the model is stored first and a new
    // interactor is made to start with it.
    session->setSpotForecastModel(KLVForecastModelTypeGFSPlus);
    makeInteractor();
    configureSpot();
    interactor->loadForecast(false);
    ASSERT_TRUE(executor->waitForCount(1));
    // GFS plus is loaded by asking for model 1, so the query looks like one for plain GFS. Only
    // the models listed in the reply show whether GFS plus is available.
    EXPECT_EQ(executor->query(0)->models, (Models{1, 1}));
    answer(0, replyWithModels({KLVForecastModelTypeGFS27}));

    EXPECT_EQ(interactor->model(), KLVForecastModelTypeGFS27);
    EXPECT_EQ(output->last().selectedModel, KLVForecastModelTypeGFS27);
    // Just one event: the fallback is reported once, with the model that was left.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->eventName(), "spot_auto_change_model");
    EXPECT_EQ(events[0]->parameters(), (nlohmann::json{{"from_model", "gfs_plus"}}));
    EXPECT_EQ(session->spotForecastModel(), KLVForecastModelTypeGFSPlus);  // the next visit starts with it again
}

TEST_F(InteractorTest, HistoryPageHasItsOwnCacheAndError) {
    configureSpot();
    interactor->loadForecast(false);
    answer(0, replyWithModels({KLVForecastModelTypeGFS27}));
    // Kept to show below that a failed history load leaves the forecast of the other page alone.
    const auto future = interactor->cachedForecast();

    interactor->moveTo10dHistory();
    ASSERT_TRUE(executor->waitForCount(2));
    ASSERT_TRUE(executor->query(1)->toDate.has_value());  // the history query has an end
    // The error goes to the history field only. The state still carries a forecast and no ordinary
    // loading error.
    fail(1, Error::make("KLVAPI", -1001, "timed out"));
    const auto& state = output->last();
    EXPECT_TRUE(state.isHistoryPageSelected);
    EXPECT_TRUE(state.historyLoadingError.has_value());
    EXPECT_FALSE(state.loadingError.has_value());
    EXPECT_EQ(interactor->cachedForecast(), future);
    EXPECT_NE(state.forecast, nullptr);

    // Going back starts a load of its own, query 2, which may use the cache and again has no end
    // date.
    interactor->moveToTodayAndFuture();
    ASSERT_TRUE(executor->waitForCount(3));
    EXPECT_TRUE(executor->query(2)->canUseCache());
    EXPECT_FALSE(executor->query(2)->toDate.has_value());
    EXPECT_TRUE(output->last().historyLoadingError.has_value());  // still kept for the other page
}

// --- Spot -------------------------------------------------------------------------------------------------------

TEST_F(InteractorTest, SpotFromTheBackendFailsThenLoadForecastAsksAgain) {
    // No spotReply is set, so the backend answers with code 500. The error goes to
    // didFailWithError and not into a state.
    interactor->configureWithSpotID("77");
    ASSERT_TRUE(RunLoop::runUntil([&] { return !output->errors.empty(); }));
    EXPECT_EQ(output->errors[0].code, 500);
    EXPECT_EQ(spotRequests, std::vector<std::string>{"77"});
    // Without a spot there is no place to ask a forecast for.
    EXPECT_EQ(executor->count(), 0u);

    spotReply = nlohmann::json{{"response", {{"spots", {{{"id", 77}, {"name", "Dahab"}, {"lat", 28.5}, {"lon", 34.5}}}}}}};
    interactor->loadForecast(false);  // no spot yet: the spot is asked for, no forecast
    ASSERT_TRUE(RunLoop::runUntil([&] { return output->spotLoads == 1; }));
    EXPECT_EQ(spotRequests.size(), 2u);
    EXPECT_EQ(interactor->spot()->name, "Dahab");
    // The arrival of the spot does not start a forecast by itself; that takes another
    // loadForecast.
    EXPECT_EQ(executor->count(), 0u);
}

TEST_F(InteractorTest, CoordinateSpotHasNoAlertNoChatsAndNoSpotInfo) {
    interactor->configureWithCoordinate({28.5, 34.5}, "Dahab");
    // A coordinate needs no lookup, so the spot is reported within the call.
    EXPECT_EQ(output->spotLoads, 1);
    interactor->loadForecast(false);
    ASSERT_TRUE(executor->waitForCount(1));
    // With no spot id the query rests on the coordinate alone.
    EXPECT_FALSE(executor->query(0)->spotId.has_value());
    answer(0, replyWithModels({KLVForecastModelTypeGFS27}));
    EXPECT_FALSE(output->last().isCanEditWindAlert);
    EXPECT_EQ(output->last().spotInfoType, KLVSpotForecastState::SpotInfoTypeNone);
    EXPECT_TRUE(chats->requested.empty());
}

// --- Chats and offers -------------------------------------------------------------------------------------------

TEST_F(InteractorTest, FirstChatRoomAndItsUnreadCountAndTheOffersCountAreReportedOnce) {
    // Two rooms are offered, and only the first, r1, may be reported.
    chats->rooms = {{.roomID = "r1", .title = "Tarifa", .spotID = "1", .unreadCount = 4}, {.roomID = "r2"}};
    configureSpot();
    interactor->loadForecast(false);
    answer(0, replyWithModels({KLVForecastModelTypeGFS27}));
    // The offers are requested only after the chats have answered, so this one wait covers both.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !output->offersCounts.empty(); }));
    ASSERT_EQ(output->rooms.size(), 1u);
    EXPECT_EQ(output->rooms[0]->roomID, "r1");
    EXPECT_EQ(output->unreadCounts, (std::vector<std::optional<std::int64_t>>{4}));
    EXPECT_EQ(output->offersCounts, std::vector<std::int64_t>{3});
    EXPECT_EQ(offers->filters.at(0).radiusKM(), 50);

    // The second load brings no new chat request, yet its state must still hold the room and the
    // count of 4 from the first.
    interactor->loadForecast(false);
    answer(1, replyWithModels({KLVForecastModelTypeGFS27}));
    EXPECT_EQ(output->last().chatRoom->roomID, "r1");
    EXPECT_EQ(output->last().chatUnreadCount, 4);
    EXPECT_EQ(chats->requested.size(), 1u);  // once the chats answered, never again

    // Takes effect within the call: the room is marked as read at the service, and the output gets
    // an empty count rather than 0.
    interactor->clearChatUnreadCount();
    EXPECT_EQ(chats->markedRead, std::vector<std::string>{"r1"});
    EXPECT_EQ(output->unreadCounts.back(), std::nullopt);
}

TEST_F(InteractorTest, FailedChatsAreAskedAgainAfterTheNextLoad) {
    chats->failNext = true;
    configureSpot();
    interactor->loadForecast(false);
    answer(0, replyWithModels({KLVForecastModelTypeGFS27}));
    // Lets the rejection be handled. No offers count may follow, since the offers wait for a
    // successful chats answer.
    RunLoop::runPending();
    EXPECT_TRUE(output->offersCounts.empty());
    chats->failNext = false;
    interactor->loadForecast(false);
    answer(1, replyWithModels({KLVForecastModelTypeGFS27}));
    ASSERT_TRUE(RunLoop::runUntil([&] { return !output->offersCounts.empty(); }));
    // One failed request and one successful one: a failure does not count as an answer.
    EXPECT_EQ(chats->requested.size(), 2u);
}

// --- Profiles, models and the state -----------------------------------------------------------------------------

TEST_F(InteractorTest, EnsembleModelWithAPredefinedProfileSelectsTheEnsembleProfile) {
    session->setIsEveryHourForecastEnabled(true);
    configureSpot();
    // changeModel starts the load by itself. The hourly setting is on, yet the step must stay
    // 10800 for the ensemble.
    interactor->changeModel(KLVForecastModelTypeECMWFEns);
    ASSERT_TRUE(executor->waitForCount(1));
    EXPECT_EQ(executor->query(0)->models, (Models{1, 14, 6}));
    EXPECT_EQ(executor->query(0)->step, 10800u);
    answer(0, replyWithModels({KLVForecastModelTypeGFS27, KLVForecastModelTypeECMWFEns, KLVForecastModelTypeECMWF}));
    const auto& state = output->last();
    // The current profile is still "1"; the ensemble one replaces it only because the current one
    // is predefined.
    EXPECT_EQ(state.selectedProfile()->colorProfileID, std::optional<std::string>("ens"));
    EXPECT_NE(state.selectedProfile(), ecmwfEns);  // the state's own copy
    EXPECT_EQ(state.forecastStep, 10800u);
    EXPECT_FALSE(state.isAllowChangeForecastStep);
    // A model chosen by the user is stored in the session, unlike the automatic fallback to GFS.
    EXPECT_EQ(session->spotForecastModel(), KLVForecastModelTypeECMWFEns);
}

TEST_F(InteractorTest, SnowSpotAddsIconAndTheSnowProfileWinsOverCompare) {
    configureSpot({"ski-resort"});
    interactor->loadForecast(false);
    ASSERT_TRUE(executor->waitForCount(1));
    // The snow spot selects the snow profile automatically, and that appends the 5 to {1, 1}.
    EXPECT_EQ(executor->query(0)->models, (Models{1, 1, 5}));
    EXPECT_EQ(properties, (std::vector<std::pair<std::string, std::string>>{{"ab_auto_snow_profile_for_snow_spot", "1"}}));

    // Set after query 0 was sent, so the reply belongs to an ordinary load. The state must then
    // report compare as on and still select the snow profile.
    manager.setCompareProfileSelected(true);
    answer(0, replyWithModels({KLVForecastModelTypeGFS27}));
    EXPECT_EQ(output->last().selectedProfile()->colorProfileID, std::optional<std::string>("snow"));
    EXPECT_TRUE(output->last().isCompare);
    EXPECT_EQ(manager.autoSelectedProfile(), snow);

    // Once the automatic choice is declined for this spot, the compare selection takes effect and
    // the next query is {100500}.
    manager.declineAutoSelectionForSpot("1");
    interactor->loadForecast(false);
    ASSERT_TRUE(executor->waitForCount(2));
    EXPECT_EQ(executor->query(1)->models, (Models{100500}));  // compare loading
}

TEST_F(InteractorTest, UserMadeProfileSwitchesBackToAPredefinedOneOnModelChange) {
    // Type 2 with a row of model 14 gives a compare load with the ensemble added, {100500, 14}.
    auto custom = makeProfile("c1", 2, {KLVForecastTableRow(1, 14, true)});
    manager.setCurrentProfile(custom);
    configureSpot();
    interactor->loadForecast(false);
    ASSERT_TRUE(executor->waitForCount(1));
    EXPECT_EQ(executor->query(0)->models, (Models{100500, 14}));

    manager.setColorProfiles({custom, makeProfile("p", 1)});
    // Marks the profile inside the manager's own list, so that there is a default predefined
    // profile to switch to.
    manager.colorProfiles()[1]->isDefaultProfile = true;
    interactor->changeModel(KLVForecastModelTypeECMWF);
    // The switch is done before changeModel returns, and the new query {1, 6} is already built for
    // the predefined profile.
    EXPECT_EQ(manager.currentColorProfile()->colorProfileID, std::optional<std::string>("p"));
    ASSERT_TRUE(executor->waitForCount(2));
    EXPECT_EQ(executor->query(1)->models, (Models{1, 6}));
}

TEST_F(InteractorTest, ProfileUnitsAndWindAlertChangesAssembleNewStates) {
    configureSpot();
    KLVWindAlert alert;
    alert.spotID = "1";
    alert.enabled = true;
    alerts.addWindAlert(alert);
    // No forecast is loaded in this test, so the state that arrives here comes from the alert
    // change alone.
    RunLoop::runPending();
    ASSERT_FALSE(output->states.empty());
    EXPECT_TRUE(output->last().isWindAlertEnabled);
    EXPECT_TRUE(output->last().isCanEditWindAlert);

    interactor->disabledWindAlert();
    // The last state still shows the alert as enabled until the change has gone through the queue.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !output->last().isWindAlertEnabled; }));
    EXPECT_FALSE(alerts.windAlertForSpotID("1")->enabled);

    // Each size is noted just before its trigger, so an earlier state cannot satisfy the wait.
    const auto before = output->states.size();
    manager.notifyAboutChanges();
    ASSERT_TRUE(RunLoop::runUntil([&] { return output->states.size() > before; }));

    // A change of units reaches the open spot: its cards and table are written again.
    const auto beforeUnits = output->states.size();
    NotificationCenter::defaultCenter().post(kEventDidUnitChanged);
    ASSERT_TRUE(RunLoop::runUntil([&] { return output->states.size() > beforeUnits; }));
}

TEST_F(InteractorTest, SpotInfoTypeAndBadge) {
    configureSpot({"kite"});
    interactor->loadForecast(false);
    answer(0, replyWithModels({KLVForecastModelTypeGFS27}));
    EXPECT_EQ(output->last().spotInfoType, KLVSpotForecastState::SpotInfoTypeWebPageWithTags);
    EXPECT_TRUE(output->last().isSpotInfoNewBadge);
    interactor->setIsSpotInfoUsed(true);
    // The new flag shows only in a state assembled after it was set, so the test asks for one.
    interactor->p_reloadState();
    EXPECT_FALSE(output->last().isSpotInfoNewBadge);
    // The session writes to the fixture's defaults, so the stored flag can be read there directly.
    EXPECT_EQ(defaults->boolValue("is_spot_info_used"), std::optional<bool>(true));
}

TEST_F(InteractorTest, ReleasedInteractorIgnoresLateAnswers) {
    configureSpot();
    interactor->loadForecast(false);
    ASSERT_TRUE(executor->waitForCount(1));
    const auto states = output->states.size();
    // The executor still holds the promise of query 0, so the reply can arrive after its receiver
    // is gone. It must be ignored without touching the freed interactor; the later reset in
    // TearDown then finds an empty pointer.
    interactor.reset();
    executor->promise(0).fulfill(replyWithModels({KLVForecastModelTypeGFS27}));
    // Turns the loop for the full 0.1 seconds, so that a state sent by mistake would be counted.
    RunLoop::runUntil([] { return false; }, 0.1);
    EXPECT_EQ(output->states.size(), states);
}

}  // namespace
}  // namespace kelvra::testing

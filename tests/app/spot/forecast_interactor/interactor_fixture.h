/*
 * Runs a KLVSpotForecastInteractor against services that the test controls. The forecast executor
 * holds each query until the test settles its promise, while spots, chats and offers are answered
 * inside the call. A test usually calls configureSpot, starts a load, then calls answer or fail
 * with the index of the query; both spin the run loop until a new state reaches the recording
 * output. Indexes count from the start of the test and carry on when makeInteractor replaces the
 * interactor, because the executor and the output stay the same. The interactor holds plain
 * pointers into the fixture, so it must go first.
 */
#pragma once
// Test doubles of the interactor's services and a fixture that wires them to a fresh interactor
// over a session in a temporary folder.

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/chat/klv_chats_service.h"
#include "app/core/yq_session.h"
#include "app/data/klv_spot_data_source.h"
#include "app/offers/klv_special_offer_service.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/spot/forecast/klv_spot_forecast_interactor.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra::testing {

// Hands out one pending promise per query; the test settles them.
class FakeForecastExecutor final : public KLVForecastQueryExecutorI {
public:
    KLVForecastPromise executeQuery(const KLVForecastQueryRef& query) override {
        // Queries come in from a worker while the test reads on its own thread, so each method
        // takes the lock.
        std::lock_guard lock(mutex);
        // The cast gives null for a query of another type. It is stored all the same, so that
        // queries and promises keep the same indexes.
        queries.push_back(std::dynamic_pointer_cast<const KLVForecastByCoordinateQuery>(query));
        promises.emplace_back();
        // The caller gets a copy and promise() hands out another one; settling the test's copy has
        // to reach the caller's, so copies must share one state.
        return promises.back();
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return queries.size();
    }
    bool waitForCount(std::size_t n) {
        // The lock is taken anew for each check and is free while the loop turns, otherwise the
        // worker could not add its query. More than n queries also satisfy the wait.
        return RunLoop::runUntil([&] { return count() >= n; });
    }
    std::shared_ptr<const KLVForecastByCoordinateQuery> query(std::size_t i) {
        std::lock_guard lock(mutex);
        // at() throws for a query that has not arrived yet, so call waitForCount(i + 1) first.
        return queries.at(i);
    }
    KLVForecastPromise promise(std::size_t i) {
        std::lock_guard lock(mutex);
        return promises.at(i);
    }

    std::mutex mutex;
    std::vector<std::shared_ptr<const KLVForecastByCoordinateQuery>> queries;
    std::vector<KLVForecastPromise> promises;
};

// A reply with the given models and one (empty) page of data.
inline KLVForecastResponsePtr replyWithModels(std::vector<KLVForecastModelType> models) {
    auto storage = std::make_shared<GFSDataStorage>(std::nullopt, std::vector<GFSDataItemPtr>{}, std::vector<KLVTideValue>{},
                                                    std::vector<KLVGFSSunDataItem>{}, std::vector<KLVGFSMoonDataItem>{},
                                                    std::vector<KLVGFSSolunarDataItem>{}, std::nullopt, nullptr, nullptr,
                                                    std::map<KLVForecastModelType, Date>{}, std::move(models), false);
    return std::make_shared<KLVForecastByCoordinateResponse>(storage, nlohmann::json::object());
}

class RecordingOutput final : public KLVSpotForecastInteractorOutput {
public:
    void didLoadSpot() override { ++spotLoads; }
    void didFailWithError(const Error& error) override { errors.push_back(error); }
    // States are only appended, so the size of this list tells a waiting test that a new one has
    // come.
    void didLoadState(const std::shared_ptr<KLVSpotForecastState>& state) override { states.push_back(state); }
    void didLoadChatRoom(const std::shared_ptr<const KLVChatRoomRef>& room) override { rooms.push_back(room); }
    void didLoadUnreadCount(std::optional<std::int64_t> count) override { unreadCounts.push_back(count); }
    void didLoadOffersCount(std::int64_t count) override { offersCounts.push_back(count); }

    // Needs at least one state. The reference points at the state and not into the vector, so it
    // stays valid, and keeps showing the older state, when more are delivered.
    const KLVSpotForecastState& last() const { return *states.back(); }

    int spotLoads = 0;
    std::vector<Error> errors;
    std::vector<std::shared_ptr<KLVSpotForecastState>> states;
    std::vector<std::shared_ptr<const KLVChatRoomRef>> rooms;
    std::vector<std::optional<std::int64_t>> unreadCounts;
    std::vector<std::int64_t> offersCounts;
};

class FakeChats final : public KLVChatsServiceInterface {
public:
    Promise<std::vector<KLVChatRoomRef>> loadChatsForSpotID(const std::string& spotID) override {
        // Noted before the outcome is chosen, so failed requests count as well.
        requested.push_back(spotID);
        return failNext ? Promise<std::vector<KLVChatRoomRef>>::rejected(Error::make("chats", 1, "down"))
                        : Promise<std::vector<KLVChatRoomRef>>::resolved(rooms);
    }
    void markChatMessagesAsRead(const std::string& roomID) override { markedRead.push_back(roomID); }

    std::vector<KLVChatRoomRef> rooms;
    // Stays in force until the test clears it: every request fails while it is true.
    bool failNext = false;
    std::vector<std::string> requested;
    std::vector<std::string> markedRead;
};

class FakeOffers final : public KLVSpecialOfferServiceInterface {
public:
    Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter) override {
        filters.push_back(filter);
        return Promise<std::int64_t>::resolved(count);
    }
    std::int64_t count = 3;
    std::vector<KLVSpecialOfferFilter> filters;
};

// In these tests type 1 stands for a predefined profile and type 2 for a user-made one.
inline KLVForecastTableProfile::Profile makeProfile(std::string id, std::int32_t type,
                                                    std::vector<KLVForecastTableRow> rows = {}) {
    auto profile = std::make_shared<KLVForecastTableProfile>();
    profile->colorProfileID = std::move(id);
    profile->type = type;
    profile->tableRows = std::move(rows);
    return profile;
}

class InteractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings file lies in this test's own folder, so nothing stored by one test is seen
        // by the next. The session refers to this object, which must therefore exist first.
        defaults = std::make_unique<UserDefaults>(dir / "defaults.json");
        session = std::make_shared<YQSession>(*defaults);
        dataSource = std::make_unique<KLVSpotDataSource>(KLVSpotDataSource::Dependencies{
            .search = {}, .activityMask = {}, .numberOfLaunches = {}, .abPopularFirstLaunch = {},
            .abPopularFirstLaunchForced = {},
            .loadSpot = [this](const std::string& id, std::function<void(const nlohmann::json&)> success,
                               std::function<void(const Error&)> failure) {
                spotRequests.push_back(id);
                // Answers before the call returns. With no spotReply set, each spot request fails
                // with code 500.
                if (spotReply) success(*spotReply);
                else failure(Error::make("KLVAPI", 500, "backend down"));
            }});
        manager.setColorProfiles({current, makeProfile("9", 1)});
        manager.setCurrentProfile(current);
        manager.setCompareProfile(compare);
        manager.setEcmwfEnsProfile(ecmwfEns);
        manager.setSnowProfile(snow);
        // Comes last because it takes pointers to the session and data source made above.
        makeInteractor();
    }
    void TearDown() override {
        // Drops the interactor while its services still exist, then runs what it had left on the
        // queue, so that no callback outlives the fixture.
        interactor.reset();
        RunLoop::runPending();
    }

    // A test may call this again after changing the session, to get an interactor that starts with
    // the changed settings.
    void makeInteractor() {
        interactor = KLVSpotForecastInteractor::create(session);
        interactor->spotsService = dataSource.get();
        interactor->lookUpSpot = KLVSpotLookup(KLVSpotLookup::servicesOf(*dataSource)).function();
        interactor->forecastService = executor;
        interactor->profileManager = &manager;
        interactor->windAlertsManager = &alerts;
        interactor->chatsService = chats;
        interactor->offerService = offers;
        interactor->output = output;
        interactor->logEventObj = [this](const KLVAnalyticsEventPtr& e) { events.push_back(e); };
        interactor->setUserProperty = [this](const std::string& n, const std::string& v) { properties.emplace_back(n, v); };
    }

    // A spot that the backend knows (the local database does not): id 1 near Tarifa, with the
    // sport types given (for example "ski-resort", the snow tag 2).
    void configureSpot(std::vector<std::string> types = {}) {
        // The extra braces around the spot make "spots" a list with one object: {"response":
        // {"spots": [{"id": 1, ...}]}}.
        spotReply = nlohmann::json{{"response", {{"spots", {{{"id", 1}, {"name", "Tarifa"}, {"lat", 36.01},
                                                               {"lon", -5.6}, {"types", types}}}}}}};
        interactor->configureWithSpotID("1");
        // Expects exactly one load, so this works once per test. A failed ASSERT leaves only this
        // helper; the test itself goes on.
        ASSERT_TRUE(RunLoop::runUntil([&] { return output->spotLoads == 1; }));
    }

    // Fulfils query i and lets the main queue apply it.
    void answer(std::size_t i, KLVForecastResponsePtr reply) {
        ASSERT_TRUE(executor->waitForCount(i + 1));
        // Counted before the promise is settled, so that a state delivered right away is not
        // missed.
        const auto before = output->states.size();
        executor->promise(i).fulfill(std::move(reply));
        ASSERT_TRUE(RunLoop::runUntil([&] { return output->states.size() > before; }));
        // Runs the work queued behind the first new state, so the checks that follow see its
        // results too.
        RunLoop::runPending();
    }
    // Like answer, but without the final run of the queue: it returns at the first new state.
    void fail(std::size_t i, Error error) {
        ASSERT_TRUE(executor->waitForCount(i + 1));
        const auto before = output->states.size();
        executor->promise(i).reject(std::move(error));
        ASSERT_TRUE(RunLoop::runUntil([&] { return output->states.size() > before; }));
    }

    // Declared first and so destroyed last: the folder outlives the settings kept in it.
    TempDir dir{"kelvra-spot-interactor"};
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<YQSession> session;
    std::unique_ptr<KLVSpotDataSource> dataSource;
    std::vector<std::string> spotRequests;
    std::optional<nlohmann::json> spotReply;
    KLVColorProfileManager manager;
    KLVWindAlertsManager alerts;  // memory only: the shared one synchronises with the backend
    // Tests compare these pointers with what the manager returns, so the manager must be given
    // these very objects.
    KLVForecastTableProfile::Profile current = makeProfile("1", 1);
    KLVForecastTableProfile::Profile compare = makeProfile("compare", 1);
    KLVForecastTableProfile::Profile ecmwfEns = makeProfile("ens", 1);
    KLVForecastTableProfile::Profile snow = makeProfile("snow", 1);
    std::shared_ptr<FakeForecastExecutor> executor = std::make_shared<FakeForecastExecutor>();
    std::shared_ptr<FakeChats> chats = std::make_shared<FakeChats>();
    std::shared_ptr<FakeOffers> offers = std::make_shared<FakeOffers>();
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::vector<KLVAnalyticsEventPtr> events;
    std::vector<std::pair<std::string, std::string>> properties;
    // Declared last, so that it is destroyed before everything it points to, even if TearDown did
    // not run.
    std::shared_ptr<KLVSpotForecastInteractor> interactor;
};

}  // namespace kelvra::testing

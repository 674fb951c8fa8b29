// The application launched in this process against the development backend (every backend
// address points at it): what start-up connects shows in the spots the search index finds after
// the first synchronisation, in the popular list of a kitesurfer and in an uploaded picture.
#include <gtest/gtest.h>

#include <any>
#include <set>

#include "app/accounts/klv_authentication_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_features.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_data_source.h"
#include "app/data/klv_spot_sync.h"
#include "app/entry/app_delegate.h"
#include "app/entry/klv_user_activity.h"
#include "devbackend_fixture.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image.h"
#include "platform/services/searchable_index.h"
#include "pump.h"
#include "recorder.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

[[maybe_unused]] auto* const backendEnvironment = testing::programDevBackend();

constexpr std::int32_t kKiteTag = 8;

class LaunchedOnTheBackend : public ::testing::Test {
protected:
    void TearDown() override {
        KLVSpotSyncService::sharedInstance().removeSucceededRunObserver(syncObserver_);
        Application::shared().reset();
        delegate.reset();
    }
    // Launches the application and waits for its spot synchronisation to succeed, and for what
    // the application handed the main queue when it did.
    void launch() {
        AppDelegateEnvironment environment;
        environment.freeDiskSpace = [] { return std::uint64_t(1) << 40; };
        Application::shared().reset();
        delegate = std::make_shared<AppDelegate>(std::move(environment));
        Application::shared().setDelegate(delegate);
        Application::shared().launch();
        // Watched after the application's own watcher: the count goes up on the main queue after
        // what the application posted there.
        auto& sync = KLVSpotSyncService::sharedInstance();
        sync.removeSucceededRunObserver(syncObserver_);
        syncObserver_ = sync.addSucceededRunObserver([this] { MainQueue::shared().async([this] { ++syncs_; }); });
        const int before = syncs_;
        settle(1.0);  // the deferred synchronisation starts 0.5 s after launch
        ASSERT_TRUE(RunLoop::runUntil([&] { return syncs_ > before; }, 60)) << "the synchronisation did not succeed";
    }
    void settle(double seconds) {
        for (int i = 0; i < 20; ++i) {
            clock.advance(seconds / 20);
            pump();
        }
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<AppDelegate> delegate;

private:
    std::uint64_t syncObserver_ = 0;
    int syncs_ = 0;  // main queue only
};

template <class T>
std::vector<KLVSpotViewModel> storedViewModels() {
    std::vector<KLVSpotViewModel> out;
    auto db = KLVRealmManager::realm();
    if (!db) return out;
    (void)db->objects<T>().forEach([&](T&& entity) {
        out.push_back(entity.spotViewModel());
        return true;
    });
    return out;
}

TEST_F(LaunchedOnTheBackend, TheFirstSyncFillsTheSearchIndexWithEveryStoredSpotAndStationButNotAgainWithinAWeek) {
    (void)UserDefaults::standard().remove(KLVContentIndexator::kLastIndexationDateKey);
    auto& index = SearchableIndex::defaultSearchableIndex();
    launch();
    const auto spots = storedViewModels<KLVSpot>();
    const auto stations = storedViewModels<KLVMeteostation>();
    ASSERT_FALSE(spots.empty());
    ASSERT_FALSE(stations.empty());
    const std::size_t all = spots.size() + stations.size();
    ASSERT_TRUE(RunLoop::runUntil([&] { return index.count() && *index.count() == all; }, 30))
        << "indexed " << (index.count() ? *index.count() : 0) << " of " << all;

    // Every spot and station is found by its name.
    const auto findsByName = [&](const KLVSpotViewModel& entity, const std::string& domain) {
        auto found = index.search(entity.name, 1000);
        if (!found) return false;
        return std::any_of(found->begin(), found->end(), [&](const SearchableItem& item) {
            return item.uniqueIdentifier == entity.ID && item.domainIdentifier == domain;
        });
    };
    for (const auto& spot : spots) EXPECT_TRUE(findsByName(spot, "spot")) << spot.ID << " " << spot.name;
    for (const auto& station : stations) EXPECT_TRUE(findsByName(station, "meteostation")) << station.ID << " " << station.name;
    const auto indexedAt = UserDefaults::standard().doubleValue(KLVContentIndexator::kLastIndexationDateKey);
    ASSERT_TRUE(indexedAt);

    // The next launch, a day later in a new process: its synchronisation starts no indexing run.
    KLVContentIndexator::resetProcessFlag();
    ASSERT_TRUE(index.deleteAllSearchableItems());
    clock.advance(86400);
    launch();
    ASSERT_TRUE(index.count());
    EXPECT_EQ(*index.count(), 0u);
    EXPECT_EQ(UserDefaults::standard().doubleValue(KLVContentIndexator::kLastIndexationDateKey), indexedAt);
}

TEST_F(LaunchedOnTheBackend, AKitesurfersPopularListStartsWithKiteSpots) {
    launch();
    auto user = std::make_shared<KLVUser>();
    user->activities() = {2};  // kite
    YQSession::session()->authManager()->setUser(user);

    testing::Recorder<std::vector<KLVSpotViewModel>> lists;
    KLVSpotDataSource::sharedDataSource().searchPopularWithType(
        KLVSearchTypeSpots, 0, [&](const std::vector<KLVSpotViewModel>& list) { lists.add(list); });
    ASSERT_TRUE(lists.waitForCount(1));
    const auto list = lists.values()[0];
    ASSERT_FALSE(list.empty());
    // The kite spots first, then the others; each part by popularity.
    const auto firstOther = std::find_if(list.begin(), list.end(), [](const auto& s) { return !(s.tags & kKiteTag); });
    ASSERT_NE(firstOther, list.begin()) << "the list starts with a kite spot";
    EXPECT_TRUE(std::none_of(firstOther, list.end(), [](const auto& s) { return s.tags & kKiteTag; }));
    EXPECT_NE(firstOther, list.end()) << "the other popular spots follow";
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it + 1 != firstOther && it + 1 != list.end()) {
            EXPECT_GE(it->favoriteCount, (it + 1)->favoriteCount);
        }
    }
}

TEST_F(LaunchedOnTheBackend, APictureIsUploadedAsPNG) {
    launch();
    const auto picture = Image::withColor(Color::fromHex(0x2F6E96), Size(4, 3), 1);
    testing::Recorder<nlohmann::json> replies;
    testing::Recorder<Error> errors;
    ASSERT_TRUE(KLVAPIFeatures::shared().uploadImage(
        std::any(picture), {}, [&](const std::optional<nlohmann::json>& reply) { replies.add(reply.value_or(nullptr)); },
        [&](const Error& e) { errors.add(e); }));
    ASSERT_TRUE(RunLoop::runUntil([&] { return replies.size() + errors.size() > 0; }, 20));
    ASSERT_EQ(replies.size(), 1u) << (errors.size() ? errors.values()[0].description : "");
    EXPECT_EQ(replies.values()[0]["size"], picture.pngData().size());
}

}  // namespace
}  // namespace kelvra

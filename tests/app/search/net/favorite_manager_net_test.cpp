// The favourites against the development backend: a toggle counts and synchronises, the backend
// keeps one list per user merged by the newer change, and its answer becomes the device's list.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/data/klv_realm_manager.h"
#include "app/search/klv_favorite_manager.h"
#include "devbackend_fixture.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

using nlohmann::json;

// A device: its own favourites file, no spots stored.
struct Device {
    explicit Device(const std::filesystem::path& file) {
        config = KLVRealmManager::favoritesConfigurationAtPath(file);
        center.addObserver(this, KLVFavoriteManager::kEventFavoriteChanged, [this](const Notification&) { ++changes; });
    }
    ~Device() { center.removeObserver(this); }

    KLVFavoriteManager::Services services() {
        KLVFavoriteManager::Services s;
        s.favorites = [this] { return store::ObjectDatabase::open(config); };
        s.spots = [] { return Result<store::ObjectDatabase>(Error::make("test", 1, "no spots here")); };
        s.center = &center;
        return s;
    }
    // Runs an exchange's steps until its answer is applied.
    bool awaitChange() {
        const int before = changes;
        return RunLoop::runUntil([&] { return changes > before; }, 20);
    }
    json stored(const std::string& id) {
        for (const auto& f : manager.favItems())
            if (f.itemID == id) return KLVFavoriteManager::dictRepresentation(f);
        return nullptr;
    }

    store::Configuration config;
    NotificationCenter center;
    int changes = 0;
    KLVFavoriteManager manager{services()};
};

TEST(FavoriteManagerNetTest, TogglesReachTheBackendWhichMergesByTheNewerChange) {
    auto& backend = DevBackendEnvironment::backend();
    TempDir tmp{"kelvra-favourites-net"};
    Device phone(tmp / "phone.realm");
    Device tablet(tmp / "tablet.realm");
    const auto saves = backend.receivedParams("saveUserFavorites").size();

    phone.manager.toggleSpot("4201");
    ASSERT_TRUE(phone.awaitChange());
    const auto counted = backend.receivedParams("setFavoriteToSpot");
    EXPECT_TRUE(std::any_of(counted.begin(), counted.end(), [](const json& p) { return p.value("spotID", "") == "4201"; }));
    const auto sent = backend.receivedParams("saveUserFavorites");
    ASSERT_EQ(sent.size(), saves + 1);
    const auto list = json::parse(sent.back().value("favorites", "[]"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["type"], "spot");
    EXPECT_EQ(list[0]["deleted"], 0);
    EXPECT_TRUE(phone.manager.isItemFavorited("4201", KLVSpotViewModelTypeSpot));

    // The other device of the user gets the list; its older tombstone loses, a newer one wins.
    tablet.manager.synchronize();
    ASSERT_TRUE(tablet.awaitChange());
    EXPECT_TRUE(tablet.manager.isItemFavorited("4201", KLVSpotViewModelTypeSpot));
    const auto stamp = tablet.stored("4201")["modificationTimestamp"].get<std::int32_t>();
    tablet.manager.synchronize({KLVFavorite{"4201", 0, stamp - 10, 1, 0}});
    ASSERT_TRUE(tablet.awaitChange());
    EXPECT_TRUE(tablet.manager.isItemFavorited("4201", KLVSpotViewModelTypeSpot));
    tablet.manager.synchronize({KLVFavorite{"4201", 0, stamp + 10, 1, 0}});
    ASSERT_TRUE(tablet.awaitChange());
    EXPECT_FALSE(tablet.manager.isItemFavorited("4201", KLVSpotViewModelTypeSpot));
    EXPECT_EQ(tablet.stored("4201")["deleted"], 1);

    phone.manager.synchronize();
    ASSERT_TRUE(phone.awaitChange());
    EXPECT_FALSE(phone.manager.isItemFavorited("4201", KLVSpotViewModelTypeSpot));
}

}  // namespace
}  // namespace kelvra::testing

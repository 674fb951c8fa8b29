// The favourites: a toggle decided by the store, soft removal, the change notification and the
// view model's favourite question.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/search/klv_favorite_manager.h"
#include "platform/foundation/notification_center.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

class FavoriteManagerTest : public ::testing::Test {
protected:
    FavoriteManagerTest() {
        config.fileURL = dir.path() / "favs.realm";
        config.schemaVersion = 2;
        config.objectClasses = {store::entityType<KLVFavorite>()};
        center.addObserver(this, KLVFavoriteManager::kEventFavoriteChanged, [this](const Notification& n) {
            posted.push_back(n.userInfo["itemID"].get<std::string>() + (n.userInfo["favorited"].get<bool>() ? "+" : "-"));
        });
    }
    ~FavoriteManagerTest() override {
        center.removeObserver(this);
        KLVSpotViewModel::setFavoriteLookup({});
    }

    static KLVSpotViewModel spot(std::string id, std::int32_t type = 0) {
        KLVSpotViewModel m;
        m.ID = std::move(id);
        m.type = type;
        return m;
    }

    testing::TempDir dir;
    store::Configuration config;
    NotificationCenter center;
    double now = 1000;
    KLVFavoriteManager manager{[this] { return store::ObjectDatabase::open(config); }, &center, [this] { return now; }};
    std::vector<std::string> posted;
};

TEST_F(FavoriteManagerTest, ToggleAddsThenMarksTheRowDeletedAndPostsEachChange) {
    EXPECT_TRUE(manager.toggle(spot("42")));
    EXPECT_TRUE(manager.isFavorited("42"));
    now = 2000;
    EXPECT_FALSE(manager.toggle(spot("42")));
    EXPECT_FALSE(manager.isFavorited("42"));
    EXPECT_EQ(posted, (std::vector<std::string>{"42+", "42-"}));

    // The removal stays in the file for synchronisation, with the time of the change.
    auto db = store::ObjectDatabase::open(config);
    ASSERT_TRUE(db);
    auto row = db->object<KLVFavorite>(std::string("42"));
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->deleted, 1);
    EXPECT_EQ((*row)->modificationTimestamp, 2000);
    EXPECT_TRUE(manager.favorites()->empty());
}

TEST_F(FavoriteManagerTest, TheStoreDecidesNotTheViewModelsFlag) {
    auto stale = spot("7", 1);
    stale.favorited = true;  // a copy made before anything was stored
    EXPECT_TRUE(manager.toggle(stale));
    auto rows = manager.favorites();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().type, 1);  // a station

    // A second manager on the same file sees it; a spot without id is never a favourite.
    KLVFavoriteManager other{[this] { return store::ObjectDatabase::open(config); }, &center};
    EXPECT_TRUE(other.isFavorited("7"));
    EXPECT_FALSE(manager.toggle(spot("")));
    EXPECT_EQ(posted, std::vector<std::string>{"7+"});
}

TEST_F(FavoriteManagerTest, ViewModelsAskTheInstalledStore) {
    auto m = spot("5");
    m.favorited = true;
    EXPECT_TRUE(m.isFavorited());  // no store: the flag
    manager.installAsFavoriteLookup();
    EXPECT_FALSE(m.isFavorited());
    manager.toggle(m);
    EXPECT_TRUE(spot("5").isFavorited());
}

TEST_F(FavoriteManagerTest, AnUnreadableFileChangesNothing) {
    KLVFavoriteManager broken{[] { return Result<store::ObjectDatabase>(Error::make("test", 1, "disk")); }, &center};
    EXPECT_FALSE(broken.toggle(spot("1")));
    EXPECT_FALSE(broken.isFavorited("1"));
    EXPECT_TRUE(posted.empty());
}

TEST_F(FavoriteManagerTest, FavoritedItemsListSpotsThenStationsWithoutRemovedOnes) {
    manager.toggle(spot("s7", 1));
    manager.toggle(spot("42"));
    manager.toggle(spot("43"));
    manager.toggle(spot("43"));  // removed again
    std::vector<std::string> items;
    for (const auto& item : manager.favoritedItems()) items.push_back(item.ID + "/" + std::to_string(item.type));
    EXPECT_EQ(items, (std::vector<std::string>{"42/0", "s7/1"}));
}

}  // namespace
}  // namespace kelvra

// The favourites: toggles with their tombstones, counts and synchronisation, the backend's reply
// replacing the list (pins kept for present ids only), stale replies dropped, and the change
// notification reaching the main thread.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/search/klv_favorite_manager.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/thread_check.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using nlohmann::json;

// The manager runs against two real stores in a temporary directory, while its clock, count
// reporting and list sending are replaced by lambdas that record into the fixture. A test toggles
// or pins, then reads the stores, the recorded vectors, or both. Notifications that go through the
// main queue show up in `posted` after a drain.
class FavoriteManagerTest : public ::testing::Test {
protected:
    FavoriteManagerTest() {
        favoritesConfig = KLVRealmManager::favoritesConfigurationAtPath(dir.path() / "favs.realm");
        spotsConfig = KLVRealmManager::spotsConfigurationAtPath(dir.path() / "spots.realm");
        // Each notification becomes one string: the item id, or "*" when it carries none, with "
        // off-main" added if the observer ran on another thread. Comparing `posted` with plain ids
        // therefore also checks the thread.
        center.addObserver(this, KLVFavoriteManager::kEventFavoriteChanged, [this](const Notification& n) {
            std::string what = n.userInfo.contains("itemID") ? n.userInfo["itemID"].get<std::string>() : "*";
            posted.push_back(what + (isMainThread() ? "" : " off-main"));
        });
        auto spots = store::ObjectDatabase::open(spotsConfig);
        // The check on `spots` comes first, so a store that fails to open fails the expectation
        // instead of being dereferenced. The count of 7 is the base for the later expectations of
        // 8 and 7.
        EXPECT_TRUE(spots && spots->write([](store::WriteTransaction& tx) -> Result<void> {
            KLVSpot spot;
            spot.spotID = 42;
            spot.name = "Kite Beach";
            spot.favoriteCount = 7;
            if (auto r = tx.addOrUpdate(spot); !r) return r;
            KLVMeteostation station;  // a station whose id is the spot's number
            station.meteostationID = "42";
            station.name = "Harbour Mast";
            return tx.addOrUpdate(station);
        }));
        (void)MainQueue::shared().drain();
    }
    // Blocks still waiting in the main queue may refer to the manager or the fixture, so they run
    // here, while the members are alive and the observer is still registered.
    ~FavoriteManagerTest() override {
        (void)MainQueue::shared().drain();
        center.removeObserver(this);
    }

    KLVFavoriteManager::Services services() {
        KLVFavoriteManager::Services s;
        // The configuration is read when the lambda is called, not when it is made. That matters
        // because `manager` is built from these services before the constructor body assigns the
        // two configurations.
        s.favorites = [this] { return store::ObjectDatabase::open(favoritesConfig); };
        s.spots = [this] { return store::ObjectDatabase::open(spotsConfig); };
        s.center = &center;
        // Reads the member at call time, so a test moves the clock by assigning `now`.
        s.now = [this] { return now; };
        // Recorded as "delta type id": "-1 0 42" is spot 42 losing a star.
        s.changeFavoriteCount = [this](int delta, std::int32_t type, const std::string& id) {
            counts.push_back(std::to_string(delta) + " " + std::to_string(type) + " " + id);
        };
        // The reply block is kept instead of being called, so a test can deliver answers late or
        // after a newer exchange. `sent[i]` and `replies[i]` belong to the same exchange.
        s.sendFavorites = [this](const json& list, KLVFavoriteManager::ReplyBlock reply) {
            sent.push_back(list);
            replies.push_back(std::move(reply));
        };
        s.setUserProperty = [this](const std::string& n, const std::string& v) { properties.push_back(n + "=" + v); };
        return s;
    }

    static KLVSpotViewModel model(std::string id, std::int32_t type = 0) {
        KLVSpotViewModel m;
        m.ID = std::move(id);
        m.type = type;
        return m;
    }

    // A missing row comes back as a default-constructed record, not as a failure. Where the row's
    // existence matters, check it through `storedIDs` or `isItemFavorited` as well.
    KLVFavorite stored(const std::string& id, std::int32_t type = KLVSpotViewModelTypeSpot) {
        auto db = store::ObjectDatabase::open(favoritesConfig);
        auto row = db->object<KLVFavorite>(KLVFavorite::keyFor(type, id));
        return row && *row ? **row : KLVFavorite{};
    }
    // Dereferences without a check, relying on the constructor having stored spot 42.
    std::int32_t spotFavoriteCount() {
        auto db = store::ObjectDatabase::open(spotsConfig);
        return (**db->object<KLVSpot>(42)).favoriteCount;
    }
    // Tombstones are listed too, marked "(deleted)", so a test can tell a removed favourite from
    // one that has no record.
    std::vector<std::string> storedIDs() {
        std::vector<std::string> ids;
        for (const auto& f : manager.favItems()) ids.push_back(f.itemID + (f.deleted ? "(deleted)" : ""));
        return ids;
    }

    testing::TempDir dir;
    store::Configuration favoritesConfig;
    store::Configuration spotsConfig;
    NotificationCenter center;
    // The fraction shows that timestamps are cut to whole seconds: 1000.7 is stored as 1000, where
    // rounding would give 1001.
    double now = 1000.7;
    std::vector<std::string> counts, posted, properties;
    std::vector<json> sent;
    std::vector<KLVFavoriteManager::ReplyBlock> replies;
    // Declared last, so it is built after the members its services capture and destroyed before
    // them. Moving it up would let those lambdas refer to members that do not exist yet.
    KLVFavoriteManager manager{services()};
};

TEST_F(FavoriteManagerTest, AddRemoveAndAddAgainKeepOneRecordCountAndSynchroniseEachTime) {
    auto spot = model("42");
    // `toggle` returns the new state and also writes it into the view model passed in.
    EXPECT_TRUE(manager.toggle(spot));
    EXPECT_TRUE(spot.favorited);
    auto row = stored("42");
    EXPECT_EQ((std::vector<std::int32_t>{row.deleted, row.type, row.modificationTimestamp}),
              (std::vector<std::int32_t>{0, 0, 1000}));
    EXPECT_TRUE(manager.isItemFavorited("42", 0));
    // The toggle also raises the count in the spot's own store: 7 + 1 = 8.
    EXPECT_EQ(spotFavoriteCount(), 8);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], json::parse(R"([{"itemID":"42","type":"spot","modificationTimestamp":1000,"deleted":0}])"));

    now = 2000;
    EXPECT_FALSE(manager.toggle(spot));
    EXPECT_FALSE(manager.isItemFavorited("42", 0));
    // Removing keeps the row and sets its deleted flag, so the next list sent can tell the backend
    // about the removal.
    EXPECT_EQ(storedIDs(), std::vector<std::string>{"42(deleted)"});  // the tombstone travels
    EXPECT_EQ(sent.back()[0]["deleted"], 1);
    EXPECT_EQ(spotFavoriteCount(), 7);

    now = 3000;
    // Its count change is still reported, as "1 1 st1" below, but it adds nothing to `posted`:
    // four toggles, three notifications.
    manager.toggleMeteostation("st1");  // a station whose entity is not stored
    EXPECT_TRUE(manager.toggle(spot));
    EXPECT_EQ(stored("42").modificationTimestamp, 3000);
    EXPECT_EQ(counts, (std::vector<std::string>{"1 0 42", "-1 0 42", "1 1 st1", "1 0 42"}));
    // Toggles on the main thread post at once, with the id; `toggleSpot` alone posts nothing.
    EXPECT_EQ(posted, (std::vector<std::string>{"42", "42", "42"}));
    // Two favourites are live at this point, but the station is not counted among the spots.
    EXPECT_EQ(manager.favoritedSpotsCount(), 1u);
}

TEST_F(FavoriteManagerTest, ViewModelsWithoutIdOrOfAnUnknownTypeChangeNothingStored) {
    auto noID = model("");
    // The return value and the flag part ways here: nothing was stored, so the result is false
    // although the model now says favorited.
    EXPECT_FALSE(manager.toggle(noID));
    EXPECT_TRUE(noID.favorited);  // the flag flips regardless
    // 7 is neither the spot type nor the station type, so the call is refused even though the id
    // names a stored spot.
    EXPECT_FALSE(manager.toggleFavorite(model("42", 7), true));
    EXPECT_TRUE(manager.favItems().empty());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(posted, std::vector<std::string>{"*"});  // the id-less toggle still posts
}

TEST_F(FavoriteManagerTest, AReplyReplacesTheListKeepingPinsOfPresentIdsOnly) {
    manager.toggleSpot("42");
    manager.toggleSpot("43");
    manager.setSpotPinned("42", 0, true);
    manager.setSpotPinned("43", 0, true);
    // The third toggle of the setup turns 43 off while its pin stays set. The reply below brings
    // 43 back as live, which shows that a tombstone's pin is not carried over.
    manager.toggleSpot("43");  // a pinned tombstone
    (void)MainQueue::shared().drain();
    // Drops what the setup posted, so that the "*" expected later can come from the reply alone.
    posted.clear();

    // The rows differ on purpose: a timestamp given as a string, one given as a number, and a row
    // with no timestamp and a null deleted flag. All three are accepted.
    const auto reply = json::parse(R"([
        {"itemID":"42","type":"spot","modificationTimestamp":"5000","deleted":0},
        {"itemID":"43","type":"spot","modificationTimestamp":5000,"deleted":0},
        {"itemID":"m1","type":"buoy","deleted":null}])");
    // Passing the current generation marks the reply as fresh, so staleness plays no part in the
    // result.
    EXPECT_TRUE(manager.applyReply(reply, manager.generation()));
    EXPECT_EQ(stored("42").pinned, 1);
    EXPECT_EQ(stored("42").modificationTimestamp, 5000);
    EXPECT_EQ(stored("43").pinned, 0);
    EXPECT_EQ(stored("m1", 1).type, 1);  // any type other than "spot" is a station
    EXPECT_TRUE(posted.empty());      // through the main queue
    (void)MainQueue::shared().drain();
    EXPECT_EQ(posted, std::vector<std::string>{"*"});
    EXPECT_TRUE(manager.isItemFavorited("43", 0));

    // An empty list empties the file.
    EXPECT_TRUE(manager.applyReply(json::array(), manager.generation()));
    EXPECT_TRUE(manager.favItems().empty());
}

TEST_F(FavoriteManagerTest, MalformedRepliesAreRejectedWhole) {
    manager.toggleSpot("42");
    // In order: an object instead of a list, an element without an id, a numeric id, an empty id,
    // an element that is not an object, and null. Two of the lists start with a valid "9", which
    // must not be stored either.
    for (const char* text : {R"({"itemID":"9"})", R"([{"itemID":"9"},{"type":"spot"}])", R"([{"itemID":9}])",
                             R"([{"itemID":""}])", R"([{"itemID":"9"}, 3])", "null"}) {
        EXPECT_FALSE(manager.applyReply(json::parse(text), manager.generation())) << text;
    }
    EXPECT_EQ(storedIDs(), std::vector<std::string>{"42"});
}

TEST_F(FavoriteManagerTest, AReplyNamingMoreRecordsThanTheBoundIsRefusedWhole) {
    manager.toggleSpot("42");
    // The ids "0", "1" and so on are distinct, so the number of stored rows equals the number of
    // elements sent.
    const auto reply = [](std::size_t count) {
        json list = json::array();
        for (std::size_t i = 0; i < count; ++i) list.push_back({{"itemID", std::to_string(i)}, {"type", "spot"}});
        return list;
    };
    EXPECT_FALSE(manager.applyReply(reply(KLVFavoriteManager::kMaxFavoritesInReply + 1), manager.generation()));
    EXPECT_EQ(storedIDs(), std::vector<std::string>{"42"});
    // The bound itself is still accepted; one more is refused.
    EXPECT_TRUE(manager.applyReply(reply(KLVFavoriteManager::kMaxFavoritesInReply), manager.generation()));
    EXPECT_EQ(manager.favItems().size(), KLVFavoriteManager::kMaxFavoritesInReply);
}

TEST_F(FavoriteManagerTest, AReplyToAListReadBeforeALaterToggleOrALogOutIsDropped) {
    manager.toggleSpot("42");  // exchange 1 sends [42]
    manager.toggleSpot("43");  // exchange 2 sends [42, 43]
    ASSERT_EQ(replies.size(), 2u);
    // This answers the list sent before 43 was added. Applying it would replace both rows with 42
    // alone and lose the later toggle.
    replies[0](json::parse(R"([{"itemID":"42","type":"spot","modificationTimestamp":1000,"deleted":0}])"));
    EXPECT_TRUE(manager.isItemFavorited("43", 0));
    EXPECT_EQ(storedIDs().size(), 2u);
    replies[1](json::parse(
        R"([{"itemID":"42","type":"spot","deleted":0},{"itemID":"43","type":"spot","deleted":0},{"itemID":"44","type":"spot","deleted":0}])"));
    (void)MainQueue::shared().drain();
    EXPECT_TRUE(manager.isItemFavorited("44", 0));

    // Log-out: the old identity's late list is not applied; the new one's is.
    manager.synchronize();
    // Clearing starts an exchange of its own with an empty list. So `replies[2]` belongs to the
    // `synchronize` above and is stale by now, while `replies[3]` answers the clear.
    manager.clearAndSynchronize();
    EXPECT_EQ(sent.back(), json::array());
    replies[2](json::parse(R"([{"itemID":"42","type":"spot","deleted":0}])"));
    replies[3](json::array());
    (void)MainQueue::shared().drain();
    EXPECT_TRUE(manager.favItems().empty());
    EXPECT_FALSE(manager.isItemFavorited("42", 0));
}

TEST_F(FavoriteManagerTest, ABackgroundToggleNotifiesOnTheMainThread) {
    // The thread is joined before anything is checked, so the recording vectors are not touched by
    // two threads at once. The main queue is not drained meanwhile, which is why `posted` is still
    // empty after the join.
    std::thread([&] {
        auto spot = model("42");
        manager.toggle(spot);
    }).join();
    EXPECT_TRUE(posted.empty());
    (void)MainQueue::shared().drain();
    EXPECT_EQ(posted, std::vector<std::string>{"42"});
}

TEST_F(FavoriteManagerTest, PinningTouchesOnlyStoredRecordsAndStartsNoExchange) {
    // With no record for 42, pinning neither creates one nor notifies.
    manager.setSpotPinned("42", 0, true);
    (void)MainQueue::shared().drain();
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(manager.favItems().empty());

    manager.toggleSpot("42");
    // On and off again leaves a tombstone, the record that is pinned below.
    manager.toggleSpot("42");
    const auto exchanges = sent.size();
    now = 4000;
    manager.setSpotPinned("42", 0, true);
    (void)MainQueue::shared().drain();
    // A pin change posts without an id, unlike `toggle`, which names its item.
    EXPECT_EQ(posted, std::vector<std::string>{"*"});
    EXPECT_EQ(stored("42").pinned, 1);
    EXPECT_EQ(stored("42").modificationTimestamp, 4000);
    EXPECT_FALSE(manager.isItemFavorited("42", 0));  // still a tombstone
    EXPECT_EQ(sent.size(), exchanges);
}

TEST_F(FavoriteManagerTest, ListsSkipFavouritesWhoseSpotIsNotStoredButCountThem) {
    manager.toggleSpot("42");
    manager.toggleSpot("77");  // no such spot stored
    manager.toggleMeteostation("st1");
    now = 1500;
    manager.setSpotPinned("42", 0, true);
    (void)MainQueue::shared().drain();
    // Each entry joins two stores: the name comes from the spot, the pin and the timestamp from
    // the favourite. Spot 77 has no spot row to join, so it is left out here but still counted
    // below.
    const auto spots = manager.favoritedSpots();
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_EQ(spots[0].name, "Kite Beach");
    EXPECT_TRUE(spots[0].pinned);
    EXPECT_EQ(spots[0].modificationTimestamp, 1500);
    EXPECT_TRUE(manager.favoritedMeteostations().empty());
    EXPECT_EQ(manager.favoritedSpotsCount(), 2u);
}

TEST_F(FavoriteManagerTest, ASpotAndAStationOfOneIdAreTwoFavourites) {
    // The lookup is set on the view model class, not on this fixture, so the test has to clear it
    // at the end, before its manager is destroyed.
    manager.installAsFavoriteLookup();
    const auto spot = model("42", KLVSpotViewModelTypeSpot);
    const auto station = model("42", KLVSpotViewModelTypeMeteostation);
    // Spot first, station second. Both models are const, so a changed star comes from the manager
    // through the lookup.
    const auto stars = [&] { return std::vector<bool>{spot.isFavorited(), station.isFavorited()}; };

    manager.toggleFavorite(spot, true);
    EXPECT_EQ(stars(), (std::vector<bool>{true, false})) << "starring the spot leaves the station's star";
    manager.toggleFavorite(station, true);
    EXPECT_EQ(stars(), (std::vector<bool>{true, true}));
    manager.setSpotPinned("42", KLVSpotViewModelTypeMeteostation, true);
    (void)MainQueue::shared().drain();
    manager.toggleFavorite(spot, true);
    EXPECT_EQ(stars(), (std::vector<bool>{false, true})) << "un-starring the spot keeps the station";
    // Same id, two rows: the spot's tombstone and the live station.
    EXPECT_EQ(storedIDs(), (std::vector<std::string>{"42(deleted)", "42"}));
    EXPECT_EQ(stored("42", KLVSpotViewModelTypeMeteostation).pinned, 1);
    EXPECT_EQ(counts, (std::vector<std::string>{"1 0 42", "1 1 42", "-1 0 42"}));
    ASSERT_EQ(manager.favoritedMeteostations().size(), 1u);
    EXPECT_EQ(manager.favoritedMeteostations()[0].name, "Harbour Mast");
    EXPECT_TRUE(manager.favoritedSpots().empty());

    // The backend's list holds both kinds; each keeps its own pin.
    EXPECT_TRUE(manager.applyReply(json::parse(R"([{"itemID":"42","type":"spot","deleted":0},
                                                   {"itemID":"42","type":"meteostation","deleted":0}])"),
                                   manager.generation()));
    (void)MainQueue::shared().drain();
    EXPECT_EQ(stars(), (std::vector<bool>{true, true}));
    EXPECT_EQ(stored("42", KLVSpotViewModelTypeSpot).pinned, 0);
    EXPECT_EQ(stored("42", KLVSpotViewModelTypeMeteostation).pinned, 1);
    // An empty lookup keeps later tests from reaching this test's manager.
    KLVSpotViewModel::setFavoriteLookup({});
}

// The favourites record as the files of schema version 2 keep it: keyed by the id alone.
struct FavoriteKeyedByID {
    std::string itemID;
    // The rows below are written as aggregates, so this order counts: {"42", 0, 100, 0, 1} is spot
    // 42, stamped 100, not deleted, pinned.
    std::int32_t type = 0, modificationTimestamp = 0, deleted = 0, pinned = 0;
};

}  // namespace
}  // namespace kelvra

// A specialization has to stand in a namespace that encloses the primary template, so the unnamed
// namespace is closed before it and opened again after it.
template <>
struct kelvra::store::EntityTraits<kelvra::FavoriteKeyedByID> {
    static const EntitySchema<FavoriteKeyedByID>& schema() {
        // The entity is named "KLVFavorite", not after the struct, so the rows written here are
        // the ones the manager finds when it opens the file.
        static const auto s = EntitySchema<FavoriteKeyedByID>("KLVFavorite")
                                  .primaryKey("itemID", &FavoriteKeyedByID::itemID)
                                  .property("type", &FavoriteKeyedByID::type)
                                  .property("modificationTimestamp", &FavoriteKeyedByID::modificationTimestamp)
                                  .property("deleted", &FavoriteKeyedByID::deleted)
                                  .property("pinned", &FavoriteKeyedByID::pinned);
        return s;
    }
};

namespace kelvra {
namespace {

TEST_F(FavoriteManagerTest, AStoreKeyedByIdOpensWithTheSameFavourites) {
    {
        store::Configuration old;
        // Same file as the manager's, but with the older version and entity, so the manager's next
        // opening has to migrate it.
        old.fileURL = favoritesConfig.fileURL;
        old.schemaVersion = 2;
        old.objectClasses = {store::entityType<FavoriteKeyedByID>()};
        auto db = store::ObjectDatabase::open(old);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->write([](store::WriteTransaction& tx) -> Result<void> {
            for (const auto& f : {FavoriteKeyedByID{"42", 0, 100, 0, 1}, FavoriteKeyedByID{"st1", 1, 200, 1, 0},
                                  FavoriteKeyedByID{"7", 1, 300, 0, 0}}) {
                if (auto r = tx.addOrUpdate(f); !r) return r;
            }
            return {};
        }));
        // The old handle is given up and its scope ends before the manager opens the same file
        // with the current configuration.
        db->invalidate();
    }
    manager.prepareInstance(false);
    std::vector<json> items;
    for (const auto& f : manager.favItems()) {
        items.push_back(KLVFavoriteManager::dictRepresentation(f));
        // The dictionary form leaves the pin out, so it is added by hand to check that the
        // migration keeps it.
        items.back()["pinned"] = f.pinned;
    }
    EXPECT_EQ(json(items), json::parse(R"([
        {"itemID":"42","type":"spot","modificationTimestamp":100,"deleted":0,"pinned":1},
        {"itemID":"st1","type":"meteostation","modificationTimestamp":200,"deleted":1,"pinned":0},
        {"itemID":"7","type":"meteostation","modificationTimestamp":300,"deleted":0,"pinned":0}])"));
    EXPECT_TRUE(manager.isItemFavorited("42", KLVSpotViewModelTypeSpot));
    EXPECT_TRUE(manager.isItemFavorited("7", KLVSpotViewModelTypeMeteostation));
    EXPECT_FALSE(manager.isItemFavorited("7", KLVSpotViewModelTypeSpot));
    // The deleted flag survives the migration as well: st1 is in the list but is not a favourite.
    EXPECT_FALSE(manager.isItemFavorited("st1", KLVSpotViewModelTypeMeteostation));

    // Migrated rows take the new key: station 42 is a favourite of its own beside spot 42.
    manager.toggleMeteostation("42");
    EXPECT_TRUE(manager.isItemFavorited("42", KLVSpotViewModelTypeMeteostation));
    EXPECT_EQ(stored("42").pinned, 1);
    // Three migrated rows plus the new station 42. Under the old key the station would have
    // overwritten the spot's row.
    EXPECT_EQ(manager.favItems().size(), 4u);
}

TEST_F(FavoriteManagerTest, DictionaryFormIsReadLeniently) {
    struct Case {
        const char* dict;
        std::int32_t type, modificationTimestamp, deleted;
    };
    // What the cases fix: a missing type means a station, "34" is read as 34, "x" as 0, a boolean
    // deleted flag as 0, and 1e12 is clamped to the largest 32-bit value.
    for (const auto& c : std::vector<Case>{{R"({"itemID":"a","type":"spot","modificationTimestamp":12,"deleted":1})", 0, 12, 1},
                                           {R"({"itemID":"a","type":"meteostation","modificationTimestamp":"34"})", 1, 34, 0},
                                           {R"({"itemID":"a","modificationTimestamp":"x","deleted":true})", 1, 0, 0},
                                           {R"({"itemID":"a","modificationTimestamp":1e12})", 1, 2147483647, 0}}) {
        const auto f = KLVFavoriteManager::favoriteWithDict(json::parse(c.dict));
        ASSERT_TRUE(f) << c.dict;
        EXPECT_EQ((std::vector<std::int32_t>{f->type, f->modificationTimestamp, f->deleted, f->pinned}),
                  (std::vector<std::int32_t>{c.type, c.modificationTimestamp, c.deleted, 0}))
            << c.dict;
    }
    // The last 1 is the pin, and it is absent from the expected dictionary: pins are not part of
    // what is sent.
    KLVFavorite station{"s", 1, 5, 1, 1};
    EXPECT_EQ(KLVFavoriteManager::dictRepresentation(station),
              json::parse(R"({"itemID":"s","type":"meteostation","modificationTimestamp":5,"deleted":1})"));
}

TEST_F(FavoriteManagerTest, PrepareMarksTheFirstRunAndLoadsTheSnapshot) {
    manager.toggleSpot("42");
    // A second manager over the same files. The favourite is already on disk, yet the answer is
    // false until `prepareInstance` loads the snapshot that lookups read.
    KLVFavoriteManager fresh{services()};
    EXPECT_FALSE(fresh.isItemFavorited("42", 0));  // no snapshot before the first load
    fresh.prepareInstance(true);
    EXPECT_TRUE(fresh.isItemFavorited("42", 0));
    EXPECT_EQ(properties, std::vector<std::string>{"preinstalledFavoriteABtest_2=backend"});
    // Preparing again with false sets no further property, so the size stays 1.
    fresh.prepareInstance(false);
    EXPECT_EQ(properties.size(), 1u);
}

}  // namespace
}  // namespace kelvra

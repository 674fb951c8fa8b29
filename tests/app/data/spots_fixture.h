/*
 * Gives each test its own directory and points the process-wide environment of KLVRealmManager at
 * it, then clears that environment afterwards. The add helpers open the database through the
 * manager, fill in one record and write it in a transaction of its own, so a record is stored once
 * the helper returns without a failure. Tests that need another version or seed call useVersion
 * again before they open the database.
 */
#pragma once
// A spots database and a favourites database in a temporary documents directory, with helpers
// that store spots and stations.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra::testing {

inline const char* kBuiltSeed = KELVRA_SEED_DATABASE_PATH;

class SpotsDatabaseTest : public ::testing::Test {
protected:
    TempDir tmp{"kelvra-spots"};
    // Declared after tmp because its path is built from it, and members are initialised in order
    // of declaration.
    UserDefaults defaults{tmp / "user_defaults.json"};

    void SetUp() override { useVersion("9.9.9"); }
    void TearDown() override { KLVRealmManager::setEnvironment({}); }

    void useVersion(const std::string& version, std::filesystem::path seed = kBuiltSeed) {
        // The environment holds a pointer to `defaults`, so TearDown has to replace it before the
        // fixture is destroyed. The documents directory stays the same from call to call.
        KLVRealmManager::setEnvironment({tmp / "documents", version, std::move(seed), &defaults});
    }

    store::ObjectDatabase spotsDB() {
        auto db = KLVRealmManager::realm();
        EXPECT_TRUE(db) << db.error();
        return std::move(*db);
    }

    void addSpot(std::int32_t id, const std::string& name, float lat, float lon, std::int32_t favoriteCount,
                 std::int32_t tags = 0) {
        KLVSpot s;
        s.spotID = id;
        s.name = name;
        s.searchName = KLVSpot::getNameForSearchFromName(name);
        s.lat = lat;
        s.lon = lon;
        s.favoriteCount = favoriteCount;
        s.tags = tags;
        auto db = spotsDB();
        ASSERT_TRUE(db.write([&](store::WriteTransaction& tx) { return tx.addOrUpdate(s); }));
    }

    void addStation(const std::string& id, const std::string& name, float lat, float lon, std::int32_t favoriteCount,
                    bool disabled = false) {
        KLVMeteostation m;
        m.meteostationID = id;
        m.name = name;
        m.searchName = KLVSpot::getNameForSearchFromName(name);
        m.latitude = lat;
        m.longitude = lon;
        m.favoriteCount = favoriteCount;
        m.disabled = disabled ? 1 : 0;
        auto db = spotsDB();
        ASSERT_TRUE(db.write([&](store::WriteTransaction& tx) { return tx.addOrUpdate(m); }));
    }
};

}  // namespace kelvra::testing

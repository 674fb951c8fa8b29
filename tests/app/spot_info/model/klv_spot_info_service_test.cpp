// The spot info service: cache keys, the hour of caching, and what reaches the caller.
#include "app/spot_info/model/klv_spot_info_service.h"

#include <deque>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/data/klv_persistent_cache.h"
#include "platform/foundation/dispatch.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using nlohmann::json;

// The coordinate key joins the raw 64-bit patterns of the two doubles, read as signed integers.
// 43.5 is 0x4045C00000000000, written 4631318898052956160; -1.25 has its sign bit set, so its
// number is negative and the double dash is a separator followed by a minus sign. An empty spot id
// has no key.
TEST(KLVSpotInfoCacheServiceTest, Keys) {
    EXPECT_EQ(KLVSpotInfoCacheService::keyForSpotID("42"), "spot_info-v2-42");
    EXPECT_FALSE(KLVSpotInfoCacheService::keyForSpotID(""));
    EXPECT_EQ(KLVSpotInfoCacheService::keyForCoordinate({43.5, -1.25}),
              "spot_info-v2-4631318898052956160--4615063718147915776");
    const double lat = 43.5;
    // The next representable double differs from 43.5 in its last bit only. Text with six decimals
    // would give both the same key, while the bit patterns keep them apart.
    const double nextLat = std::nextafter(lat, 90.0);
    EXPECT_NE(KLVSpotInfoCacheService::keyForCoordinate({lat, 1}),
              KLVSpotInfoCacheService::keyForCoordinate({nextLat, 1}));
}

// Parsing needs neither the request builder nor the API, so both are null here. A missing reply, a
// missing attributes field and an attributes field that is an object give none; an array gives a
// storage.
TEST(KLVSpotInfoAPIServiceTest, ResponseWithoutAnAttributesArrayIsNone) {
    const auto api = std::make_shared<KLVSpotInfoAPIService>(nullptr, nullptr);
    EXPECT_FALSE(api->p_parseSpotInfoFromResponse(json::object()));
    EXPECT_FALSE(api->p_parseSpotInfoFromResponse(std::nullopt));
    EXPECT_FALSE(api->p_parseSpotInfoFromResponse(json{{"attributes", json::object()}}));
    const auto info = api->p_parseSpotInfoFromResponse(
        json::parse(R"({"attributes": [{"type": "ski-resort", "fields": {"resort_name": "R"}}]})"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->skiResortName(), "R");
}

// Runs what is posted to it when the test says so.
class SpotInfoHeldQueue final : public DispatchQueue {
public:
    SpotInfoHeldQueue() : DispatchQueue("held") {}
    void async(Task task) override { tasks_.push_back(std::move(task)); }
    // Takes each task off the queue before running it, so a task may post more work to the same
    // queue. The loop goes on until that work has run too, which lets one call finish a whole
    // chain of cache read, request and cache write.
    void runAll() {
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
        }
    }

private:
    std::deque<Task> tasks_;
};

// A backend that answers each request at once with the next canned reply.
class CannedSpotInfoAPI final : public KLVSpotInfoAPIServiceInterface {
public:
    // A reply with an error goes to the failure block, whatever spotInfo holds. The default, with
    // neither set, is a success with a null storage.
    struct Reply {
        KLVSpotAttributesStoragePtr spotInfo;
        std::optional<Error> error;
    };
    void loadSpotInfoForSpotID(const std::string& spotID, KLVSpotInfoSuccessBlock success,
                               KLVSpotInfoErrorBlock failure) override {
        requests.push_back(spotID);
        answer(success, failure);
    }
    void loadSpotInfoForCoordinate(KLVCoordinate2D coordinate, KLVSpotInfoSuccessBlock success,
                                   KLVSpotInfoErrorBlock failure) override {
        requests.push_back(std::to_string(coordinate.latitude) + "," + std::to_string(coordinate.longitude));
        answer(success, failure);
    }
    // Stays in place after a request, so repeated loads get the same reply until a test changes
    // it.
    Reply reply;
    // Requests by id and by coordinate share this list: an id is kept as it is, a coordinate as
    // "43.500000,-1.250000". Its size tells a cache hit from a trip to the backend.
    std::vector<std::string> requests;

private:
    void answer(const KLVSpotInfoSuccessBlock& success, const KLVSpotInfoErrorBlock& failure) const {
        if (reply.error) {
            failure(*reply.error);
        } else {
            success(reply.spotInfo);
        }
    }
};

class KLVSpotInfoServiceTest : public ::testing::Test {
protected:
    struct Outcome {
        int successes = 0;
        KLVSpotAttributesStoragePtr spotInfo;
        std::optional<Error> error;
    };

    // The blocks hold references to the local outcome, so the queue is drained before it is
    // returned. Without runAll the posted work would stay held and the outcome would be blank.
    Outcome loadSpot(const std::string& spotID) {
        Outcome outcome;
        service.loadSpotInfoForSpotID(
            spotID,
            [&](const KLVSpotAttributesStoragePtr& info) {
                ++outcome.successes;
                outcome.spotInfo = info;
            },
            [&](const Error& error) { outcome.error = error; });
        queue.runAll();
        return outcome;
    }

    testing::ScopedVirtualClock clock;
    testing::TempDir dir;
    SpotInfoHeldQueue queue;
    std::shared_ptr<KLVPersistentCache> persistent = std::make_shared<KLVPersistentCache>(dir.path());
    std::shared_ptr<CannedSpotInfoAPI> api = std::make_shared<CannedSpotInfoAPI>();
    // Built last because it takes the members above it. The cache service and the spot info
    // service share one held queue, so runAll drives both.
    KLVSpotInfoService service{api, std::make_shared<KLVSpotInfoCacheService>(persistent, &queue), &queue};
};

// The default canned reply is a success without a storage. The first caller gets null, yet "{}" is
// stored, so the next caller gets a storage that is empty rather than null.
TEST_F(KLVSpotInfoServiceTest, EmptyReplyIsNoneThenAnEmptyStorageFromTheCacheForAnHour) {
    const Outcome first = loadSpot("42");
    EXPECT_EQ(first.successes, 1);
    EXPECT_FALSE(first.spotInfo) << "the backend had no attributes";
    const auto stored = persistent->dataForKey("spot_info-v2-42");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), "{}");

    clock.advance(3599);
    const Outcome cached = loadSpot("42");
    ASSERT_TRUE(cached.spotInfo);
    EXPECT_TRUE(cached.spotInfo->empty());
    EXPECT_EQ(api->requests.size(), 1u) << "answered from the cache";

    // 3599 + 2 = 3601 seconds after the save, one past the hour, so this load makes a second
    // request.
    clock.advance(2);
    loadSpot("42");
    EXPECT_EQ(api->requests.size(), 2u) << "the entry has expired";
}

// In the stored form the type and field name are joined into one key, and the number 2100 becomes
// the string "2100". The second load succeeds without adding to the requests.
TEST_F(KLVSpotInfoServiceTest, AnswerIsCachedInItsCompactFormByCoordinate) {
    api->reply.spotInfo = KLVSpotInfoParser().spotInfoFromBackedArray(
        json::parse(R"([{"type": "ski-resort", "fields": {"lift_alt_top": 2100}}])"));
    int successes = 0;
    const auto load = [&] {
        // The failure block is left empty; the canned reply carries no error, so the fake backend
        // has none to report.
        service.loadSpotInfoForCoordinate({43.5, -1.25}, [&](const KLVSpotAttributesStoragePtr&) { ++successes; }, {});
        queue.runAll();
    };
    load();
    const auto stored = persistent->dataForKey("spot_info-v2-4631318898052956160--4615063718147915776");
    ASSERT_TRUE(stored);
    EXPECT_EQ(json::parse(stored->begin(), stored->end()), json::parse(R"({"fields": {"ski-resort-lift_alt_top": "2100"}})"));
    load();
    EXPECT_EQ(successes, 2);
    EXPECT_EQ(api->requests, (std::vector<std::string>{"43.500000,-1.250000"}));
}

// An entry that cannot be parsed still counts as a hit: the caller gets an empty storage and the
// backend is not asked.
TEST_F(KLVSpotInfoServiceTest, CorruptEntryReadsAsEmptyWithoutARequest) {
    const std::string junk = "not json";
    persistent->saveData(store::Blob(junk.begin(), junk.end()), "spot_info-v2-7", 3600);
    const Outcome outcome = loadSpot("7");
    ASSERT_TRUE(outcome.spotInfo);
    EXPECT_TRUE(outcome.spotInfo->empty());
    EXPECT_TRUE(api->requests.empty());
}

TEST_F(KLVSpotInfoServiceTest, ErrorReachesOnlyTheErrorBlockAndCachesNothing) {
    api->reply.error = Error::make("KLVAPIErrorDomain", 1, "Spot not found");
    const Outcome outcome = loadSpot("9");
    EXPECT_EQ(outcome.successes, 0);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->description, "Spot not found");
    EXPECT_FALSE(persistent->dataForKey("spot_info-v2-9"));
}

}  // namespace
}  // namespace kelvra

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/klv_address_cache.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_check.h"

namespace kelvra::testing {
namespace {

TEST(AddressText, LinesAreJoinedAndBlankRunsCollapsed) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"Main Street 1", "", "Springfield"}, "Main Street 1, Springfield"},
        // A run of blanks becomes one blank, so that words never run together.
        {{"Main  Street", "Springfield"}, "Main Street, Springfield"},
        {{"A   B", "C"}, "A B, C"},
        {{"", ""}, ""},
        {{}, ""},
    };
    for (const auto& [lines, text] : rows) {
        EXPECT_EQ(KLVAddressCacheUpdater::p_addressStringFromAddress({lines}), text);
    }
}

TEST(AddressCache, KeysAndSharedEntries) {
    KLVAddressCache cache;
    EXPECT_EQ(KLVAddressCache::p_keyForCoordinate({45.5, -12.25}), "45.500000--12.250000");
    cache.cacheAddress("Harbour Road", {45.1234560, 9.0});
    EXPECT_EQ(cache.addressForCoordinate({45.1234564, 9.0}), "Harbour Road");  // 0.0000004 apart
    cache.cacheAddress(std::nullopt, {45.123456, 9.0});
    EXPECT_FALSE(cache.addressForCoordinate({45.1234564, 9.0}));
}

// Answers every request on a thread of its own: the coordinates of `failing` with an error, those
// of `empty` with no result, the others with one address line naming the latitude.
class FakeGeocoder : public ReverseGeocoder {
public:
    void reverseGeocodeCoordinate(LocationCoordinate2D c, Handler handler) override {
        {
            std::lock_guard lock(mutex);
            asked.push_back(c);
        }
        std::thread([this, c, handler = std::move(handler)] {
            if (c.latitude == failing) {
                handler(std::nullopt, Error::make("geocoder", 7, "no network"));
            } else if (c.latitude == empty) {
                handler(std::nullopt, std::nullopt);
            } else {
                handler(Address{{"Street  " + std::to_string(static_cast<int>(c.latitude)), ""}}, std::nullopt);
            }
        }).detach();
    }
    std::mutex mutex;
    std::vector<LocationCoordinate2D> asked;
    double failing = -1;
    double empty = -2;
};

TEST(AddressCacheUpdater, AnEmptyListCallsBackLaterOnTheMainQueue) {
    KLVAddressCache cache;
    KLVAddressCacheUpdater updater(std::make_shared<FakeGeocoder>(), cache);
    std::optional<std::vector<Error>> result;
    updater.loadAddressesForLocations({}, [&](std::vector<Error> errors) {
        EXPECT_TRUE(isMainThread());
        result = errors;
    });
    EXPECT_FALSE(result);
    RunLoop::runUntil([&] { return result.has_value(); }, 5);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->empty());
}

TEST(AddressCacheUpdater, OnlyUncachedCoordinatesAreAskedAndEveryAnswerIsKept) {
    KLVAddressCache cache;
    auto geocoder = std::make_shared<FakeGeocoder>();
    geocoder->failing = 3;
    geocoder->empty = 4;
    cache.cacheAddress("", {1, 1});  // an empty address counts as known
    cache.cacheAddress("Known", {2, 2});
    KLVAddressCacheUpdater updater(geocoder, cache);

    std::optional<std::vector<Error>> result;
    updater.loadAddressesForLocations({Location(1, 1), Location(2, 2), Location(3, 3), Location(4, 4), Location(5, 5),
                                       Location(5, 5)},
                                      [&](std::vector<Error> errors) { result = errors; });
    RunLoop::runUntil([&] { return result.has_value(); }, 5);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ((*result)[0].code, 7);
    EXPECT_EQ(geocoder->asked.size(), 4u);  // the duplicate is asked twice
    EXPECT_FALSE(cache.addressForCoordinate({3, 3}));  // a failure stores nothing
    EXPECT_EQ(cache.addressForCoordinate({4, 4}), "");  // no result: stored empty, not asked again
    EXPECT_EQ(cache.addressForCoordinate({5, 5}), "Street 5");

    // Everything cached but the failure: a second load asks only for it.
    result.reset();
    updater.loadAddressesForLocations({Location(3, 3), Location(4, 4), Location(5, 5)},
                                      [&](std::vector<Error> errors) { result = errors; });
    RunLoop::runUntil([&] { return result.has_value(); }, 5);
    EXPECT_EQ(geocoder->asked.size(), 5u);

    // All cached: no request at all.
    result.reset();
    updater.loadAddressesForLocations({Location(4, 4), Location(5, 5)}, nullptr);
    updater.loadAddressesForLocations({Location(4, 4)}, [&](std::vector<Error> errors) { result = errors; });
    RunLoop::runUntil([&] { return result.has_value(); }, 5);
    EXPECT_TRUE(result->empty());
    EXPECT_EQ(geocoder->asked.size(), 5u);
}

}  // namespace
}  // namespace kelvra::testing

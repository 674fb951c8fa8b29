/*
 * Exercises the offers service against the development backend: searching, counting, uploading,
 * listing by user and an error reply. Each test builds its own service over a new client, so no
 * cached search passes from one test to another, while the backend's stored offers can. The
 * helpers turn the block-style calls into promises, and awaitSettled waits for these before
 * anything is checked.
 */
#include <gtest/gtest.h>

#include "app/data/klv_api.h"
#include "app/data/klv_web_request.h"
#include "app/offers/klv_special_offer_api_service.h"
#include "devbackend_fixture.h"
#include "pump.h"

namespace kelvra {
namespace {

using testing::DevBackendEnvironment;

// Only the call matters: it runs while the program's statics are initialised, and nothing reads
// the pointer.
[[maybe_unused]] auto* const kOffersNetBackend = testing::programDevBackend();

class OffersNetTest : public ::testing::Test {
protected:
    // A client of the backend's offers service as user "tester"; `fault` goes with every request.
    std::shared_ptr<KLVSpecialOfferAPIService> client(std::string fault = "") {
        auto builder = std::make_shared<KLVSpecialOfferAPIRequestBuilder>(
            DevBackendEnvironment::backend().baseURL() + "/api/offer", [] { return std::optional<std::string>("tester"); });
        return std::make_shared<KLVSpecialOfferAPIService>(
            builder, [fault](const net::URLRequest& request, KLVSpecialOfferAPIService::ReplyBlock reply,
                             KLVSpecialOfferAPIService::Failure failure) {
                // The request arrives as const, so the fault header goes on a copy. An empty fault
                // adds no header.
                net::URLRequest sent = request;
                if (!fault.empty()) sent.headers.setValue(fault, "X-Devbackend-Fault");
                KLVAPI::sharedApi().sendRequest(KLVAPIRequest(sent), false, KLVAPI::kDefaultPriority, std::move(reply),
                                                std::move(failure), {});
            });
    }
    // How many offers lie within 25000 km of the equator's origin (all of them), from the first
    // page of 20, which must be full.
    Promise<std::size_t> searchAll(KLVSpecialOfferService& service) {
        // The blocks capture copies of this promise that share its state, so settling a copy
        // settles the one returned.
        Promise<std::size_t> found;
        // No two places on Earth are more than about 20,000 km apart over the ground, so a radius
        // of 25000 km excludes nothing.
        service.loadSpecialOffersForFilter(
            {{0, 0}, 25000, std::nullopt, std::nullopt}, KLVPagination(0, 20),
            [found](const auto& offers, const auto& paging) {
                // Null offers count as 0, so they fail the expectation instead of being
                // dereferenced. The paging checks guard against null in the same way.
                EXPECT_EQ(offers ? offers->size() : 0, 20u);
                EXPECT_TRUE(paging && paging->isFirstPage && !paging->isLastPage);
                found.fulfill(paging ? paging->totalOffersCount : 0);
            },
            [found](const Error& e) { found.reject(e); });
        return found;
    }
    // Stores an offer at (1, 1), which lies inside the radius of searchAll, so the next search has
    // to count it.
    Promise<std::optional<KLVSpecialOffer>> upload(KLVSpecialOfferServiceInterface& service) {
        KLVSpecialOffer offer;
        offer.name = "Net test school";
        offer.businessLat = 1;
        offer.businessLon = 1;
        offer.addType("SCHOOL");
        Promise<std::optional<KLVSpecialOffer>> stored;
        service.uploadSpecialOffer(
            offer, [stored](const auto& o) { stored.fulfill(o); }, [stored](const Error& e) { stored.reject(e); });
        return stored;
    }
};

TEST_F(OffersNetTest, FixtureOffersAreFoundAndCounted) {
    KLVSpecialOfferService service(client());
    const auto found = awaitSettled(searchAll(service));
    ASSERT_TRUE(found.isFulfilled()) << found.error()->description;
    EXPECT_GT(*found.value(), 0u);
    // The count is a separate call and must equal the total from the search's paging, not the page
    // size of 20.
    const auto count = awaitSettled(service.loadSpecialOffersCountForFilter({{0, 0}, 25000, std::nullopt, std::nullopt}));
    ASSERT_TRUE(count.isFulfilled());
    EXPECT_EQ(static_cast<std::size_t>(*count.value()), *found.value());
}

TEST_F(OffersNetTest, UploadRefreshesTheCachedSearchAndIsListedForItsUser) {
    KLVSpecialOfferService service(client());
    // This first search gives the service a result to cache. The same search after the upload must
    // report one more, for instance 41 after 40; a stale cached page would repeat the old total.
    // Comparing with the earlier total keeps the test independent of what the backend already
    // holds.
    const auto before = awaitSettled(searchAll(service));
    ASSERT_TRUE(before.isFulfilled());
    const auto stored = awaitSettled(upload(service));
    ASSERT_TRUE(stored.isFulfilled());
    ASSERT_TRUE(stored.value()->has_value());
    EXPECT_EQ((*stored.value())->userID, "tester");
    EXPECT_TRUE((*stored.value())->offerID);
    const auto after = awaitSettled(searchAll(service));
    ASSERT_TRUE(after.isFulfilled());
    EXPECT_EQ(*after.value(), *before.value() + 1);

    Promise<std::size_t> mine;
    service.loadSpecialOffersByUserID(
        "tester", [mine](const auto& offers, const auto&) { mine.fulfill(offers ? offers->size() : 0); },
        [mine](const Error& e) { mine.reject(e); });
    // At least one, because the backend may hold other offers of this user. A rejected promise has
    // no value, reads as 0 and fails here.
    EXPECT_GE(awaitSettled(mine).value().value_or(0), 1u);
}

TEST_F(OffersNetTest, FailingServiceReachesTheErrorBlock) {
    // The fault goes with every request of this client, so the upload must end in the error block
    // with the status as its code.
    KLVSpecialOfferService service(client("status=500"));
    const auto stored = awaitSettled(upload(service));
    ASSERT_TRUE(stored.isRejected());
    EXPECT_EQ(stored.error()->code, 500);
    EXPECT_EQ(stored.error()->description, "The offers service failed");
}

}  // namespace
}  // namespace kelvra

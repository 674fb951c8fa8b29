#include <gtest/gtest.h>

#include "app/data/klv_web_request.h"
#include "app/offers/klv_special_offer_api_service.h"
#include "app/offers/klv_special_offers_offset_list_loader.h"
#include "platform/foundation/dispatch.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// An offers client whose requests wait until the test answers them, as the transport would, off
// the caller's stack.
class PendingOffersClient final : public KLVSpecialOfferAPIServiceInterface {
public:
    void loadSpecialOffersForFilter(const KLVSpecialOfferFilter&, const std::optional<KLVPagination>& pagination,
                                    ListSuccess success, Failure failure) override {
        pages.push_back(pagination);
        searches.push_back({std::move(success), std::move(failure)});
    }
    void loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter&, CountSuccess success, Failure failure) override {
        if (countError) return failure(*countError);
        success(count);
    }
    void loadSpecialOffersByUserID(const std::string&, ListSuccess success, Failure) override {
        success(std::vector<KLVSpecialOffer>(2), std::nullopt);
    }
    void uploadSpecialOffer(const KLVSpecialOffer& offer, OfferSuccess success, Failure) override { success(offer); }
    void incrementViewCountForOfferID(const std::string&, Success success, Failure) override { success(); }

    void answerSearch(Offers offers, Paging paging = std::nullopt) {
        auto next = std::move(searches.front());
        searches.erase(searches.begin());
        next.first(offers, paging);
    }
    void failSearch() {
        auto next = std::move(searches.front());
        searches.erase(searches.begin());
        next.second(Error::make("NSURLErrorDomain", -1001, "timed out"));
    }

    std::vector<std::pair<ListSuccess, Failure>> searches;
    std::vector<std::optional<KLVPagination>> pages;
    std::uint64_t count = 4;
    std::optional<Error> countError;
};

class SpecialOfferServiceTest : public ::testing::Test {
protected:
    void TearDown() override { (void)MainQueue::shared().drain(); }
    // Runs a search; returns how many offers answered, none while unanswered.
    std::shared_ptr<std::optional<std::size_t>> search(const KLVSpecialOfferFilter& filter, std::uint64_t page = 0) {
        auto answered = std::make_shared<std::optional<std::size_t>>();
        service.loadSpecialOffersForFilter(
            filter, KLVPagination(page, 20),
            [answered](const auto& offers, const auto&) { *answered = offers ? offers->size() : 0; }, nullptr);
        return answered;
    }

    std::shared_ptr<PendingOffersClient> client = std::make_shared<PendingOffersClient>();
    KLVSpecialOfferService service{client};
    const KLVSpecialOfferFilter berlin = KLVSpecialOfferFilter::defaultFilterForCoordinate({52.52, 13.405});
};

TEST_F(SpecialOfferServiceTest, RepeatedSearchIsAnsweredFromTheCacheBeforeReturning) {
    auto first = search(berlin);
    client->answerSearch(std::vector<KLVSpecialOffer>(3));
    EXPECT_FALSE(*first) << "network answers wait for the main queue";
    (void)MainQueue::shared().drain();
    EXPECT_EQ(*first, 3u);

    auto again = search(berlin);
    EXPECT_EQ(*again, 3u);
    auto nextPage = search(berlin, 1);
    EXPECT_FALSE(*nextPage);
    EXPECT_EQ(client->pages.size(), 2u);
}

TEST_F(SpecialOfferServiceTest, FailuresCacheNothingAndUploadsEmptyTheCache) {
    auto failed = search(berlin);
    client->failSearch();
    (void)search(berlin);
    EXPECT_EQ(client->searches.size(), 1u) << "a failed search is asked again";
    client->answerSearch(std::vector<KLVSpecialOffer>(1));
    (void)MainQueue::shared().drain();
    EXPECT_TRUE(*search(berlin));

    bool uploaded = false;
    service.uploadSpecialOffer(KLVSpecialOffer{}, [&](const auto&) { uploaded = true; }, nullptr);
    (void)MainQueue::shared().drain();
    EXPECT_TRUE(uploaded);
    EXPECT_FALSE(*search(berlin)) << "after an upload the same search asks the service again";
    EXPECT_EQ(client->searches.size(), 1u);
}

TEST_F(SpecialOfferServiceTest, TheCacheDropsItsOldestPagesPastItsBounds) {
    const struct {
        const char* name;
        std::size_t pages;
        std::size_t offersPerPage;
    } cases[] = {
        {"one page more than the pages kept", KLVSpecialOfferService::kMaxCachedPages + 1, 1},
        {"more offers than kept in all", 3, KLVSpecialOfferService::kMaxCachedOffers / 2 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_shared<PendingOffersClient>();
        KLVSpecialOfferService bounded(fresh);
        const auto ask = [&](std::uint64_t page) {
            auto answered = std::make_shared<std::optional<std::size_t>>();
            bounded.loadSpecialOffersForFilter(
                berlin, KLVPagination(page, 20),
                [answered](const auto& offers, const auto&) { *answered = offers ? offers->size() : 0; }, nullptr);
            return answered;
        };
        for (std::uint64_t page = 0; page < c.pages; ++page) {
            (void)ask(page);
            fresh->answerSearch(std::vector<KLVSpecialOffer>(c.offersPerPage));
        }
        (void)MainQueue::shared().drain();
        EXPECT_EQ(*ask(c.pages - 1), c.offersPerPage) << "the newest page is kept";
        EXPECT_EQ(*ask(1), c.offersPerPage) << "so is the second";
        EXPECT_FALSE(*ask(0)) << "the oldest page is asked for again";
        EXPECT_EQ(fresh->searches.size(), 1u);
    }
}

TEST_F(SpecialOfferServiceTest, CacheKeyIgnoresCodeOrderOnly) {
    using Codes = KLVSpecialOfferFilter::Codes;
    const auto key = [](Codes types, Codes sports, double radius = 50) {
        return KLVSpecialOfferService::p_keyForFilter({{1, 2}, radius, std::move(types), std::move(sports)},
                                                      KLVPagination(0, 20));
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(key(std::nullopt, V{"SURF", "KITE"}), key(std::nullopt, V{"KITE", "SURF"}));
    EXPECT_NE(key(std::nullopt, std::nullopt), key(std::nullopt, V{}));
    EXPECT_NE(key(V{"KITE"}, std::nullopt), key(std::nullopt, V{"KITE"}));
    EXPECT_NE(key(std::nullopt, std::nullopt, 50), key(std::nullopt, std::nullopt, 50.5));
    EXPECT_NE(KLVSpecialOfferService::p_keyForFilter(berlin, std::nullopt),
              KLVSpecialOfferService::p_keyForFilter(berlin, KLVPagination(0, 20)));
}

TEST_F(SpecialOfferServiceTest, CountPromiseSettlesWithTheCountOrTheError) {
    auto counted = service.loadSpecialOffersCountForFilter(berlin);
    (void)MainQueue::shared().drain();
    EXPECT_EQ(counted.value(), 4);
    client->countError = Error::make("NSURLErrorDomain", -1009, "offline");
    auto failed = service.loadSpecialOffersCountForFilter(berlin);
    (void)MainQueue::shared().drain();
    ASSERT_TRUE(failed.isRejected());
    EXPECT_EQ(failed.error()->code, -1009);
}

class RecordingLoaderDelegate final : public KLVSpecialOffersOffsetListLoaderDelegate {
public:
    void offersListLoaderDidLoadOffers(KLVSpecialOffersOffsetListLoader&, const std::vector<KLVSpecialOffer>& o) override {
        loaded.push_back(o.size());
    }
    void offersListLoaderDidFailLoadingOffers(KLVSpecialOffersOffsetListLoader&, const Error&) override { ++failures; }
    std::vector<std::size_t> loaded;
    int failures = 0;
};

class SpecialOffersLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { loader->delegate = delegate; }
    void answer(KLVSpecialOfferService::Offers offers, KLVSpecialOfferService::Paging paging = std::nullopt) {
        client->answerSearch(std::move(offers), paging);
        (void)MainQueue::shared().drain();
    }
    void fail() {
        client->failSearch();
        (void)MainQueue::shared().drain();
    }
    // Offers with these ids.
    static std::vector<KLVSpecialOffer> offers(std::initializer_list<const char*> ids) {
        std::vector<KLVSpecialOffer> list;
        for (const char* id : ids) {
            list.emplace_back();
            list.back().offerID = id;
        }
        return list;
    }
    static KLVSpecialOfferResponse record(bool last, std::uint64_t totalPages = 0) {
        KLVSpecialOfferResponse response;
        response.isLastPage = last;
        response.totalPagesCount = totalPages;
        return response;
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<PendingOffersClient> client = std::make_shared<PendingOffersClient>();
    std::shared_ptr<KLVSpecialOffersOffsetListLoader> loader =
        KLVSpecialOffersOffsetListLoader::create(std::make_shared<KLVSpecialOfferService>(client));
    std::shared_ptr<RecordingLoaderDelegate> delegate = std::make_shared<RecordingLoaderDelegate>();
    const KLVSpecialOfferFilter berlin = KLVSpecialOfferFilter::defaultFilterForCoordinate({52.52, 13.405});
};

TEST_F(SpecialOffersLoaderTest, PagesMoveOnOnlyOnSuccess) {
    loader->loadNextOffersForFilter(berlin);
    EXPECT_TRUE(loader->isLoading());
    fail();
    EXPECT_EQ(delegate->failures, 1);
    EXPECT_EQ(loader->currentPage(), 0);
    EXPECT_FALSE(loader->isLoading());

    clock.advance(KLVSpecialOffersOffsetListLoader::retryDelayAfterFailures(1));
    loader->loadNextOffersForFilter(berlin);
    answer(offers({"a", "b"}));  // no paging record: more assumed
    EXPECT_TRUE(loader->nextPageAvailable());
    loader->loadNextOffersForFilter(berlin);
    answer(offers({"c"}), record(true));
    EXPECT_FALSE(loader->nextPageAvailable());
    EXPECT_EQ(loader->currentPage(), 2);
    EXPECT_EQ(delegate->loaded, (std::vector<std::size_t>{2, 1}));
    ASSERT_EQ(client->pages.size(), 3u);
    EXPECT_EQ(client->pages[0], KLVPagination(0, 20));
    EXPECT_EQ(client->pages[1], KLVPagination(0, 20));
    EXPECT_EQ(client->pages[2], KLVPagination(1, 20));
}

// A list that asks for the next page whenever one may follow (a short list whose loading row stays
// on screen), against servers that never say last: each must stop by itself.
TEST_F(SpecialOffersLoaderTest, HostilePagesEndThePaging) {
    using Offers = KLVSpecialOfferService::Offers;
    using Paging = KLVSpecialOfferService::Paging;
    const struct Case {
        const char* name;
        std::function<std::pair<Offers, Paging>(std::uint64_t page)> page;
        std::size_t requests;
    } cases[] = {
        {"one offer without an id, no record", [](std::uint64_t) { return std::pair<Offers, Paging>(offers({""}), std::nullopt); }, 1},
        {"one unreadable offer, not last", [](std::uint64_t) { return std::pair<Offers, Paging>(std::vector<KLVSpecialOffer>(1), record(false)); }, 1},
        {"the same two offers on every page", [](std::uint64_t) { return std::pair<Offers, Paging>(offers({"a", "b"}), record(false)); }, 2},
        {"new offers up to totalPages 3",
         [](std::uint64_t page) {
             return std::pair<Offers, Paging>(offers({page == 0 ? "p0" : page == 1 ? "p1" : page == 2 ? "p2" : "px"}),
                                              record(false, 3));
         },
         3},
        {"totalPages 0 says nothing; last on page 4",
         [](std::uint64_t page) {
             return std::pair<Offers, Paging>(offers({page == 0 ? "p0" : page == 1 ? "p1" : page == 2 ? "p2" : "p3"}),
                                              record(page == 3, 0));
         },
         4},
        {"an old offer beside a new one goes on, then only old ones end it",
         [](std::uint64_t page) {
             return std::pair<Offers, Paging>(page == 0 ? offers({"a"}) : page == 1 ? offers({"a", "b"}) : offers({"b", "a"}),
                                              std::nullopt);
         },
         3},
    };
    for (const Case& c : cases) {
        auto fresh = KLVSpecialOffersOffsetListLoader::create(std::make_shared<KLVSpecialOfferService>(client));
        fresh->delegate = delegate;
        client->pages.clear();
        do {
            fresh->loadNextOffersForFilter(berlin);
            ASSERT_EQ(client->searches.size(), 1u) << c.name;
            auto [list, paging] = c.page(client->pages.back()->offset);
            answer(list, paging);
        } while (fresh->nextPageAvailable() && client->pages.size() < 50);
        EXPECT_EQ(client->pages.size(), c.requests) << c.name;
        EXPECT_FALSE(fresh->isLoading()) << c.name;
    }
}

TEST_F(SpecialOffersLoaderTest, AfterFailuresTheNextRequestWaitsLongerEachTime) {
    const struct {
        unsigned failures;
        double delay;
    } delays[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {6, 32}, {7, 60}, {40, 60}, {~0u, 60}};
    for (const auto& d : delays) {
        EXPECT_EQ(KLVSpecialOffersOffsetListLoader::retryDelayAfterFailures(d.failures), d.delay) << d.failures;
    }

    loader->loadNextOffersForFilter(berlin);
    fail();
    loader->loadNextOffersForFilter(berlin);
    loader->loadNextOffersForFilter(berlin);
    EXPECT_TRUE(client->searches.empty()) << "asked again at once after a failure";
    EXPECT_TRUE(loader->isLoading());
    clock.advance(0.9);
    (void)MainQueue::shared().drain();
    EXPECT_TRUE(client->searches.empty());
    clock.advance(0.1);
    (void)MainQueue::shared().drain();
    ASSERT_EQ(client->searches.size(), 1u) << "the calls made while waiting send one request";
    fail();

    loader->loadNextOffersForFilter(berlin);
    clock.advance(1.5);
    (void)MainQueue::shared().drain();
    EXPECT_TRUE(client->searches.empty()) << "the second failure waits 2 s";
    clock.advance(0.5);
    (void)MainQueue::shared().drain();
    ASSERT_EQ(client->searches.size(), 1u);
    answer(offers({"a"}));
    EXPECT_EQ(client->pages.size(), 3u);

    // A success ends the waiting; a loader dropped while waiting sends nothing.
    loader->loadNextOffersForFilter(berlin);
    EXPECT_EQ(client->searches.size(), 1u);
    fail();
    loader->loadNextOffersForFilter(berlin);
    loader.reset();
    clock.advance(60);
    (void)MainQueue::shared().drain();
    EXPECT_TRUE(client->searches.empty());
}

TEST_F(SpecialOffersLoaderTest, FirstPageThatIsLastLeavesNoNextPage) {
    loader->loadNextOffersForFilter(berlin);
    KLVSpecialOfferResponse last;
    last.isLastPage = true;
    answer({}, last);
    EXPECT_FALSE(loader->nextPageAvailable());
    EXPECT_EQ(loader->currentPage(), 1);
}

TEST_F(SpecialOffersLoaderTest, PageWithoutOffersEndsThePagingWhateverItsRecordSays) {
    KLVSpecialOfferResponse notLast;
    notLast.isLastPage = false;
    const std::pair<KLVSpecialOfferService::Offers, KLVSpecialOfferService::Paging> pages[] = {
        {std::vector<KLVSpecialOffer>{}, notLast},
        {std::vector<KLVSpecialOffer>{}, std::nullopt},
        {std::nullopt, notLast},
    };
    for (const auto& [offers, paging] : pages) {
        auto fresh = KLVSpecialOffersOffsetListLoader::create(std::make_shared<KLVSpecialOfferService>(client));
        fresh->delegate = delegate;
        fresh->loadNextOffersForFilter(berlin);
        answer(offers, paging);
        EXPECT_FALSE(fresh->nextPageAvailable()) << (offers ? "empty page" : "no list");
    }
}

TEST_F(SpecialOffersLoaderTest, OffersOfAUserHaveNoFurtherPages) {
    loader->loadNextOffersByUserID("u1");
    (void)MainQueue::shared().drain();
    EXPECT_EQ(delegate->loaded, (std::vector<std::size_t>{2}));
    EXPECT_FALSE(loader->nextPageAvailable());
    EXPECT_EQ(loader->currentPage(), 0);
    EXPECT_FALSE(loader->isLoading());
}

}  // namespace
}  // namespace kelvra

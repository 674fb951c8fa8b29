// The offers list module over the shared offers service and the development backend: the pages it
// asks for, paging through the loading row, and a reopened list served from the service's cache.

#include <mutex>

#include <gtest/gtest.h>

#include "app/data/klv_api.h"
#include "app/offers/klv_offer_details_assembly.h"
#include "app/offers/klv_offer_list_assembly.h"
#include "app/offers/klv_special_offer_api_service.h"
#include "devbackend_fixture.h"
#include "pump.h"

namespace kelvra {
namespace {

using testing::DevBackendEnvironment;

// Stands in for the list screen and keeps what the tests check: the identifiers of the latest
// rows, how often the first-page loading row was shown, and the reached-end block, which a test
// calls itself in place of scrolling. The presenter gets the address of a local view, so declare
// the view before the presenter to make it outlive it.
class NullListView final : public KLVOfferListViewInput {
public:
    void setTitle(const std::string&) override {}
    void setFilterButtonsHidden(bool) override {}
    void setMyOffersButtonHidden(bool) override {}
    void setViewModels(const std::vector<KLVBaseViewModelPtr>& rows) override {
        ids.clear();
        for (const auto& row : rows) ids.push_back(row->identifier());
        // Compares the whole list, so this counts only when the loading row stands alone. The row
        // that ends a filled list has another identifier, "loading".
        if (ids == std::vector<std::string>{"loading-first-page"}) ++loadingFirstPageShown;
    }
    void bindActions(const std::vector<std::string>&, std::function<void(const std::string&)>,
                     std::function<void()> reachedEnd) override {
        onReachedEnd = std::move(reachedEnd);
    }
    void scrollToTop() override {}
    std::vector<std::string> ids;
    int loadingFirstPageShown = 0;
    std::function<void()> onReachedEnd;
};

class OfferListNetTest : public ::testing::Test {
protected:
    // The shared-service stand-in over the backend, recording every request's URL and credentials.
    std::shared_ptr<KLVSpecialOfferService> recordingService() {
        auto builder = std::make_shared<KLVSpecialOfferAPIRequestBuilder>(
            DevBackendEnvironment::backend().baseURL() + "/api/offer", [] { return std::optional<std::string>("tester"); });
        // The sender captures the log rather than the fixture, so it shares ownership of what it
        // writes to.
        auto log = log_;
        auto api = std::make_shared<KLVSpecialOfferAPIService>(
            builder, [log](const net::URLRequest& request, KLVSpecialOfferAPIService::ReplyBlock reply,
                           KLVSpecialOfferAPIService::Failure failure) {
                {
                    // Held for the recording alone and released before the send, so nothing that
                    // runs inside sendRequest can meet a lock already taken.
                    std::lock_guard<std::mutex> lock(log->mutex);
                    log->urls.push_back(request.url);
                    // A request without the header is recorded as an empty string, which keeps
                    // both lists the same length and their indexes in step.
                    log->authorizations.push_back(request.headers.value("Authorization").value_or(""));
                }
                KLVAPI::sharedApi().sendRequest(KLVAPIRequest(request), false, KLVAPI::kDefaultPriority, std::move(reply),
                                                std::move(failure), {});
            });
        return std::make_shared<KLVSpecialOfferService>(api);
    }
    // Wires a presenter and an interactor over the given service. Passing the same service twice
    // is what lets a second list find the pages loaded by the first. The filter is set before the
    // view reports ready.
    std::shared_ptr<KLVOfferListPresenter> openList(const std::shared_ptr<KLVSpecialOfferServiceInterface>& service,
                                                    NullListView& view) {
        auto presenter = std::make_shared<KLVOfferListPresenter>();
        presenter->view = &view;
        presenter->interactor = std::make_shared<KLVOfferListInteractor>(service);
        presenter->interactor->output = presenter;
        KLVSpotViewModel spot;
        spot.lat = 0;
        spot.lon = 0;
        presenter->configureWithSpot(spot);
        // Every fixture offer is within reach.
        presenter->interactor->setFilter(KLVSpecialOfferFilter({0, 0}, 25000, std::nullopt, std::nullopt));
        presenter->didTriggerViewReadyEvent();
        return presenter;
    }
    // Returns a copy made under the lock, so a test can index it while further requests are being
    // logged.
    std::vector<std::string> urls() const {
        std::lock_guard<std::mutex> lock(log_->mutex);
        return log_->urls;
    }

    struct RequestLog {
        std::mutex mutex;
        std::vector<std::string> urls;
        std::vector<std::string> authorizations;
    };
    std::shared_ptr<RequestLog> log_ = std::make_shared<RequestLog>();
};

TEST_F(OfferListNetTest, PagesThroughTheLoadingRowAndAReopenedListComesFromTheCache) {
    auto service = recordingService();
    NullListView view;
    auto presenter = openList(service, view);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !presenter->loading(); }, 30));
    ASSERT_EQ(urls().size(), 1u);
    EXPECT_NE(urls()[0].find("/api/offer/q?"), std::string::npos) << urls()[0];
    EXPECT_NE(urls()[0].find("&page=0&size=20"), std::string::npos) << urls()[0];
    EXPECT_EQ(log_->authorizations[0].rfind("Basic ", 0), 0u);
    EXPECT_EQ(view.loadingFirstPageShown, 1);
    ASSERT_EQ(view.ids.size(), 22u);  // map, 20 offers, loading
    EXPECT_EQ(view.ids.back(), "loading");

    // The end is reported twice with no run loop between, as a jittery scroll would do. The second
    // report arrives while page 1 is loading and must not send a request, so the log grows from 1
    // to 2.
    view.onReachedEnd();
    view.onReachedEnd();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !presenter->loading(); }, 30));
    ASSERT_EQ(urls().size(), 2u);
    EXPECT_NE(urls()[1].find("&page=1&size=20"), std::string::npos) << urls()[1];
    EXPECT_GT(view.ids.size(), 22u);

    // A new view and presenter over the same service. Everything below holds without running the
    // loop: no load is under way, no third request was sent and no loading row appeared. The 22
    // rows are the first page again, not the longer list scrolled to above.
    NullListView reopenedView;
    auto reopened = openList(service, reopenedView);
    EXPECT_FALSE(reopened->loading());
    EXPECT_EQ(urls().size(), 2u);
    EXPECT_EQ(reopenedView.loadingFirstPageShown, 0);
    EXPECT_EQ(reopenedView.ids.size(), 22u);
}

TEST_F(OfferListNetTest, EveryOpenedDetailsScreenCountsOneViewOfItsOffer) {
    auto service = recordingService();
    NullListView view;
    auto presenter = openList(service, view);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !presenter->loading(); }, 30));
    // Row 0 is the map, so more than two rows means that row 1 is an offer.
    ASSERT_GT(view.ids.size(), 2u);
    const auto offer = presenter->interactor->offerForId(view.ids[1]);
    ASSERT_TRUE(offer);
    // Matches the end of the URL, which leaves out the page requests in the same log. It counts
    // from the start of the log, so the result is a running total.
    auto counts = [&] {
        std::size_t n = 0;
        for (const auto& url : urls()) n += url.ends_with("/updateCount/" + *offer->offerID) ? 1 : 0;
        return n;
    };
    // Each pass opens a new details screen for the same offer, and the total must reach 1 after
    // the first and 2 after the second.
    for (std::size_t opened = 1; opened <= 2; ++opened) {
        auto details = KLVOfferDetailsAssembly(service).viewOfferDetails();
        details->configureWithOffer(*offer);
        details->loadViewIfNeeded();
        details->output->didTriggerViewReadyEvent();  // shown again: no second count
        EXPECT_TRUE(RunLoop::runUntil([&] { return counts() == opened; }, 30));
    }
    // The condition is never true, so the loop runs its full half second and gives a surplus count
    // request time to be logged before the final check.
    RunLoop::runUntil([] { return false; }, 0.5);
    EXPECT_EQ(counts(), 2u);
}

}  // namespace
}  // namespace kelvra

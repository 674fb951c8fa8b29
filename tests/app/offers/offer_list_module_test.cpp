// The offers list module: the rows it shows while loading, after pages, on an empty page and on
// failure; paging through the "loading" row, and on screen, where the row asks for pages as it
// comes into view; start-over rules; the user's own offers; the offer rows' tags.

#include <gtest/gtest.h>

#include <deque>

#include "app/data/klv_web_request.h"
#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/offers/klv_offer_list_assembly.h"
#include "app/offers/klv_special_offer_compact_cell.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// The coordinates lie close to the spot used by the fixtures but differ from it, so the pins can
// be told apart. Discounts default to 0, which gives no discount tag.
KLVSpecialOffer listOffer(const std::string& id, double discount = 0, double discountPro = 0) {
    KLVSpecialOffer offer;
    offer.offerID = id;
    offer.name = "Shop " + id;
    offer.offerDetails = "Rentals";
    offer.businessLat = 36.01;
    offer.businessLon = -5.6;
    offer.discount = discount;
    offer.discount_pro = discountPro;
    return offer;
}

// Holds every request until the test answers it; or answers at once from `cached` (the shared
// service's cache).
class PagedOffers final : public KLVSpecialOfferServiceInterface {
public:
    // A search by filter fills page and leaves userID empty; a search for a user's offers does the
    // reverse. Tests read these fields to see which kind of request was made.
    struct Request {
        std::optional<KLVPagination> page;
        std::optional<std::string> userID;
        ListSuccess success;
        Failure failure;
    };
    Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter&) override {
        return Promise<std::int64_t>::resolved(0);
    }
    void loadSpecialOffersForFilter(const KLVSpecialOfferFilter&, const std::optional<KLVPagination>& page,
                                    ListSuccess success, Failure failure) override {
        // The answer comes before this call returns and is marked as the last page. Nothing is
        // added to requests, so a cached answer is counted by answeredFromCache alone.
        if (!cached.empty()) {
            auto offers = cached.front();
            // The entry is copied and removed before the callback runs, so a further search
            // started from the callback would not get the same entry again.
            cached.pop_front();
            ++answeredFromCache;
            return success(offers, lastPage(true));
        }
        requests.push_back({page, std::nullopt, std::move(success), std::move(failure)});
    }
    void loadSpecialOffersByUserID(const std::string& userID, ListSuccess success, Failure failure) override {
        requests.push_back({std::nullopt, userID, std::move(success), std::move(failure)});
    }
    // Answers request i with the offers; more pages follow unless `last`.
    void answer(std::size_t i, std::vector<KLVSpecialOffer> offers, bool last = false) {
        // at() throws for a request that was never made, so a wrong index fails the test instead
        // of reading past the end.
        requests.at(i).success(std::move(offers), lastPage(last));
    }
    void fail(std::size_t i, const std::string& text) {
        requests.at(i).failure(Error::make("KLVSpecialOfferService", 7, text));
    }
    // Wraps the flag in a response, the form in which the list learns whether to go on paging.
    static Paging lastPage(bool last) {
        KLVSpecialOfferResponse response;
        response.isLastPage = last;
        return response;
    }
    std::vector<Request> requests;
    std::deque<std::vector<KLVSpecialOffer>> cached;
    int answeredFromCache = 0;
};

class RecordingListView final : public KLVOfferListViewInput {
public:
    void setTitle(const std::string& t) override { title = t; }
    void setFilterButtonsHidden(bool hidden) override { filterHidden = hidden; }
    void setMyOffersButtonHidden(bool hidden) override { myOffersHidden = hidden; }
    // Every update is kept, not just the latest, so tests can also tell that a row was never shown
    // or that no update happened.
    void setViewModels(const std::vector<KLVBaseViewModelPtr>& rows) override { shown.push_back(rows); }
    void bindActions(const std::vector<std::string>& ids, std::function<void(const std::string&)> select,
                     std::function<void()> reachedEnd) override {
        selectableIDs = ids;
        onSelect = std::move(select);
        onReachedEnd = std::move(reachedEnd);
    }
    void scrollToTop() override { ++scrolledToTop; }

    // Identifiers of the latest rows, with a map row written as "map" whatever its own identifier.
    // At least one update must have arrived, because back() on an empty list is undefined.
    std::vector<std::string> lastIDs() const {
        std::vector<std::string> ids;
        for (const auto& row : shown.back()) {
            ids.push_back(std::dynamic_pointer_cast<KLVMapPinsViewModel>(row) ? "map" : row->identifier());
        }
        return ids;
    }
    // Searches the whole history of updates, so a row that was replaced at once is still found.
    bool everShown(const std::string& id) const {
        for (const auto& rows : shown)
            for (const auto& row : rows)
                if (row->identifier() == id) return true;
        return false;
    }

    std::string title;
    bool filterHidden = false;
    bool myOffersHidden = false;
    std::vector<std::vector<KLVBaseViewModelPtr>> shown;
    std::vector<std::string> selectableIDs;
    std::function<void(const std::string&)> onSelect;
    std::function<void()> onReachedEnd;
    int scrolledToTop = 0;
};

class RecordingListRouter final : public KLVOfferListRouterInput {
public:
    void presentOfferDetails(const KLVSpecialOffer& offer) override { details.push_back(offer.offerID.value_or("")); }
    void presentFilter(const KLVSpecialOfferFilter&, std::weak_ptr<KLVOffersFilterModuleOutput>) override { ++filters; }
    // Keeps just whether a spot was passed: true for a list opened at a spot, false for the user's
    // own offers.
    void presentAddOfferForSpotViewModel(const std::optional<KLVSpotViewModel>& spot) override {
        addForSpot.push_back(spot.has_value());
    }
    void presentMyOfferList() override { ++myLists; }
    std::vector<std::string> details;
    int filters = 0;
    std::vector<bool> addForSpot;
    int myLists = 0;
};

class OfferListModuleTest : public ::testing::Test {
protected:
    // Wires presenter, interactor, view and router as the running module would be, with the test
    // doubles at both ends. No page is requested yet; that waits for the view-ready event.
    void SetUp() override {
        // The view is a member of the fixture and the presenter gets its plain address, so both
        // have to live for the whole test.
        presenter->view = &view;
        presenter->interactor = std::make_shared<KLVOfferListInteractor>(service);
        presenter->interactor->output = presenter;
        presenter->router = router;
        spot.lat = 36.0;
        spot.lon = -5.6;
    }
    // Requests left unanswered hold the callbacks of the loader that holds this service.
    void TearDown() override { service->requests.clear(); }
    // The spot has to be set before the view-ready event, since that event sends the first search.
    void openForSpot() {
        presenter->configureWithSpot(spot);
        presenter->didTriggerViewReadyEvent();
    }
    // Gives null when the first of the latest rows is not a map, for example while only the
    // loading row is shown.
    std::shared_ptr<KLVMapPinsViewModel> shownMap() const {
        return std::dynamic_pointer_cast<KLVMapPinsViewModel>(view.shown.back().front());
    }

    std::shared_ptr<PagedOffers> service = std::make_shared<PagedOffers>();
    std::shared_ptr<RecordingListRouter> router = std::make_shared<RecordingListRouter>();
    std::shared_ptr<KLVOfferListPresenter> presenter = std::make_shared<KLVOfferListPresenter>();
    RecordingListView view;
    KLVSpotViewModel spot;
};

TEST_F(OfferListModuleTest, FirstPageShowsLoadingRowThenMapOffersAndLoadingRow) {
    openForSpot();
    ASSERT_EQ(service->requests.size(), 1u);
    EXPECT_EQ(service->requests[0].page, KLVPagination(0, 20));
    EXPECT_EQ(view.lastIDs(), std::vector<std::string>{"loading-first-page"});
    service->answer(0, {listOffer("a"), listOffer("b")});
    // The answer did not mark the page as last, so a loading row follows the offers, ready to ask
    // for more. It is not selectable, and neither is the map.
    EXPECT_EQ(view.lastIDs(), (std::vector<std::string>{"map", "a", "b", "loading"}));
    EXPECT_EQ(view.selectableIDs, (std::vector<std::string>{"a", "b"}));
    const auto map = shownMap();
    // The spot's pin comes first and the offers follow in list order, so two offers make three
    // pins and pins[2] is offer "b".
    ASSERT_EQ(map->pins.size(), 3u);
    EXPECT_EQ(map->pins[0]->identifier, "spot");
    // An offer's pin shows its coordinates with six decimals: 36.01 and -5.6 become "36.010000,
    // -5.600000".
    EXPECT_EQ(map->pins[1]->snippet, "36.010000, -5.600000");
    EXPECT_EQ(map->maxAutoZoom, 10);
    EXPECT_TRUE(map->allowScroll);
    EXPECT_TRUE(map->openDetailsOnTap && map->tapCallback) << "a tap on the map opens the full map";

    // Choosing a row opens its offer; an unknown one opens nothing.
    view.onSelect("b");
    // The identifier matches no listed offer, so the router must record nothing for it.
    view.onSelect("gone");
    EXPECT_EQ(router->details, std::vector<std::string>{"b"});

    // On the full map an offer's information window opens the offer; the spot's opens nothing.
    ASSERT_TRUE(map->didSelectPinCallback);
    map->didSelectPinCallback(map, nullptr, map->pins[0]);
    map->didSelectPinCallback(map, nullptr, map->pins[2]);
    // The second "b" comes from pins[2]; the tap on the spot's pin added nothing.
    EXPECT_EQ(router->details, (std::vector<std::string>{"b", "b"}));
}

TEST_F(OfferListModuleTest, AFirstPageFromTheCacheNeverShowsTheLoadingRow) {
    // The answer arrives inside the load call itself, so the list is never really waiting and a
    // loading row would merely flicker.
    service->cached.push_back({listOffer("a")});
    openForSpot();
    EXPECT_EQ(service->answeredFromCache, 1);
    // Looks at every update so far, because the last one alone would hide a loading row that was
    // shown and replaced.
    EXPECT_FALSE(view.everShown("loading-first-page"));
    EXPECT_EQ(view.lastIDs(), (std::vector<std::string>{"map", "a"}));
}

TEST_F(OfferListModuleTest, EmptyPageShowsSpotPinAndBannerWhoseActionOpensTheAddFormAndStartsOverOnReturn) {
    openForSpot();
    service->answer(0, {}, true);
    EXPECT_EQ(view.lastIDs(), (std::vector<std::string>{"map", KLVSpecialOfferListEmptyInfoBannerIdentifier}));
    // The map stays even without offers, since the spot still has a place to show.
    ASSERT_EQ(shownMap()->pins.size(), 1u);
    EXPECT_EQ(shownMap()->pins[0]->identifier, "spot");
    auto banner = std::dynamic_pointer_cast<KLVInfoBannerViewModel>(view.shown.back()[1]);
    ASSERT_TRUE(banner && banner->actionCallback);
    const std::string disclaimer = localizedString("flea_no_data_disclaimer");
    // One localized text supplies both parts of the banner: the text up to the first line break is
    // the title, and the details come without line breaks.
    EXPECT_EQ(banner->title, disclaimer.substr(0, disclaimer.find('\n')));
    EXPECT_EQ(banner->details->find('\n'), std::string::npos);
    EXPECT_FALSE(banner->details->empty());

    // The callback is run by hand with a new cell, standing in for a tap on the banner's button.
    banner->actionCallback(banner, *View::create<KLVInfoBannerCell>());
    EXPECT_EQ(router->addForSpot, std::vector<bool>{true});
    // Coming back from the add form loads page 0 again, because the user may have added an offer.
    // The second appearance sends no request: the reload is owed once for each visit to the form.
    presenter->viewDidAppear();
    EXPECT_EQ(service->requests.size(), 2u);
    EXPECT_EQ(service->requests[1].page, KLVPagination(0, 20));
    presenter->viewDidAppear();
    EXPECT_EQ(service->requests.size(), 2u);
}

TEST_F(OfferListModuleTest, TheLoadingRowLoadsItsPageOnceAndRepeatsAreListedOnce) {
    openForSpot();
    service->answer(0, {listOffer("a"), listOffer("b")});
    // The row can come into view several times while its page is loading. Four calls must still
    // give one request.
    for (int i = 0; i < 4; ++i) view.onReachedEnd();
    ASSERT_EQ(service->requests.size(), 2u);
    // The first number counts pages, not offers: the second page is 1, not 20.
    EXPECT_EQ(service->requests[1].page, KLVPagination(1, 20));
    // Rows stay while the page is on its way.
    EXPECT_EQ(view.lastIDs(), (std::vector<std::string>{"map", "a", "b", "loading"}));
    // Offer "b" comes again on the second page, as can happen when the server's list shifts
    // between requests. It keeps its first place and is not listed twice.
    service->answer(1, {listOffer("b"), listOffer("c")});
    EXPECT_EQ(view.lastIDs(), (std::vector<std::string>{"map", "a", "b", "c", "loading"}));
    view.onReachedEnd();
    // An empty last page after earlier offers keeps those offers and puts the banner where the
    // loading row was. The call after it must not send a fourth request.
    service->answer(2, {}, true);
    view.onReachedEnd();
    EXPECT_EQ(service->requests.size(), 3u);
    EXPECT_EQ(view.lastIDs(),
              (std::vector<std::string>{"map", "a", "b", "c", KLVSpecialOfferListEmptyInfoBannerIdentifier}));
}

// The presenter's callback takes a filter module as its first argument; this one does nothing and
// gives no output.
class StubFilterModule final : public KLVOffersFilterModuleInput {
public:
    void configureWithFilter(const KLVSpecialOfferFilter&) override {}
    std::shared_ptr<KLVOffersFilterModuleOutput> moduleOutput() const override { return nullptr; }
    void setModuleOutput(std::weak_ptr<KLVOffersFilterModuleOutput>) override {}
};

TEST_F(OfferListModuleTest, ANewFilterStartsOverAndThePageOfTheReplacedLoaderChangesNothing) {
    openForSpot();
    StubFilterModule filterModule;
    // Request 0 is still open here. The new filter starts a second loader, whose first page
    // becomes request 1.
    presenter->offersFilterModuleDidChangeFilter(filterModule, KLVSpecialOfferFilter::defaultFilterForCoordinate({1, 2}));
    EXPECT_EQ(view.scrolledToTop, 1);
    ASSERT_EQ(service->requests.size(), 2u);
    // Counting the updates, rather than comparing rows, also catches a redraw that shows the same
    // content.
    const std::size_t shownBefore = view.shown.size();
    service->answer(0, {listOffer("stale")});
    EXPECT_EQ(view.shown.size(), shownBefore);
    // The late answer must not end the loading state either, as that belongs to the new loader.
    EXPECT_TRUE(presenter->loading());
    service->answer(1, {listOffer("fresh")});
    EXPECT_EQ(view.lastIDs(), (std::vector<std::string>{"map", "fresh", "loading"}));
}

TEST_F(OfferListModuleTest, AFailureOnPageThreeLeavesTheMapAndTheErrorRow) {
    openForSpot();
    service->answer(0, {listOffer("a")});
    view.onReachedEnd();
    service->answer(1, {listOffer("b")});
    view.onReachedEnd();
    // Request 2 is the third page. Its failure removes the offers of the first two pages as well,
    // leaving the map and the error.
    service->fail(2, "The offers service is down");
    EXPECT_EQ(view.lastIDs(), (std::vector<std::string>{"map", "error"}));
    auto error = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(view.shown.back()[1]);
    EXPECT_EQ(error->title, "The offers service is down");
    // The one pin left is the spot's; the pins of "a" and "b" went with their rows.
    EXPECT_EQ(shownMap()->pins.size(), 1u);
}

TEST_F(OfferListModuleTest, AnUnreadableReplyShowsTheUserTextNotTheReadersWords) {
    openForSpot();
    // Cut-off JSON yields a genuine parser error, whose wording is meant for developers. The list
    // has to replace it with the localized message.
    service->requests.at(0).failure(parseJson("{\"content\": [").error());
    auto error = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(view.shown.back().back());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->title, localizedString("cant_parse_server_response"));
}

TEST_F(OfferListModuleTest, MyOffersHaveNoFilterNoSpotPinNoLoadingRowAndOneRequest) {
    presenter->configureWithMyOffersList();
    presenter->didTriggerViewReadyEvent();
    EXPECT_TRUE(view.filterHidden);
    EXPECT_TRUE(view.myOffersHidden);
    ASSERT_EQ(service->requests.size(), 1u);
    // The search goes by user and not by filter. Just the presence of an identifier is checked,
    // not its value.
    EXPECT_TRUE(service->requests[0].userID.has_value());
    service->answer(0, {listOffer("mine")});
    // The answer was not marked as last, yet no loading row follows: the user's own offers come in
    // a single request.
    EXPECT_EQ(view.lastIDs(), (std::vector<std::string>{"map", "mine"}));
    // No spot was configured, so the one pin is the offer's own.
    EXPECT_EQ(shownMap()->pins.size(), 1u);
    view.onReachedEnd();
    EXPECT_EQ(service->requests.size(), 1u);
    presenter->didPressOnAddButton();
    EXPECT_EQ(router->addForSpot, std::vector<bool>{false});
}

TEST_F(OfferListModuleTest, OfferUpdatedStartsTheListOver) {
    openForSpot();
    service->answer(0, {listOffer("a")});
    // The reload happens within the post: the next line already finds the second request without
    // running any queue.
    NotificationCenter::defaultCenter().post(KLVOfferUpdatedNotification);
    EXPECT_EQ(service->requests.size(), 2u);
    // The earlier offers are gone while page 0 loads again, so the list starts from nothing and
    // does not update rows in place.
    EXPECT_EQ(view.lastIDs(), std::vector<std::string>{"loading-first-page"});
}

TEST(OfferListRowsTest, TagsOfferDiscountTypesAndSports) {
    struct Case {
        const char* name;
        bool partner;
        double discount;
        double discountPro;
        std::vector<std::string> tags;
    };
    const std::string verified = localizedString("special_offer_verified_tag");
    // The tags come in a fixed order: verified, discount, types, sports. The discount loses its
    // fraction, so 15.7 gives "-15%", while 0.4 becomes 0 and gives no tag. With 10 and a pro
    // discount of 25 the tag shows 25.
    const Case cases[] = {
        {"partner, pro discount wins", true, 10, 25, {verified, "-25%", "rental", "school", "kite", "wing"}},
        {"fraction dropped", false, 15.7, 0, {"-15%", "rental", "school", "kite", "wing"}},
        {"no discount", false, 0, 0, {"rental", "school", "kite", "wing"}},
        {"below one per cent", false, 0.4, 0, {"rental", "school", "kite", "wing"}},
    };
    for (const Case& c : cases) {
        KLVSpecialOffer offer = listOffer("x", c.discount, c.discountPro);
        offer.isPartner = c.partner;
        // Types and sports are set in reverse order on purpose: the tags must come out as
        // "rental", "school" and "kite", "wing".
        offer.setTypes({"school", "rental"});
        offer.setSports({"wing", "kite"});
        const auto row = KLVOfferListViewModelBuilder::p_viewModelForSpecialOffer(offer, KLVAddressCache::sharedInstance());
        EXPECT_EQ(row->tags, c.tags) << c.name;
        EXPECT_EQ(row->isVerifiedTag, c.partner) << c.name;
    }
}

TEST(OfferListRowsTest, ImageAndAddressComeOnlyWhenUsable) {
    const struct {
        const char* firstURL;
        std::optional<std::string> imageURL;
    } images[] = {{"not a url", std::nullopt},
                  {"file:///etc/hosts", std::nullopt},
                  {"HTTPS://img.example/1.png", "HTTPS://img.example/1.png"}};
    for (const auto& c : images) {
        KLVSpecialOffer withImage = listOffer("x");
        withImage.addImageURL(c.firstURL);
        // A second, usable image is always present. The first two cases still expect no image,
        // which shows that the row looks at the first address and does not search further.
        withImage.addImageURL("https://img.example/2.png");
        EXPECT_EQ(KLVOfferListViewModelBuilder::p_viewModelForSpecialOffer(withImage, KLVAddressCache())->imageURL,
                  c.imageURL)
            << c.firstURL;
    }
    KLVSpecialOffer offer = listOffer("x");
    // These coordinates replace the shared ones, so the address found below can belong to this
    // offer alone.
    offer.businessLat = 12.345678;
    offer.businessLon = 1.5;
    KLVAddressCache cache;
    auto row = KLVOfferListViewModelBuilder::p_viewModelForSpecialOffer(offer, cache);
    EXPECT_FALSE(row->address.has_value());
    // The cache is keyed by coordinate, so storing an address under the offer's position is enough
    // for the next row built to show it.
    cache.cacheAddress("Harbour road 1", {12.345678, 1.5});
    row = KLVOfferListViewModelBuilder::p_viewModelForSpecialOffer(offer, cache);
    EXPECT_EQ(row->address, "Harbour road 1");
}


// ---- The list on screen: the "loading" row asks for pages as it comes into view.

// Answers every search on the main queue, as the shared service does, with what `page` makes of
// the page index.
class ScriptedOfferPages final : public KLVSpecialOfferServiceInterface {
public:
    using Page = std::pair<Offers, Paging>;
    Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter&) override {
        return Promise<std::int64_t>::resolved(0);
    }
    void loadSpecialOffersForFilter(const KLVSpecialOfferFilter&, const std::optional<KLVPagination>& pagination,
                                    ListSuccess success, Failure) override {
        // A search without pagination counts as the first page.
        const std::uint64_t index = pagination ? pagination->offset : 0;
        asked.push_back(index);
        // The page is made now, but the callback runs later from the main queue. That leaves time
        // for a layout between request and answer, as in the running app.
        MainQueue::shared().async([success, answer = page(index)] { success(answer.first, answer.second); });
    }
    // Must be set before open(), because calling an empty std::function throws.
    std::function<Page(std::uint64_t index)> page;
    std::vector<std::uint64_t> asked;
};

class NoAddressGeocoder final : public ReverseGeocoder {
public:
    // Fails at once, inside the call, so no address turns up during these tests and none can
    // change the rows.
    void reverseGeocodeCoordinate(LocationCoordinate2D, Handler handler) override {
        handler(std::nullopt, Error::make("geocoder", 2, "offline"));
    }
};

class OfferListOnScreenTest : public ::testing::Test {
protected:
    void open() {
        // The start-up wiring registers the offer rows for every list.
        static const bool registered = (KLVSpecialOfferCompactCell::registerDefaultRow(), true);
        (void)registered;
        list = KLVOfferListAssembly(service, std::make_shared<NoAddressGeocoder>()).viewOfferList();
        KLVSpotViewModel spot;
        spot.lat = 36.0;
        spot.lon = -5.6;
        list->configureWithSpot(spot);
        // The window's height decides how many rows fit, and so whether the loading row is in view
        // without scrolling.
        window = View::create<Window>(Rect(0, 0, 375, 812));
        window->setRootViewController(std::make_shared<NavigationController>(list));
        window->makeKeyAndVisible();
        settle();
    }
    // Runs the queue and lays out until nothing is left; bounded, since a list that pages by
    // itself never lets the queue run dry.
    void settle() {
        for (int i = 0; i < 200; ++i) {
            // Layout comes first because it brings the loading row into view, which may ask for a
            // page and so queue an answer. The loop ends when a layout has left nothing on the
            // queue.
            window->layoutIfNeeded();
            if (RunLoop::runPending() == 0) return;
        }
    }
    std::vector<std::string> rowIDs() const {
        std::vector<std::string> ids;
        for (const auto& row : *list->viewModels()) {
            ids.push_back(std::dynamic_pointer_cast<KLVMapPinsViewModel>(row) ? "map" : row->identifier());
        }
        return ids;
    }
    // Builds offers numbered from first, so first 20 and count 20 give "20" to "39". The paging is
    // left empty, so the list gets no word on whether this is the last page.
    static ScriptedOfferPages::Page offersWithIDs(std::uint64_t first, std::uint64_t count) {
        std::vector<KLVSpecialOffer> offers;
        for (std::uint64_t i = first; i < first + count; ++i) offers.push_back(listOffer(std::to_string(i)));
        return {offers, std::nullopt};
    }

    std::shared_ptr<ScriptedOfferPages> service = std::make_shared<ScriptedOfferPages>();
    std::shared_ptr<Window> window;
    std::shared_ptr<KLVOfferListViewController> list;
};

TEST_F(OfferListOnScreenTest, AServerRepeatingTheSameOffersOnEveryPageIsAskedTwice) {
    // Two offers leave the loading row on screen, so each page asks for the next at once.
    service->page = [](std::uint64_t) { return offersWithIDs(1, 2); };
    open();
    // Page 1 repeats offers "1" and "2" and adds nothing new. That has to end the paging, or the
    // visible loading row would go on asking for ever.
    EXPECT_EQ(service->asked, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"map", "1", "2"}));
}

TEST_F(OfferListOnScreenTest, AFullPageAsksForTheNextOnlyWhenScrolledToItsEnd) {
    service->page = [](std::uint64_t index) { return offersWithIDs(index * 20, 20); };
    open();
    // Twenty offers are taller than the window, so the loading row lies below the visible part and
    // page 1 is not asked for yet.
    EXPECT_EQ(service->asked, std::vector<std::uint64_t>{0});
    const auto collection = list->collectionView();
    // Scrolls exactly to the end, content height less visible height, which brings the loading row
    // into view.
    collection->setContentOffset(Point(0, collection->contentSize().height - collection->bounds().size.height));
    settle();
    EXPECT_EQ(service->asked, (std::vector<std::uint64_t>{0, 1}));
    // Pages 0 and 1 carry the identifiers 0 to 19 and 20 to 39, so none are merged and the list
    // has 42 rows. The loading row is still there because page 1 brought new offers.
    EXPECT_EQ(rowIDs().size(), 1u + 40u + 1u) << "map, two pages, loading row";
}

}  // namespace
}  // namespace kelvra

// The nearby-stations widget as a module: which stations the interactor loads and on which thread
// it answers, the cards the builder makes (blocks, corners, insets, rates, identifiers) and what
// the presenter does with taps, displays and a new centre. Real in-app links; stand-in services.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "app/forecast/units.h"
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/klv_form_action.h"
#include "app/root/klv_app_link.h"
#include "app/stations/klv_forecast_models_rates.h"
#include "app/stations/klv_nearby_meteostations.h"
#include "app/styles/app_theme.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {
namespace {

// Runs the widget from a centre to its rows: a search gives stations, the chosen ones are
// requested from the service, and the returned pack becomes cards. The fixture holds back both
// answers, so a test decides when each step ends and can look at the widget in between. Results
// reach the widget through the main queue, which has to be drained before the rows are read. Two
// further tests call the card builder directly, without the widget. Ages are measured against this
// one fixed time, which the widget also gets as its clock.
constexpr double kNow = 1797206400;

// Each station lies 0.01 degrees further north than the one before, so the number is also the
// order of nearness to the centre 45, 10. Station m0 stands exactly on that centre.
KLVSpotViewModel nearbyStation(int i) {
    KLVSpotViewModel s;
    s.ID = "m" + std::to_string(i);
    s.name = "Station " + std::to_string(i);
    s.type = KLVSpotViewModelTypeMeteostation;
    s.lat = 45 + 0.01 * i;
    s.lon = 10;
    return s;
}

std::vector<KLVSpotViewModel> nearbyStations(int count) {
    std::vector<KLVSpotViewModel> out;
    for (int i = 0; i < count; ++i) out.push_back(nearbyStation(i));
    return out;
}

// A null average or maximum leaves that value out of the wind reading, while temperature and
// pressure are present in any case. The readings are 60 s old, well inside the age limit.
std::shared_ptr<const KLVMeteostationData> windData(std::optional<double> avg, std::optional<double> max,
                                                    bool withDirection = true) {
    std::vector<KLVMeteosationMetering> m{
        KLVMeteosationMetering(Date(kNow - 60), KLVForecastParameterTypeWindSpeed, avg, std::nullopt, max),
        KLVMeteosationMetering(Date(kNow - 60), KLVForecastParameterTypeTemperature, 290.0),
        KLVMeteosationMetering(Date(kNow - 60), KLVForecastParameterTypePressure, 101300.0)};
    if (withDirection) m.emplace_back(Date(kNow - 60), KLVForecastParameterTypeWindDirection, 90.0);
    return std::make_shared<const KLVMeteostationData>(std::move(m));
}

// Ignores the requested count and returns the whole list, so the number of rate items on a card
// depends on the models given here.
struct NearbyTopRates : KlvForecastModelRates {
    explicit NearbyTopRates(std::vector<KlvForecastTopModels> models) : top(std::move(models)) {}
    std::optional<std::int64_t> rateForModel(KLVForecastModelType) const override { return std::nullopt; }
    std::vector<KlvForecastTopModels> topModelsForCount(std::int64_t) const override { return top; }
    std::vector<KlvForecastTopModels> top;
};

// Records the IDs of each request and leaves its promise open until the test settles it.
struct FakeNearbyStationService : KLVMeteostationsServiceInterface {
    Promise<KLVMeteostationDataRef> loadMeteostationDataForID(const std::string&) override {
        return Promise<KLVMeteostationDataRef>::resolved(nullptr);
    }
    Promise<KlvMeteostationDataAndRatePackRef> loadDataForMeteostationIDs(const std::vector<std::string>& ids, bool,
                                                                          bool) override {
        requests.push_back(ids);
        // A fresh promise for each request, since one that is already settled could not stand for
        // a load under way.
        pending = Promise<KlvMeteostationDataAndRatePackRef>();
        return pending;
    }
    std::vector<std::vector<std::string>> requests;
    Promise<KlvMeteostationDataAndRatePackRef> pending;
};

struct HostDouble : KLVFormWidgetOutput {
    void widgetDidReloadViewModels(KLVFormWidgetInput&) override { ++reloads; }
    int reloads = 0;
};

struct RouterDouble : KLVNearbyMeteostationsRouterInput {
    void showDetailsWithAppLink(const std::string& link) override { opened.push_back(link); }
    std::vector<std::string> opened;
};

// The first function makes a row's link from a station ID and a prefix, the second reads the ID
// back out of such a link. They are installed globally, so a test that installs them also has to
// clear them.
void installAppLinks() {
    KLVNearbyMeteostationsAppLinks::install(
        {[](const std::string& id, const std::string& prefix) {
             return KLVAppLinkBuilder::appLinkForMeteostationID(id, prefix).urlString();
         },
         [](const std::string& text) { return KLVAppLink::fromURLString(text).meteostationID; }, nullptr});
}

// Calls the handlers the row itself carries, as a tap or a display would. A row without actions is
// passed over, so a test must check the effects to know that something ran.
void perform(const KLVBaseViewModelPtr& row, const std::string& action) {
    const auto options = std::make_shared<KLVFormActionOptions>(row, nullptr, std::any());
    if (!row->actions()) return;
    for (const auto& a : *row->actions()) {
        if (a->actionType() == action) a->handler()->invokeWithOptions(options);
    }
}

// A block that runs may queue another one, so passes are repeated until one finds nothing to do.
void drainMainQueue() {
    while (MainQueue::shared().drain() > 0) {
    }
}

// Owns the doubles and the widget. The usual order is configureWithCenter, start, answerSearch,
// answerData; only then are there cards to look at.
class NearbyMeteostationsWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        installAppLinks();
        // Made anew so that the request list starts empty when a test calls SetUp again by hand.
        // Favourites, errors and events are not reset here.
        service = std::make_shared<FakeNearbyStationService>();
        centers.clear();
        blocks.clear();
        KLVNearbyMeteostationsInteractor::Services services;
        // The search only stores its block, which keeps the widget in its loading state until
        // answerSearch runs it.
        services.findNearbyMeteostations = [this](KLVCoordinate2D center, auto block) {
            centers.push_back(center);
            blocks.push_back(std::move(block));
        };
        services.meteostationsService = service;
        services.isFavorite = [this](const KLVSpotViewModel& s) { return favourites.count(s.ID) > 0; };
        services.logError = [this](const std::string& m) { errors.push_back(m); };
        widget = KLVNearbyMeteostationsAssembly().viewNearbyMeteostations(services);
        widget->router = router;
        widget->logEvent = [this](const std::string& e) { events.push_back(e); };
        widget->now = [] { return Date(kNow); };
        widget->setWidgetOutput(host);
    }
    void TearDown() override { KLVNearbyMeteostationsAppLinks::install({}); }

    // Answers the oldest search on another thread, as the data source does.
    void answerSearch(const std::vector<KLVSpotViewModel>& stations) {
        // Taken off the list before it runs, so an empty list afterwards means that no further
        // search was started.
        auto block = blocks.front();
        blocks.erase(blocks.begin());
        const auto before = widget->state().meteostations.size();
        // The join makes sure the block has returned before the size is read. What it handed to
        // the main queue stays there until the drain below.
        std::thread([&] { block(stations); }).join();
        EXPECT_EQ(widget->state().meteostations.size(), before) << "the list is handed over on the main thread";
        drainMainQueue();
    }
    // Settles the latest request with a pack. Stations without an entry in rates get data alone,
    // and the drain lets the widget take the pack in before the caller looks at the rows.
    void answerData(std::map<std::string, std::shared_ptr<const KLVMeteostationData>> data,
                    KlvMeteostationDataAndRatePack::RatesById rates = {}) {
        KlvMeteostationDataAndRatePack::DataById byId(data.begin(), data.end());
        service->pending.fulfill(std::make_shared<const KlvMeteostationDataAndRatePack>(byId, rates));
        drainMainQueue();
    }
    std::vector<std::string> identifiers() const {
        std::vector<std::string> out;
        for (const auto& vm : *widget->viewModels()) out.push_back(vm->identifier());
        return out;
    }
    // Builds the expected identifier with the same call the installed links use, so the tests do
    // not depend on how a link is spelled.
    static std::string link(const std::string& id, const std::string& prefix) {
        return KLVAppLinkBuilder::appLinkForMeteostationID(id, prefix).urlString();
    }

    std::shared_ptr<FakeNearbyStationService> service = std::make_shared<FakeNearbyStationService>();
    std::shared_ptr<HostDouble> host = std::make_shared<HostDouble>();
    std::shared_ptr<RouterDouble> router = std::make_shared<RouterDouble>();
    std::shared_ptr<KLVNearbyMeteostationsPresenter> widget;
    std::vector<KLVCoordinate2D> centers;
    std::vector<KLVNearbyMeteostationsInteractor::StationsBlock> blocks;
    std::set<std::string> favourites;
    std::vector<std::string> errors, events;
};

TEST_F(NearbyMeteostationsWidgetTest, RequestsTheChosenStationsAndShowsFreshOnesNearestFirst) {
    const struct {
        int stations;
        std::set<std::string> favourites;
        std::vector<std::string> requested;
    } cases[] = {
        {5, {}, {"m0", "m1", "m2"}},
        {7, {"m1", "m3", "m5", "m6"}, {"m1", "m3", "m5", "m6"}},
        {5, {"m3"}, {"m3", "m0", "m1"}},
    };
    for (const auto& c : cases) {
        // Each case needs a widget that has loaded nothing yet; the old one would still be waiting
        // for its data.
        SetUp();
        favourites = c.favourites;
        widget->configureWithCenter({45, 10});
        widget->start();
        ASSERT_EQ(blocks.size(), 1u);
        answerSearch(nearbyStations(c.stations));
        ASSERT_EQ(service->requests.size(), 1u);
        // Compared as a list, so the order counts too: favourites in order of nearness, then the
        // nearest others. With favourite m3 that is m3, m0, m1.
        EXPECT_EQ(service->requests[0], c.requested) << c.stations;
        EXPECT_EQ(widget->state().meteostations.size(), static_cast<std::size_t>(c.stations)) << "the whole list";
    }

    // Five stations, no favourite: the stale one of the three is left out; the rest nearest first.
    answerData({{"m2", windData(4, 6)},
                {"m0", windData(5, 7)},
                {"m1", std::make_shared<const KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
                           KLVMeteosationMetering(Date(kNow - 36000), KLVForecastParameterTypeWindSpeed, 3.0)})}});
    // The widget is the one from the last case. Station m1 is exactly 36000 s old and gets no
    // card, m3 was requested but has no data, and m2 gets a card because it is in the list and has
    // fresh data.
    EXPECT_EQ(identifiers(), (std::vector<std::string>{"nearby-meteostations-header", link("m0", "title"),
                                                       link("m0", "data"), link("m2", "title"), link("m2", "data")}));
    EXPECT_GE(host->reloads, 1);
}

TEST_F(NearbyMeteostationsWidgetTest, NoStationOrAFailedRequestLeavesTheRowsAsTheyWere) {
    widget->start();
    EXPECT_TRUE(blocks.empty()) << "no centre, no search";
    // The widget was already started, so the centre alone sets off the search.
    widget->configureWithCenter({45, 10});
    answerSearch({});
    EXPECT_TRUE(service->requests.empty());
    EXPECT_TRUE(widget->viewModels()->empty()) << "no header without cards";

    // An empty answer has ended the first load, so the same centre may be searched again.
    widget->configureWithCenter({45, 10});
    answerSearch(nearbyStations(2));
    service->pending.reject(Error::make("test", 1, "offline"));
    drainMainQueue();
    EXPECT_EQ(errors, std::vector<std::string>{"Can't load meteostations offline"});
    EXPECT_TRUE(widget->viewModels()->empty());
    // The same centre is given once more: a search starts only if the rejected request no longer
    // counts as under way.
    widget->configureWithCenter({45, 10});
    EXPECT_EQ(blocks.size(), 1u) << "the failure ended the load";
}

TEST_F(NearbyMeteostationsWidgetTest, ANewCentreKeepsTheOldCardsAndStartsNoSearchWhileLoading) {
    widget->configureWithCenter({45, 10});
    widget->start();
    answerSearch(nearbyStations(3));
    // The search has been answered but its data have not, so the widget is still loading and the
    // new centre must not start a second search.
    widget->configureWithCenter({46, 11});
    EXPECT_TRUE(blocks.empty()) << "a data request is under way";
    answerData({{"m0", windData(5, 7)}});
    const auto shown = identifiers();
    // Header, title and readings of m0. The other two stations are in the list but have no data,
    // so they add no rows.
    ASSERT_EQ(shown.size(), 3u);

    // The centre is given again now that the load has ended, and this time it starts a search.
    widget->configureWithCenter({46, 11});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(centers.back(), (KLVCoordinate2D{46, 11}));
    EXPECT_EQ(identifiers(), shown) << "until the new search answers";
    // The new list replaces the old one. Data for m0 are of no use to a list that holds only m7,
    // so the header goes along with the cards.
    answerSearch({nearbyStation(7)});
    EXPECT_EQ(widget->state().meteostations.size(), 1u);
    EXPECT_TRUE(widget->viewModels()->empty()) << "the new station has no data yet";
}

TEST_F(NearbyMeteostationsWidgetTest, TapsOpenTheirStationAndTheHeaderIsLoggedOnce) {
    widget->configureWithCenter({45, 10});
    widget->start();
    answerSearch(nearbyStations(1));
    answerData({{"m0", windData(5, 7)}},
               {{"m0", std::make_shared<const NearbyTopRates>(std::vector<KlvForecastTopModels>{{KLVForecastModelTypeGFS27, 85}})}});
    const auto rows = *widget->viewModels();
    // Header, title, readings and rates; the last row is there because the pack has a model rated
    // 85.
    ASSERT_EQ(rows.size(), 4u);

    perform(rows[0], KLVFormActionEnum::select());
    EXPECT_TRUE(router->opened.empty()) << "the header names no station";
    // Starts after the header. The three rows of the card open the same station, each with its own
    // prefix in the link.
    for (std::size_t i = 1; i < rows.size(); ++i) perform(rows[i], KLVFormActionEnum::select());
    EXPECT_EQ(router->opened, (std::vector<std::string>{link("m0", "title"), link("m0", "data"), link("m0", "rates")}));
    // Three events for four taps, so the tap on the header was not logged either.
    EXPECT_EQ(events, std::vector<std::string>(3, "spot_details_tap_on_nearby_meteostation"));

    events.clear();
    perform(rows[0], KLVFormActionEnum::willDisplay());
    // The header is fetched again from the current rows, and its second display still adds no
    // event.
    perform((*widget->viewModels())[0], KLVFormActionEnum::willDisplay());
    EXPECT_EQ(events, std::vector<std::string>{"spot_details_scrolled_to_meteostations"});
}

// The started widget rebuilds its cards when a unit changes: each kind of figure in its unit, from
// the readings held (no new search, no new request).
TEST_F(NearbyMeteostationsWidgetTest, AChangeOfUnitsRewritesTheCardsFromTheReadingsHeld) {
    const auto session = YQSession::session();
    // The session is shared, so the four units are set to known values before the widget builds
    // anything; a unit left over from elsewhere could make a change below no change at all.
    session->setWindSpeedUnit(KLVWindSpeedUnitMS);
    session->setTemperatureUnit(YQTemperatureUnitCelsius);
    session->setAirPressureUnit(YQAirPressureUnitHPa);
    session->setDistanceUnit(YQDistanceUnitKm);
    widget->configureWithCenter({45, 10});
    widget->start();
    answerSearch(nearbyStations(1));
    answerData({{"m0", windData(5, 7)}});
    // The figures of the one card, by kind: distance, speed, gust, temperature, pressure.
    const auto figures = [this] {
        std::vector<std::string> out;
        for (const auto& row : *widget->viewModels()) {
            if (row->identifier() == KLVNearbyMeteostationsViewModelBuilder::kHeaderIdentifier) continue;
            if (auto title = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(row)) {
                const std::string details = title->details.value_or("");
                // Only the first line of the title's details is kept. Without a line break, find
                // gives npos and substr returns the whole text.
                out.push_back(details.substr(0, details.find('\n')));
            } else if (auto block = std::dynamic_pointer_cast<KLVAttributesCollectionViewModel>(row)) {
                for (const auto& item : block->itemViewModels) out.push_back(item->details.value_or(""));
            }
        }
        return out;
    };
    const struct {
        const char* name;
        std::function<void()> change;
        std::vector<bool> changes;  // distance, speed, gust, temperature, pressure
    } cases[] = {
        {"knots", [&] { session->setWindSpeedUnit(KLVWindSpeedUnitKnots); }, {false, true, true, false, false}},
        {"Fahrenheit", [&] { session->setTemperatureUnit(YQTemperatureUnitFahrenheit); }, {false, false, false, true, false}},
        {"inHg", [&] { session->setAirPressureUnit(YQAirPressureUnitInHg); }, {false, false, false, false, true}},
        {"miles", [&] { session->setDistanceUnit(YQDistanceUnitMiles); }, {true, false, false, false, false}},
    };
    // The changes add up, since a unit set in one case stays for the next. The figures are
    // therefore read anew before each change, and a case compares only its own step.
    for (const auto& c : cases) {
        const auto before = figures();
        ASSERT_EQ(before.size(), 5u) << c.name;
        const int reloads = host->reloads;
        c.change();
        // The rebuild goes through the main queue, so the rows are read after the drain.
        drainMainQueue();
        const auto after = figures();
        ASSERT_EQ(after.size(), 5u) << c.name;
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(c.changes[i], after[i] != before[i]) << c.name << ": " << before[i] << " then " << after[i];
        }
        EXPECT_GT(host->reloads, reloads) << c.name << ": the host is told";
    }
    // The single search was taken off the list when it was answered, so zero here means no new
    // one; the one request is the first load.
    EXPECT_EQ(blocks.size(), 0u);
    EXPECT_EQ(service->requests.size(), 1u);
    // Puts the shared session back to the units set at the start, so later tests do not inherit
    // knots, Fahrenheit, inHg or miles.
    session->setWindSpeedUnit(KLVWindSpeedUnitMS);
    session->setTemperatureUnit(YQTemperatureUnitCelsius);
    session->setAirPressureUnit(YQAirPressureUnitHPa);
    session->setDistanceUnit(YQDistanceUnitKm);
}

// A card is a title, readings and, if a model qualifies, rates. Ratings of 0 and 101 are left out
// while 1 and 85 are kept, so the second case has no rates row and the third has two items, not
// three.
TEST(NearbyMeteostationsCard, BlocksCornersInsetsAndRates) {
    installAppLinks();
    const double p = KLVAppTheme::defaultTheme()->screenLeftPadding();
    const KLVNearbyMeteostationsViewModelBuilder builder;
    const auto station = nearbyStation(0);
    const auto rates = [](std::vector<KlvForecastTopModels> top) { return std::make_shared<const NearbyTopRates>(std::move(top)); };
    const struct {
        std::shared_ptr<const KlvForecastModelRates> rates;
        std::size_t rows, rateItems;
    } cases[] = {
        {nullptr, 2, 0},
        {rates({{KLVForecastModelTypeGFS27, 0}, {KLVForecastModelTypeNAM, 101}}), 2, 0},
        {rates({{KLVForecastModelTypeGFS27, 85}, {KLVForecastModelTypeNAM, 101}, {KLVForecastModelTypeOpenSkiron, 1}}), 3, 2},
    };
    for (const auto& c : cases) {
        const auto card = builder.viewModelsForMeteostation(station, windData(5, 7), c.rates, KLVCoordinate2D{45, 10});
        ASSERT_EQ(card.size(), c.rows);
        const auto title = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(card[0]);
        const auto readings = std::dynamic_pointer_cast<KLVAttributesCollectionViewModel>(card[1]);
        ASSERT_TRUE(title && readings);
        EXPECT_EQ(title->title, "Station 0");
        EXPECT_EQ(title->contentBGCornerType, 3u);
        EXPECT_EQ(readings->numberOfColumns, 2);
        EXPECT_TRUE(readings->image) << "a direction reading gives the arrow";
        const EdgeInsets insets = readings->style->bgContentInsets;
        // The last block of a card carries the bottom inset and the closing corners. When rates
        // follow, the readings give up both, so that the blocks join without a gap.
        if (c.rows == 2) {
            EXPECT_EQ(readings->bgCornerType, 12u) << "the readings end the card";
            EXPECT_EQ(insets.bottom, p);
        } else {
            EXPECT_EQ(readings->bgCornerType, 0u);
            EXPECT_EQ(insets.bottom, 0);
            // The rates row exists only in the three-row case, so card[2] may be read only in this
            // branch.
            const auto rated = std::dynamic_pointer_cast<KlvForecastModelsRatesViewModel>(card[2]);
            ASSERT_TRUE(rated);
            EXPECT_EQ(rated->itemViewModels.size(), c.rateItems);
            EXPECT_EQ(rated->identifier(), KLVAppLinkBuilder::appLinkForMeteostationID("m0", "rates").urlString());
        }
        EXPECT_EQ(insets.top, 0);
        EXPECT_EQ(insets.left, p);
        EXPECT_EQ(insets.right, p);
    }
    // This test has no fixture to clear the global links, so it does so itself.
    KLVNearbyMeteostationsAppLinks::install({});
}

TEST(NearbyMeteostationsCard, ReadingsFollowWhatTheLastWindReadingHas) {
    const KLVNearbyMeteostationsViewModelBuilder builder;
    // Returns the texts of the readings block, or an empty list when the card has no such block,
    // so the size checks below fail cleanly instead of reading past the end.
    const auto itemsOf = [&](std::shared_ptr<const KLVMeteostationData> data) {
        const auto card = builder.viewModelsForMeteostation(nearbyStation(0), data, nullptr, KLVCoordinate2D{45, 10});
        std::vector<std::string> details;
        if (card.size() < 2) return details;
        for (const auto& item : std::static_pointer_cast<KLVAttributesCollectionViewModel>(card[1])->itemViewModels) {
            details.push_back(item->details.value_or(""));
        }
        return details;
    };
    // With neither average nor direction the speed item is dropped and the gust moves up to index
    // 0.
    const auto noAverage = itemsOf(windData(std::nullopt, 7, false));
    ASSERT_EQ(noAverage.size(), 3u) << "gust, temperature, pressure";
    const auto session = YQSession::session();
    // The expected text comes from the session, so the check holds whichever wind unit is set.
    EXPECT_EQ(noAverage[0], session->windSpeedString(7) + " " + session->windSpeedUnitStringShort());
    // A missing maximum is treated differently from a missing average: the gust item keeps its
    // place and shows a dash, so there are still four items.
    const auto noMax = itemsOf(windData(5, std::nullopt));
    ASSERT_EQ(noMax.size(), 4u);
    EXPECT_EQ(noMax[1], "\u2013");
    EXPECT_NE(noMax[0].find(", "), std::string::npos) << "speed, direction";

    // A direction alone gives no item to show. The whole card is then left out, title included,
    // rather than a title with nothing under it.
    const auto onlyDirection = std::make_shared<const KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
        KLVMeteosationMetering(Date(kNow), KLVForecastParameterTypeWindDirection, 90.0)});
    EXPECT_TRUE(builder.viewModelsForMeteostation(nearbyStation(0), onlyDirection, nullptr, {}).empty())
        << "no readings block, no card";
}

}  // namespace
}  // namespace kelvra

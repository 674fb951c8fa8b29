// A change of the user's units reaches every open screen at once: the map (its legend, its dates
// strip and the pinned spot's card, on the wind and on the precipitation layer), and, open with it in one stack, a station, a report and the
// offers filter. Nothing is loaded again for it.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../reports/report_service_stub.h"
#include "app/core/yq_session.h"
#include "app/data/klv_meteostation_data.h"
#include "app/forecast/units.h"
#include "app/map/module/klv_new_map_module.h"
#include "app/map/views/klv_map_legend_cell.h"
#include "app/map/views/klv_map_spot_detail_view.h"
#include "app/offers/klv_offers_filter_module.h"
#include "app/reports/klv_view_report_assembly.h"
#include "app/reports/model/klv_weather_report.h"
#include "app/stations/klv_meteostation_view_controller.h"
#include "map_view_controller_fixture.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/time_zone.h"
#include "ui/shown_texts.h"

namespace kelvra::formtest {
namespace {

constexpr double kStep = 10'800;
constexpr double kFirstDate = 1'700'053'200;  // 13:00 GMT, the day after the test clock's start

// Answers nothing by itself: the test hands the presenter its dates and frame; counts the loads.
class CountingMapInteractor final : public KLVNewMapInteractorInput {
public:
    KLVMapForecastLayer shownLayer = KLVMapForecastLayerWind;
    int dateLoads = 0, frameLoads = 0, stationLoads = 0;
    void loadDates() override { ++dateLoads; }
    void loadMapDataForDate(Date) override { ++frameLoads; }
    void loadMeteostationDataForMeteostaionID(const std::string&) override { ++stationLoads; }
    void toggleFavoritesForSpotID(const std::string&) override {}
    void toggleFavoritesForMeteostationID(const std::string&) override {}
    KLVForecastModelType forecastModelType() const override { return KLVForecastModelTypeGFS27; }
    void setForecastModelType(KLVForecastModelType) override {}
    KLVMapForecastLayer layer() const override { return shownLayer; }
    void setLayer(KLVMapForecastLayer) override {}
    bool datesLoadedFromOffline() const override { return false; }
};

class CountingStationService final : public KLVMeteostationsServiceInterface {
public:
    int loads = 0;
    Promise<KLVMeteostationDataRef> loadMeteostationDataForID(const std::string&) override {
        ++loads;
        const double now = Date::now().timeIntervalSince1970();
        return Promise<KLVMeteostationDataRef>::resolved(std::make_shared<const KLVMeteostationData>(
            std::vector<KLVMeteosationMetering>{
                KLVMeteosationMetering(Date(now - 1200), KLVForecastParameterTypeWindSpeed, 4, std::nullopt, 6),
                KLVMeteosationMetering(Date(now - 600), KLVForecastParameterTypeWindSpeed, 5, std::nullopt, 7)}));
    }
    Promise<KlvMeteostationDataAndRatePackRef> loadDataForMeteostationIDs(const std::vector<std::string>&, bool,
                                                                          bool) override {
        return Promise<KlvMeteostationDataAndRatePackRef>::resolved(nullptr);
    }
};

class CountingReportService final : public KLVReportServiceStub {
public:
    int loads = 0;
    void loadReportForReportID(const std::string&, ReportsBlock, ErrorBlock) override { ++loads; }
};

KLVSpotViewModel tarifa(std::int32_t type) {
    KLVSpotViewModel spot;
    spot.ID = "7";
    spot.name = "Tarifa";
    spot.simplifiedName = "Tarifa";
    spot.lat = 36.01;
    spot.lon = -5.6;
    spot.timeZoneName = "Europe/Madrid";
    spot.type = type;
    return spot;
}

// The texts of each part of a screen that carries figures.
using Figures = std::map<std::string, std::vector<std::string>>;

class UnitsSwitchTest : public MapViewControllerTest {
protected:
    void SetUp() override {
        MapViewControllerTest::SetUp();
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable", {{"flea_set_radius_of_search", "Radius"}, {"unit_km_short", "km"},
                              {"unit_miles_short", "mi"}}}})));
        session->setWindSpeedUnit(KLVWindSpeedUnitMS);
        session->setTimeUnit(YQTimeUnit24);
        session->setDistanceUnit(YQDistanceUnitKm);
        session->setPrateUnit(YQPrateUnitMM);
        TimeZone::installSystem(TimeZone::gmt());
        pump();
    }
    void TearDown() override {
        session->setWindSpeedUnit(KLVWindSpeedUnitMS);
        session->setTimeUnit(YQTimeUnit24);
        session->setDistanceUnit(YQDistanceUnitKm);
        session->setPrateUnit(YQPrateUnitMM);
        LocalizedStrings::install(nullptr);
        TimeZone::installSystem(std::nullopt);
        MapViewControllerTest::TearDown();
    }

    // The map screen with its module over the counting interactor: four dates, the first frame,
    // and a spot pinned, its card open.
    void openMap() {
        map = std::make_shared<KLVMapViewController>();
        presenter = KLVNewMapModuleWiring::wireAroundView(map, KLVNewMapServices{});
        presenter->interactor = mapInteractor;
        navigation = std::make_shared<NavigationController>(map);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settle();
        // 13:00 to 22:00 GMT the next day: afternoon hours, which read otherwise on a 12-hour clock.
        std::vector<Date> dates;
        for (int i = 0; i < 4; ++i) dates.push_back(Date(kFirstDate + i * kStep));
        presenter->didLoadDates(dates, false);
        presenter->didLoadMapData(frameOfLayer(static_cast<int>(mapInteractor->shownLayer)));
        presenter->didTapOnSpot(tarifa(KLVSpotViewModelTypeSpot));
        settle();
        ASSERT_TRUE(map->mapDetailView);
    }
    void push(const std::shared_ptr<ViewController>& screen) {
        navigation->pushViewController(screen, false);
        settle();
    }
    void openStation() {
        station = std::make_shared<KLVMeteostationViewController>(tarifa(KLVSpotViewModelTypeMeteostation));
        station->setMeteostationService(stations);
        push(station);
        ASSERT_TRUE(station->detailInformationView());
    }
    void openReport() {
        report = KLVViewReportAssembly().viewViewReport(reports);
        auto shown = std::make_shared<KLVWeatherReport>();
        shown->reportID = "4501";
        shown->windSpeed = 8;
        shown->createdDate = Date(Date::now().timeIntervalSince1970() - 3600);
        auto user = std::make_shared<KLVWeatherReportUserLink>();
        user->firstName = "Ana";
        shown->user = user;
        report->moduleInput()->configureForReport(shown);
        push(report);
    }
    void openFilter() {
        filter = KLVOffersFilterAssembly().viewOffersFilter();
        filter->moduleInput.lock()->configureWithFilter(KLVSpecialOfferFilter::defaultFilterForCoordinate({36.01, -5.6}));
        push(filter);
    }

    static std::vector<std::string> texts(const std::shared_ptr<View>& view) {
        return view ? testing::shownTexts(*view) : std::vector<std::string>{};
    }
    static std::vector<std::string> textsWith(const std::shared_ptr<View>& view, const std::string& part) {
        return view ? testing::shownTextsWith(*view, part) : std::vector<std::string>{};
    }
    // Every part with figures of the open screens, by "screen part"; a covered screen is laid out
    // first, as it is when it shows again.
    Figures figures() {
        Figures shown;
        const std::string speed = " " + session->windSpeedUnitStringShort();
        if (map) {
            map->view()->layoutIfNeeded();
            shown["map legend"] = texts(map->legendView());
            shown["map legend unit"] = {map->legendView()->leftLabel()->text()};
            // The hours of the strip (its day titles are words).
            for (const auto& text : texts(map->datesSegmentView())) {
                if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                    shown["map dates"].push_back(text);
                }
            }
            shown["map card"] = {map->mapDetailView->windView()->dataLabel()->label().text()};
        }
        if (station) {
            station->view()->layoutIfNeeded();
            const auto& strip = station->detailInformationView();
            for (const auto& label : {strip->windAvgLabel(), strip->windMinLabel(), strip->windMaxLabel()}) {
                shown["station strip"].push_back(label->text());
            }
            shown["station zone line"] = {station->timezoneLabel()->text()};
        }
        if (report) {
            report->view()->layoutIfNeeded();
            shown["report wind"] = textsWith(report->view(), speed);
            shown["report date"] = textsWith(report->view(), ", Ana");
        }
        if (filter) {
            filter->view()->layoutIfNeeded();
            shown["filter radius"] = textsWith(filter->view(), "Radius");
        }
        return shown;
    }
    // Switches a unit and checks that every text of each named part changed, and that the other
    // parts show what they showed. The legend's marks are a scale of the unit: some numbers recur
    // (0, and all of them between mph and knots), so it is compared as a whole, and its unit title on its own.
    void expectSwitchChanges(const char* name, const std::function<void()>& change,
                             const std::vector<std::string>& changing) {
        SCOPED_TRACE(name);
        const Figures before = figures();
        change();
        settle();
        const Figures after = figures();
        for (const auto& [part, texts] : before) {
            const bool changes = std::find(changing.begin(), changing.end(), part) != changing.end();
            ASSERT_FALSE(texts.empty()) << part;
            const auto& now = after.at(part);
            if (!changes || part == "map legend") {
                EXPECT_EQ(changes, now != texts) << part;
                continue;
            }
            ASSERT_EQ(now.size(), texts.size()) << part;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                EXPECT_NE(now[i], texts[i]) << part;
            }
        }
    }
    void expectNothingLoadedAgain() const {
        EXPECT_EQ(mapInteractor->dateLoads, 1);
        EXPECT_EQ(mapInteractor->frameLoads, 1);
        EXPECT_EQ(stations->loads, station ? 1 : 0);
        EXPECT_EQ(reports->loads, 0);
    }

    std::shared_ptr<YQSession> session = YQSession::session();
    std::shared_ptr<CountingMapInteractor> mapInteractor = std::make_shared<CountingMapInteractor>();
    std::shared_ptr<CountingStationService> stations = std::make_shared<CountingStationService>();
    std::shared_ptr<CountingReportService> reports = std::make_shared<CountingReportService>();
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<KLVMapViewController> map;
    std::shared_ptr<KLVNewMapPresenter> presenter;
    std::shared_ptr<KLVMeteostationViewController> station;
    std::shared_ptr<KLVViewReportViewController> report;
    std::shared_ptr<KLVOffersFilterViewController> filter;
};

// The open map: the speed unit rewrites the legend and the pinned spot's card, the clock the dates
// strip; the loaded frame and dates serve again.
TEST_F(UnitsSwitchTest, TheOpenMapRewritesItsFiguresFromTheDataHeld) {
    openMap();
    expectSwitchChanges("knots", [&] { session->setWindSpeedUnit(KLVWindSpeedUnitKnots); }, {"map legend", "map legend unit", "map card"});
    expectSwitchChanges("km/h", [&] { session->setWindSpeedUnit(KLVWindSpeedUnitKMH); }, {"map legend", "map legend unit", "map card"});
    expectSwitchChanges("12-hour clock", [&] { session->setTimeUnit(YQTimeUnit12); }, {"map dates"});
    expectSwitchChanges("temperature", [&] { session->setTemperatureUnit(YQTemperatureUnitFahrenheit); }, {});
    session->setTemperatureUnit(YQTemperatureUnitCelsius);
    expectNothingLoadedAgain();
}

// On the hourly precipitation layer the rate unit rewrites the legend and the card.
TEST_F(UnitsSwitchTest, TheOpenPrecipitationMapFollowsTheRateUnit) {
    mapInteractor->shownLayer = KLVMapForecastLayerPrateHour;
    openMap();
    expectSwitchChanges("inches", [&] { session->setPrateUnit(YQPrateUnitInches); }, {"map legend", "map legend unit", "map card"});
    expectSwitchChanges("knots", [&] { session->setWindSpeedUnit(KLVWindSpeedUnitKnots); }, {});
    expectNothingLoadedAgain();
}

// The unit switch: the map, a station, a report and the offers filter open together; each switch
// of a unit changes every figure of its kind on all of them at once, and nothing is loaded again.
TEST_F(UnitsSwitchTest, EveryOpenScreenFollowsEachSwitchAtOnce) {
    openMap();
    openStation();
    openReport();
    openFilter();
    const struct {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> changing;
    } cases[] = {
        {"wind speed in knots", [&] { session->setWindSpeedUnit(KLVWindSpeedUnitKnots); },
         {"map legend", "map legend unit", "map card", "station strip", "report wind"}},
        {"12-hour clock", [&] { session->setTimeUnit(YQTimeUnit12); },
         {"map dates", "station zone line", "report date"}},
        {"distance in miles", [&] { session->setDistanceUnit(YQDistanceUnitMiles); }, {"filter radius"}},
        {"wind speed in mph", [&] { session->setWindSpeedUnit(KLVWindSpeedUnitMPH); },
         {"map legend", "map legend unit", "map card", "station strip", "report wind"}},
    };
    for (const auto& c : cases) expectSwitchChanges(c.name, c.change, c.changing);
    expectNothingLoadedAgain();

    // Closed, the screens go (their observers hold none of them), and a later switch reaches none.
    const std::vector<std::weak_ptr<const void>> screens = {map, presenter, station, report, filter};
    window->setRootViewController(nullptr);
    navigation.reset();
    map.reset();
    presenter.reset();
    station.reset();
    report.reset();
    filter.reset();
    settle();
    for (const auto& screen : screens) EXPECT_TRUE(screen.expired());
    session->setWindSpeedUnit(KLVWindSpeedUnitMS);
    settle();
}

}  // namespace
}  // namespace kelvra::formtest

// The spot screen's wind rose: sectors centred on their angle, speed classes, the steps of the
// visible range only, the model of the profile, the selected step's wind and swell, and the rose
// row's view model.

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/forecast/units.h"
#include "app/spot/forecast/klv_spot_forecast_state.h"
#include "app/spot/forecast/klv_spot_forecast_wind_rose_builder.h"
#include "app/spot_info/history/model/klv_stat.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "app/table/model/klv_forecast_table_row.h"
#include "dates.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using testing::utcDate;
using Builder = KLVSpotForecastWindRoseBuilder;

// Checks the builder that turns forecast steps or wind statistics into the rose's sectors, first
// its two static classifiers, then whole roses. Small in-memory forecasts go in through helpers
// that make steps and join them into a storage. The builder picks a model from the profile, takes
// the steps of an index range and gives each sector and speed class its share of those steps.
// Units come from the session, so the fixture fixes them before a rose is built. The history rose
// at the end has its own sector order and a damped power instead of a share.
constexpr auto GFS = static_cast<KLVForecastModelType>(1);
constexpr auto ECMWF = KLVForecastModelTypeECMWF;

// One model's wind at a step. An empty direction means that no direction parameter is stored,
// which differs from a stored 0, although the rose ends up treating both as north.
struct Wind {
    KLVForecastModelType model;
    std::optional<double> direction;
    double speed;
};

// Puts the step `index` hours after midnight GMT of 10 June 2024. The swell triple is size,
// period, direction and is stored under model 1 whatever models the winds have, so a test can
// select another wind model and still find swell.
GFSDataItemPtr step(int index, std::vector<Wind> winds, std::optional<std::array<double, 3>> swell = std::nullopt) {
    std::vector<KLVForecastParameter> parameters;
    for (const auto& w : winds) {
        parameters.emplace_back(w.model, KLVForecastParameterTypeWindSpeed, w.speed);
        if (w.direction) parameters.emplace_back(w.model, KLVForecastParameterTypeWindDirection, *w.direction);
    }
    if (swell) {
        parameters.emplace_back(GFS, KLVForecastParameterTypeSwellSize, (*swell)[0]);
        parameters.emplace_back(GFS, KLVForecastParameterTypeSwellPeriod, (*swell)[1]);
        parameters.emplace_back(GFS, KLVForecastParameterTypeSwellDirection, (*swell)[2]);
    }
    return std::make_shared<GFSDataItem>(utcDate(2024, 6, 10, 0) + index * 3600.0, std::move(parameters));
}

// The position in this list is the index that the ranges and the selected step refer to, so the
// tests keep it equal to the hour given to step().
GFSDataStoragePtr series(std::vector<GFSDataItemPtr> steps) {
    GFSDataStorageBuilder builder;
    for (auto& s : steps) builder.addGFSDataItem(std::move(s));
    return builder.build();
}

// Assigns the whole row list, so the model choice sees exactly these rows in this order. Callers
// pass a raw pointer on to the builder and must hold the returned profile until that call is done.
KLVForecastTableProfile::Profile profileWithRows(std::vector<KLVForecastTableRow> rows) {
    auto profile = std::make_shared<KLVForecastTableProfile>();
    profile->tableRows = std::move(rows);
    return profile;
}

// Both lookups use at(), so a rose with too few sectors or classes throws and fails the test
// instead of reading past the end.
double power(const YQWindRoseData& rose, int sector, int speedClass) {
    return rose.sectors.at(static_cast<std::size_t>(sector))->sectorValues().at(static_cast<std::size_t>(speedClass))->power;
}

// Adds up the lengths of all sectors. The sum is 1 when every counted step has a wind that falls
// in a class, and less when some have none.
double totalPower(const YQWindRoseData& rose) {
    double sum = 0;
    for (const auto& sector : rose.sectors) sum += sector->sectorLengthInAbsolute();
    return sum;
}

// The sector is the opposite direction divided by 22.5 and rounded to the nearest, modulo 16. From
// 191 the wind blows to 11, and 11 / 22.5 = 0.49 gives 0; from 192 it is 12 / 22.5 = 0.53, which
// gives 1. Angles outside 0 to 360 wrap, so -90 acts as 270, and NaN falls back to north, sector
// 8.
TEST(KLVSpotForecastWindRoseBuilder, SectorsAreCentredOnTheirAngleAndHoldWhereTheWindBlowsTo) {
    const struct {
        double direction;
        int sector;
    } cases[] = {
        {0, 8},   {180, 0}, {181, 0},     {191, 0}, {192, 1},
        {202, 1}, {203, 1}, {359.6, 8},   {90, 12}, {270, 4},
        {-90, 4}, {720, 8}, {std::numeric_limits<double>::quiet_NaN(), 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Builder::sectorForWindDirection(c.direction), c.sector) << "from " << c.direction;
    }
}

// The classes are 0 to 6, 6 to 9, 9 to 15 and 15 to 1015 m/s, with the upper bound excluded. A
// speed of 1015, a negative one or NaN has no class, so callers must handle the empty result
// before using it as an index.
TEST(KLVSpotForecastWindRoseBuilder, SpeedClassesIncludeTheirLowerBound) {
    const struct {
        double speed;
        std::optional<int> speedClass;
    } cases[] = {
        {0, 0},     {5.99, 0},     {6, 1},         {8.99, 1}, {9, 2}, {15, 3}, {1014.9, 3},
        {1015, {}}, {-0.1, {}},    {std::numeric_limits<double>::quiet_NaN(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Builder::speedClassForSpeed(c.speed), c.speedClass) << c.speed;
}

class WindRoseForecastTest : public ::testing::Test {
protected:
    // Fixes the units because the expected descriptions are made by the same session that the
    // builder reads.
    void SetUp() override {
        session->setWindSpeedUnit(KLVWindSpeedUnitMS);
        session->setHeightUnit(YQHeightUnitMeters);
    }
    // Passes model 1 as the default, so the rose shows that model unless the profile names
    // another.
    std::shared_ptr<YQWindRoseData> rose(const GFSDataStoragePtr& storage, KLVIndexRange range,
                                         std::optional<std::int64_t> selected = std::nullopt,
                                         const KLVForecastTableProfile* profile = nullptr) const {
        return builder.roseDataForForecast(storage, profile, GFS, range, selected);
    }

    // Declaration order matters: the defaults need the directory, the session needs the defaults
    // and the builder needs the session, and members are initialised from top to bottom.
    testing::TempDir dir;
    UserDefaults defaults{dir / "user_defaults.json"};
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    Builder builder{session};
    // Step 0: from the north at 7 m/s; 1: from the south at 16; 2: from the north at 3;
    // 3: a speed without a direction; 4: no wind of model 1 at all.
    GFSDataStoragePtr forecast = series({step(0, {{GFS, 0.0, 7}}), step(1, {{GFS, 180.0, 16}}),
                                         step(2, {{GFS, 0.0, 3}}), step(3, {{GFS, std::nullopt, 10}}),
                                         step(4, {{ECMWF, 90.0, 5}})});
};

// A range is a start and a length, so {1, 2} covers two steps and each of them adds 1/2. Step 0
// would have landed in sector 8, class 1, which is why that cell is checked for zero.
TEST_F(WindRoseForecastTest, CountsExactlyTheStepsOfTheVisibleRange) {
    auto r = rose(forecast, {1, 2});  // steps 1 and 2
    ASSERT_EQ(r->sectors.size(), 16u);
    for (std::size_t s = 0; s < 16; ++s) {
        EXPECT_DOUBLE_EQ(r->sectors[s]->angle, 22.5 * static_cast<double>(s));
        EXPECT_DOUBLE_EQ(r->sectors[s]->angleWidth, 22.5);
        EXPECT_EQ(r->sectors[s]->sectorValues().size(), 4u);
    }
    EXPECT_DOUBLE_EQ(power(*r, 0, 3), 0.5);  // from the south, 16 m/s
    EXPECT_DOUBLE_EQ(power(*r, 8, 0), 0.5);  // from the north, 3 m/s
    EXPECT_DOUBLE_EQ(power(*r, 8, 1), 0.0);  // step 0 lies before the range
    EXPECT_DOUBLE_EQ(totalPower(*r), 1.0);

    // A speed without a direction counts as a wind from the north; a step without the model's
    // speed counts toward the total only.
    auto tail = rose(forecast, {3, 2});
    // Step 3 blows at 10 m/s, class 2, and the range holds two steps, so its share is 1/2. Step 4
    // has no value of model 1 but stays in the divisor, which keeps the total at 0.5 rather than
    // 1.
    EXPECT_DOUBLE_EQ(power(*tail, 8, 2), 0.5);
    EXPECT_DOUBLE_EQ(totalPower(*tail), 0.5);
}

TEST_F(WindRoseForecastTest, StepsPastTheEndAndEmptyRangesCountNothing) {
    auto past = rose(forecast, {4, 10});  // only step 4 exists, without a wind of model 1
    EXPECT_DOUBLE_EQ(totalPower(*past), 0.0);
    auto end = rose(forecast, {2, 100});  // steps 2, 3, 4
    // The range is cut at the end of the list before the share is taken: the divisor is the 3
    // steps that exist, not the 100 asked for.
    EXPECT_DOUBLE_EQ(power(*end, 8, 0), 1.0 / 3);

    // With no steps to count, the share would be 0 / 0. The rose must still have its 16 sectors
    // with zero powers, also when the range starts beyond the last step, as {7, 3} does with five
    // steps.
    for (KLVIndexRange empty : {KLVIndexRange{0, 0}, KLVIndexRange{5, 0}, KLVIndexRange{7, 3}}) {
        auto r = rose(forecast, empty);
        ASSERT_EQ(r->sectors.size(), 16u);
        for (const auto& sector : r->sectors) {
            for (const auto& value : sector->sectorValues()) EXPECT_EQ(value->power, 0.0);  // never NaN
        }
    }
    EXPECT_DOUBLE_EQ(totalPower(*rose(nullptr, {0, 4})), 0.0);
}

// The first row that is switched on and is of the wind speed or compare type decides. If its model
// is 0, the default is taken and the search does not go on to later rows. A switched-off row is
// passed over, and a gust row does not count as a wind row.
TEST_F(WindRoseForecastTest, TheRoseFollowsTheModelOfTheProfilesFirstWindRow) {
    const struct {
        std::vector<KLVForecastTableRow> rows;
        KLVForecastModelType model;
    } cases[] = {
        {{}, GFS},
        {{{KLVForecastTableRowTypeWindSpeed, 0, true}, {KLVForecastTableRowTypeCompare, ECMWF, true}}, GFS},
        {{{KLVForecastTableRowTypeWindSpeed, GFS, false}, {KLVForecastTableRowTypeCompare, ECMWF, true}}, ECMWF},
        {{{KLVForecastTableRowTypeWindGust, GFS, true}, {KLVForecastTableRowTypeWindSpeed, ECMWF, true}}, ECMWF},
    };
    for (const auto& c : cases) {
        const auto profile = profileWithRows(c.rows);
        EXPECT_EQ(Builder::roseModel(profile.get(), GFS), c.model);
    }
    const auto ecmwfProfile = profileWithRows({{KLVForecastTableRowTypeWindSpeed, ECMWF, true}});
    auto r = rose(forecast, {4, 1}, std::nullopt, ecmwfProfile.get());
    EXPECT_DOUBLE_EQ(power(*r, 12, 0), 1.0);  // step 4's wind of model 6, from the east
}

// Wind and swell are filled in independently: the wind follows the profile's model, while the
// swell stays with model 1. Step 0 therefore shows ECMWF wind beside model 1's swell, and a step
// with just one of the two leaves the other's fields empty.
TEST_F(WindRoseForecastTest, SelectedStepCarriesItsWindAndModelOnesSwell) {
    auto withSwell = series({step(0, {{ECMWF, 45.0, 8}}, std::array<double, 3>{1.5, 9, 270}),
                             step(1, {}, std::array<double, 3>{2, 11, 300}), step(2, {{GFS, 10.0, 4}})});
    const auto ecmwfProfile = profileWithRows({{KLVForecastTableRowTypeWindSpeed, ECMWF, true}});

    auto both = rose(withSwell, {0, 3}, 0, ecmwfProfile.get());
    ASSERT_TRUE(both->selectedData);
    EXPECT_EQ(both->selectedData->windDirection, 45.0);
    EXPECT_EQ(*both->selectedData->windDescMarkdown,
              "*" + session->windSpeedString(8) + "* " + session->windSpeedUnitStringShort());
    EXPECT_EQ(both->selectedData->swellDirection, 270.0);
    // The text starts with the height between asterisks, and the period follows later after two
    // spaces. The part in between is left unchecked.
    EXPECT_EQ(both->selectedData->swellDescrMarkdown->find("*" + session->heightString(1.5) + "*"), 0u);
    EXPECT_NE(both->selectedData->swellDescrMarkdown->find("  *" + YQSession::swellPeriod(9) + "*"), std::string::npos);

    auto swellOnly = rose(withSwell, {0, 3}, 1);
    ASSERT_TRUE(swellOnly->selectedData);
    EXPECT_FALSE(swellOnly->selectedData->windDirection);
    EXPECT_FALSE(swellOnly->selectedData->windDescMarkdown);
    EXPECT_EQ(swellOnly->selectedData->swellDirection, 300.0);

    auto windOnly = rose(withSwell, {0, 3}, 2);
    ASSERT_TRUE(windOnly->selectedData);
    EXPECT_EQ(windOnly->selectedData->windDirection, 10.0);
    EXPECT_FALSE(windOnly->selectedData->swellDescrMarkdown);

    // No selection, the index just past the three steps and a negative index give no selected
    // data, while the rose itself is still built.
    for (std::optional<std::int64_t> none : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{3},
                                             std::optional<std::int64_t>{-1}}) {
        EXPECT_FALSE(rose(withSwell, {0, 3}, none)->selectedData);
    }
}

TEST(KLVSpotForecastWindRoseBuilderViewModel, TakesTheSpotStationsChatAndButtonFlags) {
    testing::TempDir dir;
    UserDefaults defaults{dir / "user_defaults.json"};
    auto session = std::make_shared<YQSession>(defaults);
    KLVSpotForecastState state;
    state.spotLocation = {43.5, 16.4};
    KLVSpotViewModel station;
    station.ID = "st-1";
    state.nearbyMeteostations = {station};
    state.chatUnreadCount = 4;
    state.userRegisteredInChats = false;

    for (bool flags : {false, true}) {
        // The two keys get opposite values, so mixing them up would fail in both passes. The flag
        // is captured by value because the reader stays installed after the loop variable is gone.
        KLVABTestingService::setConfigValueReader([flags](std::string_view key) -> int64_t {
            if (key == "ab_map_button_on_map") return flags ? 1 : 0;
            if (key == "ab_wind_alert_on_rose_of_wind") return flags ? 0 : 1;
            return 0;
        });
        auto vm = Builder(session).windRoseViewModelForState(state);
        EXPECT_EQ(vm->location, (KLVCoordinate2D{43.5, 16.4}));
        ASSERT_EQ(vm->nearbyMeteostations.size(), 1u);
        EXPECT_EQ(vm->nearbyMeteostations[0].ID, "st-1");
        EXPECT_FALSE(vm->showChat);
        EXPECT_TRUE(vm->showRedDotOnChat);
        EXPECT_EQ(vm->chatUnreadedCount, 4);
        EXPECT_EQ(vm->showMapButton, flags);
        EXPECT_EQ(vm->showAlertButton, !flags);
        EXPECT_FALSE(vm->roseData);
        EXPECT_FALSE(vm->alertEnabled);
    }
    // The reader is shared by the whole process, so it is removed here to keep these flags out of
    // later tests.
    KLVABTestingService::setConfigValueReader(nullptr);
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// The power is 2.75 * ln(v + 1) / (v + 1). It rises to about 1.01 near v = 1.7 and then falls, so
// 1 and 3 both give 0.953 while 20 gives about 0.40. Larger values do not mean longer sectors.
TEST(KLVSpotForecastWindRoseBuilderHistory, SectorsPointWhereTheWindBlowsWithDampedPowers) {
    const struct {
        double value, power;
    } powers[] = {{0, 0}, {1, 2.75 * std::log(2.0) / 2}, {3, 2.75 * std::log(4.0) / 4}, {20, 2.75 * std::log(21.0) / 21}};
    for (const auto& p : powers) EXPECT_NEAR(Builder::historyPower(p.value), p.power, 1e-12) << p.value;
    EXPECT_NEAR(Builder::historyPower(1), 0.953, 1e-3);

    // Two grades; from the north one value more than there are grades, none from the east.
    const auto stat = KLVStat::initWithDict(nlohmann::json::parse(R"({
        "grades": [{"from": 0, "to": 5}, {"from": 5, "to": 100500}],
        "gradesDescription": [[{"from": 0, "to": 5}, {"from": 5, "to": 100500}]],
        "fullStat": {"0": {"windRose": {"0": [1, 3, 7], "22.5": [0, 0], "45": [0, 0], "67.5": [0, 0]}},
                     "2018": {"windRose": {"0": [2, 2]}}}})"));
    ASSERT_TRUE(stat);
    const auto profile = KLVForecastTableProfile::profileForHistory();
    const auto rose = Builder().roseDataForHistory(stat, profile.get(), std::nullopt);
    ASSERT_TRUE(rose);
    ASSERT_EQ(rose->sectors.size(), 16u);
    EXPECT_FALSE(rose->selectedData);
    // Here the index follows where the wind comes from and the angle where it blows to, unlike the
    // forecast rose, whose index follows the angle. Index 15 is 337.5, and 337.5 + 180 - 360 =
    // 157.5.
    EXPECT_DOUBLE_EQ(rose->sectors[0]->angle, 180);  // from the north
    EXPECT_DOUBLE_EQ(rose->sectors[8]->angle, 0);    // from the south
    EXPECT_DOUBLE_EQ(rose->sectors[15]->angle, 157.5);
    const auto north = rose->sectors[0]->sectorValues();
    // The north has three values but there are two grades, so the third value, 7, is dropped.
    ASSERT_EQ(north.size(), 2u);
    EXPECT_NEAR(north[1]->power, Builder::historyPower(3), 1e-6);
    EXPECT_EQ(north[1]->color, colorForWindSpeed(5)) << "the grade's lower speed";
    EXPECT_TRUE(rose->sectors[4]->sectorValues().empty());  // no statistics from the east

    // A year of its own, the same for a month of the month's statistics; no statistics, no such
    // year or no month: no rose.
    const auto year = Builder().roseDataForHistory(stat, profile.get(), 2018, 3);
    ASSERT_TRUE(year);
    EXPECT_NEAR(year->sectors[0]->sectorValues()[0]->power, Builder::historyPower(2), 1e-6);
    EXPECT_FALSE(Builder().roseDataForHistory(nullptr, profile.get(), std::nullopt));
    EXPECT_FALSE(Builder().roseDataForHistory(stat, profile.get(), 2012));
    EXPECT_FALSE(Builder().roseDataForHistory(stat, profile.get(), 2018, 0));
}

}  // namespace
}  // namespace kelvra

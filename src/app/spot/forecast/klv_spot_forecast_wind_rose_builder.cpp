/*
 * Turns forecast steps or long-term statistics into wind roses of 16 sectors, and the screen state
 * into the view model of the rose row. For a forecast, the profile first decides the model; then
 * the steps of the visible range are sorted by direction and speed class into counters, the
 * counters become shares of the counted steps, and the selected step's wind and swell are added.
 * For statistics the values are already grouped by angle and speed grade, so they are only turned
 * round, scaled and coloured. The view model is built without a rose, which has to be assigned to
 * it separately.
 */
#include "app/spot/forecast/klv_spot_forecast_wind_rose_builder.h"

#include <array>
#include <cmath>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/categories/localized_string.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/spot/forecast/klv_spot_forecast_state.h"
#include "app/table/model/klv_forecast_table_row.h"

namespace kelvra {
namespace {

// Upper limit of the last speed class, itself excluded: 1014.9 m/s still counts, while 1015 and
// infinity fit no class.
constexpr double kClassUpperLimit = 15 + 1000;
// One sample speed inside each speed class, in class order: 3 lies in 0-6, 7.5 in 6-9, 12 in 9-15
// and 20 above 15. A change of the class limits needs a matching change here, or a class takes the
// colour of another.
constexpr std::array<double, 4> kClassColorSpeeds = {3.0, 7.5, 12.0, 20.0};

void recordFlag(const std::string& key, bool value) {
    const std::string text = value ? "1" : "0";
    KLVSetIdentityOnBothLoggers(key, text);
}

}  // namespace

// The session is shared, but the A/B service is held by plain pointer and must outlive the
// builder.
KLVSpotForecastWindRoseBuilder::KLVSpotForecastWindRoseBuilder(std::shared_ptr<YQSession> session,
                                                               const KLVABTestingServiceInterface* abTesting)
    : session_(std::move(session)), abTesting_(abTesting) {}

// The fallback is looked up at each call instead of being stored, so the builder does not hold on
// to the shared session.
std::shared_ptr<YQSession> KLVSpotForecastWindRoseBuilder::session() const {
    return session_ ? session_ : YQSession::session();
}

const KLVABTestingServiceInterface& KLVSpotForecastWindRoseBuilder::abTesting() const {
    return abTesting_ ? *abTesting_ : KLVABTestingService::sharedInstance();
}

std::shared_ptr<KLVMapRoseViewModel> KLVSpotForecastWindRoseBuilder::windRoseViewModelForState(
    const KLVSpotForecastState& state) const {
    auto vm = std::make_shared<KLVMapRoseViewModel>();
    vm->location = state.spotLocation;
    vm->nearbyMeteostations = state.nearbyMeteostations;
    vm->showChat = false;
    // The badge values are filled in although the chat button is off here, so whoever turns the
    // button on finds them ready.
    vm->showRedDotOnChat = !state.userRegisteredInChats;
    vm->chatUnreadedCount = state.chatUnreadCount;
    vm->showMapButton = abTesting().abMapButtonOnMapEnabled();
    recordFlag("ab_map_button_on_map", vm->showMapButton);
    vm->showAlertButton = abTesting().abWindAlertButtonOnRoseEnabled();
    recordFlag("ab_wind_alert_on_rose_of_wind", vm->showAlertButton);
    vm->roseData = nullptr;
    vm->alertEnabled = false;
    return vm;
}

KLVForecastModelType KLVSpotForecastWindRoseBuilder::roseModel(const KLVForecastTableProfile* profile,
                                                               KLVForecastModelType defaultModel) {
    if (!profile) return defaultModel;
    for (const auto& row : profile->tableRows) {
        if (!row.isEnabled()) continue;
        if (row.type() != KLVForecastTableRowTypeWindSpeed && row.type() != KLVForecastTableRowTypeCompare) continue;
        // The first matching row decides even when it names no model: the default is returned
        // then, and later rows are not looked at.
        return row.model() != 0 ? static_cast<KLVForecastModelType>(row.model()) : defaultModel;
    }
    return defaultModel;
}

int KLVSpotForecastWindRoseBuilder::sectorForWindDirection(double direction) {
    // Infinity or a non-number would pass through the rounding and the remainder below and leave
    // no usable sector index.
    if (!std::isfinite(direction)) direction = 0;
    // Where the wind blows to, in whole degrees (halves away from zero), brought into 0..359.
    double a = std::round(direction + 180);
    // The remainder keeps the sign of its input, hence the correction on the next line. A
    // direction of -200 gives -20, then 340, which is sector 15.
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360;
    // The last half sector before 360 rounds up to 16 and has to wrap to 0: a wind from 170 blows
    // to 350, 350 / 22.5 is about 15.6, rounded to 16, so sector 0. A wind from 0 gives 180 / 22.5
    // = 8.
    const long sector = std::lround(a / kSectorWidth) % kSectorCount;
    return static_cast<int>(sector);
}

double KLVSpotForecastWindRoseBuilder::p_windRoseSpeedLimitWithIndex(int index) {
    static constexpr std::array<double, 3> limits = {6, 9, 15};
    return index >= 0 && index < 3 ? limits[static_cast<std::size_t>(index)] : 0;
}

std::optional<int> KLVSpotForecastWindRoseBuilder::speedClassForSpeed(double speedMS) {
    for (int k = 0; k < kSpeedClassCount; ++k) {
        const double lower = k == 0 ? 0 : p_windRoseSpeedLimitWithIndex(k - 1);
        const double upper = k == kSpeedClassCount - 1 ? kClassUpperLimit : p_windRoseSpeedLimitWithIndex(k);
        // A speed on a limit belongs to the upper class: 6 fails 6 < 6 in class 0 and lands in
        // class 1. A non-number fails each comparison and gets no class.
        if (lower <= speedMS && speedMS < upper) return k;
    }
    return std::nullopt;
}

Color KLVSpotForecastWindRoseBuilder::p_windRoseColorsWithIndex(int index) {
    // Indices outside 0 to 3 take the nearest class, which keeps the array access in bounds.
    const int i = index < 0 ? 0 : (index > 3 ? 3 : index);
    return colorForWindSpeed(static_cast<float>(kClassColorSpeeds[static_cast<std::size_t>(i)]));
}

std::shared_ptr<YQWindRoseData> KLVSpotForecastWindRoseBuilder::roseDataForForecast(
    const GFSDataStoragePtr& forecast, const KLVForecastTableProfile* profile, KLVForecastModelType defaultModel,
    KLVIndexRange visibleRange, std::optional<std::int64_t> selectedIndex) const {
    const KLVForecastModelType model = roseModel(profile, defaultModel);

    std::array<int, kSectorCount * kSpeedClassCount> counters{};
    int total = 0;
    if (forecast) {
        const auto& steps = forecast->gfsDataItems();
        const std::uint64_t count = steps.size();
        // Clamped first, so that count - from cannot wrap below zero; comparing the length with
        // that rest also avoids an overflow of location + length. With 10 steps, location 8 and
        // length 5, the rest is 2 and steps 8 and 9 are read. Location 12 gives from = to = 10 and
        // reads nothing.
        const std::uint64_t from = std::min(visibleRange.location, count);
        // Only the steps of the range that exist are counted.
        const std::uint64_t to = visibleRange.length > count - from ? count : from + visibleRange.length;
        for (std::uint64_t i = from; i < to; ++i) {
            const auto& step = steps[i];
            // Counted before the checks, so a step without wind, or with a speed outside the
            // classes, still lowers the shares. With 8 steps, 2 of them without wind, the shares
            // add up to 6 / 8 = 0.75.
            ++total;
            if (!step || !step->parameterWithType(KLVForecastParameterTypeWindSpeed, model)) continue;
            const double direction = step->doubleValueForType(KLVForecastParameterTypeWindDirection, model);
            const double speed = step->doubleValueForType(KLVForecastParameterTypeWindSpeed, model);
            const auto speedClass = speedClassForSpeed(speed);
            if (!speedClass) continue;
            // The counters lie sector by sector, four classes each: sector 8 with class 1 is
            // counter 8 * 4 + 1 = 33. The loop that fills the sectors below must use the same
            // formula.
            ++counters[static_cast<std::size_t>(sectorForWindDirection(direction) * kSpeedClassCount + *speedClass)];
        }
    }

    std::array<Color, kSpeedClassCount> colors;
    for (int k = 0; k < kSpeedClassCount; ++k) colors[static_cast<std::size_t>(k)] = p_windRoseColorsWithIndex(k);

    auto data = std::make_shared<YQWindRoseData>();
    for (int s = 0; s < kSectorCount; ++s) {
        auto sector = std::make_shared<YQWindRoseSector>();
        sector->angle = s * kSectorWidth;
        sector->angleWidth = kSectorWidth;
        for (int k = 0; k < kSpeedClassCount; ++k) {
            auto value = std::make_shared<YQWindRoseSectorValue>();
            const int counter = counters[static_cast<std::size_t>(s * kSpeedClassCount + k)];
            // An empty range leaves the total at 0, and the test avoids dividing by it.
            value->power = total > 0 ? static_cast<double>(counter) / total : 0;
            value->color = colors[static_cast<std::size_t>(k)];
            sector->addSectorValue(value);
        }
        data->sectors.push_back(std::move(sector));
    }
    // Uses the same model as the sectors, but the index counts from the start of the forecast, so
    // the selected step may lie outside the visible range.
    data->selectedData = p_roseSelectedDataForForecast(forecast, model, selectedIndex);
    return data;
}

// Grows from 0 at value 0 to about 1.01 near 1.72 and then falls slowly: 9 gives 2.75 * ln 10 /
// 10, about 0.63.
double KLVSpotForecastWindRoseBuilder::historyPower(double value) { return 2.75 * std::log(value + 1) / (value + 1); }

std::shared_ptr<YQWindRoseData> KLVSpotForecastWindRoseBuilder::roseDataForHistory(
    const KLVStatPtr& stat, const KLVForecastTableProfile*, std::optional<std::int64_t> year) const {
    const KLVStatYear* yearStat = stat ? stat->statForYear(year) : nullptr;
    // Also covers missing statistics, so the grades can be read from `stat` below without another
    // check.
    if (!yearStat) return nullptr;
    const auto& grades = stat->speedGrades();
    auto data = std::make_shared<YQWindRoseData>();
    for (int s = 0; s < kSectorCount; ++s) {
        const double angle = s * kSectorWidth;
        auto sector = std::make_shared<YQWindRoseSector>();
        // The statistics are looked up under the angle the wind comes from, while the sector is
        // drawn where it blows to: key 90 gives 270, and key 270 gives 450 - 360 = 90. The first
        // sector in the list therefore has the angle 180, not 0 as in the forecast rose.
        sector->angle = angle + 180 >= 360 ? angle + 180 - 360 : angle + 180;
        sector->angleWidth = kSectorWidth;
        if (const auto* values = yearStat->windRoseStat.valuesForAngleKey(angle)) {
            const std::size_t count = std::min(values->size(), grades.size());
            for (std::size_t k = 0; k < count; ++k) {
                auto value = std::make_shared<YQWindRoseSectorValue>();
                value->color = colorForWindSpeed(static_cast<float>(grades[k].fromMS));
                value->power = historyPower((*values)[k]);
                sector->addSectorValue(value);
            }
        }
        // Added even when the angle has no values, so the rose keeps its 16 sectors.
        data->sectors.push_back(std::move(sector));
    }
    return data;
}

std::shared_ptr<YQWindRoseData> KLVSpotForecastWindRoseBuilder::roseDataForHistory(
    const KLVStatPtr& stat, const KLVForecastTableProfile* profile, std::optional<std::int64_t> year,
    std::optional<std::int64_t> month) const {
    // The month is checked but selects nothing: the caller must pass the statistics of that month.
    if (!month || *month < 1 || *month > 12) return nullptr;
    return roseDataForHistory(stat, profile, year);
}

std::optional<YQWindRoseDataSelectedData> KLVSpotForecastWindRoseBuilder::p_roseSelectedDataForForecast(
    const GFSDataStoragePtr& forecast, KLVForecastModelType model, std::optional<std::int64_t> selectedIndex) const {
    if (!forecast || !selectedIndex) return std::nullopt;
    // A negative index turns into a huge unsigned number, -1 into 2^64 - 1, and is then refused by
    // the size check below.
    const auto index = static_cast<std::uint64_t>(*selectedIndex);
    const auto& steps = forecast->gfsDataItems();
    if (index >= steps.size() || !steps[index]) return std::nullopt;
    const GFSDataItem& step = *steps[index];
    auto s = session();

    YQWindRoseDataSelectedData selected;
    if (step.parameterWithType(KLVForecastParameterTypeWindSpeed, model)) {
        // The direction is handed on as stored, not turned by 180 degrees like the sectors.
        selected.windDirection = step.doubleValueForType(KLVForecastParameterTypeWindDirection, model);
        const auto speed = static_cast<float>(step.doubleValueForType(KLVForecastParameterTypeWindSpeed, model));
        selected.windDescMarkdown = "*" + s->windSpeedString(speed) + "* " + s->windSpeedUnitStringShort();
    }
    // Independent of the wind: a step may fill either part, both or neither, and with neither the
    // result is still a value whose fields keep their defaults.
    if (step.haveSwellData()) {
        constexpr auto swellModel = static_cast<KLVForecastModelType>(1);
        const double height = step.doubleValueForType(KLVForecastParameterTypeSwellSize, swellModel);
        const double period = step.doubleValueForType(KLVForecastParameterTypeSwellPeriod, swellModel);
        const std::string heightText = "*" + s->heightString(height) + "*" + s->heightUnitStringShort();
        const std::string periodText = "*" + YQSession::swellPeriod(static_cast<float>(period)) + "*" +
                                       YQLocalizedString::p_stringOrNilForKey("unit_s").value_or("");
        selected.swellDirection = step.doubleValueForType(KLVForecastParameterTypeSwellDirection, swellModel);
        selected.swellDescrMarkdown = heightText + "  " + periodText;
    }
    return selected;
}

}  // namespace kelvra

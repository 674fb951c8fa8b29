#pragma once
// What the rose-and-map row of the spot screen shows: its view model from the screen state, and
// wind roses of the forecast steps that the table currently shows.
//
// A forecast rose spreads the steps of the visible range over 16 direction sectors (each centred
// on its angle, the angle being where the wind blows to: a wind from the north lands in the sector
// of 180°) and 4 speed classes (0-6, 6-9, 9-15 and 15-1015 m/s, lower bound included), each
// sector value being the share of the counted steps; steps past the end of the forecast are not
// counted, and a range without steps gives an empty rose (every share 0). The rose also carries
// the wind and swell of the selected step. Swell is read from model 1, the only model it is
// stored for.
//
// Stateless apart from the services it was given; main thread (it reads the current colour
// profile and the session's units).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/charts/wind_rose_data.h"
#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "app/spot_info/history/model/klv_stat.h"
#include "app/table/model/klv_forecast_table_profile.h"

namespace kelvra {

class KLVSpotForecastState;
class KLVABTestingServiceInterface;
class YQSession;

// A range of time-step indices.
struct KLVIndexRange {
    std::uint64_t location = 0;
    std::uint64_t length = 0;
};

class KLVSpotForecastWindRoseBuilder {
public:
    static constexpr int kSectorCount = 16;
    static constexpr int kSpeedClassCount = 4;
    static constexpr double kSectorWidth = 22.5;

    // `session` for the unit texts and `abTesting` for the button flags; none: the shared ones.
    explicit KLVSpotForecastWindRoseBuilder(std::shared_ptr<YQSession> session = nullptr,
                                            const KLVABTestingServiceInterface* abTesting = nullptr);

    // The row's view model: the spot and its stations, the chat badge, the map and wind-alert
    // buttons by their A/B flags (each recorded as a user property "ab_…" = "1"/"0" on both event
    // loggers), no chat button and no rose yet.
    std::shared_ptr<KLVMapRoseViewModel> windRoseViewModelForState(const KLVSpotForecastState& state) const;

    // The rose of the steps [location, location + length) of the model of the profile's first
    // enabled wind-speed or model-comparison row (the default model when there is none or it has
    // no model), with the selected step's wind and swell (none when the index is out of range).
    std::shared_ptr<YQWindRoseData> roseDataForForecast(const GFSDataStoragePtr& forecast,
                                                        const KLVForecastTableProfile* profile,
                                                        KLVForecastModelType defaultModel, KLVIndexRange visibleRange,
                                                        std::optional<std::int64_t> selectedIndex) const;

    // The rose of long-term statistics: the wind rose of a year (none or 0: all years) of the
    // statistics, 16 sectors at the direction the wind blows to, one value per speed grade coloured
    // by the grade's lower speed in the current colour profile (as the forecast rose; the history
    // profile carries no colours of its own), with the power 2.75 ln(v + 1) / (v + 1) of the value v; no selected data. A missing
    // direction gives a sector without values; values beyond the last grade have no colour and are
    // left out. No statistics, or none for that year: no rose.
    std::shared_ptr<YQWindRoseData> roseDataForHistory(const KLVStatPtr& stat, const KLVForecastTableProfile* profile,
                                                       std::optional<std::int64_t> year) const;
    // The same for one month: `stat` is the month's statistics (each year of it holds only that
    // month), so the year's rose is the month's. A month outside 1 ... 12 gives no rose.
    std::shared_ptr<YQWindRoseData> roseDataForHistory(const KLVStatPtr& stat, const KLVForecastTableProfile* profile,
                                                       std::optional<std::int64_t> year,
                                                       std::optional<std::int64_t> month) const;
    static double historyPower(double value);

    // The model the forecast rose is drawn for.
    static KLVForecastModelType roseModel(const KLVForecastTableProfile* profile, KLVForecastModelType defaultModel);
    // The sector a wind from `direction` degrees falls in: the direction it blows to, rounded to
    // a whole degree, in sectors centred on multiples of 22.5° (a non-number counts as 0).
    static int sectorForWindDirection(double direction);
    // The speed class of a speed in m/s; none for a speed that fits no class (negative, too
    // large or not a number).
    static std::optional<int> speedClassForSpeed(double speedMS);
    // Lower limits 6, 9, 15 (index 0 to 2).
    static double p_windRoseSpeedLimitWithIndex(int index);
    // The colours of the classes: the current profile's colours at 3, 7.5, 12 and 20 m/s.
    static Color p_windRoseColorsWithIndex(int index);

    std::optional<YQWindRoseDataSelectedData> p_roseSelectedDataForForecast(const GFSDataStoragePtr& forecast,
                                                                            KLVForecastModelType model,
                                                                            std::optional<std::int64_t> selectedIndex) const;

private:
    std::shared_ptr<YQSession> session() const;
    const KLVABTestingServiceInterface& abTesting() const;

    std::shared_ptr<YQSession> session_;
    const KLVABTestingServiceInterface* abTesting_;
};

}  // namespace kelvra

/*
 * Splits a station's meterings by parameter type, walks each type's readings in turn, and collects
 * them with the added points in one list, which is sorted into a new series at the end. The gap
 * test subtracts neighbouring dates, so the incoming meterings must already stand in date order.
 */
#include "app/stations/klv_meteostation_data_null_inserter.h"

#include <algorithm>
#include <vector>

namespace kelvra {

namespace {

// How far before a lone reading its widening copy stands.
constexpr double kLoneReadingWidth = 900;

KLVMeteosationMetering nullPoint(double seconds, KLVForecastParameterType type) {
    return KLVMeteosationMetering(Date(seconds), type, std::nullopt);
}

}  // namespace

std::shared_ptr<const KLVMeteostationData> KlvMeteostationDataNullInserter::handleWithData(
    std::shared_ptr<const KLVMeteostationData> data) const {
    if (!data || data->meterings().empty()) return data;
    const auto& meterings = data->meterings();
    const double start = meterings.front().date().seconds;
    std::vector<KLVMeteosationMetering> out;
    out.reserve(meterings.size() + meterings.size() / 8 + 16);
    // Holds pointers into the incoming series, which the data parameter keeps alive throughout.
    std::vector<const KLVMeteosationMetering*> series;
    series.reserve(meterings.size());
    for (const KLVForecastParameterType type : data->allParameterTypes()) {
        series.clear();
        for (const auto& m : meterings) {
            if (m.parameterType() == type) series.push_back(&m);
        }
        // Starting from the whole series' first date means a type that sets in late counts as
        // paused until then.
        double prev = start;
        for (std::size_t i = 0; i < series.size(); ++i) {
            const KLVMeteosationMetering& m = *series[i];
            const double t = m.date().seconds;
            // With a limit of 26100 and readings at 0, 30000 and 30600, null points go in at 1 and
            // 29999. Without the last reading, they go in at 1 and 29099, with the copy at 29100.
            if (t - prev > intervalWithoutData_) {
                out.push_back(nullPoint(prev + 1, type));
                const bool isLast = i + 1 == series.size();
                const double gapAfter = isLast ? 0 : series[i + 1]->date().seconds - t;
                if (gapAfter > intervalWithoutData_ || isLast) {
                    out.emplace_back(Date(t - kLoneReadingWidth), type, m.avg());
                    out.push_back(nullPoint(t - kLoneReadingWidth - 1, type));
                } else {
                    out.push_back(nullPoint(t - 1, type));
                }
            }
            out.push_back(m);
            prev = t;
        }
        if (endDate_) {
            out.push_back(nullPoint(prev + 1, type));
            out.push_back(nullPoint(endDate_->seconds, type));
        }
    }
    // In place, without the stable sort's buffer: meterings of one date by type number.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.date().seconds != b.date().seconds) return a.date().seconds < b.date().seconds;
        return a.parameterType() < b.parameterType();
    });
    return std::make_shared<const KLVMeteostationData>(std::move(out));
}

}  // namespace kelvra

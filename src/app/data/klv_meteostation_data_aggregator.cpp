/*
 * Shrinks a series of meterings to one per parameter type and time bucket. The input is put in
 * date order and cut into runs that share a bucket number; each run is split by type, each type is
 * combined into one metering, and the results are sorted and appended. Date order carries through
 * all three methods, since each takes the last element of a group as its latest.
 */
#include "app/data/klv_meteostation_data_aggregator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

// As written in the station readings' own formula, not M_PI.
constexpr double kAggregationPi = 3.141592653589793;

}  // namespace

std::vector<KLVMeteosationMetering> KLVMeteostationDataAggregator::aggregateMeterings(
    const std::vector<KLVMeteosationMetering>& input, double interval) const {
    std::vector<KLVMeteosationMetering> out;
    // Needed before front() below, which is undefined on an empty vector.
    if (input.empty()) return out;
    const auto byDate = [](const auto& a, const auto& b) { return a.date().seconds < b.date().seconds; };
    // A container's meterings are sorted already; only other callers pay for a sorted copy.
    std::vector<KLVMeteosationMetering> sortedCopy;
    if (!std::is_sorted(input.begin(), input.end(), byDate)) {
        sortedCopy = input;
        std::stable_sort(sortedCopy.begin(), sortedCopy.end(), byDate);
    }
    // The input is not empty here, so an empty copy can only mean that no sorting was needed.
    const auto& meterings = sortedCopy.empty() ? input : sortedCopy;
    const double t0 = meterings.front().date().seconds;
    auto bucketOf = [&](const KLVMeteosationMetering& m) {
        // With an interval of 600, readings at 0, 599 and 600 seconds after t0 fall into buckets
        // 0, 0 and 1. Empty buckets produce nothing.
        return saturatingInt64((m.date().seconds - t0) / interval);
    };
    // Sorted by date, so each bucket is one run of the array.
    const KLVMeteosationMetering* const first = meterings.data();
    const KLVMeteosationMetering* const last = first + meterings.size();
    for (const KLVMeteosationMetering* begin = first; begin != last;) {
        const std::int64_t bucket = bucketOf(*begin);
        // Starting one past `begin` makes each run hold at least one metering, so the outer loop
        // always advances.
        const KLVMeteosationMetering* end = begin + 1;
        while (end != last && bucketOf(*end) == bucket) ++end;
        auto combined = p_aggregateMeteringsWithDifferentTypes(begin, end);
        // Buckets do not overlap, so sorting each one sorts the whole (types of one date by number).
        std::sort(combined.begin(), combined.end(), [](const auto& a, const auto& b) {
            // Types in one bucket can end at different dates: a temperature last read at 540 comes
            // before a wind speed last read at 599.
            if (a.date().seconds != b.date().seconds) return a.date().seconds < b.date().seconds;
            return a.parameterType() < b.parameterType();
        });
        out.insert(out.end(), combined.begin(), combined.end());
        begin = end;
    }
    return out;
}

std::vector<KLVMeteosationMetering> KLVMeteostationDataAggregator::p_aggregateMeteringsWithDifferentTypes(
    const KLVMeteosationMetering* begin, const KLVMeteosationMetering* end) const {
    // Station series carry four types, so a short list of groups beats a map.
    std::vector<std::pair<KLVForecastParameterType, std::vector<const KLVMeteosationMetering*>>> groups;
    for (const auto* m = begin; m != end; ++m) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& group) { return group.first == m->parameterType(); });
        if (it == groups.end()) {
            groups.emplace_back(m->parameterType(), std::vector<const KLVMeteosationMetering*>{});
            // Fetched anew because emplace_back may have moved the storage and invalidated the old
            // iterator.
            it = groups.end() - 1;
        }
        // Pointers are appended in scan order, so each group stays in date order.
        it->second.push_back(m);
    }
    std::vector<KLVMeteosationMetering> out;
    out.reserve(groups.size());
    for (const auto& [type, group] : groups) out.push_back(p_aggregateMeterings(group));
    return out;
}

KLVMeteosationMetering KLVMeteostationDataAggregator::p_aggregateMeterings(
    const std::vector<const KLVMeteosationMetering*>& group) const {
    // Gives the result its date even when this metering has no average of its own.
    const KLVMeteosationMetering& latest = *group.back();
    const KLVForecastParameterType type = latest.parameterType();
    std::optional<double> min, max;
    double sum = 0, x = 0, y = 0;
    int averages = 0;
    for (const auto* m : group) {
        if (m->min()) min = min ? std::min(*min, *m->min()) : *m->min();
        if (m->max()) max = max ? std::max(*max, *m->max()) : *m->max();
        // Skipped meterings do not enter the divisor: averages of 4, none and 6 give 5.
        if (!m->avg()) continue;
        ++averages;
        // Directions are summed as unit vectors because a plain mean fails across north: 350 and
        // 10 would average to 180, while their vectors point to 0.
        if (type == KLVForecastParameterTypeWindDirection) {
            const double radians = *m->avg() * kAggregationPi / 180;
            x += std::cos(radians);
            y += std::sin(radians);
        } else {
            sum += *m->avg();
        }
    }
    std::optional<double> avg;
    if (averages > 0) {
        // atan2 yields −180 to 180, so a lone direction of 190 comes out as −170. The vector
        // length does not affect the angle, so x and y need no division by the count.
        avg = type == KLVForecastParameterTypeWindDirection ? std::atan2(y, x) * 180 / kAggregationPi
                                                            : sum / averages;
    }
    return KLVMeteosationMetering(latest.date(), type, avg, min, max);
}

}  // namespace kelvra

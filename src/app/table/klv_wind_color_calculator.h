#pragma once
// The colour of a wind speed from a colour profile's colour steps: a linear blend between the two
// steps around the speed, cached per 0.1 m/s group.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/forecast/color_utils.h"
#include "app/table/klv_wind_table_preferences_color_item.h"
#include "platform/geometry/color.h"

namespace kelvra {

class KLVWindColorCalculator {
public:
    // The steps are expected in ascending speed order; the list is copied (the steps are shared).
    explicit KLVWindColorCalculator(std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>> colorItems);

    const std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>>& colorItems() const { return colorItems_; }
    static constexpr std::int64_t colorCacheCount = 4000;

    // A step at exactly the speed gives its colour; between two steps their blend; above the last
    // step the last step's colour; below the first step (or without steps) transparent black.
    // The colour of the first speed asked in each 0.1 m/s group is kept for the whole group (speeds
    // from 39.95 m/s on, negative ones and all-zero results are not kept). Safe to call from several
    // threads at once.
    KLVColorStruct colorStructForSpeedMS(double speedMS) const;
    Color colorForSpeedMS(double speedMS) const;

    // The cache slot of a speed (may lie outside 0..3999).
    static std::int64_t slotForSpeedMS(double speedMS);

private:
    KLVColorStruct compute(double speedMS) const;

    struct Slot {
        std::atomic<std::uint8_t> state{0};  // 0 empty, 1 being written, 2 filled
        std::atomic<float> r{0}, g{0}, b{0}, a{0};
    };

    std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>> colorItems_;
    std::unique_ptr<Slot[]> colorCache_;
};

}  // namespace kelvra

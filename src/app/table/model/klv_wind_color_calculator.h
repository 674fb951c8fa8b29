#pragma once
// The colour of a wind speed from a colour profile's colour steps: a linear blend between the two
// steps around the speed, cached per 0.1 m/s group.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/forecast/color_utils.h"
#include "app/table/model/klv_wind_table_preferences_color_item.h"
#include "platform/geometry/color.h"

namespace kelvra {

class KLVWindColorCalculator {
public:
    // The steps are expected in ascending speed order. The list is copied (the steps are shared),
    // and the speeds and colours are read once, here: editing a step later does not reach a
    // calculator made before (the profile makes a new one after every edit).
    explicit KLVWindColorCalculator(std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>> colorItems);

    const std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>>& colorItems() const { return colorItems_; }
    static constexpr std::int64_t colorCacheCount = 4000;

    // A step at exactly the speed gives its colour; between two steps their blend; above the last
    // step the last step's colour; below the first step (or without steps, or for NaN)
    // transparent black.
    //
    // Cache: the colour of the first speed asked in each 0.1 m/s group is kept for the whole group
    // (slotForSpeedMS). Speeds without a slot in 0..3999 (NaN, infinite, negative, 39.95 m/s and
    // above) are computed on every call, and so are all-zero results. Safe from several threads at
    // once without locks: each slot is published once (empty -> writing -> ready, released and
    // acquired), and a caller that finds a slot being written computes the colour itself, so the
    // first speed of a group decides the group's colour.
    KLVColorStruct colorStructForSpeedMS(double speedMS) const;
    Color colorForSpeedMS(double speedMS) const;

    // The cache slot of a speed: the speed rounded to 0.1 m/s in single precision, times 100, cut
    // toward zero (1.23 -> 120, 0.7 -> 69, 39.94 -> 3990). None for a speed that is not finite.
    // It may lie outside 0..3999.
    static std::optional<std::int64_t> slotForSpeedMS(double speedMS);

private:
    struct Step {
        double speedMS;
        KLVColorStruct color;
    };
    enum SlotState : std::uint8_t { kEmpty = 0, kWriting = 1, kReady = 2 };
    struct Slot {
        std::atomic<std::uint8_t> state{kEmpty};
        KLVColorStruct color;  // written once before state turns kReady, read only after
    };

    KLVColorStruct compute(double speedMS) const;

    std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>> colorItems_;
    std::vector<Step> steps_;
    std::unique_ptr<Slot[]> colorCache_;
};

}  // namespace kelvra

/*
 * Turns a wind speed into a colour: the speed picks a cache slot, a ready slot answers at once,
 * and otherwise the colour is computed from the steps and offered to the slot. The steps are read
 * at construction and do not change afterwards, so a filled slot never has to be cleared.
 */
#include "app/table/model/klv_wind_color_calculator.h"

#include <cmath>

#include "platform/foundation/numeric.h"

namespace kelvra {

KLVWindColorCalculator::KLVWindColorCalculator(std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>> colorItems)
    : colorItems_(std::move(colorItems)), colorCache_(std::make_unique<Slot[]>(colorCacheCount)) {
    steps_.reserve(colorItems_.size());
    for (const auto& item : colorItems_) {
        // Null items are left out here but stay in colorItems(), so the two lists can differ in
        // length.
        if (item) steps_.push_back({item->speedMS(), item->colorComponents()});
    }
}

std::optional<std::int64_t> KLVWindColorCalculator::slotForSpeedMS(double speedMS) {
    if (!std::isfinite(speedMS)) return std::nullopt;
    const float tenths = std::round(static_cast<float>(speedMS * 10.0));  // halves away from zero
    if (!std::isfinite(tenths)) return std::nullopt;                       // beyond single precision
    const float rounded = tenths / 10.0f;
    return saturatingInt64(static_cast<double>(rounded) * 100.0);
}

KLVColorStruct KLVWindColorCalculator::compute(double v) const {
    const Step* lower = nullptr;
    const Step* upper = nullptr;
    for (const Step& step : steps_) {
        if (step.speedMS == v) return step.color;
        if (step.speedMS < v) {
            lower = &step;
        } else if (lower && step.speedMS > v) {
            upper = &step;
            break;
        }
    }
    if (!lower) return {};
    if (!upper) return lower->color;  // above the last step
    // The lower speed is below v and the upper one above it, so the divisor is greater than zero.
    // Steps at 4 and 6 m/s with v = 5 give t = 0.5.
    const float t = static_cast<float>((v - lower->speedMS) / (upper->speedMS - lower->speedMS));
    return colorStructBetweenColor1(lower->color, upper->color, t);
}

KLVColorStruct KLVWindColorCalculator::colorStructForSpeedMS(double speedMS) const {
    const std::optional<std::int64_t> index = slotForSpeedMS(speedMS);
    if (!index || *index < 0 || *index >= colorCacheCount) return compute(speedMS);

    Slot& slot = colorCache_[static_cast<std::size_t>(*index)];
    if (slot.state.load(std::memory_order_acquire) == kReady) return slot.color;

    const KLVColorStruct color = compute(speedMS);
    if (color == KLVColorStruct{}) return color;  // an all-zero colour counts as an empty slot
    std::uint8_t expected = kEmpty;
    // Only the thread that moves the slot from empty to writing may touch its colour. The release
    // store below pairs with the acquire load above, so a reader that sees kReady also sees the
    // whole colour.
    if (slot.state.compare_exchange_strong(expected, kWriting, std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
        slot.color = color;
        slot.state.store(kReady, std::memory_order_release);
    }
    return color;
}

Color KLVWindColorCalculator::colorForSpeedMS(double speedMS) const {
    return colorWithColorStruct(colorStructForSpeedMS(speedMS));
}

}  // namespace kelvra

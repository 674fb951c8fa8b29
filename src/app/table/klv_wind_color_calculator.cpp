/*
 * Turns a wind speed into a colour by searching the colour steps and blending the two around the
 * speed. A lookup first maps the speed to a cache slot; a filled slot answers at once, otherwise
 * the colour is computed and stored if the slot is still free. Slots are filled without a lock,
 * through an atomic state that lets one thread write and tells the others when the values are
 * ready.
 */
#include "app/table/klv_wind_color_calculator.h"

#include <cmath>

#include "platform/foundation/numeric.h"

namespace kelvra {

KLVWindColorCalculator::KLVWindColorCalculator(std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>> colorItems)
    : colorItems_(std::move(colorItems)), colorCache_(std::make_unique<Slot[]>(colorCacheCount)) {}

std::int64_t KLVWindColorCalculator::slotForSpeedMS(double speedMS) {
    // 7.26 m/s gives 73 tenths, then 7.3, then a slot at about 730, so groups lie roughly ten
    // slots apart.
    const float tenths = std::round(static_cast<float>(speedMS * 10.0));
    const float rounded = tenths / 10.0f;
    return saturatingInt64(static_cast<double>(rounded) * 100.0);
}

KLVColorStruct KLVWindColorCalculator::compute(double v) const {
    const KLVWindTablePreferencesColorItem* lower = nullptr;
    const KLVWindTablePreferencesColorItem* upper = nullptr;
    for (const auto& item : colorItems_) {
        if (!item) continue;
        if (item->speedMS() == v) return item->colorComponents();
        if (item->speedMS() < v) {
            lower = item.get();
        } else if (lower && item->speedMS() > v) {
            upper = item.get();
            break;
        }
    }
    if (!lower) return {};
    if (!upper) return lower->colorComponents();  // above the last step
    // Lower is strictly below v and upper strictly above, so the divisor is positive: 6 between
    // steps at 5 and 10 gives 0.2.
    const float t = static_cast<float>((v - lower->speedMS()) / (upper->speedMS() - lower->speedMS()));
    return colorStructBetweenColor1(lower->colorComponents(), upper->colorComponents(), t);
}

KLVColorStruct KLVWindColorCalculator::colorStructForSpeedMS(double speedMS) const {
    const std::int64_t index = slotForSpeedMS(speedMS);
    const bool cached = index >= 0 && index < colorCacheCount;
    Slot* slot = cached ? &colorCache_[static_cast<std::size_t>(index)] : nullptr;
    // The acquire pairs with the release store of 2 below, which makes the relaxed component reads
    // see the finished colour.
    if (slot && slot->state.load(std::memory_order_acquire) == 2) {
        return {slot->r.load(std::memory_order_relaxed), slot->g.load(std::memory_order_relaxed),
                slot->b.load(std::memory_order_relaxed), slot->a.load(std::memory_order_relaxed)};
    }
    const KLVColorStruct color = compute(speedMS);
    const bool empty = color.r == 0 && color.g == 0 && color.b == 0 && color.a == 0;
    std::uint8_t expected = 0;
    // One thread wins the change from 0 to 1 and writes; a loser returns its own computed colour
    // without waiting.
    if (slot && !empty && slot->state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        slot->r.store(color.r, std::memory_order_relaxed);
        slot->g.store(color.g, std::memory_order_relaxed);
        slot->b.store(color.b, std::memory_order_relaxed);
        slot->a.store(color.a, std::memory_order_relaxed);
        slot->state.store(2, std::memory_order_release);
    }
    return color;
}

Color KLVWindColorCalculator::colorForSpeedMS(double speedMS) const {
    return colorWithColorStruct(colorStructForSpeedMS(speedMS));
}

}  // namespace kelvra

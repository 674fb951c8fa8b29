/*
 * Plays a three-pose keyframe animation on a button and counts the runs that finish in the user
 * defaults. The count is read before the animation starts and written in its completion, so a pair
 * of class names at the limit starts nothing.
 */
#include "app/spot/forecast/klv_button_hint_animator.h"

#include <numbers>

#include "platform/foundation/user_defaults.h"
#include "platform/ui/animation.h"
#include "platform/ui/view.h"

namespace kelvra {

KlvButtonHintAnimator::KlvButtonHintAnimator(UserDefaults* defaults)
    : defaults_(defaults ? *defaults : UserDefaults::standard()) {}

std::string KlvButtonHintAnimator::hintKey(std::string_view buttonClassName, std::string_view screenClassName) {
    return std::string(buttonClassName) + std::string(screenClassName);
}

std::int64_t KlvButtonHintAnimator::completedRuns(std::string_view buttonClassName, std::string_view screenClassName) const {
    // A pair that has no stored count reads as 0 runs.
    return defaults_.integer(hintKey(buttonClassName, screenClassName)).value_or(0);
}

void KlvButtonHintAnimator::showHint(View& button, std::string_view buttonClassName, std::string_view screenClassName) {
    const std::string key = hintKey(buttonClassName, screenClassName);
    const std::int64_t runs = defaults_.integer(key).value_or(0);
    if (runs >= kMaxRuns) return;

    // The animation block holds the button weakly, so a hint does not keep a closed screen's
    // button alive.
    auto weakButton = button.weak_from_this();
    constexpr double pi = std::numbers::pi;
    // One smooth curve through the three poses (the cubic calculation mode), on linear time.
    AnimationOptions options = AnimationOptions::withCurve(AnimationCurve::Linear);
    options.calculationMode = KeyframeCalculationMode::Cubic;
    ViewAnimation::animateKeyframes(
        kDuration, 0, options,
        [weakButton] {
            auto target = weakButton.lock();
            if (!target) return;
            View* view = target.get();
            // Start and length are fractions of the duration, and the three frames meet end to
            // end: 0 to 0.18, 0.18 to 0.66, 0.66 to 1. The tilts are 12 degrees one way, then 24
            // the other.
            ViewAnimation::addKeyframe(0, 0.18, [view] { view->setTransform(AffineTransform::scale(1.15, 1.15).rotatedBy(-pi / 15)); });
            ViewAnimation::addKeyframe(0.18, 0.48, [view] { view->setTransform(AffineTransform::scale(0.65, 0.65).rotatedBy(2 * pi / 15)); });
            ViewAnimation::addKeyframe(0.66, 0.34, [view] { view->setTransform(AffineTransform::identity()); });
        },
        [defaults = &defaults_, key, runs](bool finished) {
            // Captures the store and not the animator, which may be gone by now; the store must
            // live until this runs.
            if (finished) (void)defaults->setInteger(key, runs + 1);
        });
}

}  // namespace kelvra

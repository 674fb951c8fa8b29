#pragma once
// A modal shown as a sheet that slides up from the bottom edge to a fixed height, with rounded top
// corners, and slides back down on dismissal; a downward swipe on the sheet closes it.
//
// The router that presents the sheet makes one animator, keeps it, and hands it out from its
// transitioning delegate for both directions, with `appearing` set for the direction asked for.
// Main thread only.

#include <memory>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/transition.h"

namespace kelvra {

class ViewController;

class KLVSlideupAnimator : public AnimatedTransitioning, public std::enable_shared_from_this<KLVSlideupAnimator> {
public:
    // The map settings sheet: taller when the colour-profile choice is part of it (the A/B flag
    // abSelectColorProfileInSettings).
    static constexpr double kMapSettingsHeight = 260;
    static constexpr double kMapSettingsHeightWithColorProfiles = 335;
    static double mapSettingsHeight(bool abSelectColorProfileInSettings) {
        return abSelectColorProfileInSettings ? kMapSettingsHeightWithColorProfiles : kMapSettingsHeight;
    }

    static std::shared_ptr<KLVSlideupAnimator> initWithMaxHeight(double maxHeight);

    bool appearing = true;
    double duration = 0.15;
    double maxHeight() const { return maxHeight_; }
    // A sheet whose content turned out taller: the height it rises to from now on.
    void setMaxHeight(double maxHeight) { maxHeight_ = maxHeight; }
    // The sheet shown now; nothing after its dismissal was animated.
    std::shared_ptr<ViewController> presentedViewController() const { return presentedViewController_.lock(); }

    double transitionDuration(const TransitionContext* context) const override;
    // Appearing: the incoming view starts just below the main screen's bottom edge B and rises to
    // B − maxHeight (ease out); dismissing: the outgoing view falls back to B (ease in).
    void animateTransition(TransitionContext& context) override;
    // Dismisses the sheet, animated, when it is still alive.
    void closePresentedViewController();

    struct Key {};
    KLVSlideupAnimator(Key, double maxHeight) : maxHeight_(maxHeight) {}

private:
    double maxHeight_;
    std::weak_ptr<ViewController> presentedViewController_;
};

}  // namespace kelvra

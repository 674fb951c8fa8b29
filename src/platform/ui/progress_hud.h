#pragma once
// The progress HUD: a rounded, light grey bezel in the middle of a host view holding a spinner (or
// a view of the caller's) and up to two texts. The HUD covers the whole host view and takes its
// touches while it is up. Showing fades it in, hiding fades it out (0.3 s each, on the clock) and
// then takes it off its host; a hide may wait a given time first. All HUDs of a host view can be
// hidden with one call. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

class Timer;

class ProgressHUD : public View {
public:
    enum class Mode {
        Indeterminate,  // the spinner
        CustomView,     // customView() in place of the spinner
        Text,           // texts only
    };

    explicit ProgressHUD(const Rect& frame = Rect());
    ~ProgressHUD() override;

    // A new HUD over the whole of `view`, added to it and shown.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(View& view, bool animated);
    // Hides the HUD added last to `view`; false when it has none.
    static bool hideHUDForView(View& view, bool animated);
    // Hides every HUD of `view`; returns how many.
    static std::size_t hideAllHUDsForView(View& view, bool animated);
    // The HUDs of `view` (its direct subviews) that are not hiding, in the order they were added.
    static std::vector<std::shared_ptr<ProgressHUD>> HUDsForView(View& view);

    void showAnimated(bool animated);
    // Fades out (animated) or goes at once; then leaves its superview and calls the completion
    // block. A pending delayed hide is called off.
    void hideAnimated(bool animated);
    // The same after `delay` seconds on the main queue (0 or less: now).
    void hideAnimated(bool animated, double delay);
    // Between a hide and the moment the HUD has gone: true.
    bool isHiding() const { return hiding_; }
    // Set once the HUD has gone.
    bool isFinished() const { return finished_; }

    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    // The main text (bold 16) and the details text (bold 12, several lines) under the spinner.
    Label& label() { return *label_; }
    Label& detailsLabel() { return *detailsLabel_; }
    View& bezelView() { return *bezel_; }
    ActivityIndicator& indicator() { return *indicator_; }

    // Runs once the HUD has gone (after a hide).
    void setCompletionBlock(std::function<void()> block) { completion_ = std::move(block); }

    void layoutSubviews() override;
    std::string debugName() const override { return "ProgressHUD"; }

    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kMargin = 20;
    static constexpr double kPadding = 4;
    static constexpr double kCornerRadius = 5;

private:
    void finish();
    void cancelDelayedHide();

    Mode mode_ = Mode::Indeterminate;
    bool hiding_ = false;
    bool finished_ = false;
    std::shared_ptr<View> bezel_;
    std::shared_ptr<ActivityIndicator> indicator_;
    std::shared_ptr<View> customView_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<Timer> delayedHide_;
    std::function<void()> completion_;
};

}  // namespace kelvra

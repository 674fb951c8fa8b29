#pragma once
// A short red banner with up to two lines of white text that drops down just below the status bar,
// stays for three seconds and slides back up; a tap on it runs a block and closes it at once. A
// banner is shown and hidden once. A second banner shown while one is up lies on top of the first
// at the same place. Main thread only; the timed hide runs on the main queue and keeps the banner
// alive until then.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

class YQAlertView : public View {
public:
    explicit YQAlertView(const Rect& frame = Rect());

    // A banner as wide as `view` and 48 high, added to it and shown.
    static std::shared_ptr<YQAlertView> showInView(View& view, const std::string& text, std::function<void()> tapBlock);

    std::string text() const { return label_->text(); }
    void setText(const std::string& text);
    void setTapBlock(std::function<void()> block) { tapBlock_ = std::move(block); }
    bool isHiding() const { return isHiding_; }
    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<Label>& label() const { return label_; }

    // Places the banner under the status bar, slides the strip down (0.2 s) and queues the hide
    // 3 s later.
    void show();
    // Once: slides the strip up (0.2 s), then leaves the superview.
    void hide();
    // The strip's tap: the block, then hide.
    void didTap();

    void layoutSubviews() override;
    std::string debugName() const override { return "YQAlertView"; }

    static constexpr double kHeight = 48;
    static constexpr double kSlideDuration = 0.2;
    static constexpr double kShowTime = 3;

private:
    std::function<void()> tapBlock_;
    bool isHiding_ = false;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<Label> label_;
};

}  // namespace kelvra

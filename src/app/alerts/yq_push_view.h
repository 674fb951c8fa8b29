#pragma once
// The banner of a push received while the application is in the foreground: a dark strip with
// the push's title and body that slides down from the top of the window, stays five seconds and
// slides back up. A tap hides it and runs its action; an upward swipe only hides it. A touch that
// begins anywhere else in the window also hides it (and goes on to the view under it), so the
// navigation bar it lies over is usable again at once. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/view.h"

namespace kelvra {

class Label;
class Window;

class YQPushView : public View {
public:
    using Text = std::optional<std::string>;
    static constexpr double kMinimumHeight = 80;
    static constexpr double kShowDuration = 0.35;
    static constexpr double kHideDuration = 0.15;
    static constexpr double kVisibleSeconds = 5;

    YQPushView();

    // Shows a banner in the application delegate's window (the key window without one).
    static std::shared_ptr<YQPushView> showPushWithTitle(const Text& title, const Text& body,
                                                         std::function<void()> tapBlock);
    // Adds `view` as the topmost subview of `window` and shows it.
    static void showView(const std::shared_ptr<YQPushView>& view, const std::shared_ptr<Window>& window);

    void show();
    void hide();
    void didTap();
    void didSwipe();

    const std::function<void()>& tapBlock() const { return tapBlock_; }
    void setTapBlock(std::function<void()> block) { tapBlock_ = std::move(block); }
    Label& titleLabel() const { return *titleLabel_; }
    Label& bodyLabel() const { return *bodyLabel_; }

    // The given width; height max(80, title + 4 + body + 40) for the labels at width - 40.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void willMoveToSuperview(View* newSuperview) override;
    // Outside the banner: hides it and finds nothing, so the touch reaches the views below.
    View* hitTest(Point point, const Event* event) override;

private:
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> bodyLabel_;
    std::function<void()> tapBlock_;
    bool hiding_ = false;
};

}  // namespace kelvra

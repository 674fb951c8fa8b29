#pragma once
// The banner of a push received while the application is in the foreground: a dark strip with
// the push's title and body that slides down from under the top bar (the status area and the open
// screen's navigation bar, so their back button and title stay in sight), stays five seconds and
// slides back up. A tap hides it and runs its action; an upward swipe only hides it. A touch that
// begins anywhere else in the window hides it and goes no further, so dismissing the banner never
// acts on the screen below. Main thread only.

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

    // Places the banner at topInContainer of its superview, lays a transparent shield over the rest
    // of the superview (right under the banner; it takes the next touch elsewhere and hides the
    // banner) and slides the strip in; five seconds later it hides. hide() slides the strip out,
    // then removes banner and shield; it runs once.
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
    // The strip that slides inside the banner's frame (the banner clips it to that frame).
    View& contentView() const { return *contentView_; }
    bool isHiding() const { return hiding_; }

    // Where a banner shown in `container` (a window) has its top: below the status area and below
    // a standard bar under it, lower still where a shown navigation bar at the top ends lower.
    static double topInContainer(const View& container);

private:
    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> shield_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> bodyLabel_;
    std::function<void()> tapBlock_;
    bool hiding_ = false;
};

}  // namespace kelvra

#pragma once
// Pull to refresh, as the phone's refresh control: set on a scroll view, it sits above the top of
// the content. Pulling the content down further than `kTriggerDistance` beyond its resting top
// while dragging starts refreshing and sends a value-changed event; when the finger lifts, the
// scroll view keeps the control's height as extra top inset, so that the spinner stays in view,
// until `endRefreshing` gives the space back (the content slides up when it showed the spinner).
// `beginRefreshing` starts it from code, without an event. Main thread only.

#include <memory>

#include "platform/ui/control.h"
#include "platform/ui/display_link.h"

namespace kelvra {

class ScrollView;

class RefreshControl : public Control {
public:
    static constexpr double kHeight = 60;
    static constexpr double kTriggerDistance = 80;

    RefreshControl();
    ~RefreshControl() override;

    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing();
    void endRefreshing();
    // How far the pull has come towards starting a refresh (0 to 1).
    double pullProgress() const { return progress_; }
    Color spinnerColor() const { return spinnerColor_; }
    void setSpinnerColor(const Color& color);

    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "RefreshControl"; }

private:
    friend class ScrollView;
    void scrollViewDidScroll(ScrollView& scrollView);
    void scrollViewDidEndDragging(ScrollView& scrollView);
    void startSpinning();
    void stopSpinning();
    double pullDistance(const ScrollView& scrollView) const;

    ScrollView* scrollView_ = nullptr;
    bool refreshing_ = false;
    double progress_ = 0;
    double spinStart_ = 0;
    Color spinnerColor_ = Color::withWhite(0.45);
    std::shared_ptr<DisplayLink> spin_;
};

}  // namespace kelvra

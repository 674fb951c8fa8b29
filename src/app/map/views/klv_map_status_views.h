#pragma once
// Small pieces of the map screen: the loading bar of the forecast field, the transparent layer
// over the map that holds the pin popup, the "Offline" badge and the count of live map screens.
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/label.h"

namespace kelvra {

// A dark rounded plate with a thin outlined bar, filled from the left by `progress`, over a line
// of text.
class ZTMLoadingView : public View {
public:
    explicit ZTMLoadingView(const Rect& frame = Rect());

    double progress() const { return progress_; }
    // 0 to 1; lays out again.
    void setProgress(double progress);
    std::string loadingDescription() const { return loadingLabelView_->text(); }
    void setLoadingDescription(const std::string& description);

    const std::shared_ptr<Label>& loadingLabelView() const { return loadingLabelView_; }
    const std::shared_ptr<View>& loadingContainerView() const { return loadingContainerView_; }
    const std::shared_ptr<View>& loadingProgressView() const { return loadingProgressView_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "ZTMLoadingView"; }

private:
    double progress_ = 0;
    std::shared_ptr<Label> loadingLabelView_;
    std::shared_ptr<View> loadingContainerView_;
    std::shared_ptr<View> loadingProgressView_;
};

// A layer over the map that takes no touches itself: they reach the map below, while its
// subviews (the pin popup) keep theirs.
class ZTMMapOverlayView : public View {
public:
    using View::View;
    View* hitTest(Point point, const Event* event) override;
    std::string debugName() const override { return "ZTMMapOverlayView"; }
};

// A red dot and "Offline" on a dark rounded plate.
class KLVOfflineStatusView : public View {
public:
    explicit KLVOfflineStatusView(const Rect& frame = Rect());

    const std::shared_ptr<View>& redDotView() const { return redDotView_; }
    const std::shared_ptr<Label>& statusLabel() const { return statusLabel_; }
    EdgeInsets contentInsets() const { return contentInsets_; }
    double dotSize() const { return dotSize_; }

    // The text's size in the room left by the insets and the dot, plus those.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVOfflineStatusView"; }

private:
    // The room for the text in a width.
    double textRoom(double width) const;

    std::shared_ptr<View> redDotView_;
    std::shared_ptr<Label> statusLabel_;
    EdgeInsets contentInsets_ = EdgeInsets(3, 10, 3, 10);
    double dotSize_ = 4;
};

// How many map screens are alive; a second one at a time is reported as a fault.
class KLVMapViewControllerCounter {
public:
    // Called by every map screen when it is made: counts it, and when another one was alive
    // already, writes a warning to the log and reports "More than 1 mapViewControllers!" to the
    // crash reporter.
    static void increaseMapViewControllerCounter();
    // Called when a map screen goes away.
    static void decreaseMapViewControllerCounter();
    static int count();
};

}  // namespace kelvra

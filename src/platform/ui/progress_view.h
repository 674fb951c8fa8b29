#pragma once
// A thin bar that fills from the left with the progress (0 … 1) in the tint colour over a track.
// The animated form moves the bar through the view's animatable value "progress". Main thread only.

#include <optional>

#include "platform/ui/view.h"

namespace kelvra {

class ProgressView : public View {
public:
    ProgressView();

    float progress() const { return progress_; }
    void setProgress(float progress, bool animated = false);
    // The tint colour when unset.
    std::optional<Color> progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::optional<Color> color);
    // A light grey when unset.
    std::optional<Color> trackTintColor() const { return trackTint_; }
    void setTrackTintColor(std::optional<Color> color);

    Size sizeThatFits(Size size) const override { return Size(size.width, 2); }
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "ProgressView"; }

private:
    float progress_ = 0;
    std::optional<Color> progressTint_;
    std::optional<Color> trackTint_;
};

}  // namespace kelvra

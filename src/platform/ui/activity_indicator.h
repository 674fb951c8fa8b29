#pragma once
// The spinning wheel: twelve spokes whose brightness runs round once a second while animating
// (redrawn on the display link, so a virtual clock steps it). Medium is 20 points, large 37. With
// hidesWhenStopped (the default) a stopped indicator is hidden.

#include <memory>
#include <optional>

#include "platform/ui/view.h"

namespace kelvra {

class DisplayLink;

class ActivityIndicator : public View {
public:
    enum class Style { Medium, Large };

    explicit ActivityIndicator(Style style = Style::Medium);
    ~ActivityIndicator() override;

    Style style() const { return style_; }
    void setStyle(Style style);
    // Grey by default.
    Color color() const { return color_.value_or(Color(0.24, 0.24, 0.26, 0.6)); }
    void setColor(std::optional<Color> color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // The spoke drawn brightest now (0 at the top, clockwise).
    int leadingSpoke() const;

    Size sizeThatFits(Size size) const override;
    void didMoveToWindow() override;
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "ActivityIndicator"; }

private:
    void updateLink();

    Style style_;
    std::optional<Color> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    double startTime_ = 0;
    std::shared_ptr<DisplayLink> link_;
};

}  // namespace kelvra

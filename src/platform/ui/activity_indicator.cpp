/*
 * Draws the wheel from the clock rather than from a frame counter: each redraw works out the
 * leading spoke from the time since startAnimating, so late or dropped frames do not slow it.
 * Starting, stopping and moving between windows all end in updateLink, which makes or drops the
 * display link that asks for the redraws.
 */
#include "platform/ui/activity_indicator.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/clock.h"
#include "platform/graphics/path.h"
#include "platform/ui/display_link.h"

namespace kelvra {

ActivityIndicator::ActivityIndicator(Style style) : style_(style) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    const double d = style == Style::Large ? 37 : 20;
    setFrame(Rect(0, 0, d, d));
    setHidden(true);
}

ActivityIndicator::~ActivityIndicator() {
    if (link_) link_->invalidate();
}

void ActivityIndicator::setStyle(Style style) {
    style_ = style;
    setNeedsDisplay();
}

void ActivityIndicator::setColor(std::optional<Color> color) {
    color_ = color;
    setNeedsDisplay();
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While the wheel turns only the flag changes; stopAnimating applies it later.
    if (!animating_) setHidden(hides);
}

void ActivityIndicator::startAnimating() {
    if (animating_) return;
    animating_ = true;
    startTime_ = Clock::current().monotonic();
    setHidden(false);
    updateLink();
    setNeedsDisplay();
}

void ActivityIndicator::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    updateLink();
    if (hidesWhenStopped_) setHidden(true);
    setNeedsDisplay();
}

int ActivityIndicator::leadingSpoke() const {
    if (!animating_) return 0;
    const double elapsed = Clock::current().monotonic() - startTime_;
    // Twelve steps a second: after 1.3 s, 15.6 is floored to 15, and 15 % 12 gives spoke 3.
    return static_cast<int>(std::floor(elapsed * 12)) % 12;
}

void ActivityIndicator::didMoveToWindow() { updateLink(); }

// The display link runs only while animating in a window.
void ActivityIndicator::updateLink() {
    const bool wanted = animating_ && window();
    if (wanted && !link_) {
        // The callback holds the view weakly, so the link does not keep it alive.
        std::weak_ptr<View> weak = sharedFromThis();
        link_ = DisplayLink::create([weak](DisplayLink&) {
            if (auto self = weak.lock()) self->setNeedsDisplay();
        });
        link_->setPreferredFramesPerSecond(12);
        link_->addToMainRunLoop();
    } else if (!wanted && link_) {
        link_->invalidate();
        link_.reset();
    }
}

Size ActivityIndicator::sizeThatFits(Size) const {
    const double d = style_ == Style::Large ? 37 : 20;
    return Size(d, d);
}

void ActivityIndicator::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const Rect b = bounds();
    const double r = std::min(b.size.width, b.size.height) / 2;
    const double inner = r * 0.45, width = r * (style_ == Style::Large ? 0.16 : 0.2);
    const int lead = leadingSpoke();
    c->setLineCap(LineCap::Round);
    c->setLineWidth(width);
    for (int i = 0; i < 12; ++i) {
        const double angle = i * std::numbers::pi / 6;
        // Steps since the lead passed this spoke; adding 12 keeps the remainder from going
        // negative. With lead 2, spoke 11 is (2 - 11 + 12) % 12 = 3 behind and gets 1 - 3/14,
        // about 0.79 of the alpha; the faintest, 11 behind, still gets about 0.21.
        const int behind = (lead - i + 12) % 12;
        c->setStrokeColor(color().withAlpha(color().alpha * (animating_ ? 1.0 - behind / 14.0 : 0.5)));
        // The cosine is negated because y grows downwards: angle 0 points to the top and larger
        // angles go clockwise.
        const double s = std::sin(angle), co = -std::cos(angle);
        // The outer end stops half a line width short of the radius, which leaves room for the
        // round cap.
        c->strokeLine(Point(b.midX() + s * inner, b.midY() + co * inner),
                      Point(b.midX() + s * (r - width / 2), b.midY() + co * (r - width / 2)));
    }
}

}  // namespace kelvra

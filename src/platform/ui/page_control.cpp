/*
 * Keeps a page count and a current index and draws one dot for each page. Geometry starts in
 * sizeForNumberOfPages, dotRect centres that width in the bounds, and both drawing and tap
 * handling read dotRect, so what is seen and what is tapped agree. Only a tap sends ValueChanged;
 * the setters just ask for a redraw.
 */
#include "platform/ui/page_control.h"

#include <algorithm>

#include "platform/ui/touch.h"

namespace kelvra {

void PageControl::setNumberOfPages(int pages) {
    pages_ = std::max(0, pages);
    // The inner max keeps the upper bound at 0 with no pages, as clamp needs low <= high. Going
    // from 5 pages to 3 moves index 4 to 2.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(std::optional<Color> color) {
    dotColor_ = color;
    setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(std::optional<Color> color) {
    currentColor_ = color;
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) {
    if (pages <= 0) return Size(0, 37);
    // Three pages: 3 * 16 - 9 = 39, from the first dot's left edge to the last one's right.
    return Size(pages * kDotSpacing - (kDotSpacing - kDotSize), 37);
}

Rect PageControl::dotRect(int page) const {
    const Rect b = bounds();
    const double width = sizeForNumberOfPages(pages_).width;
    const double x = b.midX() - width / 2 + page * kDotSpacing;
    return Rect(x, b.midY() - kDotSize / 2, kDotSize, kDotSize);
}

void PageControl::endTracking(const Touch* touch, const Event*) {
    if (!touch || pages_ <= 1) return;
    const Point p = touch->locationInView(this);
    if (!bounds().contains(p)) return;
    // A tap exactly on the centre counts as forward.
    const double centre = dotRect(current_).midX();
    const int next = p.x < centre ? current_ - 1 : current_ + 1;
    if (next < 0 || next >= pages_) return;
    // Holds this control alive in case an action handler drops the last other reference to it.
    auto keep = sharedFromThis();
    current_ = next;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void PageControl::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c || pages_ == 0 || (hidesForSinglePage_ && pages_ == 1)) return;
    for (int i = 0; i < pages_; ++i) {
        c->setFillColor(i == current_ ? currentPageIndicatorTintColor() : pageIndicatorTintColor());
        c->fillEllipse(dotRect(i));
    }
}

}  // namespace kelvra

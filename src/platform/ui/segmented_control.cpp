/*
 * Shows a row of segments held in a vector, with one selected index beside it. Geometry is not
 * stored: segmentRects works it out from the bounds and the segments, and both drawing and hit
 * testing use it, so a tap meets the segment that is seen there. Inserting and removing shift the
 * selected index so that it stays with its segment. A tap arrives in endTracking, which changes
 * the selection before it tells the listeners.
 */
#include "platform/ui/segmented_control.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/path.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/button.h"
#include "platform/ui/touch.h"

namespace kelvra {

namespace {
constexpr double kHeight = 32;
// Added on both sides of the content, so an automatic segment asks for its content width plus 24.
constexpr double kSegmentPadding = 12;
}  // namespace

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) {
    // Each title goes in at the current end, which keeps the order of the vector. No segment is
    // selected afterwards.
    for (std::size_t i = 0; i < titles.size(); ++i) insertSegmentWithTitle(titles[i], static_cast<int>(i));
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, int index) {
    Segment s;
    s.title = title;
    // An index equal to the count is allowed and appends; one outside the range goes to the nearer
    // end.
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, s);
    // With segment 1 selected, an insert at 0 or 1 moves the selection to 2, while one at 2 leaves
    // it alone. kNoSegment is below every valid index and so stays as it is.
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithImage(const Image& image, int index) {
    Segment s;
    s.image = image;
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, s);
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeSegment(int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments_.erase(segments_.begin() + index);
    // The selection does not pass to a neighbour when its segment goes. With segment 2 selected,
    // removing segment 0 makes it 1.
    if (selected_ == index) selected_ = kNoSegment;
    else if (selected_ > index) --selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = kNoSegment;
    setNeedsDisplay();
}

// Leaves the segment's image in place; while there is one, it is drawn and measured instead of the
// title.
void SegmentedControl::setTitle(std::optional<std::string> title, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[static_cast<std::size_t>(segment)].title = std::move(title);
    setNeedsDisplay();
}

std::optional<std::string> SegmentedControl::titleForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return std::nullopt;
    return segments_[static_cast<std::size_t>(segment)].title;
}

void SegmentedControl::setImage(std::optional<Image> image, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[static_cast<std::size_t>(segment)].image = std::move(image);
    setNeedsDisplay();
}

std::optional<Image> SegmentedControl::imageForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return std::nullopt;
    return segments_[static_cast<std::size_t>(segment)].image;
}

void SegmentedControl::setEnabledForSegment(bool enabled, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[static_cast<std::size_t>(segment)].enabled = enabled;
    setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegment(int segment) const {
    return segment >= 0 && segment < numberOfSegments() && segments_[static_cast<std::size_t>(segment)].enabled;
}

void SegmentedControl::setWidth(double width, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    // A negative width becomes 0, which means automatic.
    segments_[static_cast<std::size_t>(segment)].width = std::max(0.0, width);
    setNeedsDisplay();
}

double SegmentedControl::widthForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return 0;
    return segments_[static_cast<std::size_t>(segment)].width;
}

void SegmentedControl::setApportionsSegmentWidthsByContent(bool apportions) {
    apportions_ = apportions;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // An index out of range clears the selection instead of being clamped. No ValueChanged is sent
    // from here; that is left to taps.
    if (index < kNoSegment || index >= numberOfSegments()) index = kNoSegment;
    selected_ = index;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentTintColor(std::optional<Color> color) {
    selectedTint_ = color;
    setNeedsDisplay();
}

void SegmentedControl::setTitleTextAttributes(const TextAttributes& attributes, unsigned state) {
    titleAttributes_[state] = attributes;
    setNeedsDisplay();
}

TextAttributes SegmentedControl::titleTextAttributes(unsigned state) const {
    TextAttributes a;
    a.font = Font::systemFont(13, state == ControlState::Selected ? FontWeight::Semibold : FontWeight::Regular);
    a.foregroundColor = Color::blackColor();
    // Merged from the general to the specific: the defaults, then Normal, then the state's own.
    // What is set for Normal therefore reaches Selected too, unless Selected sets it again.
    if (auto it = titleAttributes_.find(ControlState::Normal); it != titleAttributes_.end()) a.merge(it->second);
    if (state != ControlState::Normal) {
        if (auto it = titleAttributes_.find(state); it != titleAttributes_.end()) a.merge(it->second);
    }
    return a;
}

void SegmentedControl::setBackgroundImage(std::optional<Image> image, unsigned state) {
    if (image) backgroundImages_[state] = std::move(*image);
    else backgroundImages_.erase(state);
    setNeedsDisplay();
}

std::optional<Image> SegmentedControl::backgroundImage(unsigned state) const {
    auto it = backgroundImages_.find(state);
    return it == backgroundImages_.end() ? std::nullopt : std::optional<Image>(it->second);
}

void SegmentedControl::setDividerImage(std::optional<Image> image, unsigned leftState, unsigned rightState) {
    // The key is an ordered pair, so the border with the selected segment on its left and the one
    // with it on its right need an entry each.
    if (image) dividerImages_[{leftState, rightState}] = std::move(*image);
    else dividerImages_.erase({leftState, rightState});
    setNeedsDisplay();
}

std::optional<Image> SegmentedControl::dividerImage(unsigned leftState, unsigned rightState) const {
    auto it = dividerImages_.find({leftState, rightState});
    return it == dividerImages_.end() ? std::nullopt : std::optional<Image>(it->second);
}

AttributedString SegmentedControl::titleText(const Segment& segment, bool selected) const {
    return AttributedString(segment.title.value_or(""), titleTextAttributes(selected ? ControlState::Selected : ControlState::Normal));
}

Size SegmentedControl::contentSize(const Segment& segment) const {
    if (segment.image) return segment.image->size();
    // Measured with the selected attributes whether or not the segment is selected, so that widths
    // do not change as the selection moves.
    const AttributedString t = titleText(segment, true);
    return t.empty() ? Size() : measureText(t, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
}

std::vector<Rect> SegmentedControl::segmentRects() const {
    std::vector<Rect> rects;
    const Rect b = bounds();
    const std::size_t n = segments_.size();
    if (n == 0) return rects;
    double fixed = 0;
    std::size_t automatic = 0;
    double contentTotal = 0;
    // The first pass sums the given widths and the padded content of the automatic segments; the
    // second needs both totals to share out what is left.
    for (const Segment& s : segments_) {
        if (s.width > 0) fixed += s.width;
        else {
            ++automatic;
            contentTotal += contentSize(s).width + 2 * kSegmentPadding;
        }
    }
    // When the given widths exceed the bounds, nothing is left: automatic segments get zero width
    // and the others run past the right edge.
    const double rest = std::max(0.0, b.size.width - fixed);
    double x = b.origin.x;
    for (const Segment& s : segments_) {
        double w = s.width;
        if (w <= 0) {
            // With 300 points, one segment fixed at 60 and two with contents 36 and 76, rest is
            // 240 and the padded contents are 60 and 100. In proportion they get 240 * 60 / 160 =
            // 90 and 150; otherwise 120 each. The count is at least 1 here, since this segment was
            // counted above.
            w = apportions_ && contentTotal > 0 ? rest * (contentSize(s).width + 2 * kSegmentPadding) / contentTotal
                                                : rest / static_cast<double>(automatic);
        }
        rects.emplace_back(x, b.origin.y, w, b.size.height);
        x += w;
    }
    return rects;
}

int SegmentedControl::segmentAtPoint(Point p) const {
    const auto rects = segmentRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // The left and top edges belong to a segment, the right and bottom ones do not, so a point
        // on a shared border hits the segment to its right.
        if (p.x >= rects[i].minX() && p.x < rects[i].maxX() && p.y >= rects[i].minY() && p.y < rects[i].maxY()) return static_cast<int>(i);
    }
    return kNoSegment;
}

Size SegmentedControl::sizeThatFits(Size) const {
    double widest = 0, total = 0;
    for (const Segment& s : segments_) {
        const double w = s.width > 0 ? s.width : contentSize(s).width + 2 * kSegmentPadding;
        widest = std::max(widest, w);
        total += w;
    }
    // Equal shares must each hold the widest segment: widths of 50, 70 and 90 ask for 3 * 90 =
    // 270, but for 210 when apportioned by content.
    return Size(std::ceil(apportions_ ? total : widest * static_cast<double>(segments_.size())), kHeight);
}

void SegmentedControl::endTracking(const Touch* touch, const Event*) {
    if (!touch) return;
    const int i = segmentAtPoint(touch->locationInView(this));
    if (i == kNoSegment || !isEnabledForSegment(i)) return;
    // A listener may drop the last outside reference to this control; holding one here keeps the
    // members valid for the lines after the send.
    auto keep = sharedFromThis();
    selected_ = i;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
    // Cleared after the send, so that listeners can still read which segment was tapped.
    if (momentary_) selected_ = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const Rect b = bounds();
    const auto normalBackground = backgroundImage(ControlState::Normal);
    const auto selectedBackground = backgroundImage(ControlState::Selected);
    if (normalBackground) {
        c->drawImage(*normalBackground, b);
    } else {
        c->setFillColor(Color(0.46, 0.46, 0.5, 0.12));
        c->fillPath(Path::roundedRect(b, 8.91));
    }
    const auto rects = segmentRects();
    auto stateOf = [&](std::size_t i) {
        return static_cast<int>(i) == selected_ ? ControlState::Selected : ControlState::Normal;
    };
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool selected = static_cast<int>(i) == selected_;
        const Rect r = rects[i];
        if (selected && selectedBackground) {
            c->drawImage(*selectedBackground, r);
        } else if (selected && !normalBackground) {
            // The shadow is set inside a save and restore so that it does not carry over to the
            // dividers and titles drawn next.
            c->save();
            c->setShadow(Size(0, 3), 8, Color(0, 0, 0, 0.12));
            c->setFillColor(selectedTint_.value_or(Color::whiteColor()));
            c->fillPath(Path::roundedRect(r.insetBy(2, 2), 6.93));
            c->restore();
        }
        // The last segment has no divider after it.
        if (i + 1 < rects.size()) {
            if (auto divider = dividerImage(stateOf(i), stateOf(i + 1))) {
                const double w = divider->size().width;
                c->drawImage(*divider, Rect(r.maxX() - w / 2, r.minY(), w, r.size.height));
            } else if (!normalBackground && !selected && static_cast<int>(i + 1) != selected_) {
                c->setFillColor(Color(0.24, 0.24, 0.26, 0.3));
                c->fillRect(Rect(r.maxX() - 0.5, r.minY() + 8, 1, r.size.height - 16));
            }
        }
        const Segment& s = segments_[i];
        // Disabling either the segment or the whole control dims the content.
        const double alpha = s.enabled && isEnabled() ? 1.0 : 0.35;
        if (s.image) {
            const Size is = s.image->size();
            const Rect ir(r.midX() - is.width / 2, r.midY() - is.height / 2, is.width, is.height);
            c->drawImage(s.image->tinted(Color::blackColor()), ir, BlendMode::Normal, alpha);
        } else if (s.title) {
            AttributedString t = titleText(s, selected);
            const TextLayoutOptions one{1, LineBreakMode::TruncatingTail, 0};
            // Keeps 6 points free on each side, so a segment 80 wide gives its title 68 before the
            // tail is truncated.
            const double inner = std::max(0.0, r.size.width - 2 * 6);
            const TextMetrics m = measureText(t, Size(inner, kUnlimitedTextExtent), one);
            c->save();
            c->setAlpha(alpha);
            // Centred by its measured size; the box is one point wider than the measured text.
            c->drawText(t, Rect(r.midX() - m.size.width / 2, r.midY() - m.size.height / 2, m.size.width + 1, m.size.height), one);
            c->restore();
        }
    }
}

}  // namespace kelvra

/*
 * Shows and edits a multi-line text that scrolls vertically inside its bounds. Keys reach the
 * editor only while editing_ is set, and the hooks installed in setUp turn its results into
 * redraws, scrolling, delegate calls and notifications. Drawing, caret placement and hit testing
 * lay out the same shownText at layoutWidth with unlimited height, and must go on doing so to
 * agree. Layout coordinates start at the text's top left; insets, padding and offsetY_ turn them
 * into view coordinates. The view must be owned by a shared pointer, because the editing callbacks
 * call sharedFromThis.
 */
#include "platform/ui/text_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/touch.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

namespace {
constexpr double kCaretWidth = 2;
}

TextView::TextView() : TextContentHolder(Font::systemFont(12)) { setUp(); }

TextView::TextView(const Rect& frame) : View(frame), TextContentHolder(Font::systemFont(12)) { setUp(); }

TextView::~TextView() = default;

void TextView::setUp() {
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);
    editor_.multiline = true;
    editor_.shouldChange = [this](TextRange range, const std::string& replacement) {
        auto d = delegate();
        return !d || d->shouldChangeTextInRange(*this, range, replacement);
    };
    editor_.didChange = [this] {
        contentChanged();
        // Holds the view through the delegate call, which may drop the last other reference, and
        // goes out with the notification.
        auto keep = std::static_pointer_cast<TextView>(sharedFromThis());
        if (auto d = delegate()) d->textViewDidChange(*this);
        NotificationCenter::defaultCenter().post(TextViewNotification::DidChange, keep);
    };
    editor_.didChangeSelection = [this] {
        typingFollowsSelection();
        // At rest the selection moves without scrolling (a program's change of the text).
        if (editing_) scrollRangeToVisible(editor_.selectedRange());
        setNeedsDisplay();
        if (auto d = delegate()) d->textViewDidChangeSelection(*this);
    };
    editor_.verticalMove = [this](std::size_t position, bool up) -> std::optional<std::size_t> {
        const AttributedString shown = shownText();
        if (shown.empty()) return std::nullopt;
        const Size box(layoutWidth(), kUnlimitedTextExtent);
        // The namespace is needed: the member of the same name would hide the free function, and
        // it answers in view coordinates.
        const Rect caret = kelvra::caretRectForPosition(shown, box, {}, position);
        const double y = up ? caret.origin.y - 1 : caret.maxY() + 1;
        if (y < 0 || y >= measureText(shown, box).size.height) return std::nullopt;
        return positionForPoint(shown, box, {}, Point(caret.origin.x, y));
    };
}

void TextView::textContentDidChange(TextChange change) {
    if (change == TextChange::Look) {
        setNeedsDisplay();
        return;
    }
    contentChanged();
    settleOffset();
}

void TextView::contentChanged() {
    setNeedsDisplay();
    if (YogaLayout* node = existingYoga()) node->markDirty();
}

// Setting the current offset again is not idle, because the limit is worked out anew: at offset
// 200, content shrunk to 150 in a view 100 high leaves 50.
void TextView::settleOffset() {
    if (editing_) {
        // Within the text as it is now, with the caret in view.
        setContentOffsetY(offsetY_);
        scrollRangeToVisible(editor_.selectedRange());
    } else {
        setContentOffsetY(0);
    }
}

void TextView::layoutSubviews() {
    View::layoutSubviews();
    const Size size = bounds().size;
    // Without this test each layout pass would send a view at rest back to the top and lose an
    // offset set by setContentOffsetY.
    if (size == laidOutSize_) return;
    laidOutSize_ = size;
    settleOffset();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
    inset_ = inset;
    contentChanged();
}

void TextView::setLineFragmentPadding(double padding) {
    padding_ = padding;
    contentChanged();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable) resignFirstResponder();
}

double TextView::layoutWidth() const {
    // At least 1, so insets wider than the view never give a zero or negative width. A width of
    // 100 with side insets of 5 and padding of 5 leaves 80.
    return std::max(1.0, bounds().size.width - inset_.left - inset_.right - 2 * padding_);
}

AttributedString TextView::shownText() const {
    // Works on a copy, so attributed_ keeps the paragraph styles it was given.
    AttributedString s = attributed_;
    if (alignment_ != TextAlignment::Natural) {
        ParagraphStyle p;
        p.alignment = alignment_;
        TextAttributes a;
        a.paragraphStyle = p;
        s.addAttributes(a, {0, s.length()});
    }
    return s;
}

double TextView::contentHeight() const {
    const AttributedString shown = shownText();
    // An empty text counts as one line in the typing font, the height its caret has.
    const double h = shown.empty() ? typing_.effectiveFont().lineHeight()
                                   : measureText(shown, Size(layoutWidth(), kUnlimitedTextExtent)).size.height;
    return std::ceil(h + inset_.top + inset_.bottom);
}

void TextView::setContentOffsetY(double offset) {
    const double maxOffset = std::max(0.0, contentHeight() - bounds().size.height);
    offset = std::clamp(offset, 0.0, maxOffset);
    if (offset == offsetY_) return;
    offsetY_ = offset;
    setNeedsDisplay();
}

Rect TextView::caretRectForPosition(std::size_t position) const {
    const AttributedString shown = shownText();
    const Point origin(inset_.left + padding_, inset_.top - offsetY_);
    if (shown.empty()) {
        double x = origin.x;
        if (alignment_ == TextAlignment::Center) x += layoutWidth() / 2;
        if (alignment_ == TextAlignment::Right) x += layoutWidth();
        return Rect(x, origin.y, 0, typing_.effectiveFont().lineHeight());
    }
    Rect caret = kelvra::caretRectForPosition(shown, Size(layoutWidth(), kUnlimitedTextExtent), {}, position);
    // After a final line break the caret stands on the next, empty line.
    if (position >= shown.length() && shown.utf16().back() == u'\n') {
        caret.origin.x = 0;
        caret.origin.y = measureText(shown, Size(layoutWidth(), kUnlimitedTextExtent)).size.height;
        caret.size.height = typing_.effectiveFont().lineHeight();
    }
    return Rect(origin.x + caret.origin.x, origin.y + caret.origin.y, 0, caret.size.height);
}

void TextView::scrollRangeToVisible(TextRange range) {
    // Only the end of the range is brought into view. In a view 100 high with a bottom inset of 8,
    // a caret ending at 112 adds 112 + 8 - 100 = 20 to the offset.
    const Rect caret = caretRectForPosition(range.end());
    const double h = bounds().size.height;
    if (caret.maxY() + inset_.bottom > h) setContentOffsetY(offsetY_ + caret.maxY() + inset_.bottom - h);
    if (caret.origin.y - inset_.top < 0) setContentOffsetY(offsetY_ + caret.origin.y - inset_.top);
}

Size TextView::sizeThatFits(Size size) const {
    // A zero, negative or infinite width falls back to the current one. The text width is worked
    // out here because layoutWidth knows only the bounds.
    const double width = size.width > 0 && std::isfinite(size.width) ? size.width : bounds().size.width;
    const double lw = std::max(1.0, width - inset_.left - inset_.right - 2 * padding_);
    const AttributedString shown = shownText();
    const double h = shown.empty() ? typing_.effectiveFont().lineHeight() : measureText(shown, Size(lw, kUnlimitedTextExtent)).size.height;
    return Size(width, std::ceil(h + inset_.top + inset_.bottom));
}

void TextView::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const Point origin(inset_.left + padding_, inset_.top - offsetY_);
    const double width = layoutWidth();
    const AttributedString shown = shownText();
    if (shown.empty()) {
        if (placeholder_ && !placeholder_->empty()) {
            const AttributedString p = styledPlaceholder();
            const double h = measureText(p, Size(width, kUnlimitedTextExtent)).size.height;
            c->drawText(p, Rect(origin.x, origin.y, width, h));
        }
    } else {
        const TextRange s = editor_.selectedRange();
        if (editing_ && s.length > 0) {
            // The selection, line by line.
            c->setFillColor(tintColor().withAlpha(0.25));
            const Rect a = caretRectForPosition(s.location);
            const Rect e = caretRectForPosition(s.end());
            // Tops less than half a point apart count as one line. Otherwise the first line is
            // filled to the right edge, the lines between in full and the last up to the end; when
            // the last starts where the first stops, the middle height is 0.
            if (std::abs(a.origin.y - e.origin.y) < 0.5) {
                c->fillRect(Rect(a.origin.x, a.origin.y, e.origin.x - a.origin.x, a.size.height));
            } else {
                c->fillRect(Rect(a.origin.x, a.origin.y, origin.x + width - a.origin.x, a.size.height));
                c->fillRect(Rect(origin.x, a.maxY(), width, e.origin.y - a.maxY()));
                c->fillRect(Rect(origin.x, e.origin.y, e.origin.x - origin.x, e.size.height));
            }
        }
        const double h = measureText(shown, Size(width, kUnlimitedTextExtent)).size.height;
        c->drawText(shown, Rect(origin.x, origin.y, width, h));
    }
    if (editing_ && editor_.selectedRange().length == 0) {
        const Rect caret = caretRectForPosition(editor_.selectedRange().location);
        c->setFillColor(tintColor());
        c->fillRect(Rect(caret.origin.x, caret.origin.y, kCaretWidth, caret.size.height));
    }
}

bool TextView::canBecomeFirstResponder() {
    if (!editable_) return false;
    auto d = delegate();
    return !d || d->textViewShouldBeginEditing(*this);
}

bool TextView::canResignFirstResponder() {
    auto d = delegate();
    return !d || d->textViewShouldEndEditing(*this);
}

void TextView::didBecomeFirstResponder() {
    auto keep = std::static_pointer_cast<TextView>(sharedFromThis());
    // Set before the delegate and observers are told, so they already see isEditing as true.
    editing_ = true;
    // In an empty text typing starts from the default font and colour, replacing typing attributes
    // set before editing began.
    typing_ = attributed_.empty() ? defaults_ : typing_;
    scrollRangeToVisible(editor_.selectedRange());
    setNeedsDisplay();
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewNotification::DidBeginEditing, keep);
}

void TextView::didResignFirstResponder() {
    auto keep = std::static_pointer_cast<TextView>(sharedFromThis());
    editing_ = false;
    setNeedsDisplay();
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewNotification::DidEndEditing, keep);
}

bool TextView::handleKeyPress(const KeyPress& event) {
    if (!editing_) return false;
    return editor_.handleKey(event);
}

void TextView::touchesEnded(const TouchSet& touches, const Event* event) {
    if (touches.empty()) return View::touchesEnded(touches, event);
    const Point p = touches.front()->locationInView(this);
    if (!bounds().contains(p)) return;
    auto keep = sharedFromThis();
    // Where the finger lifted in the text as shown now, before editing may scroll it.
    const Point inText(p.x - inset_.left - padding_, p.y - inset_.top + offsetY_);
    if (!editing_ && !becomeFirstResponder()) return;
    // Read after becomeFirstResponder, whose delegate calls may have changed the text.
    const AttributedString shown = shownText();
    if (shown.empty()) return;
    editor_.setSelectedRange({positionForPoint(shown, Size(layoutWidth(), kUnlimitedTextExtent), {}, inText), 0});
}

void TextView::willMoveToWindow(Window* window) {
    // A null window means the view is being taken out, and a detached view should not stay first
    // responder.
    if (!window && isFirstResponder()) endEditing(*this, true);
}

}  // namespace kelvra

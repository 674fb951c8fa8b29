/*
 * Draws and edits a single line of text, working out its geometry afresh from the current bounds
 * and text. Key presses go to editor_, which reports back through the hooks installed in setUp;
 * those ask the delegate, redraw, and send events and notifications. Secure entry shows bullets,
 * so displayText and displayPosition translate the stored text and its positions before anything
 * is measured. caretRectForPosition is the shared geometry for the caret, the selection, the text
 * origin and taps. It depends on scrollX_, which drawRect refreshes through scrollToCaret before
 * painting.
 */
#include "platform/ui/text_field.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/touch.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

namespace {

constexpr double kBorderPadding = 7;
constexpr double kClearButtonSize = 19;
constexpr double kFieldCaretWidth = 2;

}  // namespace

TextField::TextField() : TextContentHolder(Font::systemFont(17)) { setUp(); }

TextField::TextField(const Rect& frame) : Control(frame), TextContentHolder(Font::systemFont(17)) { setUp(); }

TextField::~TextField() = default;

// The hooks capture a bare this, so they must not be called once the field is gone.
void TextField::setUp() {
    setOpaque(false);
    editor_.shouldChange = [this](TextRange range, const std::string& replacement) {
        auto d = delegate();
        // Without a delegate, or with one that has been destroyed, the edit is allowed.
        return !d || d->shouldChangeCharactersInRange(*this, range, replacement);
    };
    editor_.didChange = [this] { userChanged(); };
    // Moving the selection leaves the text's size alone, so this redraws without marking the
    // layout dirty.
    editor_.didChangeSelection = [this] {
        typingFollowsSelection();
        setNeedsDisplay();
    };
    editor_.didPressReturn = [this] { pressReturn(); };
}

// --- Content.

void TextField::textContentDidChange(TextChange change) {
    // Only a change that can affect the size goes on to the layout node; anything else is just
    // redrawn.
    if (change == TextChange::Layout) {
        contentChanged();
    } else {
        setNeedsDisplay();
    }
}

void TextField::contentChanged() {
    setNeedsDisplay();
    // Yoga keeps a node's measured size until it is marked dirty, so without this a parent would
    // go on using the old width. Fields without a node skip it.
    if (YogaLayout* node = existingYoga()) node->markDirty();
}

void TextField::userChanged() {
    contentChanged();
    // A handler may drop the last outside reference to the field; this one keeps it alive through
    // both calls and also serves as the notification's object. It requires the field to be owned
    // by a shared_ptr.
    auto keep = std::static_pointer_cast<TextField>(sharedFromThis());
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    NotificationCenter::defaultCenter().post(TextFieldNotification::DidChange, keep);
}

// --- Look.

void TextField::setDefaultTextAttributes(const TextAttributes& attributes) {
    defaults_ = attributes;
    if (!attributed_.empty()) attributed_.setAttributes(attributes, {0, attributed_.length()});
    // An empty field takes its line height from typing_, so the new defaults must reach it here.
    // While non-empty text is being edited, typing_ is left as it is.
    if (!editing_ || attributed_.empty()) typing_ = attributes;
    contentChanged();
}

void TextField::setBorderStyle(TextBorderStyle style) {
    borderStyle_ = style;
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
    // The mode also affects the width left for text, but textRectForBounds works that out at each
    // draw, so a redraw is enough.
    clearButtonMode_ = mode;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
    // The flag lives in two places: traits_ decides whether bullets are shown and editor_ has its
    // own copy. Change them together.
    traits_.secureTextEntry = secure;
    editor_.secure = secure;
    setNeedsDisplay();
}

// --- Geometry.

void TextField::setClearButtonImage(std::optional<Image> image) {
    clearButtonImage_ = std::move(image);
    setNeedsDisplay();
}

Rect TextField::borderRectForBounds(const Rect& bounds) const { return bounds; }

// With a rounded border and a visible clear button, bounds 200 wide give 200 - 14 - 19 - 6 = 161
// for the text, starting at x 7. The result depends on the text and the editing state, through
// clearButtonShown.
Rect TextField::textRectForBounds(const Rect& bounds) const {
    Rect r = bounds;
    if (borderStyle_ != TextBorderStyle::None) r = r.insetBy(kBorderPadding, 0);
    if (clearButtonShown()) r.size.width = std::max(0.0, r.size.width - kClearButtonSize - 6);
    return r;
}

Rect TextField::placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

// Like the placeholder's rectangle, this follows the virtual textRectForBounds, so a subclass that
// overrides only that one moves all three.
Rect TextField::editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

// For bounds 200 by 30 with a border the button starts at x 174 and y 5.5, which leaves the
// 6-point gap after text that ends at 168.
Rect TextField::clearButtonRectForBounds(const Rect& bounds) const {
    const double right = borderStyle_ == TextBorderStyle::None ? bounds.maxX() : bounds.maxX() - kBorderPadding;
    return Rect(right - kClearButtonSize, bounds.midY() - kClearButtonSize / 2, kClearButtonSize, kClearButtonSize);
}

bool TextField::clearButtonShown() const {
    // Nothing to clear means no button, even in the Always mode.
    if (attributed_.empty()) return false;
    switch (clearButtonMode_) {
        case TextFieldViewMode::Never: return false;
        case TextFieldViewMode::WhileEditing: return editing_;
        case TextFieldViewMode::UnlessEditing: return !editing_;
        case TextFieldViewMode::Always: return true;
    }
    return false;
}

AttributedString TextField::displayText() const {
    if (!traits_.secureTextEntry) return attributed_;
    // One bullet per character the user sees.
    AttributedString bullets;
    const std::u16string& s = attributed_.utf16();
    // Steps by grapheme, not by UTF-16 unit, so an emoji stored as two units gets one bullet.
    for (std::size_t i = 0; i < s.size(); i = text_input::nextGraphemeBoundary(s, i)) {
        TextAttributes a = attributed_.attributesAt(i);
        // The bullet takes the style of the character's first unit, but a leftover attachment
        // would still belong to the hidden content.
        a.attachment.reset();
        // A bullet is one UTF-16 unit, so an index into this string equals a count of graphemes;
        // displayPosition and endTracking rely on that.
        bullets.append("\u2022", a);
    }
    return bullets;
}

// Counts the graphemes that start before the position. For "a", a two-unit emoji and "b", position
// 3 becomes 2, and so does position 2 inside the emoji. Positions past the end give the full
// count.
std::size_t TextField::displayPosition(std::size_t position) const {
    if (!traits_.secureTextEntry) return position;
    const std::u16string& s = attributed_.utf16();
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size() && i < position; i = text_input::nextGraphemeBoundary(s, i)) ++count;
    return count;
}

// Stands in for a measured height where there is no text, so an empty field still has a caret and
// a sensible size.
double TextField::lineHeight() const { return typing_.effectiveFont().lineHeight(); }

Rect TextField::caretRectForPosition(std::size_t position) const {
    // Uses the rectangle for the current state, since a subclass may inset the two differently.
    const Rect r = editing_ ? editingRectForBounds(bounds()) : textRectForBounds(bounds());
    const AttributedString shown = displayText();
    const Size unlimited(kUnlimitedTextExtent, kUnlimitedTextExtent);
    const double width = shown.empty() ? 0 : measureText(shown, unlimited).size.width;
    // The kelvra:: prefix is needed because this member hides the free function of the same name.
    Rect caret = shown.empty() ? Rect(0, 0, 0, lineHeight())
                               : kelvra::caretRectForPosition(shown, unlimited, {}, displayPosition(position));
    double x = r.origin.x - scrollX_;
    // Alignment applies only when the text fits or is not being edited; longer text under edit is
    // placed by scrollX_ alone. Text 40 wide in an area 100 wide at x 7 starts at 37 when centred
    // and at 67 when right-aligned.
    if (width <= r.size.width || !editing_) {
        if (alignment_ == TextAlignment::Center) x = r.origin.x + (r.size.width - width) / 2;
        if (alignment_ == TextAlignment::Right) x = r.maxX() - width;
    }
    const double textHeight = shown.empty() ? lineHeight() : measureText(shown, unlimited).size.height;
    const double y = r.origin.y + (r.size.height - textHeight) / 2;
    // The width is 0; drawRect adds the caret's thickness itself.
    return Rect(x + caret.origin.x, y + caret.origin.y, 0, caret.size.height);
}

// Moves scrollX_ no further than needed to keep the selection's end visible. The member is mutable
// so that this const method can update it.
void TextField::scrollToCaret(const Rect& r) const {
    const AttributedString shown = displayText();
    const Size unlimited(kUnlimitedTextExtent, kUnlimitedTextExtent);
    const double width = shown.empty() ? 0 : measureText(shown, unlimited).size.width;
    // Text that fits, or is not being edited, must not stay scrolled, as caretRectForPosition
    // subtracts scrollX_.
    if (!editing_ || width <= r.size.width) {
        scrollX_ = 0;
        return;
    }
    const TextRange s = editor_.selectedRange();
    const double caretX = kelvra::caretRectForPosition(shown, unlimited, {}, displayPosition(s.end())).origin.x;
    // Leaves room for the caret's own width: in an area 100 wide a caret at 150 gives a scroll of
    // 52, which puts it at 98.
    if (caretX - scrollX_ > r.size.width - kFieldCaretWidth) scrollX_ = caretX - r.size.width + kFieldCaretWidth;
    // The caret went off the left side, so it becomes the first visible point.
    if (caretX - scrollX_ < 0) scrollX_ = caretX;
    // After deletions the old scroll may reach past the text; at width 120 in an area of 100 it is
    // held to 22. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    scrollX_ = std::clamp(scrollX_, 0.0, std::max(0.0, width - r.size.width + kFieldCaretWidth));
}

// The proposed size is ignored: the answer is the natural size of the line plus padding.
Size TextField::sizeThatFits(Size) const {
    const AttributedString shown = displayText();
    const Size unlimited(kUnlimitedTextExtent, kUnlimitedTextExtent);
    Size text = shown.empty() ? Size(0, lineHeight()) : measureText(shown, unlimited).size;
    // A placeholder affects only the width; the height still comes from the typing font.
    if (shown.empty() && placeholder_ && !placeholder_->empty()) text.width = measureText(*placeholder_, unlimited).size.width;
    const double padX = borderStyle_ == TextBorderStyle::None ? 0 : 2 * kBorderPadding;
    const double padY = borderStyle_ == TextBorderStyle::RoundedRect ? 2 * kBorderPadding
                        : borderStyle_ == TextBorderStyle::None ? 0 : 2 * 3;
    // Rounded up so a fractional measurement does not cut off the text: 40.3 by 20.3 with a
    // rounded border becomes 55 by 35.
    return Size(std::ceil(text.width + padX), std::ceil(text.height + padY));
}

// --- Drawing.

void TextField::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const Rect b = bounds();
    const Rect border = borderRectForBounds(b);
    switch (borderStyle_) {
        case TextBorderStyle::None: break;
        case TextBorderStyle::Line:
            c->setStrokeColor(Color::blackColor());
            c->setLineWidth(1);
            // A stroke is centred on its path, so the half-point inset keeps a 1-point line wholly
            // inside the border. The rounded style does the same with 0.25 for its 0.5 line.
            c->strokeRect(border.insetBy(0.5, 0.5));
            break;
        case TextBorderStyle::Bezel:
            c->setStrokeColor(Color::grayColor());
            c->setLineWidth(1);
            c->strokeRect(border.insetBy(0.5, 0.5));
            c->setStrokeColor(Color::darkGrayColor());
            // Drawn over the grey frame to darken its top edge.
            c->strokeLine(Point(border.minX(), border.minY() + 0.5), Point(border.maxX(), border.minY() + 0.5));
            break;
        case TextBorderStyle::RoundedRect: {
            const Path shape = Path::roundedRect(border.insetBy(0.25, 0.25), 5);
            c->setFillColor(Color::whiteColor());
            c->fillPath(shape);
            c->setStrokeColor(Color::withWhite(0.8));
            c->setLineWidth(0.5);
            c->strokePath(shape);
            break;
        }
    }

    const Rect r = editing_ ? editingRectForBounds(b) : textRectForBounds(b);
    // Must run before the caret rectangles below are computed, since they read scrollX_.
    scrollToCaret(r);
    const AttributedString shown = displayText();
    const Size unlimited(kUnlimitedTextExtent, kUnlimitedTextExtent);
    c->save();
    // Scrolled text is wider than its area, and the clip keeps it off the border and the clear
    // button.
    c->clipToRect(r);
    if (shown.empty()) {
        if (placeholder_ && !placeholder_->empty()) {
            const Rect pr = placeholderRectForBounds(b);
            const AttributedString p = styledPlaceholder(alignment_);
            const TextLayoutOptions one{1, LineBreakMode::TruncatingTail, 0};
            // Measured at the placeholder's real width and limited to one line, so the height used
            // for centring matches what is drawn.
            const double h = measureText(p, Size(pr.size.width, kUnlimitedTextExtent), one).size.height;
            c->drawText(p, Rect(pr.origin.x, pr.origin.y + (pr.size.height - h) / 2, pr.size.width, h), one);
        }
    } else {
        const Size natural = measureText(shown, unlimited).size;
        const double y = r.origin.y + (r.size.height - natural.height) / 2;
        const TextRange s = editor_.selectedRange();
        // Painted before the text so the tint lies behind the letters. One rectangle between two
        // caret positions is enough because the text never wraps.
        if (editing_ && s.length > 0) {
            const Rect a = caretRectForPosition(s.location);
            const Rect e = caretRectForPosition(s.end());
            c->setFillColor(tintColor().withAlpha(0.25));
            c->fillRect(Rect(a.origin.x, a.origin.y, e.origin.x - a.origin.x, a.size.height));
        }
        // Overlong text ends in an ellipsis while idle; during editing it is drawn in full and
        // scrolled instead.
        if (natural.width > r.size.width && !editing_) {
            const TextLayoutOptions one{1, LineBreakMode::TruncatingTail, 0};
            AttributedString aligned = shown;
            c->drawText(aligned, Rect(r.origin.x, y, r.size.width, natural.height), one);
        } else {
            // The field's caret at position 0 already includes alignment and scroll. Taking off
            // the layout's own caret offset there leaves the origin to draw the text from.
            const double x = caretRectForPosition(0).origin.x - kelvra::caretRectForPosition(shown, unlimited, {}, 0).origin.x;
            c->drawText(shown, Point(x, y));
        }
    }
    if (editing_ && editor_.selectedRange().length == 0) {
        const Rect caret = caretRectForPosition(editor_.selectedRange().location);
        c->setFillColor(tintColor());
        // Caret after right-aligned text would fall on the edge and be clipped; with the edge at
        // 168 it is pulled back to 166.
        c->fillRect(Rect(std::min(caret.origin.x, r.maxX() - kFieldCaretWidth), caret.origin.y, kFieldCaretWidth, caret.size.height));
    }
    // Ends the clip, because the clear button lies outside the text area.
    c->restore();

    if (clearButtonShown() && clearButtonImage_) {
        const Rect cb = clearButtonRectForBounds(b);
        const Size is = clearButtonImage_->size();
        // The 1.0 means a picture is shrunk but never enlarged: 38 by 19 is halved to 19 by 9.5. A
        // zero side skips its division.
        const double k = std::min({1.0, is.width > 0 ? cb.size.width / is.width : 1.0,
                                   is.height > 0 ? cb.size.height / is.height : 1.0});
        const Size imageSize(is.width * k, is.height * k);
        c->drawImage(clearButtonImage_->tinted(tintColor()),
                     Rect(cb.midX() - imageSize.width / 2, cb.midY() - imageSize.height / 2, imageSize.width, imageSize.height));
    } else if (clearButtonShown()) {
        const Rect cb = clearButtonRectForBounds(b);
        c->setFillColor(Color::withWhite(0.7));
        c->fillEllipse(cb);
        c->setStrokeColor(Color::whiteColor());
        c->setLineWidth(1.5);
        // At the default size of 19 the cross reaches 4.18 points from the centre in each
        // direction.
        const double d = cb.size.width * 0.22;
        c->strokeLine(Point(cb.midX() - d, cb.midY() - d), Point(cb.midX() + d, cb.midY() + d));
        c->strokeLine(Point(cb.midX() - d, cb.midY() + d), Point(cb.midX() + d, cb.midY() - d));
    }
}

// --- Editing.

bool TextField::canBecomeFirstResponder() {
    // A disabled field refuses without asking the delegate.
    if (!isEnabled()) return false;
    auto d = delegate();
    return !d || d->textFieldShouldBeginEditing(*this);
}

bool TextField::canResignFirstResponder() {
    auto d = delegate();
    return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::didBecomeFirstResponder() {
    auto keep = std::static_pointer_cast<TextField>(sharedFromThis());
    editing_ = true;
    typing_ = defaults_;
    if (clearsOnBeginEditing_ && !attributed_.empty()) {
        attributed_ = AttributedString();
        editor_.setText(u"");
    } else {
        // Editing starts with the caret after the last character.
        editor_.setSelectedRange({attributed_.length(), 0});
    }
    // The selection change above can reach typingFollowsSelection through the hook, so the
    // defaults are put back before the delegate hears that editing began.
    typing_ = defaults_;
    setNeedsDisplay();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    NotificationCenter::defaultCenter().post(TextFieldNotification::DidBeginEditing, keep);
}

void TextField::didResignFirstResponder() {
    auto keep = std::static_pointer_cast<TextField>(sharedFromThis());
    editing_ = false;
    // An idle field shows its text from the beginning again.
    scrollX_ = 0;
    setNeedsDisplay();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    NotificationCenter::defaultCenter().post(TextFieldNotification::DidEndEditing, keep);
}

void TextField::pressReturn() {
    auto keep = sharedFromThis();
    auto d = delegate();
    const bool agrees = !d || d->textFieldShouldReturn(*this);
    // With no action listening for this event, Return leaves the field in editing even if the
    // delegate agrees.
    if (agrees && (allControlEvents() & ControlEvent::EditingDidEndOnExit)) {
        sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
        resignFirstResponder();
    }
}

bool TextField::handleKeyPress(const KeyPress& event) {
    // Reports the key as not handled while the field is not editing.
    if (!editing_) return false;
    return editor_.handleKey(event);
}

void TextField::setEnabled(bool enabled) {
    // The base state changes first, so canBecomeFirstResponder already refuses by the time the
    // callbacks for the end of editing run.
    Control::setEnabled(enabled);
    if (!enabled) resignFirstResponder();
}

void TextField::endTracking(const Touch* touch, const Event*) {
    if (!touch) return;
    const Point p = touch->locationInView(this);
    // Lifting the finger outside the field cancels the tap.
    if (!bounds().contains(p)) return;
    auto keep = sharedFromThis();
    // The touch area reaches 6 points beyond the button on each side, 31 by 31 by default.
    if (clearButtonShown() && clearButtonRectForBounds(bounds()).insetBy(-6, -6).contains(p)) {
        auto d = delegate();
        if (!d || d->textFieldShouldClear(*this)) {
            if (!editing_) becomeFirstResponder();
            // The length is read after becomeFirstResponder, which may already have emptied the
            // text when clearsOnBeginEditing_ is set.
            editor_.replace({0, editor_.length()}, u"");
        }
        // Returns even when the delegate refuses, so a tap on the button does not move the caret.
        return;
    }
    // Stops here when the field may not begin editing, leaving the selection alone.
    if (!editing_ && !becomeFirstResponder()) return;
    // The caret goes where the finger lifted.
    const AttributedString shown = displayText();
    if (shown.empty()) return;
    const Rect origin = caretRectForPosition(0);
    const Size unlimited(kUnlimitedTextExtent, kUnlimitedTextExtent);
    // Subtracting the x of position 0 undoes alignment and scroll. With that point at -45, a tap
    // at 60 lands 105 into the text. The y is 0 as there is only one line.
    std::size_t display = positionForPoint(shown, unlimited, {}, Point(p.x - origin.origin.x, 0));
    // Back from bullets to the text's own positions.
    std::size_t position = display;
    if (traits_.secureTextEntry) {
        const std::u16string& s = attributed_.utf16();
        position = 0;
        // The reverse of displayPosition: for "a", a two-unit emoji and "b", bullet position 2
        // walks over 1 to text position 3, so the caret never lands inside a character.
        for (std::size_t n = 0; n < display && position < s.size(); ++n) position = text_input::nextGraphemeBoundary(s, position);
    }
    editor_.setSelectedRange({position, 0});
}

void TextField::willMoveToWindow(Window* window) {
    // A null window means the field is being taken off screen; it must not stay first responder
    // there. A move to another window does not end editing here.
    if (!window && isFirstResponder()) endEditing(*this, true);
}

}  // namespace kelvra

/*
 * Provides a message bar whose text view grows with its content up to a line limit, with optional
 * side buttons and a strip shown while editing. Text changes, typed or set in code, arrive as a
 * notification, and the bar then enables or disables its two sending buttons. Height flows from
 * the text view through rowHeight to appropriateHeight and sizeThatFits; the bar does not resize
 * itself, so its owner has to apply the result. layoutSubviews uses the same width calculation as
 * the measuring methods, and the two must stay in step.
 */
#include "platform/ui/growing_input_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/image.h"
#include "platform/ui/responder.h"

namespace kelvra {

namespace {

// White space and line breaks: the ASCII ones and the Unicode separators and spaces.
bool isBlankCodePoint(char32_t c) {
    switch (c) {
        case U' ': case U'\t': case U'\n': case U'\v': case U'\f': case U'\r':
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            // The range stops before U+200B, so a zero-width space counts as text.
            return c >= 0x2000 && c <= 0x200A;
    }
}

// The code point starting at `i` and its length in bytes (a malformed byte counts as itself).
std::pair<char32_t, std::size_t> codePointAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length: 110 means two bytes, 1110 three, 11110
    // four. Anything else, a stray continuation byte included, is taken as one byte so that
    // callers always move forward.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) return {b, 1};
    // The mask strips the length bits from the first byte, and each following byte adds six bits.
    // E3 80 80 starts as 3, becomes 0xC0 and ends as 0x3000, a blank.
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80) return {b, 1};
        c = (c << 6) | (cont & 0x3F);
    }
    return {c, n};
}

const Color& reportTint() {
    static const Color tint = Color::blackColor().withAlpha(0.65);
    return tint;
}

}  // namespace

// ---- GrowingTextView

GrowingTextView::GrowingTextView() {
    setFont(Font::systemFont(15));
    // User edits already report through the editor; remember what they reported.
    auto typed = editor_.didChange;
    editor_.didChange = [this, typed] {
        // Recorded before the earlier handler runs, so a textContentDidChange set off by it finds
        // the text already reported.
        reported_ = text();
        if (typed) typed();
    };
}

GrowingTextView::~GrowingTextView() = default;

void GrowingTextView::setMaximumNumberOfLines(int lines) {
    // At least one line, which also keeps the minimum in heightThatFits from exceeding the
    // maximum, as std::clamp requires.
    maxLines_ = std::max(1, lines);
    setNeedsLayout();
}

double GrowingTextView::heightThatFits(double width) const {
    // A width of zero or less means the current width of the view.
    const double w = width > 0 ? width : bounds().size.width;
    const EdgeInsets inset = textContainerInset();
    const double line = typingAttributes().effectiveFont().lineHeight();
    const double minimum = std::ceil(line + inset.top + inset.bottom);
    const double maximum = std::ceil(line * maxLines_ + inset.top + inset.bottom);
    // With a line height of 18, insets of 8 above and below and five lines, the limits are 34 and
    // 106: content of 70 keeps its height, and content of 200 is cut to 106 and has to scroll.
    return std::clamp(sizeThatFits(Size(w, 0)).height, minimum, maximum);
}

bool GrowingTextView::isScrollable() const {
    // Compares the full content height with the limited one, so this is true once the line limit
    // cuts the content off.
    return sizeThatFits(Size(bounds().size.width, 0)).height > heightThatFits();
}

void GrowingTextView::scrollToCaret() { scrollRangeToVisible(selectedRange()); }

void GrowingTextView::textContentDidChange(TextChange change) {
    TextView::textContentDidChange(change);
    // Text equal to reported_ has been announced already, so a pure layout change or a typed edit
    // is not announced twice.
    if (change != TextChange::Layout || text() == reported_) return;
    // Stored before anyone is told: a delegate that causes another layout change with the same
    // text then ends at the check above instead of looping.
    reported_ = text();
    // A text set in code is reported like a typed one.
    auto keep = std::static_pointer_cast<TextView>(sharedFromThis());
    // The delegate comes before the observers, so if it replaces the text, the bar's handler below
    // reads the replaced one.
    if (auto d = delegate()) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(TextViewNotification::DidChange, keep);
}

// ---- GrowingInputBar

GrowingInputBar::GrowingInputBar(std::shared_ptr<GrowingTextView> textView)
    : textView_(textView ? std::move(textView) : View::create<GrowingTextView>()),
      leftButton_(Button::withType(Button::Type::Custom)),
      rightButton_(Button::withType(Button::Type::System)),
      reportButton_(Button::withType(Button::Type::Custom)),
      editorStrip_(View::create<View>()),
      editorLeftButton_(Button::withType(Button::Type::System)),
      editorRightButton_(Button::withType(Button::Type::System)),
      editorTitle_(View::create<Label>()),
      topLine_(View::create<View>()) {
    setBackgroundColor(Color::withWhite(0.97));
    topLine_->setBackgroundColor(Color::withWhite(0.8));

    textView_->setBackgroundColor(Color::whiteColor());
    textView_->layer().setCornerRadius(6);
    textView_->layer().setBorderWidth(0.5);
    textView_->layer().setBorderColor(Color::withWhite(0.78));

    rightButton_->setTitle("Send", ControlState::Normal);
    rightButton_->titleLabel().setFont(Font::boldSystemFont(15));
    if (auto icon = Image::named("cmn_report_icon")) reportButton_->setImage(*icon, ControlState::Normal);
    // Template rendering draws the icon in the tint colour set on the next line instead of its own
    // colours.
    reportButton_->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    reportButton_->setTintColor(reportTint());
    for (Button* b : {leftButton_.get(), reportButton_.get()}) b->setContentMode(ContentMode::Center);

    // Hidden until setEditing turns editing on.
    editorStrip_->setHidden(true);
    editorLeftButton_->setTitle("Cancel", ControlState::Normal);
    editorRightButton_->setTitle("Save", ControlState::Normal);
    editorRightButton_->titleLabel().setFont(Font::boldSystemFont(15));
    editorTitle_->setText("Editing Message");
    editorTitle_->setFont(Font::boldSystemFont(15));
    editorTitle_->setTextAlignment(TextAlignment::Center);
    editorStrip_->addSubview(editorLeftButton_);
    editorStrip_->addSubview(editorTitle_);
    editorStrip_->addSubview(editorRightButton_);

    addSubview(topLine_);
    addSubview(editorStrip_);
    addSubview(leftButton_);
    addSubview(textView_);
    addSubview(reportButton_);
    addSubview(rightButton_);

    // Every change, typed or set in code, also sets the send buttons' state.
    NotificationCenter::defaultCenter().addObserver(
        this, TextViewNotification::DidChange, [this](const Notification&) { textDidChange(); },
        static_cast<const TextView*>(textView_.get()));
    // The observer hears only of later changes, so the buttons are set once here for the text the
    // view already holds, which may be none.
    textDidChange();
}

// The observer's callback holds a plain pointer to this bar, so it must be gone before the bar is.
GrowingInputBar::~GrowingInputBar() { NotificationCenter::defaultCenter().removeObserver(this); }

void GrowingInputBar::textDidChange() {
    // The editing strip's Save button follows the same rule as Send, so a message cannot be edited
    // down to nothing but blanks.
    const bool enabled = canSend(textView_->text());
    rightButton_->setEnabled(enabled);
    editorRightButton_->setEnabled(enabled);
}

std::string GrowingInputBar::placeholder() const { return textView_->placeholder(); }

void GrowingInputBar::setPlaceholder(std::string_view placeholder) { textView_->setPlaceholder(placeholder); }

void GrowingInputBar::setMaximumNumberOfLines(int lines) {
    textView_->setMaximumNumberOfLines(lines);
    setNeedsLayout();
}

void GrowingInputBar::setEditing(bool editing) {
    // An unchanged value causes no new layout.
    if (editing == editing_) return;
    editing_ = editing;
    editorStrip_->setHidden(!editing);
    // Lays out the contents only. The strip adds to appropriateHeight, so the owner has to give
    // the bar its new height.
    setNeedsLayout();
}

std::string GrowingInputBar::trimmed(std::string_view text) {
    std::size_t begin = 0;
    // A text of blanks alone is used up here, which leaves begin at the end and the result empty.
    while (begin < text.size()) {
        const auto [c, n] = codePointAt(text, begin);
        if (!isBlankCodePoint(c)) break;
        begin += n;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Steps back from the last byte over continuation bytes to the start of its character,
        // never past begin.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const auto [c, n] = codePointAt(text, start);
        // The decoded character must end exactly at `end`; otherwise the tail is malformed and
        // stays as text. For "hi" followed by E3 80 80, start is 2 and the length 3, which meets
        // the end at 5, so the text is cut to "hi".
        if (start + n != end || !isBlankCodePoint(c)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

bool GrowingInputBar::canSend(std::string_view text) { return !trimmed(text).empty(); }

double GrowingInputBar::textWidthForBarWidth(double width) const {
    double used = 2 * kHorizontalMargin;
    // Hidden buttons take no room, so the text widens when one is hidden. layoutSubviews skips
    // them in the same way.
    if (!leftButton_->isHidden()) used += kButtonWidth;
    if (!reportButton_->isHidden()) used += kButtonWidth;
    // A long title widens the button beyond the standard width; layoutSubviews repeats this
    // formula so that the button ends at the right margin.
    if (!rightButton_->isHidden()) used += std::max(kButtonWidth, rightButton_->sizeThatFits(Size(0, 0)).width);
    // Never zero, because heightThatFits would take that as a request to use the text view's
    // current width.
    return std::max(1.0, width - used);
}

double GrowingInputBar::rowHeight(double width) const {
    const double text = textView_->heightThatFits(textWidthForBarWidth(width));
    // A single short line still gets the full minimum height, which the buttons are centred on.
    return std::max(kMinimumHeight, text + 2 * kVerticalMargin);
}

double GrowingInputBar::appropriateHeight() const {
    return rowHeight(bounds().size.width) + (editing_ ? kEditorStripHeight : 0);
}

Size GrowingInputBar::sizeThatFits(Size size) const {
    // An unbounded or missing width falls back to the bar's own. The offered height is ignored.
    const double width = size.width > 0 && std::isfinite(size.width) ? size.width : bounds().size.width;
    return Size(width, rowHeight(width) + (editing_ ? kEditorStripHeight : 0));
}

void GrowingInputBar::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    topLine_->setFrame(Rect(0, 0, b.size.width, 0.5));
    const double stripHeight = editing_ ? kEditorStripHeight : 0;
    if (editing_) {
        editorStrip_->setFrame(Rect(0, 0, b.size.width, kEditorStripHeight));
        // Both buttons get the width of the left one, which keeps the title centred in the strip.
        const double side = std::max(70.0, editorLeftButton_->sizeThatFits(Size(0, 0)).width + 16);
        editorLeftButton_->setFrame(Rect(kHorizontalMargin, 0, side, kEditorStripHeight));
        editorRightButton_->setFrame(Rect(b.size.width - kHorizontalMargin - side, 0, side, kEditorStripHeight));
        editorTitle_->setFrame(Rect(kHorizontalMargin + side, 0, std::max(0.0, b.size.width - 2 * (kHorizontalMargin + side)),
                                    kEditorStripHeight));
    }

    const double rowTop = stripHeight;
    // The row hangs from the bottom edge, so extra height appears above it. In a bar lower than
    // the strip the row collapses to nothing instead of turning negative.
    const double rowBottom = std::max(rowTop, b.size.height);
    const double textWidth = textWidthForBarWidth(b.size.width);
    // While the bar is still lower than its text needs, the text view is cut to the room there is,
    // so it does not run into the strip.
    const double textHeight = std::min(textView_->heightThatFits(textWidth),
                                       std::max(0.0, rowBottom - rowTop - 2 * kVerticalMargin));
    // Buttons keep to the last line: centred on a one-line row at the bottom.
    const double buttonY = rowBottom - (kMinimumHeight + kButtonHeight) / 2;
    double x = kHorizontalMargin;
    if (!leftButton_->isHidden()) {
        leftButton_->setFrame(Rect(x, buttonY, kButtonWidth, kButtonHeight));
        x += kButtonWidth;
    }
    textView_->setFrame(Rect(x, rowBottom - kVerticalMargin - textHeight, textWidth, textHeight));
    x += textWidth;
    if (!reportButton_->isHidden()) {
        reportButton_->setFrame(Rect(x, buttonY, kButtonWidth, kButtonHeight));
        x += kButtonWidth;
    }
    if (!rightButton_->isHidden()) {
        const double w = std::max(kButtonWidth, rightButton_->sizeThatFits(Size(0, 0)).width);
        rightButton_->setFrame(Rect(x, buttonY, w, kButtonHeight));
    }
}

// The qualified name calls the free function; without it the member would hide that function.
bool GrowingInputBar::endEditing(bool force) { return kelvra::endEditing(*this, force); }

void GrowingInputBar::animateWithBounce(const AnimationBlock& animations, AnimationCompletion completion) {
    AnimationOptions options;
    // Lets the user go on touching the animated views while the bounce runs.
    options.allowUserInteraction = true;
    ViewAnimation::animateWithSpring(kBounceDuration, 0, kBounceDamping, kBounceVelocity, options, animations,
                                     std::move(completion));
}

void GrowingInputBar::scrollTextViewToCaret() {
    // The text view's frame may just have changed: settle its layout first.
    textView_->layoutIfNeeded();
    textView_->scrollToCaret();
}

}  // namespace kelvra

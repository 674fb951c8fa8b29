/*
 * Keeps a label's text and style and turns them into what the text engine measures and draws. A
 * setter whose change can alter the text's size goes through textChanged, which also asks for a
 * new layout; one that alters only the look asks for a redraw alone. Sizing and drawing both start
 * from effectiveText and layoutOptions, so a new text property belongs in one of those two to take
 * effect in both.
 */
#include "platform/ui/label.h"

#include <cfloat>
#include <cmath>

#include "platform/graphics/engine.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

Label::Label() : font_(Font::systemFont(17)) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame) : View(frame), font_(Font::systemFont(17)) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

std::string Label::text() const { return attributedText_ ? attributedText_->string() : text_; }

void Label::setText(std::string_view text) {
    // While an attributed text is set, even an equal string goes on, because the attributed text
    // still has to be dropped.
    if (!attributedText_ && text_ == text) return;
    text_ = std::string(text);
    attributedText_.reset();
    textChanged();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    // Nothing is compared here, so each call lays out again. Passing no text leaves the label
    // empty; the plain text from before does not come back.
    attributedText_ = std::move(text);
    text_ = attributedText_ ? attributedText_->string() : std::string();
    textChanged();
}

void Label::setFont(const Font& font) {
    if (font == font_) return;
    font_ = font;
    textChanged();
}

void Label::setTextColor(const Color& color) {
    if (color == textColor_) return;
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    lines = lines < 0 ? 0 : lines;
    if (lines == numberOfLines_) return;
    numberOfLines_ = lines;
    textChanged();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    if (mode == lineBreakMode_) return;
    lineBreakMode_ = mode;
    textChanged();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    if (adjusts == adjustsFontSizeToFitWidth_) return;
    adjustsFontSizeToFitWidth_ = adjusts;
    textChanged();
}

void Label::setMinimumScaleFactor(double factor) {
    if (factor == minimumScaleFactor_) return;
    minimumScaleFactor_ = factor;
    textChanged();
}

void Label::setBaselineAdjustment(BaselineAdjustment adjustment) {
    if (adjustment == baselineAdjustment_) return;
    baselineAdjustment_ = adjustment;
    setNeedsDisplay();
}

void Label::setPreferredMaxLayoutWidth(double width) {
    preferredMaxLayoutWidth_ = width;
    textChanged();
}

void Label::textChanged() {
    setNeedsDisplay();
    // Yoga keeps a leaf's measured size until the node is marked dirty, so without this a longer
    // text would stay in its old frame.
    if (YogaLayout* node = existingYoga()) node->markDirty();
    if (superview()) superview()->setNeedsLayout();
}

AttributedString Label::effectiveText() const {
    TextAttributes base;
    base.font = font_;
    base.foregroundColor = textColor_;
    ParagraphStyle paragraph;
    paragraph.alignment = alignment_;
    const bool wraps = lineBreakMode_ == LineBreakMode::WordWrapping || lineBreakMode_ == LineBreakMode::CharWrapping;
    // With several lines the paragraph wraps by words and truncation is left to the layout
    // options: numberOfLines 3 with TruncatingTail gives a WordWrapping paragraph, while
    // layoutOptions still says TruncatingTail. Only a label of exactly one line puts its
    // truncating mode into the paragraph too.
    paragraph.lineBreakMode = wraps ? lineBreakMode_ : LineBreakMode::WordWrapping;
    if (numberOfLines_ == 1 && !wraps) paragraph.lineBreakMode = lineBreakMode_;
    base.paragraphStyle = paragraph;
    if (!attributedText_) return AttributedString(text_, base);
    // The runs' own attributes win over the label's.
    AttributedString result = *attributedText_;
    // The runs are read from the stored text and written to the copy, so the walk does not change
    // what it walks over.
    attributedText_->enumerateRuns([&](TextRange range, const TextAttributes& attributes) {
        TextAttributes merged = base;
        merged.merge(attributes);
        result.setAttributes(merged, range);
    });
    return result;
}

TextLayoutOptions Label::layoutOptions() const {
    TextLayoutOptions options;
    options.numberOfLines = numberOfLines_;
    options.lineBreakMode = lineBreakMode_;
    if (adjustsFontSizeToFitWidth_) options.minimumScaleFactor = minimumScaleFactor_;
    return options;
}

namespace {

double ceilToPixel(double v) {
    const double scale = graphics::screenScale();
    // At scale 3, 10.1 points are 30.3 pixels, which round up to 31, or 10.33 points. The small
    // subtraction keeps a product such as 30.0000000001, a mere rounding error, from costing a
    // whole extra pixel.
    return std::ceil(v * scale - 1e-9) / scale;
}

}  // namespace

Size Label::sizeThatFits(Size size) const {
    if (text().empty()) return Size(0, 0);
    double width = size.width;
    // The negated test also catches a width that is not a number. The height passed in is ignored;
    // only numberOfLines limits how tall the result gets.
    if (!(width > 0) || width >= FLT_MAX) width = kUnlimitedTextExtent;
    TextLayoutOptions options = layoutOptions();
    options.minimumScaleFactor = 0;  // the natural size
    const TextMetrics m = measureText(effectiveText(), Size(width, kUnlimitedTextExtent), options);
    return {ceilToPixel(m.size.width), ceilToPixel(m.size.height)};
}

Size Label::intrinsicContentSize() const {
    // Without a preferred width this passes 0, which sizeThatFits measures as unlimited.
    return sizeThatFits(Size(preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : 0, 0));
}

Rect Label::textRect() const {
    const Rect b = bounds();
    const AttributedString text = effectiveText();
    const TextLayoutOptions options = layoutOptions();
    const TextMetrics m = measureText(text, Size(b.size.width, b.size.height), options);
    // Centred vertically, as the phone's label draws; a line taller than the
    // frame overflows it evenly above and below rather than hanging from the top.
    double y = b.origin.y + (b.size.height - m.size.height) / 2;
    if (m.scaleFactor < 1 && baselineAdjustment_ != BaselineAdjustment::AlignCenters) {
        // A shrunk text keeps the full-size text's baseline (or top) in its place.
        TextLayoutOptions full = options;
        full.minimumScaleFactor = 0;
        const TextMetrics f = measureText(text, Size(b.size.width, b.size.height), full);
        const double fullTop = b.origin.y + (b.size.height - f.size.height) / 2;
        // In bounds 40 high, a full text 20 high starts at 10; with its baseline at 16 and the
        // shrunk one's at 8, AlignBaselines gives 10 + 16 - 8 = 18, and None gives 10.
        y = baselineAdjustment_ == BaselineAdjustment::AlignBaselines ? fullTop + f.firstBaseline - m.firstBaseline : fullTop;
    }
    return Rect(b.origin.x, y, b.size.width, m.size.height);
}

void Label::drawRect(const Rect& rect) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context || text().empty()) return;
    context->drawText(effectiveText(), textRect(), layoutOptions());
    (void)rect;
}

}  // namespace kelvra

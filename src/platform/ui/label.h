#pragma once
// A view that shows text: plain text with one font, colour, alignment and line break mode, or an
// attributed text whose runs take the label's values where they set none. Text is laid out with
// the drawing engine's text layout and centred vertically in the bounds.

#include <optional>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/view.h"

namespace kelvra {

// Where a text shrunk to fit stands vertically: its baseline where the full-size text's would be,
// centred in the full-size text's place, or at its top.
enum class BaselineAdjustment { AlignBaselines, AlignCenters, None };

class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);

    // The plain text (of the attributed text, when one is set).
    std::string text() const;
    void setText(std::string_view text);
    // Setting an attributed text replaces the plain text.
    const std::optional<AttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<AttributedString> text);

    // The system font of 17 points, black, natural alignment, one line, truncating the tail.
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as needed.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    // Shrinks the font, down to minimumScaleFactor, when the text does not fit.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor);
    BaselineAdjustment baselineAdjustment() const { return baselineAdjustment_; }
    void setBaselineAdjustment(BaselineAdjustment adjustment);
    // Where the text is drawn in the bounds (after shrinking), as drawRect places it.
    Rect textRect() const;
    // The width at which a text of several lines wraps when sized (0: the bounds width).
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width);

    // The text's size for a width (a width of 0 or less, or the largest float: no wrapping),
    // rounded up to whole pixels of the screen scale.
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const;
    // The text with the label's values filled in where its runs set none.
    AttributedString effectiveText() const;
    TextLayoutOptions layoutOptions() const;

    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "Label"; }

private:
    void textChanged();

    std::string text_;
    std::optional<AttributedString> attributedText_;
    Font font_;
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Natural;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;
    bool adjustsFontSizeToFitWidth_ = false;
    double minimumScaleFactor_ = 0;
    BaselineAdjustment baselineAdjustment_ = BaselineAdjustment::AlignBaselines;
    double preferredMaxLayoutWidth_ = 0;
};

}  // namespace kelvra

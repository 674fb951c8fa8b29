#pragma once
// Text with attributes in runs, as the phone's attributed string has it. Positions and lengths
// are counted in UTF-16 code units (an emoji outside the basic plane counts 2).

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"

namespace kelvra {

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

enum class TextAlignment { Natural, Left, Center, Right, Justified };
enum class LineBreakMode { WordWrapping, CharWrapping, Clipping, TruncatingHead, TruncatingTail, TruncatingMiddle };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
    // Added between the lines of a paragraph.
    double lineSpacing = 0;
    // Added after a paragraph.
    double paragraphSpacing = 0;
    // Line height bounds and multiple; 0 means none. Extra height goes above the text.
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    double lineHeightMultiple = 0;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct Shadow {
    Size offset = Size(0, -3);
    double blurRadius = 0;
    Color color = Color(0, 0, 0, 1.0 / 3.0);

    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// An inline image; `bounds` is relative to the baseline (y up); an empty bounds size takes the
// image's size.
struct TextAttachment {
    Image image;
    Rect bounds;

    friend bool operator==(const TextAttachment& a, const TextAttachment& b) {
        return a.image.isSameImage(b.image) && a.bounds == b.bounds;
    }
};

enum class UnderlineStyle { None = 0, Single = 1, Thick = 2, Double = 9 };

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;
    // Extra space after each character, in points.
    std::optional<double> kern;
    // Points above (positive) or below the baseline.
    std::optional<double> baselineOffset;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<UnderlineStyle> strikethroughStyle;
    std::optional<Color> strikethroughColor;
    std::optional<UnderlineStyle> underlineStyle;
    std::optional<Color> underlineColor;
    std::optional<Shadow> shadow;
    std::optional<TextAttachment> attachment;

    // The attributes set in `other` replace these.
    void merge(const TextAttributes& other);
    // Attributes used when none is set: the system font at 12 points, black.
    Font effectiveFont() const;
    Color effectiveForegroundColor() const;

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

class AttributedString {
public:
    AttributedString() = default;
    // UTF-8 text with the same attributes throughout.
    explicit AttributedString(std::string_view utf8, const TextAttributes& attributes = {});
    // One object replacement character (U+FFFC) carrying an inline image.
    static AttributedString withAttachment(TextAttachment attachment, const TextAttributes& attributes = {});

    // In UTF-16 code units.
    std::size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    std::string string() const;
    const std::u16string& utf16() const { return text_; }

    void append(const AttributedString& other);
    void append(std::string_view utf8, const TextAttributes& attributes = {});
    // Merges attributes into a range (clamped to the text).
    void addAttributes(const TextAttributes& attributes, TextRange range);
    // Replaces the attributes of a range.
    void setAttributes(const TextAttributes& attributes, TextRange range);
    // Attributes at a position, and the longest range around it with the same attributes.
    const TextAttributes& attributesAt(std::size_t index, TextRange* effectiveRange = nullptr) const;
    AttributedString substring(TextRange range) const;
    // Calls `fn` for each run of equal attributes, in order.
    void enumerateRuns(const std::function<void(TextRange, const TextAttributes&)>& fn) const;
    // A copy with every font scaled (kerning and offsets stay).
    AttributedString withFontsScaled(double factor) const;

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    struct Run {
        std::size_t length;
        TextAttributes attributes;
        friend bool operator==(const Run&, const Run&) = default;
    };
    void splitAt(std::size_t index);
    void coalesce();

    std::u16string text_;
    std::vector<Run> runs_;
};

// UTF-8 <-> UTF-16 (invalid bytes become U+FFFD).
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

std::ostream& operator<<(std::ostream& os, const TextRange& range);
// The text in quotes followed by its runs.
std::ostream& operator<<(std::ostream& os, const AttributedString& string);

}  // namespace kelvra

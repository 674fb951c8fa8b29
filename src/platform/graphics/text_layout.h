#pragma once
// Measuring attributed text the way it is drawn.

#include <iosfwd>
#include <limits>
#include <optional>

#include "platform/geometry/geometry.h"
#include "platform/graphics/attributed_string.h"

namespace kelvra {

struct TextLayoutOptions {
    // Most lines shown; 0 for no limit. Text beyond the last line is cut, with "…" when the
    // line break mode truncates.
    int numberOfLines = 0;
    // Overrides the paragraph styles' mode for the last visible line when set.
    std::optional<LineBreakMode> lineBreakMode;
    // Shrink-to-fit: when the text does not fit, fonts are scaled down, but never below this
    // factor (0 or 1: no shrinking). With one line the text is fitted to the width, otherwise to
    // the height.
    double minimumScaleFactor = 0;
};

struct TextMetrics {
    // The used size: the widest line, and the lines' heights.
    Size size;
    int lineCount = 0;
    // The font scale used (below 1 after shrinking).
    double scaleFactor = 1;
    // Baselines from the top of the text.
    double firstBaseline = 0;
    double lastBaseline = 0;
    bool truncated = false;

    friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};

constexpr double kUnlimitedTextExtent = std::numeric_limits<double>::infinity();

// The text laid out in a box of `maxSize` (an infinite or 0 width: no wrapping; an infinite
// height: no limit), exactly as GraphicsContext::drawText lays it out.
TextMetrics measureText(const AttributedString& text, Size maxSize, const TextLayoutOptions& options = {});
// Shorthand: the size of the text wrapped to a width.
Size boundingSizeForWidth(const AttributedString& text, double width);

// Editing: where the caret before the UTF-16 `position` stands in the text laid out as above (a
// zero-width rectangle as high as its line; the text box's top left is the origin; the empty text
// gives an empty rectangle), and the position nearest to a point of the text box.
Rect caretRectForPosition(const AttributedString& text, Size maxSize, const TextLayoutOptions& options,
                          std::size_t position);
std::size_t positionForPoint(const AttributedString& text, Size maxSize, const TextLayoutOptions& options, Point point);

std::ostream& operator<<(std::ostream& os, const TextMetrics& metrics);

}  // namespace kelvra

#pragma once
// Text that cannot be read: every label drawn in a view tree, checked against what is drawn under
// it. The tree is rendered three times: as it is, with every label's text clear (what lies under
// the text: the label's own background and the views behind it), and with every label's text in a
// loud marker colour (where the text shows at all: a label that is covered, clipped or faded out
// shows no marker and is left out). A label whose glyphs differ from the ground under them by less
// than the minimum contrast ratio (relative luminance, 1 to 21) is reported.

#include <string>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace kelvra::testing {

struct FaintText {
    std::string text;
    Rect frame;    // in the root's coordinates
    double ratio;  // the best contrast between a glyph pixel and the ground under it
    Color drawn;   // the glyph pixel of that best contrast
    Color ground;  // and the ground under it
};

struct TextContrastReport {
    int checked = 0;  // labels whose text shows
    int hidden = 0;   // labels with text that shows nowhere (covered, clipped, outside)
    std::vector<FaintText> faint;
    // "NAME: 34 labels checked, 3 not showing, 1 too faint" and a line per faint label.
    std::string describe(const std::string& name) const;
};

// The WCAG contrast ratio of two opaque colours.
double contrastRatio(const Color& a, const Color& b);

// Checks every label under `root` (a window, or a view without a superview), laid out first.
TextContrastReport checkTextContrast(View& root, double minimumRatio = 1.5, double scale = 2);

}  // namespace kelvra::testing

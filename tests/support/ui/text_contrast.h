#pragma once
// Text and icons that cannot be read: every label and every icon drawn in a view tree, checked
// against what is drawn under it. The tree is rendered three times: as it is; with every label's
// text clear and every icon drawn fully transparent (what lies under them: their own backgrounds
// and the views behind them); and with every label's text and every icon in loud marker colours
// (where they show at all: one that is covered, clipped or faded out shows no marker and is left
// out, and so is one seen only through something translucent, such as the dimming layer under a
// modal screen, or faded as an inactive control is). Contrast is the relative-luminance ratio (1 to 21) of the drawn pixel and the ground pixel
// under it, so what counts is what the screen shows, not the colours the styles declare.
//
// A label is reported when none of its glyph pixels reaches the minimum ratio. An icon is an image
// view whose picture is a shape in one ink: a template image drawn in the tint, or a built-in
// image of one colour over transparency; it is reported when its typical pixel (the median of its
// shape's ratios) stays under the minimum. Pictures of many colours (photos, maps, illustrations)
// are no icons; a picture of one colour that is nevertheless a photo is left out by `isPhoto`.

#include <functional>
#include <string>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace kelvra::testing {

struct FaintText {
    std::string text;  // the label's text, or "icon" and the classes of the views that hold it
    Rect frame;        // in the root's coordinates
    double ratio;      // the contrast measured (see above)
    Color drawn;       // the drawn pixel of that contrast
    Color ground;      // and the ground under it
    bool icon = false;
};

struct TextContrastReport {
    int checked = 0;        // labels whose text shows
    int hidden = 0;         // labels with text that shows nowhere (covered, clipped, outside)
    int iconsChecked = 0;   // icons that show
    int iconsHidden = 0;    // icons that show nowhere
    int pictures = 0;       // image views showing a picture that is no icon (or a photo)
    std::vector<FaintText> faint;
    // "NAME: 34 labels checked, 3 not showing, 1 too faint" (with icons: "..., 12 icons checked,
    // ...") and a line per faint label or icon.
    std::string describe(const std::string& name) const;
};

struct ContrastCheck {
    double minimumRatio = 1.5;
    double scale = 2;
    bool icons = false;  // check icons too
    // An image view that shows a photo (never reported, counted as a picture).
    std::function<bool(const ImageView&)> isPhoto;
};

// The WCAG contrast ratio of two opaque colours.
double contrastRatio(const Color& a, const Color& b);

// "ImageView < KLVPollItemCell < CollectionView": the classes of a view and its two nearest
// holders, for reports and allow-lists.
std::string viewPath(const View& view);

// Checks every label (and with `icons` every icon) under `root` (a window, or a view without a
// superview), laid out first.
TextContrastReport checkContrast(View& root, const ContrastCheck& check);
TextContrastReport checkTextContrast(View& root, double minimumRatio = 1.5, double scale = 2);

}  // namespace kelvra::testing

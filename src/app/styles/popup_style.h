#pragma once
// The look of the generic popup screen: the close button's tint, the title's colour and the
// background. Style records hold no views, so the background is described here and the popup
// screen builds its view from the description: a plain view of one colour, or a gradient view.
// The colours are fixed: a popup looks the same in both colour themes.

#include <iosfwd>
#include <memory>
#include <vector>

#include "app/styles/style_values.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

struct KLVBackgroundViewDescription {
    enum class Kind { Plain, Gradient };

    Kind kind = Kind::Plain;
    ColorRef backgroundColor;
    // A linear gradient layer filling the view (Gradient only): from `gradientStart` to
    // `gradientEnd` in unit coordinates of the view, one location per colour.
    Point gradientStart;
    Point gradientEnd;
    std::vector<double> gradientLocations;
    std::vector<ColorRef> gradientColors;
    double layerOpacity = 1;
};

class PopUpViewControllerStyle {
public:
    // A new record and a new background on every call: white background, title #27465A, close
    // button #0F0F10.
    static std::shared_ptr<PopUpViewControllerStyle> lightStyle();
    // A new record and a new background on every call: a vertical gradient from #2C5D72 to
    // #27465A (both at alpha 0.95) over clear, white title and close button.
    static std::shared_ptr<PopUpViewControllerStyle> darkBlueStyle();

    bool needToFitToContentSize = false;
    ColorRef closeButtonTintColor;
    ColorRef titleLabelColor;
    // One popup's background: a record serves one popup.
    std::shared_ptr<KLVBackgroundViewDescription> bgView;
};

// The fields, one per line, indented by two blanks.
std::ostream& operator<<(std::ostream& os, const PopUpViewControllerStyle& style);

}  // namespace kelvra

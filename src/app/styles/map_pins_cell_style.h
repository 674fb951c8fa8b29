#pragma once
// The look of the map pins row: the map's insets and corners, the marker icon, the information
// panel at the map's bottom and the small top-right button. A plain record (every field 0 or none
// by default); presets build a new record from the application theme on every call.

#include <memory>
#include <optional>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVMapPinsCellStyle {
public:
    using Ref = std::shared_ptr<KLVMapPinsCellStyle>;

    EdgeInsets contentInsets;
    // Corners of the map and of the top-right button.
    double cornerRadius = 0;
    // None: the built-in "pin.png".
    std::optional<Image> pinImage;
    EdgeInsets infoBgInsets;
    ColorRef infoBgColor;
    double infoBgCornerRadius = 0;
    EdgeInsets infoLabelInsets;
    TextAttributesRef infoTextAttributes;
    // Shown as a template image; none hides the button.
    std::optional<Image> topRightButtonImage;
    ColorRef topRightButtonImageColor;
    ColorRef topRightButtonBgColor;
    // Carried only: the button takes `cornerRadius`.
    double topRightButtonBgCornerRadius = 0;

    static Ref publicBusinessStyle();
    static Ref editableBusinessStyle();
    static Ref editableBusinessNoCoordinateStyle();
};

}  // namespace kelvra

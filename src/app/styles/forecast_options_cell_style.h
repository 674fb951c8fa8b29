#pragma once
// The look of the options row of the spot forecast screen: a rounded container holding the
// compare button, the model selector and the help button, and the profile button beside it.

#include <memory>

#include "app/styles/style_values.h"

namespace kelvra {

struct KLVForecastOptionsCellStyle {
    bool dropBgShadow = false;   // shadows behind the container and the profile button
    double itemsGap = 0;
    ColorRef bgColor;            // the container and the profile button
    ColorRef segmentBgColor;     // none: the model selector keeps its own background
    double cornerRadius = 0;
    EdgeInsets contentInsets;    // padding inside the container
    EdgeInsets bgContentInsets;  // margins of the whole row inside the cell

    // Container 193A47 at 0.9 with a 295566 model selector; under the light theme the theme's
    // substrate colour and no selector colour.
    static std::shared_ptr<KLVForecastOptionsCellStyle> klv_spotStandaloneStyle();
};

}  // namespace kelvra

#pragma once
// The look of one line of the forecast table's legend (icon, title with unit, model chip) and the
// presets used by the table and by the line charts' legends.
//
// A plain record (default-made: all zero, none); presets build a new record on every call from the
// current colour theme.

#include <memory>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVWindTableLegendRowCellStyle {
public:
    using Ref = std::shared_ptr<KLVWindTableLegendRowCellStyle>;

    EdgeInsets contentInsets;
    // Gap after the icon and after the text, on their trailing side.
    double horizontalGap = 0;
    ColorRef bgColor;
    double bgCornerRadius = 0;
    // 0: no shadow; anything else draws the line's shadow.
    double showShadow = 0;
    // A component of 0 or less means the default of that component.
    Size iconMaxSize;
    // None: the icon keeps its own colours.
    ColorRef iconTintColor;
    TextAttributesRef titleAttributes;
    TextAttributesRef unitsAttributes;
    TextAttributesRef modelAttributes;
    ColorRef modelBgColor;
    double modelBgCornerRadius = 0;
    EdgeInsets modelPadding;
    ColorRef separatorColor;
    // 0: no separator line.
    double separatorHeight = 0;

    static Ref detailedLegend();
    static Ref smallLegend();
    static Ref compareModelsLegendStyle();
    // The selection label of one line of a comparison chart, on a chip of the line's colour.
    static Ref compareModelsSelectionLegendStyleForModelColor(const ColorRef& modelColor);
};

}  // namespace kelvra

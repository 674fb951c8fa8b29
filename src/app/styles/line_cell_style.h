#pragma once
// The look of the separator-line row: the line's insets and thickness, its colour and the row's
// background, and the substrate shadow behind the line. A clear line makes a fixed vertical gap.
//
// A plain record (default-made: all zero, none, off); presets build a new record on every call
// from the current colour theme and application theme.

#include <memory>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVLineCellStyle {
public:
    using Ref = std::shared_ptr<KLVLineCellStyle>;

    // The line starts at (left, top) and spans the width less left and right; the row is
    // top + lineHeight + bottom high.
    EdgeInsets contentInsets;
    double lineHeight = 0;
    ColorRef backgroundColor;
    ColorRef lineColor;
    bool dropBgShadow = false;

    static Ref defaultStyle();
    // Zero-height invisible rows, for callers to adjust.
    static Ref defaultEmptyStyle();
    static Ref reportsEmptyStyle();
    // A 21-point invisible gap.
    static Ref mainEmptyStyle();
    static Ref reportsViewOnePixelLine();
    static Ref themeSideInsetsStyle();
    static Ref themeOneAndHalfSideInsetsStyle();
    static Ref defaultBgContentEmptyStyle();
    // A row of height 0 whose line starts half a point above it.
    static Ref appSettingsStyle();
    static Ref appSettingsEmptyStyle();
};

}  // namespace kelvra

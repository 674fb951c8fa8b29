#pragma once
// The look of the compact weather-report row. A plain record (default-made: all zero, none, off);
// presets build a new record on every call from the current colour theme and application theme.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVReportCompactCellStyle {
public:
    using Ref = std::shared_ptr<KLVReportCompactCellStyle>;

    EdgeInsets contentInsets;
    EdgeInsets buttonContentInsets;
    double horizontalGap = 0;
    Size gustIconSize;
    Size kiteSizeIconSize;
    TextAttributesRef dateAttributes;
    TextAttributesRef buttonAttributes;
    TextAttributesRef speedAttributes;
    TextAttributesRef speedUnitsAttributes;
    ColorRef lineColor;
    std::optional<Image> buttonBgImage;
    bool buttonHidden = false;
    Size buttonSize;
    bool buttonsEqualToReport = false;
    EdgeInsets reportContentInsets;
    double reportCornerRadius = 0;
    double reportMinHeight = 0;
    ColorRef reportBgColor;
    bool flexReport = false;
    EdgeInsets bgContentInsets;
    ColorRef bgContentColor;
    ColorRef selectedBgContentColor;
    std::uint64_t contentBGCornerType = 0;
    bool dropBgShadow = false;

    // The plain row: no report background, the button on a substrate-coloured image.
    static Ref reportsStyle();
    // The spot screen's latest report: the report block on the substrate colour, rounded, taking
    // the free width, and a square button as tall as the row's content.
    static Ref reportStyleOnWhiteBg();
    // The rows of a user's reports in the spots list widget.
    static Ref publicUserReportsWidgetStyle();
    // The header row of the spot screen's photo gallery: the title in the speed slot, no report
    // badge, and a small tinted button; the button casts the theme's substrate shadow.
    static Ref spotGalleryStyle();
};

}  // namespace kelvra

#pragma once
// The looks of the two segmented selectors of the form kit:
// - KLVSegmentCellStyle: a row of item buttons on a rounded plate, one of them selected, either at
//   natural widths in a horizontally scrolling row or stretched over the whole width;
// - KLVGroupedSegmentCellStyle with its per-group KLVGroupedSegmentCellGroupStyle: a scrolling strip
//   of titled groups of text items with one sliding highlight, a thin line and a details line.
//
// Plain records: a default-made one has every number 0, every flag false, every inset and size
// zero and every reference none. Presets build a new record on every call from the current colour
// theme and application theme; a record keeps what it got when the theme switches later.

#include <memory>
#include <optional>

#include "app/styles/style_values.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVSegmentCellStyle {
public:
    using Ref = std::shared_ptr<KLVSegmentCellStyle>;

    // true: the row fills the width inside contentInsets and the items share it; false: natural
    // widths from the left, scrolling when wider than the cell.
    bool stretchButtons = false;
    EdgeInsets contentInsets;
    EdgeInsets itemsContainerContentInsets;
    EdgeInsets innerSegmentInsets;
    double segmentsGap = 0;
    double iconGap = 0;
    TextAttributesRef normalTitleAttributes;
    TextAttributesRef selectedTitleAttributes;
    ColorRef normalIconColor;
    ColorRef selectedIconColor;
    std::optional<Image> normalItemBgImage;
    std::optional<Image> selectedItemBgImage;
    ColorRef bgColor;
    std::optional<Image> dummyImage;
    double cornerRadius = 0;
    // true: capsule corners (half the height, whole points) after every layout pass.
    bool cornerIsRounded = false;
    Size badgeOffset;

    static Ref klvSegmentActionStyle();
    static Ref klvSegmentActionStyleOld();
    static Ref klvSegmentActionForModelsOnSpot();
    static Ref klvSegmentActionForPeriodOnSpot();
    static Ref klvSegmentActionStyleForForecastTable();
    static Ref klvHistorySegmentStyle();
    static Ref settingsStyle();
    static Ref mapSettingsStyle();
    static Ref reportsSegmentStyle();
};

class KLVGroupedSegmentCellGroupStyle {
public:
    using Ref = std::shared_ptr<KLVGroupedSegmentCellGroupStyle>;

    EdgeInsets contentInsets;
    double titleGap = 0;
    double itemsSpace = 0;
    TextAttributesRef titleAttributes;
    // Kept in the record; the group draws its title with titleAttributes in every state.
    TextAttributesRef selectedTitleAttributes;
    TextAttributesRef itemTitleAttributes;
    TextAttributesRef selectedItemTitleAttributes;
    ColorRef selectedItemBgColor;
    double selectedCornerRadius = 0;
    ColorRef lineColor;
    EdgeInsets lineInsets;
    double lineWidth = 0;

    static Ref mapDatesStyle();
    static Ref weekendMapDatesStyle();
};

class KLVGroupedSegmentCellStyle {
public:
    using Ref = std::shared_ptr<KLVGroupedSegmentCellStyle>;

    EdgeInsets contentInsets;
    // The look of groups without a style of their own; also the highlight, the horizontal line and
    // the details line's side indents.
    KLVGroupedSegmentCellGroupStyle::Ref groupStyle;
    ColorRef bgColor;
    double detailGap = 0;
    TextAttributesRef detailAttributes;
    // Only left and right are read.
    EdgeInsets lineInsets;

    static Ref mapDatesStyle();
};

}  // namespace kelvra

#pragma once
// The solunar rows: the moon of each step as a small disc lit by its phase (half hidden behind
// the row's bottom, with the time printed above, at a step with a moonrise or moonset), and a
// fish icon whose size class and opacity grow with the forecast fish activity.

#include <optional>
#include <string>

#include "app/table/klv_wind_table_drawn_row.h"
#include "platform/graphics/path.h"

namespace kelvra {

class KLVWindTableMoonRow : public KLVWindTableRow {
public:
    KLVWindTableMoonRow();

    static double height() { return 38; }
    static std::string classLegendTitle();
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return classLegendTitle(); }

    TextAttributes dateAttributes;
    Color moonBlackColor;
    Color moonWhiteColor;
    // -100..100: 0 new moon, ±50 half, ±100 full; positive lit from the right, negative from the left.
    double moonPhase = 0;
    // The time text, set at steps with a moonrise or moonset.
    std::optional<std::string> dateString;
    bool haveData = false;

    // Where the disc is drawn and the time text (with its top left corner), as laid out.
    struct Layout {
        Rect moonRect;
        std::optional<AttributedString> text;
        Point textOrigin;
    };
    Layout layout() const;

    // One half of the disc: whether it is dark, and its terminator (a half-ellipse of the other
    // colour, as wide as this fraction of the disc, rounded down to a whole point).
    struct Half {
        bool dark = false;
        double fraction = 0;
    };
    // At phase g = moonPhase / 100.
    static Half leftHalf(double g);
    static Half rightHalf(double g);

    // Nothing without data.
    void drawInContext(GraphicsContext& context) override;
    void drawMoon(GraphicsContext& context, const Rect& rect) const;
    void drawPartOfMoon(GraphicsContext& context, const Rect& frame, bool isLeft, bool isBlack, double fraction) const;
    void drawMoonBorded(GraphicsContext& context, const Rect& frame) const;
};

class KLVWindTableSolunarFishRow : public KLVWindTableRow {
public:
    static double height() { return 36; }
    static std::string classLegendTitle();
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return classLegendTitle(); }

    // 0..1
    double fishActivity = 0;

    // The icon's rectangle for an icon of the size, fitted into the frame inset by 4.
    Rect iconRect(Size iconSize) const;
    void drawInContext(GraphicsContext& context) override;
};

}  // namespace kelvra

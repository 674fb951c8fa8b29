#pragma once
// The general rows of the forecast table: one number on a colour band (colour scale, number
// format and unit conversion given from outside), one picture per step, the kite size on a kite
// tinted with the wind colour, the sail size under a tinted sail, the full-width rows that host
// one view across all columns (the model-comparison chart), and the from / to pair that the
// scroll actions carry.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/table/klv_wind_table_drawn_row.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVWindTableNumberValueRow : public KLVWindTableRow {
public:
    KLVWindTableNumberValueRow();

    static double height() { return 25; }
    double rowHeight() const override { return height(); }

    double value = 0;
    double prevValue = 0;
    double nextValue = 0;
    // Wind figures choose black or white text by the wind rule.
    bool useLumaForWind = false;
    Font font;
    KLVColorFunctor colorFunctor;
    std::function<std::string(double)> valueToStringTransformer;
    std::function<double(double)> valueUnitsTransformer;

    // The band's colours (of the untransformed values); empty without a functor.
    std::vector<Color> bandColors() const;
    // The text as drawn: shown number, colour and the fitted font.
    AttributedString valueText() const;
    Point valueTextOrigin(const AttributedString& text) const;
    void drawInContext(GraphicsContext& context) override;
};

class KLVWindTableImageRow : public KLVWindTableRow {
public:
    static double height() { return 32; }
    double rowHeight() const override { return height(); }

    std::optional<Image> image;

    void drawInContext(GraphicsContext& context) override;
};

class KLVWindTableKiteSizeRow : public KLVWindTableRow {
public:
    static double height() { return 25; }
    double rowHeight() const override { return height(); }
    // The localised "hint_kite_size"; the stored title is not read.
    std::string legendTitle() const override;
    void setLegendTitle(std::string title) { storedLegendTitle_ = std::move(title); }

    double speedMS = 0;

    // "!" when the wind is too strong for any kite, none when it is too weak, else the size.
    std::optional<std::string> kiteSizeByWindSpeedMS(double speedMS) const;
    // The kite picture the size of the row's bounds, in the speed's wind colour.
    Image kiteImageWithSpeed(double speedMS) const;
    // The size text, and where it goes (top left), as drawn; none when there is no kite.
    std::optional<AttributedString> sizeText() const;
    Point sizeTextOrigin(const AttributedString& text) const;
    void drawInContext(GraphicsContext& context) override;

private:
    std::string storedLegendTitle_;
};

class KLVWindTableSailSizeRow : public KLVWindTableRow {
public:
    KLVWindTableSailSizeRow();

    static double height() { return 40; }
    double rowHeight() const override { return height(); }

    Color speedColor;
    std::optional<std::string> sailSizeString;
    TextAttributes textAttributes;

    // Where the icon and the text go, as drawn.
    struct Layout {
        Rect iconRect;
        Rect textRect;
    };
    Layout layout(Size iconSize) const;
    void drawInContext(GraphicsContext& context) override;
};

// A row that hosts one view spanning all columns; the table shows the view.
class KVLWindTableFullwidthRow : public KLVWindTableRow {
public:
    std::shared_ptr<View> fullWidthView;
};

// Reserves the height of the model-comparison chart; draws nothing.
class KLVWindTableChartCompareRow : public KVLWindTableFullwidthRow {
public:
    static double height() { return 225; }
    double rowHeight() const override { return height(); }
};

struct KLVDoubleRange {
    double from = 0;
    double to = 0;
    friend bool operator==(const KLVDoubleRange&, const KLVDoubleRange&) = default;
};

// The visible part of a page as fractions of its width, carried by the scroll actions.
class KLVDoubleRangeValue {
public:
    explicit KLVDoubleRangeValue(KLVDoubleRange range) : range_(range) {}
    KLVDoubleRangeValue(double from, double to) : range_{from, to} {}
    static KLVDoubleRangeValue initWithRange(KLVDoubleRange range) { return KLVDoubleRangeValue(range); }
    static KLVDoubleRangeValue initWithFrom(double from, double to) { return KLVDoubleRangeValue(from, to); }

    KLVDoubleRange range() const { return range_; }

private:
    KLVDoubleRange range_;
};

}  // namespace kelvra

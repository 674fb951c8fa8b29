#pragma once
// The base of the drawn rows of the forecast table: a plain model object that a column places,
// fills and asks to draw into the column's graphics context.

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

class GraphicsContext;

class KLVWindTableRow {
public:
    virtual ~KLVWindTableRow() = default;

    static double height() { return 80; }
    virtual double rowHeight() const { return height(); }
    virtual std::string legendTitle() const { return ""; }

    // The column's x in the table content; the column sets it before each draw.
    double offsetX = 0;
    Rect frame;
    double paddingTop = 0;
    bool isDataAvailable = false;
    std::optional<std::string> noDataSymbol;

    Rect bounds() const { return Rect(0, 0, frame.size.width, frame.size.height); }

    // The base draws nothing.
    virtual void drawInContext(GraphicsContext& context);

    // Horizontal gradients clipped to the rectangle with x and width rounded up to whole points,
    // not extended past either end. Fewer than two colours: one colour fills the rectangle, none
    // draws nothing.
    void drawLinearGradientInContext(GraphicsContext& context, const Rect& rect, const Color& startColor,
                                     const Color& endColor) const;
    void drawLinearGradientInContext(GraphicsContext& context, const Rect& rect,
                                     const std::vector<Color>& colors) const;
};

// The swell row: a 40-point scale below the row's top 6 points and the swell height as a bar.
class KLVWindTableSeaRow : public KLVWindTableRow {
public:
    static double height() { return 46; }
    double rowHeight() const override { return height(); }

    double swellSize = 0;
    double swellSizeScaleMax = 0;
    double swellDirection = 0;
    bool haveSwellData = false;

    void drawInContext(GraphicsContext& context) override;
};

// The pressure graph row: the step's air pressure as a smooth curve over a filled area.
class KLVWindTablePressureGraphRow : public KLVWindTableRow {
public:
    static double height() { return 80; }
    double rowHeight() const override { return height(); }

    double pressure = 0;
    double prevPressure = 0;
    double nextPressure = 0;

    // Height of the curve above the row's bottom for a pressure (Pa).
    double pixelValueForPressureLevel(double pascal) const;
    // Clamps the three pressures into the drawn range, keeping the clamped values, and draws.
    void drawInContext(GraphicsContext& context) override;
};

}  // namespace kelvra

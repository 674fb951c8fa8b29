#pragma once
// The base of the drawn rows of the forecast table: a plain model object that a column places,
// fills and asks to draw into the column's graphics context. The base carries what every row
// shares (frame, the column's offset, top padding, the no-data state, the legend views) and the
// drawing operations most rows use: horizontal gradients, the no-data symbol and numbers whose
// colour contrasts with the colours behind them.
//
// Graphics state: a column draws its rows one after another into one context. A row that needs a
// line width sets it; strokes without a stated width use whatever width the row above left (the
// swell row sets 1, the pressure graph row 2). Rows that change the transform, clip or shadow
// save and restore the state around it.
//
// Rows are drawn on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/forecast/color_gradient.h"
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"

namespace kelvra {

class GraphicsContext;
class View;

class KLVWindTableRow {
public:
    virtual ~KLVWindTableRow() = default;

    // The row height of the class, in points, and the class's legend title.
    static double height() { return 80; }
    static std::string classLegendTitle() { return ""; }
    // The same for the row's own class.
    virtual double rowHeight() const { return height(); }
    virtual std::string legendTitle() const { return classLegendTitle(); }

    // The column's x in the table content; the column sets it before each draw. Rows that draw a
    // pattern across columns take it as the pattern's phase.
    double offsetX = 0;
    // In the column's drawing space: x 0, the column's width, the class's height.
    Rect frame;
    // Height left free at the top; only the temperature band honours it.
    double paddingTop = 0;
    bool isDataAvailable = false;
    // Drawn for missing data; none draws "-".
    std::optional<std::string> noDataSymbol;
    std::shared_ptr<View> compactLegendView;
    std::shared_ptr<View> detailedLegendView;

    Rect bounds() const { return Rect(0, 0, frame.size.width, frame.size.height); }

    // The base draws nothing.
    virtual void drawInContext(GraphicsContext& context);

    // Horizontal gradients clipped to the rectangle with x and width rounded up to whole points,
    // not extended past either end; n colours at i / (n - 1). One colour fills the rectangle,
    // none draws nothing.
    void drawLinearGradientInContext(GraphicsContext& context, const Rect& rect, const Color& startColor,
                                     const Color& endColor) const;
    void drawLinearGradientInContext(GraphicsContext& context, const Rect& rect,
                                     const std::vector<Color>& colors) const;

    // The no-data symbol (none: "-") in the regular face at 12 points, the theme's tint at alpha
    // 0.6, centred across the row with its bottom 4 points above the row's bottom.
    void drawNoDataValue(GraphicsContext& context) const;
    // Where drawNoDataValue puts the symbol (its top left corner) and the text it draws.
    Point noDataValueOrigin() const;
    AttributedString noDataValueText() const;

    // The functor's colours of the values (read as 32-bit floats), leaving out values without one.
    std::vector<Color> colorsForValues(const std::vector<double>& values, const KLVColorFunctor& functor) const;
    // The regular face at the size and black or white, whichever contrasts with most of the
    // colours, at alpha 0.8.
    TextAttributes attributesForColoredNumberTextWithFontSize(double fontSize, const std::vector<Color>& bgColors) const;
    // The text (none: "") with those attributes.
    AttributedString coloredNumberText(std::optional<std::string_view> text, double fontSize,
                                       const std::vector<Color>& bgColors) const;
    AttributedString coloredNumberText(std::optional<std::string_view> text, double fontSize,
                                       const std::vector<double>& values, const KLVColorFunctor& functor) const;
};

// The swell row: a 40-point scale below the row's top 6 points, the swell height as a bar and an
// arrow that points where the swell goes.
class KLVWindTableSeaRow : public KLVWindTableRow {
public:
    static double height() { return 46; }
    // Title with the user's height unit.
    static std::string classLegendTitle();
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return classLegendTitle(); }

    bool haveSwellData = false;
    // Degrees the swell comes from: 0 draws the arrow pointing down, 90 pointing left.
    float swellDirection = 0;
    // Stored, not drawn.
    float swellPeriod = 0;
    // Size and scale maximum share one unit.
    float swellSize = 0;
    float swellSizeScaleMax = 0;
    bool isDaylightHour = false;

    // The scale's place in the row: (0, 6, 0, 40).
    static Rect swellRect() { return Rect(0, 6, 0, 40); }
    // The arrow's square (10 x 10, centred on the bar, its bottom 3 points above the row's
    // bottom) and its clockwise rotation in radians, as drawn.
    Rect swellArrowRect() const;
    double swellArrowRotation() const;

    void drawInContext(GraphicsContext& context) override;

private:
    std::optional<Image> arrowImage_;
};

// The tide row reserves the height over which the tide strip is drawn; it draws nothing.
class KLVWindTableTideRow : public KLVWindTableRow {
public:
    static double height() { return 120; }
    static std::string classLegendTitle();
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return classLegendTitle(); }
};

// The pressure graph row: the step's air pressure as a smooth curve over a filled area.
class KLVWindTablePressureGraphRow : public KLVWindTableRow {
public:
    static double height() { return 80; }
    // "title_pressure" with the step length in hours.
    static std::string classLegendTitle();
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return classLegendTitle(); }

    double prevPressure = 0;
    double pressure = 0;
    double nextPressure = 0;

    // Height of the curve above the row's bottom for a pressure (Pa).
    double pixelValueForPressureLevel(double pascal) const;
    // Clamps the three pressures into the drawn range, keeping the clamped values, and draws. The
    // line width of 2 stays set for the rows below.
    void drawInContext(GraphicsContext& context) override;
};

}  // namespace kelvra

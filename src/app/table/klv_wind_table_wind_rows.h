#pragma once
// The rows at the top of every column of the forecast table (the day row that keeps the day
// header's space free and the hour row with the night shading), the wind direction arrow row and
// the temperature band row.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/table/klv_wind_table_drawn_row.h"
#include "app/table/model/klv_wind_table_row_values.h"
#include "platform/foundation/date.h"
#include "platform/graphics/font.h"

namespace kelvra {

// Keeps the space of the day header; draws nothing.
class KLVWindTableWindDayRow : public KLVWindTableRow {
public:
    static double height() { return 30; }
    // Class-wide; "" while none is set.
    static std::string classLegendTitle();
    static void setLegendTitle(std::optional<std::string> title);
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return classLegendTitle(); }
};

// The step's hour in the spot's time, with the part of the step that lies in the night shaded.
class KLVWindTableWindHourRow : public KLVWindTableRow {
public:
    static double height() { return 20; }
    // Class-wide; the localised "hint_time" while none is set.
    static std::string classLegendTitle();
    static void setLegendTitle(std::optional<std::string> title);
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return classLegendTitle(); }

    Date date;
    std::int64_t timezoneSecondsOffset = 0;
    // Seconds since 1970: the step's edges (halfway to its neighbours) and the day's sunrise and
    // sunset in GMT, none on a day without them; `daylight` tells a polar day from a polar night.
    double startTime = 0;
    double endTime = 0;
    std::optional<double> sunriseTime;
    std::optional<double> sunsetTime;
    KLVDaylight daylight = KLVDaylight::regular;

    // The shaded rectangles, left to right; none in daylight.
    std::vector<Rect> nightRects() const;
    void drawInContext(GraphicsContext& context) override;
};

// A small arrow per step along the bearing `direction` (0 up, growing clockwise).
class KLVWindTableWindDirectionRow : public KLVWindTableRow {
public:
    static double height() { return 30; }
    static std::string classLegendTitle();
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return legendTitle_; }
    void setLegendTitle(std::string title) { legendTitle_ = std::move(title); }

    double direction = 0;

    // The arrow's head, tail and barb ends.
    struct Arrow {
        Point head, tail, leftBarb, rightBarb;
    };
    Arrow arrow() const;
    void drawInContext(GraphicsContext& context) override;

private:
    std::string legendTitle_;
};

// The temperature band: a colour band from the previous step's value through the step's own to
// the next step's, with the value printed on it.
class KLVWindTableWindTempRow : public KLVWindTableRow {
public:
    static double height() { return 25; }
    // Title with the user's temperature unit; a title set on the row is ignored.
    static std::string classLegendTitle();
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return classLegendTitle(); }
    void setLegendTitle(std::string title) { legendTitle_ = std::move(title); }

    double prevTempKelvin = 0;
    double tempKelvin = 0;
    double nextTempKelvin = 0;
    // Only its point size is read; none: 12.
    std::optional<Font> font;

    // The text and where it goes (top left), as drawn.
    AttributedString valueText() const;
    Point valueTextOrigin() const;
    void drawInContext(GraphicsContext& context) override;

private:
    std::string legendTitle_;
};

}  // namespace kelvra

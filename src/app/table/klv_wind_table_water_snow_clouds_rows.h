#pragma once
// Two rows that draw themselves: the rain-and-snow row (the step's precipitation as a filled curve
// in the theme's water or snow colour, the amount as text and a precipitation icon above it) and
// the cloud row (low, medium and high cover as three bands of short irregular strokes whose
// opacity follows the cover). Both smooth across columns: a cell's edge shows the mean of the
// step and its neighbour. Rows are immutable once built.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/table/klv_wind_table_drawn_row.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KlvWindTablePrecipitationWaterSnowRowItem {
public:
    virtual ~KlvWindTablePrecipitationWaterSnowRowItem() = default;
    // The stored precipitation value of the step.
    virtual double mm() const = 0;
    virtual bool isSnow() const = 0;
};

class KlvWindTablePrecipitationWaterSnowRowItemDefault : public KlvWindTablePrecipitationWaterSnowRowItem {
public:
    KlvWindTablePrecipitationWaterSnowRowItemDefault(double mm, bool isSnow) : mm_(mm), isSnow_(isSnow) {}
    double mm() const override { return mm_; }
    bool isSnow() const override { return isSnow_; }
    void setMm(double mm) { mm_ = mm; }
    void setIsSnow(bool isSnow) { isSnow_ = isSnow; }

private:
    double mm_;
    bool isSnow_;
};

using KlvWindTablePrecipitationWaterSnowRowItemPtr = std::shared_ptr<const KlvWindTablePrecipitationWaterSnowRowItem>;

class KlvWindTablePrecipitationWaterSnowRow : public KLVWindTableRow {
public:
    // The drawing values; the colours and text attributes are the current theme's, read when
    // asked (the table redraws when the theme changes).
    class Style {
    public:
        // One record for the process, made on first use.
        static std::shared_ptr<const Style> shared();
        Color waterColor() const;
        Color snowColor() const;
        // The amount that fills the whole height.
        double maxChartMm() const { return 4; }
        // The regular face at 12 points in the theme's tint.
        TextAttributes titleAttributes() const;
    };

    // An absent item: the step has no precipitation value.
    KlvWindTablePrecipitationWaterSnowRow(KlvWindTablePrecipitationWaterSnowRowItemPtr prevItem,
                                          KlvWindTablePrecipitationWaterSnowRowItemPtr currItem,
                                          KlvWindTablePrecipitationWaterSnowRowItemPtr nextItem, std::string title,
                                          std::optional<Image> icon, std::shared_ptr<const Style> style);

    static double height() { return 50; }
    double rowHeight() const override { return height(); }

    const KlvWindTablePrecipitationWaterSnowRowItemPtr& prevItem() const { return prevItem_; }
    const KlvWindTablePrecipitationWaterSnowRowItemPtr& currItem() const { return currItem_; }
    const KlvWindTablePrecipitationWaterSnowRowItemPtr& nextItem() const { return nextItem_; }
    const std::string& title() const { return title_; }
    const std::optional<Image>& icon() const { return icon_; }
    const std::shared_ptr<const Style>& style() const { return style_; }

    // The curve's points in unit space: x 0, 0.5 and 1; y the amount at the left edge, the
    // centre and the right edge in millimetres, capped at the full-height amount. A missing item
    // or a value that is not a number counts as 0.
    std::vector<Point> curvePoints() const;
    // The colours of the previous, current and next step: snow or water (a missing item: water).
    std::vector<Color> gradientColors() const;
    // Where the title (top left) and the icon go, as drawn.
    Point titleOrigin(const AttributedString& title) const;
    std::optional<Rect> iconRect(const AttributedString& title) const;

    void drawInContext(GraphicsContext& context) override;

private:
    KlvWindTablePrecipitationWaterSnowRowItemPtr prevItem_;
    KlvWindTablePrecipitationWaterSnowRowItemPtr currItem_;
    KlvWindTablePrecipitationWaterSnowRowItemPtr nextItem_;
    std::string title_;
    std::optional<Image> icon_;
    std::shared_ptr<const Style> style_;
};

// Cover in percent, 0-100.
struct KlvWindTableCloudsRowCloudItem {
    double low = 0;
    double medium = 0;
    double high = 0;
};

class KlvWindTableCloudsRow : public KLVWindTableRow {
public:
    KlvWindTableCloudsRow(KlvWindTableCloudsRowCloudItem prevItem, KlvWindTableCloudsRowCloudItem item,
                          KlvWindTableCloudsRowCloudItem nextItem)
        : prevItem_(prevItem), item_(item), nextItem_(nextItem) {}

    static double height() { return 30; }
    double rowHeight() const override { return height(); }

    const KlvWindTableCloudsRowCloudItem& prevItem() const { return prevItem_; }
    const KlvWindTableCloudsRowCloudItem& item() const { return item_; }
    const KlvWindTableCloudsRowCloudItem& nextItem() const { return nextItem_; }

    // From top to bottom; the band's centre line lies 4.5, 11.5 and 18.5 points below the top.
    enum class Band { High, Medium, Low };
    static double bandOffset(Band band);

    // One vertical stroke every half point across the row: its x, top, bottom and alpha. The
    // pattern's phase follows offsetX, so it continues across columns.
    struct Stroke {
        double x, top, bottom, alpha;
    };
    std::vector<Stroke> strokes(Band band) const;

    void drawInContext(GraphicsContext& context) override;

private:
    KlvWindTableCloudsRowCloudItem prevItem_;
    KlvWindTableCloudsRowCloudItem item_;
    KlvWindTableCloudsRowCloudItem nextItem_;
};

}  // namespace kelvra

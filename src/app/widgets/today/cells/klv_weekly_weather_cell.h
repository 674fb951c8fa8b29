#pragma once
// The five-day row of the home screen's weather widget: a strip of equal columns, one per day, each
// with a short date, a condition icon and a temperature, on a substrate with an optional shadow.
// The columns share the width between the content insets equally. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_form_cell.h"
#include "app/styles/style_values.h"
#include "app/widgets/today/cells/klv_weather_cells_support.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVBackgroundContentView;

class KLVWeeklyWeatherCellStyle {
public:
    using Ref = std::shared_ptr<KLVWeeklyWeatherCellStyle>;

    // Padding of the content around the day strip.
    EdgeInsets contentInsets;
    // The substrate's inset from the cell bounds.
    EdgeInsets bgContentInsets;
    // Corners of the substrate to round (1 top left, 2 top right, 4 bottom left, 8 bottom right).
    std::uint64_t bgCornerType = 0;
    ColorRef bgColor;
    bool dropBgShadow = false;

    static Ref mainStyle();
};

class KLVWeeklyWeatherDayItemCellStyle {
public:
    using Ref = std::shared_ptr<KLVWeeklyWeatherDayItemCellStyle>;

    // Padding of a day column.
    EdgeInsets contentInsets;
    // Under the date and under the icon.
    double verticalGap = 0;
    Size conditionImageSize;
    TextAttributesRef titleAttributes;
    TextAttributesRef tempAttributes;

    static Ref mainStyle();
    // As `mainStyle`, with the temperature in the bold face.
    static Ref boldParameterStyle();
};

struct KLVWeeklyWeatherDayItem {
    std::optional<std::string> title;
    std::optional<std::string> temp;
    std::optional<Image> conditionImage;
    KLVWeeklyWeatherDayItemCellStyle::Ref style;
};
using KLVWeeklyWeatherDayItemPtr = std::shared_ptr<KLVWeeklyWeatherDayItem>;

struct KLVWeeklyWeatherViewModel : KLVBaseViewModel {
    std::vector<KLVWeeklyWeatherDayItemPtr> dayItems;
    KLVWeeklyWeatherCellStyle::Ref style;

    CellClass defaultCellClass() const override;
};

// One day's column.
class KLVWeeklyWeatherDayView : public KLVWeatherBlockView<KLVWeeklyWeatherDayItem, KLVWeeklyWeatherDayItemCellStyle> {
public:
    KLVWeeklyWeatherDayView();

    // The column of the date, the icon and the temperature.
    const std::shared_ptr<View>& contentView() const { return root(); }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Label>& tempLabel() const { return tempLabel_; }

    std::string debugName() const override { return "KLVWeeklyWeatherDayView"; }

protected:
    void reloadData() override;

private:
    void p_configureLayout();

    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> tempLabel_;
};

class KLVWeeklyWeatherCell : public KLVFormCell<KLVWeeklyWeatherViewModel, KLVWeeklyWeatherCellStyle> {
public:
    KLVWeeklyWeatherCell();

    const std::vector<std::shared_ptr<KLVWeeklyWeatherDayView>>& dayViews() const { return dayViews_; }
    const std::shared_ptr<View>& dayViewsContainer() const { return dayViewsContainer_; }
    const std::shared_ptr<KLVBackgroundContentView>& bgView() const { return bgView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWeeklyWeatherCell"; }

protected:
    void reload() override;

private:
    void p_configureLayout();
    // Equal columns and the strip's minimum width for a cell of this width.
    void p_applyWidths(double width) const;

    std::vector<std::shared_ptr<KLVWeeklyWeatherDayView>> dayViews_;
    std::shared_ptr<View> dayViewsContainer_;
    std::shared_ptr<KLVBackgroundContentView> bgView_;
    std::shared_ptr<View> shadowView_;
    Rect cachedBgViewFrame_;
};

}  // namespace kelvra

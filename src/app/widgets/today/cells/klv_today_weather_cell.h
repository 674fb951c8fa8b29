#pragma once
// The today block of the home screen's weather widget: on the left the caption, the condition icon
// beside the current temperature and the day's maximum/minimum; on the right up to four parameter
// blocks (title over value) in two columns, even indexes on the left and odd ones on the right.
// The parameter block is also a view of its own for other cards.
//
// Laid out by the flexbox engine: the content view is a column holding one row of three columns
// (today, left and right parameters). With both today figures and parameters present each column
// takes between a sixth and a third of the width left between the content insets and the two
// gaps. The substrate and its shadow stay outside the flexbox layout. Main thread only.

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

class KLVTodayWeatherParameterStyle {
public:
    using Ref = std::shared_ptr<KLVTodayWeatherParameterStyle>;

    TextAttributesRef titleAttributes;
    TextAttributesRef detailsAttributes;
    // Between the title and the value.
    double verticalGap = 0;
    // The two labels centred in the block instead of stacked from its top.
    bool centeredVertically = false;

    static Ref mainStyle();
    // As `mainStyle`, with the value in the semibold face.
    static Ref boldParameterStyle();
};

struct KLVTodayWeatherParameterViewModel {
    std::optional<std::string> title;
    std::optional<std::string> details;
    KLVTodayWeatherParameterStyle::Ref style;
};
using KLVTodayWeatherParameterViewModelPtr = std::shared_ptr<KLVTodayWeatherParameterViewModel>;

class KLVTodayWeatherCellStyle {
public:
    using Ref = std::shared_ptr<KLVTodayWeatherCellStyle>;

    // The substrate's inset from the cell bounds.
    EdgeInsets bgContentInsets;
    // Outer margins of the content.
    EdgeInsets contentInsets;
    bool dropBgShadow = false;
    // Under the caption.
    double minimumVerticalGap = 0;
    // Between the columns, and between the icon and the temperatures.
    double minimumHorizontalGap = 0;
    // Under the current temperature.
    double temperatureVerticalGap = 0;
    Size conditionImageSize;
    // Between the parameter blocks of one column.
    double parametersVerticalGap = 0;
    TextAttributesRef todayLabelAttributes;
    TextAttributesRef currentTempAttributes;
    TextAttributesRef minMaxTempAttributes;

    static Ref mainStyle();
};

struct KLVTodayWeatherViewModel : KLVBaseViewModel {
    std::optional<std::string> todayLabelText;
    std::optional<std::string> currentTemperature;
    std::optional<std::string> minMaxTemperature;
    std::optional<Image> conditionImage;
    std::vector<KLVTodayWeatherParameterViewModelPtr> parameterViewModels;
    KLVTodayWeatherCellStyle::Ref style;

    CellClass defaultCellClass() const override;
};

// A title over a value.
class KLVTodayWeatherParameterView
    : public KLVWeatherBlockView<KLVTodayWeatherParameterViewModel, KLVTodayWeatherParameterStyle> {
public:
    KLVTodayWeatherParameterView();

    // The column of the two labels.
    const std::shared_ptr<View>& containerView() const { return root(); }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& dataLabel() const { return dataLabel_; }

    std::string debugName() const override { return "KLVTodayWeatherParameterView"; }

protected:
    void reloadData() override;

private:
    void p_configureLayout();

    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> dataLabel_;
};

class KLVTodayWeatherCell : public KLVFormCell<KLVTodayWeatherViewModel, KLVTodayWeatherCellStyle> {
public:
    KLVTodayWeatherCell();

    // A caption, a maximum/minimum text or an icon is there.
    bool existsTodayData() const { return existsTodayData_; }
    // At least one parameter block is there.
    bool existsParameters() const { return existsParameters_; }
    const std::vector<std::shared_ptr<KLVTodayWeatherParameterView>>& parameterViews() const { return parameterViews_; }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<View>& bgView() const { return bgView_; }
    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<View>& todayForecastContainerView() const { return todayForecastContainerView_; }
    const std::shared_ptr<View>& leftParametersColumnContainerView() const { return leftColumn_; }
    const std::shared_ptr<View>& rightParametersColumnContainerView() const { return rightColumn_; }
    const std::shared_ptr<Label>& todayLabel() const { return todayLabel_; }
    const std::shared_ptr<Label>& currentTempLabel() const { return currentTempLabel_; }
    const std::shared_ptr<Label>& minMaxTempLabel() const { return minMaxTempLabel_; }
    const std::shared_ptr<ImageView>& conditionImageView() const { return conditionImageView_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVTodayWeatherCell"; }

protected:
    void reload() override;

private:
    void p_configureLayout();
    // The column limits for a cell of this width (cleared unless both sides are there).
    void p_applyColumnLimits(double width) const;

    bool existsTodayData_ = false;
    bool existsParameters_ = false;
    std::vector<std::shared_ptr<KLVTodayWeatherParameterView>> parameterViews_;
    Rect cachedBgViewFrame_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<View> bgView_;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<View> todayForecastContainerView_;
    std::shared_ptr<Label> todayLabel_;
    std::shared_ptr<View> conditionAndTemperatureContainerView_;
    std::shared_ptr<ImageView> conditionImageView_;
    std::shared_ptr<View> temperatureContainerView_;
    std::shared_ptr<Label> currentTempLabel_;
    std::shared_ptr<Label> minMaxTempLabel_;
    std::shared_ptr<View> leftColumn_;
    std::shared_ptr<View> rightColumn_;
};

}  // namespace kelvra

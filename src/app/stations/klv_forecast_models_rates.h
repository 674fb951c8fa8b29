#pragma once
// The model accuracy row of a station card: a header ("how well the models matched") and, in a
// row under it, one item per forecast model: a small tag in the model's colour with its name, then
// an em dash and the match rate in percent. The row is always 64 points high; on a phone the items
// share the width (three of them fill it), on a tablet they are 120 points wide with wide gaps.
// Items whose tag and rate outgrow those places are packed closer by their measured widths, and
// shrunk only when the row cannot hold them otherwise, so no tag covers another item's rate.
// The row sends no actions. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/style_values.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVBackgroundContentView;
class KLVFormSectionControllerBuilder;

struct KlvForecastModelsRatesStyle {
    using Ref = std::shared_ptr<KlvForecastModelsRatesStyle>;

    ColorRef bgColor;
    std::optional<EdgeInsets> bgContentInsets;
    bool dropBgShadow = false;
    TextAttributesRef headerLabelAttributes;

    // The card's last block under the station's readings, in the colour theme's substrate.
    static Ref modelForecastType();
};

struct KlvForecastModelsRatesItemViewStyle {
    using Ref = std::shared_ptr<KlvForecastModelsRatesItemViewStyle>;

    TextAttributesRef modelNameAttributes;  // on the coloured tag
    TextAttributesRef modelAttributes;      // the rate after it

    static Ref defaultStyle();
};

class KlvForecastModelsRatesItemViewModel : public KLVBaseViewModel {
public:
    KlvForecastModelsRatesItemViewModel(std::string title_, std::optional<Color> color_, std::optional<long> rate_)
        : title(std::move(title_)), color(color_), rate(rate_) {}

    KlvForecastModelsRatesItemViewStyle::Ref style;
    std::string title;           // the model's display name
    std::optional<Color> color;  // the model's colour
    std::optional<long> rate;    // percent
};

class KlvForecastModelRates;

class KlvForecastModelsRatesViewModel : public KLVBaseViewModel {
public:
    // The row for a station's rates: one item for each of the three best models whose rate lies
    // within 1 … 100, titled and coloured as the model's forecast lines; none without such a model.
    static std::shared_ptr<KlvForecastModelsRatesViewModel> viewModelForRates(const KlvForecastModelRates& rates);

    KlvForecastModelsRatesStyle::Ref style;
    std::vector<std::shared_ptr<KlvForecastModelsRatesItemViewModel>> itemViewModels;

    CellClass defaultCellClass() const override;
};

// One model: the tag and the rate beside it.
class KlvForecastModelsRatesItemView : public View {
public:
    KlvForecastModelsRatesItemView();

    const std::shared_ptr<KlvForecastModelsRatesItemViewModel>& viewModel() const { return viewModel_; }
    // Applies a view model other than the current one.
    void setViewModel(std::shared_ptr<KlvForecastModelsRatesItemViewModel> viewModel);

    const std::shared_ptr<Label>& modelNameLabel() const { return modelNameLabel_; }
    const std::shared_ptr<Label>& modelRateLabel() const { return modelRateLabel_; }

    // The width the tag and the rate take side by side at the current text scale.
    double contentWidth() const;
    // 1 draws both texts at the style's size; a smaller factor shrinks them alike, for a row too
    // narrow for its items.
    double textScale() const { return textScale_; }
    void setTextScale(double scale);

    void layoutSubviews() override;
    std::string debugName() const override { return "KlvForecastModelsRatesItemView"; }

    // "— 85%"; 0 for no rate.
    static std::string rateText(const std::optional<long>& rate);

private:
    void apply();

    std::shared_ptr<Label> modelNameLabel_;
    std::shared_ptr<Label> modelRateLabel_;
    std::shared_ptr<KlvForecastModelsRatesItemViewModel> viewModel_;
    double textScale_ = 1;
};

class KlvForecastModelsRatesCell : public KLVFormCell<KlvForecastModelsRatesViewModel, KlvForecastModelsRatesStyle> {
public:
    static constexpr double kHeight = 64;

    KlvForecastModelsRatesCell();

    Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvForecastModelsRatesCell"; }

    const std::shared_ptr<KLVBackgroundContentView>& bgView() const { return bgView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<Label>& headerLabel() const { return headerLabel_; }
    const std::vector<std::shared_ptr<KlvForecastModelsRatesItemView>>& modelsRatesItemViews() const {
        return modelsRatesItemViews_;
    }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

    static void registerRow(KLVFormSectionControllerBuilder& builder);

protected:
    void reload() override;

private:
    void layoutItems(double width, double itemWidth, double gap, double y);

    std::shared_ptr<KLVBackgroundContentView> bgView_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<Label> headerLabel_;
    std::vector<std::shared_ptr<KlvForecastModelsRatesItemView>> modelsRatesItemViews_;
    Rect cachedBgViewFrame_;
};

}  // namespace kelvra

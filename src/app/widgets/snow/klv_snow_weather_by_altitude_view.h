#pragma once
// The small table in the middle of the snow panel: one row per altitude (top station, middle,
// bottom station), each row 34 points high, with the altitude on the left and two columns on the
// right under their titles: the weather (condition icon and temperature) and the fresh snow of
// the last day. Rows are parted by dashed lines, drawn anew at every layout while there is not
// exactly one row. One row fills the top row whatever its altitude type. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/styles/style_values.h"
#include "app/widgets/lite/klv_stroked_path_view.h"
#include "app/widgets/snow/klv_snow_widget_view_model.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KlvSnowWeatherByAltitudeView : public View {
public:
    static constexpr double kRowHeight = 34;
    static constexpr double kMinimumColumnWidth = 80;
    static constexpr std::uint32_t kSeparatorHex = 0x647F92;

    class Style {
    public:
        Style(TextAttributesRef columnTitleAttributes_, TextAttributesRef altitudeTextAttributes_,
              TextAttributesRef weatherValuetextAttributes_, std::optional<double> leftPadding_)
            : columnTitleAttributes(std::move(columnTitleAttributes_)),
              altitudeTextAttributes(std::move(altitudeTextAttributes_)),
              weatherValuetextAttributes(std::move(weatherValuetextAttributes_)),
              leftPadding(leftPadding_) {}

        TextAttributesRef columnTitleAttributes;
        TextAttributesRef altitudeTextAttributes;
        TextAttributesRef weatherValuetextAttributes;
        std::optional<double> leftPadding;  // x of the altitude labels; 0 when absent
    };
    using ViewModels = std::vector<KlvSnowWeatherByAltitudeViewModelPtr>;

    KlvSnowWeatherByAltitudeView();

    const std::optional<ViewModels>& viewModels() const { return viewModels_; }
    // Reloads the texts when the list differs (another count, another object anywhere, or between
    // none and a list).
    void setViewModels(const std::optional<ViewModels>& viewModels);
    const std::shared_ptr<Style>& style() const { return style_; }
    // Read at the next reload and layout.
    void setStyle(std::shared_ptr<Style> style) { style_ = std::move(style); }

    const std::shared_ptr<Label>& topAltitudeLabel() const { return altitudeLabels_[0]; }
    const std::shared_ptr<Label>& midAltitudeLabel() const { return altitudeLabels_[1]; }
    const std::shared_ptr<Label>& bottomAltitudeLabel() const { return altitudeLabels_[2]; }
    const std::shared_ptr<View>& weatherColumnContainer() const { return weatherColumnContainer_; }
    const std::shared_ptr<Label>& weatherColumnTitle() const { return weatherColumnTitle_; }
    const std::shared_ptr<View>& snowHeightColumnContainer() const { return snowHeightColumnContainer_; }
    const std::shared_ptr<Label>& snowHeightColumnTitle() const { return snowHeightColumnTitle_; }
    // Row 0 top, 1 middle, 2 bottom.
    const std::shared_ptr<ImageView>& conditionImageView(std::size_t row) const { return conditionImageViews_[row]; }
    const std::shared_ptr<Label>& temperatureLabel(std::size_t row) const { return temperatureLabels_[row]; }
    const std::shared_ptr<Label>& snowHeightLabel(std::size_t row) const { return snowHeightLabels_[row]; }
    // The dashed row separators; none with exactly one row.
    const std::shared_ptr<KlvStrokedPathView>& separatorsLayer() const { return separatorsLayer_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KlvSnowWeatherByAltitudeView"; }

private:
    bool p_isOneRow() const { return viewModels_ && viewModels_->size() == 1; }
    void p_reload();
    void p_fillRow(std::size_t row, const KlvSnowWeatherByAltitudeViewModel* viewModel);
    void p_redrawSeparators();

    std::optional<ViewModels> viewModels_;
    std::shared_ptr<Style> style_;
    std::shared_ptr<Label> altitudeLabels_[3];
    std::shared_ptr<View> weatherColumnContainer_;
    std::shared_ptr<Label> weatherColumnTitle_;
    std::shared_ptr<ImageView> conditionImageViews_[3];
    std::shared_ptr<Label> temperatureLabels_[3];
    std::shared_ptr<View> snowHeightColumnContainer_;
    std::shared_ptr<Label> snowHeightColumnTitle_;
    std::shared_ptr<Label> snowHeightLabels_[3];
    std::shared_ptr<KlvStrokedPathView> separatorsLayer_;
};

}  // namespace kelvra

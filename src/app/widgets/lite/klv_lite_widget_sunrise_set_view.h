#pragma once
// The band of the lite card that shows where the sun (or, at night, the moon) stands between two
// events: a flat arc with the icon on it, solid behind the icon and dashed ahead of it, and under
// its two ends the time and title of the event that began the period (left) and of the one that
// ends it (right). 80 points high. The arc is rebuilt from scratch at every layout. Main thread.

#include <memory>
#include <string>

#include "app/widgets/lite/klv_lite_widget_view_model.h"
#include "app/widgets/lite/klv_stroked_path_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KlvLiteWidgetSunriseSetView : public View {
public:
    static constexpr double kHeight = 80;
    static constexpr double kIconSide = 18;
    // Between a column's time and its title.
    static constexpr double kTimeToTitleGap = 3;

    KlvLiteWidgetSunriseSetView();

    const KlvLiteWidgetSunriseSetViewModelPtr& viewModel() const { return viewModel_; }
    // Applies a different object (or none); the same object again does nothing.
    void setViewModel(const KlvLiteWidgetSunriseSetViewModelPtr& viewModel);

    const std::shared_ptr<Label>& leftTimeLabel() const { return leftTimeLabel_; }
    const std::shared_ptr<Label>& leftTitleLabel() const { return leftTitleLabel_; }
    const std::shared_ptr<Label>& rightTimeLabel() const { return rightTimeLabel_; }
    const std::shared_ptr<Label>& rightTitleLabel() const { return rightTitleLabel_; }
    const std::shared_ptr<ImageView>& sunImageView() const { return sunImageView_; }
    // The solid part of the current arc; the dashed part is nested in it. None before a layout.
    const std::shared_ptr<KlvStrokedPathView>& arcLayer() const { return arcLayer_; }

    Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvLiteWidgetSunriseSetView"; }

private:
    void p_apply();
    void p_layoutColumn(Label& time, Label& title, bool rightAligned);
    void p_rebuildArc();

    KlvLiteWidgetSunriseSetViewModelPtr viewModel_;
    std::shared_ptr<Label> leftTimeLabel_;
    std::shared_ptr<Label> leftTitleLabel_;
    std::shared_ptr<Label> rightTimeLabel_;
    std::shared_ptr<Label> rightTitleLabel_;
    std::shared_ptr<ImageView> sunImageView_;
    std::shared_ptr<KlvStrokedPathView> arcLayer_;
};

}  // namespace kelvra

#pragma once
// The slider row: above a horizontal slider, an optional small picture and the current value
// followed by its unit; the two sides of the track are painted with left-to-right gradients that
// the style derives from the value range. Moving the thumb snaps the value to the view model's
// step, refreshes the shown value and sends "sliderChangedValue" with the new value (a float); the
// view model takes the value over through its own handler.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/slider_cell_style.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"

namespace kelvra {

namespace KLVFormActionEnum {
inline std::string sliderChangedValue() { return "sliderChangedValue"; }
}  // namespace KLVFormActionEnum

class KLVSliderViewModel : public KLVBaseViewModel {
public:
    // Binds the row's own handler: a "sliderChangedValue" with a number as user data becomes
    // `value`; other user data is ignored.
    KLVSliderViewModel();

    std::shared_ptr<KLVSliderCellStyle> style;
    float minValue = 0;
    float maxValue = 0;
    float value = 0;
    // 0 or less: no snapping.
    float step = 0;
    std::optional<std::string> unitsString;
    // Formats the value for display; none: no value text.
    std::function<std::string(float)> valueToString;
    std::optional<Image> image;
};

// A slider whose two track sides are horizontal gradients of the given colours.
class KLVGradientSlider : public Slider {
public:
    using Colors = std::shared_ptr<const std::vector<Color>>;

    KLVGradientSlider();
    explicit KLVGradientSlider(const Rect& frame);

    // Reused for every track picture.
    const std::shared_ptr<GradientLayer>& gradientPrototypeLayer() const { return gradientPrototypeLayer_; }
    // The bounds size the pictures were last made for.
    Size cachedSize() const { return cachedSize_; }

    // 0 keeps the slider's own track height; an equal value does nothing.
    double trackHeight() const { return trackHeight_; }
    void setTrackHeight(double height);
    // A different array object redraws the pictures; the same object does nothing. None leaves
    // that side's picture as it was; an empty array makes that side invisible.
    const Colors& trackMinColors() const { return trackMinColors_; }
    void setTrackMinColors(Colors colors);
    const Colors& trackMaxColors() const { return trackMaxColors_; }
    void setTrackMaxColors(Colors colors);

    // How many times the track pictures were drawn (for checks of the caching).
    int trackRedrawCount() const { return redraws_; }

    Rect trackRectForBounds(const Rect& bounds) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVGradientSlider"; }

    // The gradient picture of `colors` at `width`, one point high.
    Image gradientImage(const std::vector<Color>& colors, double width);

private:
    void redrawTrackImages();

    std::shared_ptr<GradientLayer> gradientPrototypeLayer_ = std::make_shared<GradientLayer>();
    Size cachedSize_;
    double trackHeight_ = 0;
    Colors trackMinColors_;
    Colors trackMaxColors_;
    int redraws_ = 0;
};

class KLVSliderCell : public KLVFormCell<KLVSliderViewModel, KLVSliderCellStyle> {
public:
    KLVSliderCell();
    explicit KLVSliderCell(const Rect& frame);

    // Stores the view model and reloads, also when it is the object already held.
    void setViewModel(const KLVBaseViewModelPtr& viewModel) override;

    const std::shared_ptr<View>& imageTitleContainerView() const { return imageTitleContainerView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<KLVGradientSlider>& slider() const { return slider_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

    // What a value change of the slider does (snap, title, action); the slider calls it.
    void didChangeValue();

    std::string debugName() const override { return "KLVSliderCell"; }

protected:
    void reload() override;

private:
    void setUpViews();
    void setupLayout();
    void reloadTitle();
    void reloadTrackImages();

    std::shared_ptr<View> imageTitleContainerView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<KLVGradientSlider> slider_;
    std::shared_ptr<ImageView> imageView_;
};

}  // namespace kelvra

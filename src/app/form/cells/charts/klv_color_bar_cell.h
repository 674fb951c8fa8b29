#pragma once
// A row showing a sequence of values as one horizontal bar whose colour runs smoothly from value
// to value, optionally divided into equal segments by thin separators and preceded by a small
// icon. Also usable as a plain view (the map's colour legend).
//
// A long press sends "longPress" once, when the press is recognised.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/form/klv_form_cell.h"
#include "app/styles/color_bar_cell_style.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/ui/image_view.h"

namespace kelvra {

struct KLVColorBarViewModel : KLVBaseViewModel {
    std::vector<double> values;
    // The colour of a value; without it a reused cell keeps its previous colours.
    std::function<Color(double value)> colorFunctor;
    // Equal segments; stepsCount − 1 separators (none for 0 or 1).
    unsigned stepsCount = 0;
    // Drawn as a template in the style's tint.
    std::optional<Image> leftImage;
    KLVColorBarCellStyle::Ref style;
};

// The bar's gradient: n colours at 0, 1/n, ..., (n − 1)/n from left to right, the last one
// holding to the right end; clipped to the corner radius and bordered.
class KLVColorBarLayer : public View {
public:
    const std::vector<Color>& barColors() const { return barColors_; }
    void setBarColors(std::vector<Color> colors);
    double borderWidth = 0;
    std::optional<Color> borderColor;
    double cornerRadius = 0;
    // The gradient's stops, as drawn.
    Gradient gradient() const;

    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "KLVColorBarLayer"; }

private:
    std::vector<Color> barColors_;
};

class KLVColorBarCell : public KLVFormCell<KLVColorBarViewModel, KLVColorBarCellStyle> {
public:
    explicit KLVColorBarCell(const Rect& frame = {});

    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<KLVBackgroundContentView>& bgView() const { return bgView_; }
    const std::shared_ptr<ImageView>& leftImageView() const { return leftImageView_; }
    const std::shared_ptr<View>& barContainerView() const { return barContainerView_; }
    const std::shared_ptr<KLVColorBarLayer>& barLayer() const { return barLayer_; }
    const std::vector<std::shared_ptr<View>>& separatorViews() const { return separatorViews_; }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVColorBarCell"; }

protected:
    void reload() override;

private:
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<KLVBackgroundContentView> bgView_;
    std::shared_ptr<ImageView> leftImageView_;
    std::shared_ptr<View> barContainerView_;
    std::shared_ptr<KLVColorBarLayer> barLayer_;
    std::shared_ptr<View> separatorsContainerView_;
    std::vector<std::shared_ptr<View>> separatorViews_;
    unsigned previousStepsCount_ = 0;
    Rect cachedBgViewFrame_;
};

}  // namespace kelvra

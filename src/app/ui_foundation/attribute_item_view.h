#pragma once
// One attribute of a place: a title line (optional icon and text) above a details line (optional
// icon and text), on an optional rounded background, reporting taps. Laid out by the flexbox
// engine through two image-and-label rows in a column; a text wider than the item wraps onto
// further lines at its font size.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/styles/attributes_cell_styles.h"
#include "app/ui_foundation/image_and_label_view.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"

namespace kelvra {

class GestureRecognizer;

// The content of an attribute item.
struct KLVAttributeItemViewModel {
    // Identifies the item to the screen's callbacks.
    std::string identifier;
    std::optional<std::string> title;
    std::optional<std::string> details;
    std::optional<Image> titleImage;
    std::optional<Image> detailsImage;
    std::function<void(const KLVAttributeItemViewModel&)> onTap;
    // Wins over the view's own style when set.
    std::shared_ptr<const KLVAttributeItemStyle> style;
};

class KLVAttributeItemView : public View {
public:
    explicit KLVAttributeItemView(const Rect& frame = Rect());

    const std::shared_ptr<const KLVAttributeItemViewModel>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<const KLVAttributeItemViewModel> viewModel);
    // The view model's style when it has one, else the view's own.
    std::shared_ptr<const KLVAttributeItemStyle> style() const;
    void setStyle(std::shared_ptr<const KLVAttributeItemStyle> style);

    const std::shared_ptr<View>& bgView() const { return bgView_; }
    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<KLVImageAndLabelView>& titleImageAndLabelView() const { return title_; }
    const std::shared_ptr<KLVImageAndLabelView>& detailsImageAndLabelView() const { return details_; }

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "KLVAttributeItemView"; }

    // The tap recogniser's action: calls onTap once the tap ended.
    void handleTap(GestureRecognizer& recognizer);

private:
    void setupLayout();
    void reloadData();

    std::shared_ptr<const KLVAttributeItemViewModel> viewModel_;
    std::shared_ptr<const KLVAttributeItemStyle> style_;
    std::shared_ptr<View> bgView_;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<KLVImageAndLabelView> title_;
    std::shared_ptr<KLVImageAndLabelView> details_;
    std::shared_ptr<GestureRecognizer> tap_;
};

}  // namespace kelvra

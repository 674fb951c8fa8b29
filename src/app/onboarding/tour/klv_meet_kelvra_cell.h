#pragma once
// The feature tour's row: one list cell laying out one card per feature side by side, all of equal
// width. A card shows a square picture over a soft shadow, a title, a details text and, once the
// feature has been used, a round tick in its top-right corner (its title then changes colour).
// Tapping a card pulses its picture and, 0.1 s later, reports the feature to the row's view model.
//
// Cards are laid out with the flexbox engine; the cell places them itself. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/style_values.h"
#include "platform/ui/control.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

struct KLVMeetKelvraFeature {
    std::string identifier;
    std::string title;
    std::string details;
    std::optional<Image> image;
};
using KLVMeetKelvraFeatureRef = std::shared_ptr<KLVMeetKelvraFeature>;

struct KLVMeetKelvraFeatureStyle {
    double imageBottomGap = 0;
    double titleBottomGap = 0;
    double imageCornerRadius = 0;
    double textLeftRightMargin = 0;
    Size checkImageSize;
    std::optional<Image> checkImage;
    TextAttributesRef normalTitleAttributes;
    TextAttributesRef checkedTitleAttributes;
    TextAttributesRef normalDetailsAttributes;
    TextAttributesRef checkedDetailsAttributes;

    static std::shared_ptr<KLVMeetKelvraFeatureStyle> defaultStyle();
};

struct KLVMeetKelvraCellStyle {
    EdgeInsets contentInsets;
    double horizontalGap = 0;
    std::shared_ptr<KLVMeetKelvraFeatureStyle> featureStyle;

    static std::shared_ptr<KLVMeetKelvraCellStyle> defaultStyle();
};

struct KLVMeetKelvraViewModel : KLVBaseViewModel {
    using PressBlock = std::function<void(const std::shared_ptr<KLVMeetKelvraViewModel>& viewModel,
                                          const std::string& featureID)>;
    std::vector<KLVMeetKelvraFeatureRef> features;
    std::set<std::string> checkedFeatureIds;
    std::shared_ptr<KLVMeetKelvraCellStyle> style;
    PressBlock onDidPressOnFeature;
};

// One card. Sends TouchUpInside 0.1 s after a completed tap.
class KLVMeetKelvraFeatureView : public Control {
public:
    KLVMeetKelvraFeatureView();

    const KLVMeetKelvraFeatureRef& viewModel() const { return viewModel_; }
    void setViewModel(const KLVMeetKelvraFeatureRef& viewModel);
    const std::shared_ptr<KLVMeetKelvraFeatureStyle>& style() const { return style_; }
    void setStyle(const std::shared_ptr<KLVMeetKelvraFeatureStyle>& style);
    bool checked() const { return checked_; }
    void setChecked(bool checked);

    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<View>& titleContainer() const { return titleContainer_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ImageView>& checkImageView() const { return checkImageView_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }
    const std::shared_ptr<TapGestureRecognizer>& tapRecoginizer() const { return tapRecoginizer_; }

    // The recogniser's action: only an ended tap pulses and reports.
    void p_tap(GestureRecognizerState state);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMeetKelvraFeatureView"; }

private:
    void p_setupLayout();
    void p_reloadData();
    void p_animateSelection();

    KLVMeetKelvraFeatureRef viewModel_;
    std::shared_ptr<KLVMeetKelvraFeatureStyle> style_;
    bool checked_ = false;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> titleContainer_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> checkImageView_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<TapGestureRecognizer> tapRecoginizer_;
};

class KLVMeetKelvraCell : public KLVFormCell<KLVMeetKelvraViewModel, KLVMeetKelvraCellStyle> {
public:
    // Adds the row to every default registry made afterwards (start-up).
    static void registerDefaultRow();
    static void registerRow(KLVFormSectionControllerBuilder& builder);

    const std::vector<std::shared_ptr<KLVMeetKelvraFeatureView>>& featureViews() const { return featureViews_; }

    // Card width for a cell width; 0 without cards.
    double p_calculateMaxWidth(double width) const;
    // The given width; the tallest card plus the vertical insets.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMeetKelvraCell"; }

    void p_didPressOnFeatureView(const KLVMeetKelvraFeatureView& view);

protected:
    void reload() override;

private:
    void p_generateAndConfigureFeatureViews();

    std::vector<std::shared_ptr<KLVMeetKelvraFeatureView>> featureViews_;
};

}  // namespace kelvra

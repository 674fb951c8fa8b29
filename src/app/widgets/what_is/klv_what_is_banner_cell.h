#pragma once
// The "what is" banner's row: a picture card with rounded corners, inset from the cell by the
// style's background insets, over a soft drop shadow, with a large title inside the picture whose
// words between asterisks take the banner kind's highlight colour (the asterisks disappear). The
// cell sends no actions of its own; a tap reaches the row as its select action. Main thread only.

#include <memory>
#include <optional>

#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/widgets/klv_main_rows.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KlvWhatIsBannerCell : public KLVFormCell<KlvWhatIsBannerViewModel, KlvWhatIsBannerStyle> {
public:
    KlvWhatIsBannerCell();

    static void registerRow(KLVFormSectionControllerBuilder& builder);
    // Adds the row to the default rows of every list made from now on (once per process).
    static void registerDefaultRow();

    // No view model or style: zero. A fixed height: (width, it). Otherwise the picture's aspect
    // ratio across the screen's short side, between the background insets; a picture of no
    // height or width gives height 0.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvWhatIsBannerCell"; }

    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<ImageView>& bgImageView() const { return bgImageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    // The background frame the shadow was last built for (zero: none).
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

protected:
    void reload() override;

private:
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<ImageView> bgImageView_;
    std::shared_ptr<Label> titleLabel_;
    Rect cachedBgViewFrame_;
};

}  // namespace kelvra

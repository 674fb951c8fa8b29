#pragma once
// The info banner row: a rounded card with a title, a wrapping text and an optional button
// below them. Height: the style's `forcedHeight` when above 0, else the measured content.
// Main thread only.

#include <memory>

#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVInfoBannerCell : public KLVFormCell<KLVInfoBannerViewModel, KLVInfoBannerCellStyle> {
public:
    KLVInfoBannerCell();

    // Adds the banner's row to every default registry made afterwards (start-up).
    static void registerDefaultRow();
    static void registerRow(KLVFormSectionControllerBuilder& builder);

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }
    const std::shared_ptr<Button>& actionButton() const { return button_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVInfoBannerCell"; }

    // What a press of the button does (also the button's own action).
    void p_didPressButton();

protected:
    void reload() override;

private:
    struct Measure {
        Rect card, title, details, button;
        double height = 0;
    };
    Measure measure(double width) const;

    std::shared_ptr<View> card_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<Button> button_;
};

}  // namespace kelvra

#pragma once
// A list row that shows the view of another screen's view controller (a map preview, the home
// screen's weather map) on a rounded background card, clipped to rounded corners, with an optional
// small image in its top-right corner.
//
// The cell only borrows the controller's view: a view has one superview, so configuring a cell
// takes the view out of whichever cell showed it before. A cell gives up the old view only when it
// still holds it, and adds the new one only where it is missing; a sizing prototype never takes
// it. The cell registers the controller with no parent and forwards no appearance calls.

#include <memory>
#include <optional>

#include "app/form/klv_form_cell.h"
#include "app/styles/attributes_cell_styles.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class KLVBackgroundContentView;

class KLVVcContainerViewModel : public KLVBaseViewModel {
public:
    // The hosted controller, held by the view model.
    std::shared_ptr<ViewController> vc;
    std::optional<Image> topRightImage;
    KLVVcContainerCellStyle::Ref style;

    CellClass defaultCellClass() const override;
};

class KLVVcContainerCell : public KLVFormCell<KLVVcContainerViewModel, KLVVcContainerCellStyle> {
public:
    KLVVcContainerCell();

    // Stores the view model and reloads with the previous one (the same object: nothing).
    void setViewModel(const KLVBaseViewModelPtr& viewModel) override;

    // (proposed width, the style's height).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

    const std::shared_ptr<KLVBackgroundContentView>& bgView() const { return bgView_; }
    const std::shared_ptr<ImageView>& topRightImageView() const { return topRightImageView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

    std::string debugName() const override { return "KLVVcContainerCell"; }

protected:
    void reload() override;

private:
    void reloadWithOld(const std::shared_ptr<KLVVcContainerViewModel>& old);
    // The hosted controller's view when it is loaded (never loads it from a sizing prototype).
    static std::shared_ptr<View> hostedView(const std::shared_ptr<KLVVcContainerViewModel>& vm);

    std::shared_ptr<KLVBackgroundContentView> bgView_;
    std::shared_ptr<ImageView> topRightImageView_;
    std::shared_ptr<View> shadowView_;
    Rect cachedBgViewFrame_;
    std::shared_ptr<KLVVcContainerViewModel> pendingOld_;
    bool hasPendingOld_ = false;
};

}  // namespace kelvra

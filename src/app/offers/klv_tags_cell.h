#pragma once
// The tags row: a one-line title above a wrapped list of tag chips. It always shows
// KLVTagsCellStyle::defaultStyle, given by its section controller; the view model has no style.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_form_section_controller_builder.h"
#include "app/offers/klv_special_offer_tags_view.h"
#include "app/styles/small_cell_styles.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"

namespace kelvra {

struct KLVTagsViewModel : KLVBaseViewModel {
    std::optional<std::string> title;
    // Shown in this order.
    std::vector<std::string> tags;
};

class KLVTagsCell : public CollectionViewCell {
public:
    KLVTagsCell();

    const std::shared_ptr<KLVTagsViewModel>& viewModel() const { return viewModel_; }
    // Stores the row and reloads, unless it is the very object already held.
    void setViewModel(const std::shared_ptr<KLVTagsViewModel>& viewModel);
    // The cell's own style only.
    const KLVTagsCellStyle::Ref& style() const { return style_; }
    // A different record: hands its chip style to the tags view, then reloads.
    void setStyle(const KLVTagsCellStyle::Ref& style);

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<KLVSpecialOfferTagsView>& tagsView() const { return tagsView_; }

    // top + title height + verticalGap + tags height + bottom.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVTagsCell"; }

private:
    void reload();

    std::shared_ptr<KLVTagsViewModel> viewModel_;
    KLVTagsCellStyle::Ref style_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<KLVSpecialOfferTagsView> tagsView_;
};

class KLVTagsSectionController : public KLVBaseSectionController {
public:
    using KLVBaseSectionController::KLVBaseSectionController;

    // Every sizing and every cell gets a new defaultStyle; the configure callback is not run.
    Size sizeForItemAtIndex(long index) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override;
};

}  // namespace kelvra

#pragma once
// A horizontal segmented selector row: item buttons (icon, title or both, optional badge) on a
// rounded plate. A tap selects the item at once and reports the selection as "segmentChangedValue"
// with the set of selected identifiers (std::set<std::string>); the view model stores it through
// its own handler when the action is routed to it. The cell never writes the selection itself.
//
// Also usable outside lists: create it, set a style on the cell and an actions delegate.
// Main thread only.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/segment_cell_style.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/new_button.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {

namespace KLVFormActionEnum {
inline std::string segmentChangedValue() { return "segmentChangedValue"; }
}  // namespace KLVFormActionEnum

// One item of the selector; read-only after construction.
class KLVSegmentItemViewModel {
public:
    // Badge types as the item button takes them.
    static constexpr long kBadgeNone = 0;
    static constexpr long kBadgeNew = 1;
    static constexpr long kBadgeRedDot = 3;

    KLVSegmentItemViewModel(std::string identifier, std::optional<Image> icon, std::optional<std::string> title,
                            long badgeType = kBadgeNone);
    static std::shared_ptr<KLVSegmentItemViewModel> itemWithIdentifier(std::string identifier, std::string title);
    // A placeholder: no identifier, icon or title; it shows the style's dummy image and ignores taps.
    static std::shared_ptr<KLVSegmentItemViewModel> dummy();

    const std::string& identifier() const { return identifier_; }
    const std::optional<Image>& icon() const { return icon_; }
    const std::optional<std::string>& title() const { return title_; }
    long badgeType() const { return badgeType_; }
    bool isDummy() const { return isDummy_; }

private:
    KLVSegmentItemViewModel() = default;
    std::string identifier_;
    std::optional<Image> icon_;
    std::optional<std::string> title_;
    long badgeType_ = kBadgeNone;
    bool isDummy_ = false;
};

using KLVSegmentItemViewModelPtr = std::shared_ptr<const KLVSegmentItemViewModel>;

class KLVSegmentViewModel : public KLVBaseViewModel {
public:
    // Binds the row's own handler: a "segmentChangedValue" whose user data is a
    // std::set<std::string> becomes selectedItemIDs; other user data is ignored.
    KLVSegmentViewModel();

    // false: a tap selects exactly the tapped item; true: a tap adds it to the selection.
    bool allowMultiselect = false;
    std::vector<KLVSegmentItemViewModelPtr> items;
    std::set<std::string> selectedItemIDs;
    std::shared_ptr<KLVSegmentCellStyle> style;

    // The first item with that identifier; null when none.
    KLVSegmentItemViewModelPtr itemForID(const std::string& identifier) const;
};

class KLVSegmentCell : public KLVFormCell<KLVSegmentViewModel, KLVSegmentCellStyle> {
public:
    KLVSegmentCell();
    explicit KLVSegmentCell(const Rect& frame);

    const std::shared_ptr<View>& bgView() const { return bgView_; }
    const std::shared_ptr<KLVGradientOpacityContainerView>& scrollViewContainer() const { return scrollViewContainer_; }
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<View>& buttonsContainer() const { return buttonsContainer_; }
    // One button per item, in item order; button i has tag i.
    const std::vector<std::shared_ptr<KLVNewButton>>& buttons() const { return buttons_; }

    // Runs the flexbox layout of the content view for `size`: its height, and the smaller of its
    // width and the given one.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

    // Brings the first selected item into view (animated) when its middle lies outside.
    void scrollToSelectedItem();
    // Fades the edges beyond which there is content.
    void scrollViewDidScroll();

    std::string debugName() const override { return "KLVSegmentCell"; }

protected:
    void reload() override;

private:
    class ScrollObserver;
    void setUpViews();
    void generateButtons();
    void updateValueAndStylesOnButtons();
    void setupLayout();
    void didPressOnButton(long tag);

    std::shared_ptr<View> bgView_;
    std::shared_ptr<KLVGradientOpacityContainerView> scrollViewContainer_;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<View> buttonsContainer_;
    std::vector<std::shared_ptr<KLVNewButton>> buttons_;
    std::shared_ptr<ScrollObserver> scrollObserver_;
};

}  // namespace kelvra

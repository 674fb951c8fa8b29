#pragma once
// A horizontally scrolling strip of titled groups of short text items (one group per day, one item
// per forecast hour, say) with one selected item marked by a coloured highlight that slides from
// the old item to the new one; under the strip a thin line and a details line.
//
// A tap on an item sends "groupedSegment-didSelectItem" with the item's identifier (std::string)
// and changes nothing: the owner decides and sets `selectedItemIdentifier`, which starts the
// slide. Used as a free-standing view (no row in the cell registry). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/segment_cell_style.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {

namespace KLVGroupedSegmentActionsEnum {
inline std::string didSelectItemWithIdentifierActionType() { return "groupedSegment-didSelectItem"; }
}  // namespace KLVGroupedSegmentActionsEnum

struct KLVGroupedSegmentItem {
    // Finds the item across all groups.
    std::string identifier;
    std::string title;
};
using KLVGroupedSegmentItemPtr = std::shared_ptr<KLVGroupedSegmentItem>;

class KLVGroupedSegmentGroup {
public:
    std::string identifier;
    std::string title;
    // Empty: the cell style's group style.
    std::shared_ptr<KLVGroupedSegmentCellGroupStyle> style;

    // A copy of the items.
    std::vector<KLVGroupedSegmentItemPtr> items() const { return items_; }
    void setItems(std::vector<KLVGroupedSegmentItemPtr> items) { items_ = std::move(items); }
    // A null item is ignored.
    void appendItem(KLVGroupedSegmentItemPtr item);

private:
    std::vector<KLVGroupedSegmentItemPtr> items_;
};
using KLVGroupedSegmentGroupPtr = std::shared_ptr<KLVGroupedSegmentGroup>;

class KLVGroupedSegmentViewModel : public KLVBaseViewModel {
public:
    std::vector<KLVGroupedSegmentGroupPtr> groups;
    std::optional<std::string> detail;
    std::shared_ptr<KLVGroupedSegmentCellStyle> style;
};

class KLVGroupedSegmentCellGroupView;

class KLVGroupedSegmentCellGroupViewDelegate {
public:
    virtual ~KLVGroupedSegmentCellGroupViewDelegate() = default;
    virtual void groupViewDidSelectItemWithIdentifier(KLVGroupedSegmentCellGroupView& groupView,
                                                      const std::string& identifier) = 0;
};

// One group: its title above a row of item labels, a vertical separator at its right edge.
class KLVGroupedSegmentCellGroupView : public View {
public:
    KLVGroupedSegmentCellGroupView();

    const std::shared_ptr<View>& contentView() const { return contentView_; }
    const std::shared_ptr<View>& titleContainerView() const { return titleContainerView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<View>& itemViewsContainer() const { return itemViewsContainer_; }
    // One label per item; label i has tag i.
    const std::vector<std::shared_ptr<Label>>& itemViews() const { return itemViews_; }
    const std::shared_ptr<View>& verticalLine() const { return verticalLine_; }
    const std::shared_ptr<TapGestureRecognizer>& tapRecognizer() const { return tapRecognizer_; }

    // Not owned: the cell that holds this view.
    KLVGroupedSegmentCellGroupViewDelegate* delegate() const { return delegate_; }
    void setDelegate(KLVGroupedSegmentCellGroupViewDelegate* delegate) { delegate_ = delegate; }

    // A different object reloads the group.
    const KLVGroupedSegmentGroupPtr& viewModel() const { return viewModel_; }
    void setViewModel(const KLVGroupedSegmentGroupPtr& group);
    const std::shared_ptr<KLVGroupedSegmentCellGroupStyle>& style() const { return style_; }
    void setStyle(const std::shared_ptr<KLVGroupedSegmentCellGroupStyle>& style);

    bool forcedHiddenLine() const { return forcedHiddenLine_; }
    void setForcedHiddenLine(bool hidden);
    // The item drawn as selected; empty for none.
    const std::string& selectedItemIdentifier() const { return selectedItemIdentifier_; }
    void setSelectedItemIdentifier(const std::string& identifier);
    // The strip's horizontal offset, for the title that stays in view.
    double scrollOffsetX() const { return scrollOffsetX_; }
    void setScrollOffsetX(double offset);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

    // The label of the first item with that identifier, in this view's coordinates; zero when none.
    Rect frameForItemWithIdentifier(const std::string& identifier) const;
    bool foundItemWithIdentifier(const std::string& identifier) const;

    // A tap at `x` in the content view: the content width is shared evenly among the items.
    void didTapAtX(double x);

    std::string debugName() const override { return "KLVGroupedSegmentCellGroupView"; }

private:
    void reloadData();
    void updateStylesOnLabels();
    void setupLayouts();
    void layoutTitle();

    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> titleContainerView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<View> itemViewsContainer_;
    std::vector<std::shared_ptr<Label>> itemViews_;
    std::shared_ptr<View> verticalLine_;
    std::shared_ptr<TapGestureRecognizer> tapRecognizer_;
    KLVGroupedSegmentCellGroupViewDelegate* delegate_ = nullptr;
    KLVGroupedSegmentGroupPtr viewModel_;
    std::shared_ptr<KLVGroupedSegmentCellGroupStyle> style_;
    bool forcedHiddenLine_ = false;
    std::string selectedItemIdentifier_;
    double scrollOffsetX_ = 0;
};

class KLVGroupedSegmentCell : public KLVFormCell<KLVGroupedSegmentViewModel, KLVGroupedSegmentCellStyle>,
                              public KLVGroupedSegmentCellGroupViewDelegate {
public:
    KLVGroupedSegmentCell();
    explicit KLVGroupedSegmentCell(const Rect& frame);

    const std::shared_ptr<ScrollView>& groupsContainer() const { return groupsContainer_; }
    const std::vector<std::shared_ptr<KLVGroupedSegmentCellGroupView>>& groupViews() const { return groupViews_; }
    const std::shared_ptr<View>& selectionView() const { return selectionView_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }
    const std::shared_ptr<View>& horizontalLine() const { return horizontalLine_; }

    // The selected item; null or empty for none. Another object (even with an equal text) places
    // the highlight again, animated when both the old and the new identifier are set; the very
    // object already held does nothing.
    const KLVIdentifier& selectedItemIdentifier() const { return selectedItemIdentifier_; }
    void setSelectedItemIdentifier(KLVIdentifier identifier);
    void setSelectedItemIdentifier(const std::string& identifier) {
        setSelectedItemIdentifier(std::make_shared<const std::string>(identifier));
    }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void scrollViewDidScroll();

    // The slide's duration for a move of `distance` points: 0.3 s per 220 points, within 0.1 and
    // 0.3 seconds.
    static double slideDuration(double distance);

    void groupViewDidSelectItemWithIdentifier(KLVGroupedSegmentCellGroupView& groupView,
                                              const std::string& identifier) override;

    std::string debugName() const override { return "KLVGroupedSegmentCell"; }

protected:
    void reload() override;

private:
    class ScrollObserver;
    void generateGroupViews();
    void setupLayout();
    void updateGroupViewStyles();
    void layoutSelectionView(bool animated);
    void scrollToSelectionView();
    std::string selectedText() const { return selectedItemIdentifier_ ? *selectedItemIdentifier_ : std::string(); }

    std::shared_ptr<ScrollView> groupsContainer_;
    std::vector<std::shared_ptr<KLVGroupedSegmentCellGroupView>> groupViews_;
    std::shared_ptr<View> selectionView_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<View> horizontalLine_;
    KLVIdentifier selectedItemIdentifier_;
    std::shared_ptr<ScrollObserver> scrollObserver_;
};

}  // namespace kelvra

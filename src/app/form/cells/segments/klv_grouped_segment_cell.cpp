/*
 * Shows titled groups of selectable items side by side in a horizontally scrolling strip, with a
 * details text and a line below. A reload matches group views to the view model's groups and hands
 * out styles; layout then gives the groups their measured widths and places a highlight box behind
 * the selected item. A tap travels from the group view through its delegate to the cell, which
 * sends an action and leaves the selection as it is. The selection changes through
 * `setSelectedItemIdentifier`, which may slide the box. Scrolling feeds the offset back to the
 * groups so that their titles stay in view.
 */
#include "app/form/cells/segments/klv_grouped_segment_cell.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "app/ui_foundation/attributed_strings.h"
#include "platform/ui/yoga_layout.h"
#include "app/ui_foundation/view_helpers.h"

namespace kelvra {
namespace {

}  // namespace

// Null items are dropped at this point; the group view dereferences the items it reads without a
// test.
void KLVGroupedSegmentGroup::appendItem(KLVGroupedSegmentItemPtr item) {
    if (item) items_.push_back(std::move(item));
}

// --- Group view.

KLVGroupedSegmentCellGroupView::KLVGroupedSegmentCellGroupView() {
    contentView_ = View::create();
    titleContainerView_ = View::create();
    titleLabel_ = View::create<Label>();
    itemViewsContainer_ = View::create();
    verticalLine_ = View::create();

    addSubview(contentView_);
    // The divider is a sibling of the content view, added after it, so it is drawn on top and
    // stays out of the content's measured size.
    addSubview(verticalLine_);
    contentView_->addSubview(titleContainerView_);
    contentView_->addSubview(itemViewsContainer_);
    titleContainerView_->addSubview(titleLabel_);

    // The recogniser lives on this view's content view.
    tapRecognizer_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() != GestureRecognizerState::Ended) return;
        // The position is taken in the content view's coordinates because `didTapAtX` divides that
        // view's width.
        didTapAtX(recognizer.locationInView(contentView_.get()).x);
    });
    contentView_->addGestureRecognizer(tapRecognizer_);
    setupLayouts();
}

void KLVGroupedSegmentCellGroupView::setViewModel(const KLVGroupedSegmentGroupPtr& group) {
    // Compares pointers: handing in the same group again returns without a reload, so a changed
    // item list has to arrive as a new group object to be picked up by this call.
    if (group == viewModel_) return;
    viewModel_ = group;
    reloadData();
}

void KLVGroupedSegmentCellGroupView::setStyle(const std::shared_ptr<KLVGroupedSegmentCellGroupStyle>& style) {
    if (style == style_) return;
    style_ = style;
    reloadData();
}

void KLVGroupedSegmentCellGroupView::setForcedHiddenLine(bool hidden) {
    if (hidden == forcedHiddenLine_) return;
    forcedHiddenLine_ = hidden;
    verticalLine_->setHidden(hidden);
}

void KLVGroupedSegmentCellGroupView::setSelectedItemIdentifier(const std::string& identifier) {
    if (identifier == selectedItemIdentifier_) return;
    selectedItemIdentifier_ = identifier;
    updateStylesOnLabels();
}

// Runs while the strip scrolls, so it moves just the title and does not ask for a full layout.
void KLVGroupedSegmentCellGroupView::setScrollOffsetX(double offset) {
    if (offset == scrollOffsetX_) return;
    scrollOffsetX_ = offset;
    layoutTitle();
}

void KLVGroupedSegmentCellGroupView::reloadData() {
    titleLabel_->setAttributedText(KLVAttributedString(viewModel_ ? std::optional<std::string_view>(viewModel_->title)
                                                                  : std::nullopt,
                                                       style_ ? style_->titleAttributes : nullptr));
    verticalLine_->setBackgroundColor(style_ ? colorOf(style_->lineColor) : std::nullopt);

    // Labels are rebuilt from scratch because the number of items may differ. Later steps depend
    // on the list being complete: `updateStylesOnLabels` fills the labels by index and
    // `setupLayouts` gives them their margins.
    for (const auto& label : itemViews_) label->removeFromSuperview();
    itemViews_.clear();
    const auto items = viewModel_ ? viewModel_->items() : std::vector<KLVGroupedSegmentItemPtr>();
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto label = View::create<Label>();
        label->setTag(static_cast<long>(i));
        itemViewsContainer_->addSubview(label);
        itemViews_.push_back(std::move(label));
    }
    updateStylesOnLabels();
    setupLayouts();
    // Yoga caches the measured size of a leaf and does not notice a new text. Without this mark
    // the title would keep its old width.
    titleLabel_->yoga().markDirty();
    setNeedsLayout();
}

void KLVGroupedSegmentCellGroupView::updateStylesOnLabels() {
    const auto items = viewModel_ ? viewModel_->items() : std::vector<KLVGroupedSegmentItemPtr>();
    for (std::size_t i = 0; i < itemViews_.size() && i < items.size(); ++i) {
        // An empty selection means that nothing is selected, so an item whose own identifier is
        // empty is not highlighted by it.
        const bool selected = !selectedItemIdentifier_.empty() && items[i]->identifier == selectedItemIdentifier_;
        const TextAttributesRef attributes =
            style_ ? (selected ? style_->selectedItemTitleAttributes : style_->itemTitleAttributes) : nullptr;
        itemViews_[i]->setAttributedText(KLVAttributedString(items[i]->title, attributes));
        itemViews_[i]->yoga().markDirty();
    }
}

void KLVGroupedSegmentCellGroupView::setupLayouts() {
    const KLVGroupedSegmentCellGroupStyle empty;
    const KLVGroupedSegmentCellGroupStyle& st = style_ ? *style_ : empty;

    auto& content = contentView_->yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Column);
    content.setJustifyContent(FlexJustify::FlexStart);
    klvSetPaddingInsets(content, st.contentInsets);

    auto& titleRow = titleContainerView_->yoga();
    titleRow.setIsEnabled(true);
    titleRow.setFlexDirection(FlexDirection::Row);
    titleRow.setJustifyContent(FlexJustify::FlexStart);
    titleRow.setMarginBottom(static_cast<float>(st.titleGap));

    titleLabel_->yoga().setIsEnabled(true);

    auto& items = itemViewsContainer_->yoga();
    items.setIsEnabled(true);
    items.setFlexDirection(FlexDirection::Row);
    items.setJustifyContent(FlexJustify::FlexStart);
    items.setAlignItems(FlexAlign::FlexStart);

    for (std::size_t i = 0; i < itemViews_.size(); ++i) {
        auto& node = itemViews_[i]->yoga();
        node.setIsEnabled(true);
        // The space goes before the items except the first: three items with a space of 8 get left
        // margins of 0, 8 and 8, so the row has no extra space at either end.
        node.setMarginLeft(i > 0 ? static_cast<float>(st.itemsSpace) : 0.0f);
    }
    // `layoutSubviews` sets the divider's frame by hand, so Yoga must not place it or count it.
    verticalLine_->yoga().setIsEnabled(false);
    verticalLine_->yoga().setIsIncludedInLayout(false);
}

Size KLVGroupedSegmentCellGroupView::sizeThatFits(Size size) const {
    return contentView_->yoga().calculateLayoutWithSize(size);
}

void KLVGroupedSegmentCellGroupView::layoutSubviews() {
    View::layoutSubviews();
    // The order matters. Yoga lays out inside the new content frame, and in doing so puts the
    // title back at its normal place; `layoutTitle` then needs the fresh widths and has to have
    // the last word on the title's x.
    contentView_->setFrame(bounds());
    contentView_->yoga().applyLayoutPreservingOrigin(true);
    const double lineWidth = style_ ? style_->lineWidth : 0;
    const Rect r = bounds().inset(style_ ? style_->lineInsets : EdgeInsets());
    // The divider hugs the right edge of the inset bounds: a group 100 wide without insets and a
    // line width of 1 puts it at x = 99.
    verticalLine_->setFrame(Rect(r.maxX() - lineWidth, r.origin.y, lineWidth, r.size.height));
    layoutTitle();
}

void KLVGroupedSegmentCellGroupView::layoutTitle() {
    const double o = scrollOffsetX_;
    const double gx = frame().origin.x;
    const double cw = titleContainerView_->bounds().size.width;
    const double lw = titleLabel_->bounds().size.width;
    Rect f = titleLabel_->frame();
    // Keeps the title at the strip's visible left edge while its group scrolls past, without
    // leaving the title row. For a group at 200 with a row 150 wide and a title 50 wide, offset
    // 100 gives 0, offset 240 gives 40, and offset 330 gives 130, cut to 100. The outer `max`
    // comes last so that a title wider than its row starts at 0 and not at a negative x.
    f.origin.x = std::max(std::min(o - gx, cw - lw), 0.0);
    titleLabel_->setFrame(f);
}

// The first item with the identifier decides. The result is in this view's coordinates and
// reflects the label's last layout; an unknown identifier gives an empty rectangle, which the cell
// treats as having no frame.
Rect KLVGroupedSegmentCellGroupView::frameForItemWithIdentifier(const std::string& identifier) const {
    const auto items = viewModel_ ? viewModel_->items() : std::vector<KLVGroupedSegmentItemPtr>();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i]->identifier != identifier) continue;
        if (i >= itemViews_.size()) return Rect();
        const auto& label = itemViews_[i];
        return label->convertRectToView(label->bounds(), this);
    }
    return Rect();
}

bool KLVGroupedSegmentCellGroupView::foundItemWithIdentifier(const std::string& identifier) const {
    if (!viewModel_) return false;
    for (const auto& item : viewModel_->items()) {
        if (item->identifier == identifier) return true;
    }
    return false;
}

void KLVGroupedSegmentCellGroupView::didTapAtX(double x) {
    const double w = contentView_->bounds().size.width;
    const std::size_t n = itemViews_.size();
    // `!(w > 0)` also catches a NaN width, which `w <= 0` would let through.
    if (n == 0 || !(w > 0) || std::isnan(x) || x < 0) return;
    // The width is split into equal shares, one per label, whatever the labels' own widths. With
    // 300 points and three labels a share is 100: x = 250 gives index 2, while x = 300 gives 3 and
    // is rejected below.
    const double i = std::trunc(x / (w / static_cast<double>(n)));
    // Tested while still a double, because converting a value that does not fit into an integer
    // type is undefined.
    if (i >= static_cast<double>(n)) return;
    const auto items = viewModel_ ? viewModel_->items() : std::vector<KLVGroupedSegmentItemPtr>();
    const auto index = static_cast<std::size_t>(i);
    if (index >= items.size() || !delegate_) return;
    delegate_->groupViewDidSelectItemWithIdentifier(*this, items[index]->identifier);
}

// --- Cell.

class KLVGroupedSegmentCell::ScrollObserver : public ScrollViewDelegate {
public:
    // The pointer back to the cell is bare because the cell keeps this observer in
    // `scrollObserver_`; a shared pointer would tie the two into a cycle.
    explicit ScrollObserver(KLVGroupedSegmentCell* cell) : cell_(cell) {}
    void scrollViewDidScroll(ScrollView& /*scrollView*/) override { cell_->scrollViewDidScroll(); }

private:
    KLVGroupedSegmentCell* cell_;
};

KLVGroupedSegmentCell::KLVGroupedSegmentCell() : KLVGroupedSegmentCell(Rect()) {}

KLVGroupedSegmentCell::KLVGroupedSegmentCell(const Rect& frame) : KLVFormCell(frame) {
    groupsContainer_ = View::create<ScrollView>(Rect());
    groupsContainer_->setShowsHorizontalScrollIndicator(false);
    scrollObserver_ = std::make_shared<ScrollObserver>(this);
    groupsContainer_->setDelegate(scrollObserver_);
    selectionView_ = View::create();
    selectionView_->setHidden(true);
    detailsLabel_ = View::create<Label>();
    horizontalLine_ = View::create();

    contentView().addSubview(groupsContainer_);
    contentView().addSubview(detailsLabel_);
    contentView().addSubview(horizontalLine_);
    // The highlight lives inside the scroll view so that it moves with the items. It is added
    // before any group view, so the groups are drawn over it.
    groupsContainer_->addSubview(selectionView_);
    setupLayout();
}

void KLVGroupedSegmentCell::reload() {
    const auto s = style();
    const auto group = s ? s->groupStyle : nullptr;
    contentView().setBackgroundColor(s ? colorOf(s->bgColor) : std::nullopt);
    selectionView_->setBackgroundColor(group ? colorOf(group->selectedItemBgColor) : std::nullopt);
    selectionView_->layer().setCornerRadius(group ? group->selectedCornerRadius : 0);

    const auto vm = viewModel();
    detailsLabel_->setAttributedText(KLVAttributedString(vm ? vm->detail : std::nullopt, s ? s->detailAttributes : nullptr));
    horizontalLine_->setBackgroundColor(group ? colorOf(group->lineColor) : std::nullopt);

    // The group views must exist before `updateGroupViewStyles` walks over them, and the layout
    // request comes last, once texts, views and styles are in place.
    generateGroupViews();
    detailsLabel_->yoga().markDirty();
    setupLayout();
    updateGroupViewStyles();
    setNeedsLayout();
}

void KLVGroupedSegmentCell::generateGroupViews() {
    // Old views are reused in order. All are detached first and added back in group order; with
    // three old views and two groups, the first two are kept and the third is let go. Reused views
    // still have their delegate, so it is set on new ones only.
    std::vector<std::shared_ptr<KLVGroupedSegmentCellGroupView>> pool = groupViews_;
    for (const auto& view : pool) view->removeFromSuperview();
    std::size_t next = 0;
    std::vector<std::shared_ptr<KLVGroupedSegmentCellGroupView>> views;
    const auto vm = viewModel();
    if (vm) {
        for (const auto& group : vm->groups) {
            std::shared_ptr<KLVGroupedSegmentCellGroupView> view;
            if (next < pool.size()) {
                view = pool[next++];
            } else {
                view = View::create<KLVGroupedSegmentCellGroupView>();
                view->setDelegate(this);
            }
            view->setViewModel(group);
            groupsContainer_->addSubview(view);
            views.push_back(std::move(view));
        }
    }
    groupViews_ = std::move(views);
}

void KLVGroupedSegmentCell::setupLayout() {
    const auto s = style();
    const KLVGroupedSegmentCellStyle empty;
    const KLVGroupedSegmentCellStyle& st = s ? *s : empty;

    auto& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Column);
    content.setJustifyContent(FlexJustify::FlexStart);
    klvSetPaddingInsets(content, st.contentInsets);

    auto& strip = groupsContainer_->yoga();
    strip.setIsEnabled(true);
    strip.setFlexDirection(FlexDirection::Row);
    strip.setMarginBottom(static_cast<float>(st.detailGap));
    // The strip takes the remaining height while the details text keeps its own. In a cell 120
    // high with insets of 10 and 10, a detail gap of 8 and details 20 high, the strip gets 72.
    strip.setFlexGrow(1);
    // The strip takes what the details line leaves, whatever size it had before.
    strip.setFlexBasis(0);

    auto& details = detailsLabel_->yoga();
    details.setIsEnabled(true);
    // Borrows the groups' side insets so that the details text lines up with the first group's
    // content when the strip is not scrolled.
    details.setMarginLeft(st.groupStyle ? static_cast<float>(st.groupStyle->contentInsets.left) : 0.0f);
    details.setMarginRight(st.groupStyle ? static_cast<float>(st.groupStyle->contentInsets.right) : 0.0f);
    details.setFlexShrink(0);

    horizontalLine_->yoga().setIsIncludedInLayout(false);
}

void KLVGroupedSegmentCell::updateGroupViewStyles() {
    const auto s = style();
    const auto vm = viewModel();
    for (std::size_t i = 0; i < groupViews_.size(); ++i) {
        const auto& group = vm && i < vm->groups.size() ? vm->groups[i] : nullptr;
        // A group's own style wins over the style shared by the cell. `setStyle` rebuilds the
        // labels only when the pointer differs, so repeating this is cheap.
        groupViews_[i]->setStyle(group && group->style ? group->style : (s ? s->groupStyle : nullptr));
        // The divider separates neighbours, so the last group has none; a lone group therefore
        // shows no divider.
        groupViews_[i]->setForcedHiddenLine(i + 1 == groupViews_.size());
    }
}

Size KLVGroupedSegmentCell::sizeThatFits(Size size) const {
    const auto s = style();
    double height = 0;
    // The first group stands for the height of the whole strip. A group of 60, details of 20,
    // insets of 10 and 10 and a gap of 8 give 108.
    if (!groupViews_.empty()) height += groupViews_.front()->sizeThatFits(size).height;
    height += detailsLabel_->sizeThatFits(size).height;
    if (s) height += s->contentInsets.top + s->contentInsets.bottom + s->detailGap;
    return Size(size.width, height);
}

void KLVGroupedSegmentCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    contentView().yoga().applyLayoutPreservingOrigin(true);

    const double h = groupsContainer_->bounds().size.height;
    double x = 0;
    for (const auto& view : groupViews_) {
        // Measured with practically unlimited width, so a group gets its natural width and the
        // strip scrolls instead of squeezing it. Widths of 120 and 90 place the groups at 0 and
        // 120 and make the content 210 wide.
        const double w = view->sizeThatFits(Size(std::numeric_limits<double>::max(), h)).width;
        view->setFrame(Rect(x, 0, w, h));
        view->setNeedsLayout();
        // Laid out right away, since the selection code below reads the labels' frames and would
        // otherwise see the old ones. The mark before it forces the pass even if the size did not
        // change, which also corrects the title after the group has moved.
        view->layoutIfNeeded();
        x = view->frame().maxX();
    }
    groupsContainer_->setContentSize(Size(x, h));

    layoutSelectionView(false);
    scrollToSelectionView();

    const auto s = style();
    const EdgeInsets lineInsets = s ? s->lineInsets : EdgeInsets();
    const double detailGap = s ? s->detailGap : 0;
    const double lineWidth = s && s->groupStyle ? s->groupStyle->lineWidth : 0;
    // Sits in the middle of the gap between strip and details: a strip ending at 82 with a gap of
    // 8 puts the line at 86.
    horizontalLine_->setFrame(Rect(lineInsets.left, groupsContainer_->frame().maxY() + detailGap * 0.5,
                                   bounds().size.width - lineInsets.left - lineInsets.right, lineWidth));
}

void KLVGroupedSegmentCell::scrollViewDidScroll() {
    const double offset = groupsContainer_->contentOffset().x;
    for (const auto& view : groupViews_) view->setScrollOffsetX(offset);
}

void KLVGroupedSegmentCell::setSelectedItemIdentifier(KLVIdentifier identifier) {
    if (identifier == selectedItemIdentifier_) return;
    // Slides only from one selection to another; a first selection or a cleared one is applied at
    // once. This must be read before the move below empties `identifier`.
    const bool animated = selectedItemIdentifier_ && identifier;
    selectedItemIdentifier_ = std::move(identifier);
    layoutSelectionView(animated);
}

double KLVGroupedSegmentCell::slideDuration(double distance) {
    // Time grows with distance in either direction, within limits: 110 points take 0.15 s, 220 or
    // more take 0.3 s, and anything under about 73 takes 0.1 s.
    return std::clamp(std::abs(distance) * 0.3 / 220, 0.1, 0.3);
}

void KLVGroupedSegmentCell::layoutSelectionView(bool animated) {
    const std::string selected = selectedText();
    std::shared_ptr<KLVGroupedSegmentCellGroupView> target;
    std::shared_ptr<KLVGroupedSegmentCellGroupView> previous;
    Rect targetRect;
    for (const auto& view : groupViews_) {
        if (!selected.empty() && view->foundItemWithIdentifier(selected)) {
            target = view;
            targetRect = view->convertRectToView(view->frameForItemWithIdentifier(selected), groupsContainer_.get());
        } else if (!view->selectedItemIdentifier().empty()) {
            previous = view;
        }
    }
    // The group that loses the selection drops its highlighted text at once, before the box starts
    // to move.
    if (previous) previous->setSelectedItemIdentifier(std::string());

    // Without a matching item, or with one that has no size yet, there is nothing to put the box
    // behind. The next layout pass comes through here again.
    if (!(target && targetRect.size.width > 0 && targetRect.size.height > 0)) {
        selectionView_->setHidden(true);
        return;
    }

    // Negative insets enlarge the box by 5 points on each side: an item of 60 by 20 at (100, 30)
    // gets a box of 70 by 30 at (95, 25).
    const Rect f = targetRect.insetBy(-5, -5);
    selectionView_->setHidden(false);
    if (!animated) {
        // Ends the ticks of a slide that may still be running, so that they do not go on scrolling
        // after the box has been placed directly.
        klv_stopTickBlock(*this);
        selectionView_->setFrame(f);
        target->setSelectedItemIdentifier(selected);
        return;
    }

    // Held weakly because a reload during the slide may discard the target view.
    std::weak_ptr<KLVGroupedSegmentCellGroupView> weakTarget = target;
    klv_startTickBlock(*this, [this, weakTarget, f] {
        auto view = weakTarget.lock();
        // The presentation frame is where the box appears on screen at this moment, while
        // `frame()` already holds the end position. The target's text therefore changes when the
        // moving box reaches it. Repeated ticks cost little, as an unchanged identifier returns
        // early.
        if (view && selectionView_->presentationFrame().intersects(f)) view->setSelectedItemIdentifier(selectedText());
        scrollToSelectionView();
    });
    // Has to be computed before the animation block assigns the new frame, or the distance would
    // be 0.
    const double duration = slideDuration(f.origin.x - selectionView_->frame().origin.x);
    std::weak_ptr<View> weakSelf = weak_from_this();
    klv_animationWithDuration(
        duration, klv_standardTimingFunction(), [this, f] { selectionView_->setFrame(f); },
        [weakSelf, weakTarget](bool) {
            auto self = std::static_pointer_cast<KLVGroupedSegmentCell>(weakSelf.lock());
            if (!self) return;
            // Makes sure the text is highlighted at the end even if no tick saw the box touch its
            // target. It reads the current selection, which may have changed since the slide
            // began.
            if (auto view = weakTarget.lock()) view->setSelectedItemIdentifier(self->selectedText());
            klv_stopTickBlock(*self);
        });
}

void KLVGroupedSegmentCell::scrollToSelectionView() {
    const std::string selected = selectedText();
    if (selected.empty()) return;
    for (const auto& view : groupViews_) {
        if (!view->foundItemWithIdentifier(selected)) continue;
        Rect rect = view->convertRectToView(view->frameForItemWithIdentifier(selected), groupsContainer_.get());
        // An item without a usable frame is replaced by its whole group, so that at least the
        // group comes into view.
        if (rect == Rect() || view->frameForItemWithIdentifier(selected) == Rect()) rect = view->frame();
        const double x = groupsContainer_->contentOffset().x;
        const double w = groupsContainer_->bounds().size.width;
        // Scrolls only when the item is wholly outside the visible part; a partly visible one
        // stays where it is. With a strip 320 wide at offset 0, an item starting at 400 moves the
        // offset to 360, leaving 40 points before it. An item at 30 would give -10, which is
        // raised to 0.
        if (rect.maxX() < x || rect.origin.x > x + w) {
            const double offset = std::min(std::max(rect.origin.x - 40, 0.0), groupsContainer_->contentSize().width);
            groupsContainer_->setContentOffset(Point(offset, 0), false);
        }
        return;
    }
}

void KLVGroupedSegmentCell::groupViewDidSelectItemWithIdentifier(KLVGroupedSegmentCellGroupView& /*groupView*/,
                                                                 const std::string& identifier) {
    // Just reports the tap. The highlight moves when the receiver sets the new identifier on the
    // cell.
    sendAction(KLVGroupedSegmentActionsEnum::didSelectItemWithIdentifierActionType(), identifier);
}

}  // namespace kelvra

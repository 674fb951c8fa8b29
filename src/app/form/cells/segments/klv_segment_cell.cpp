/*
 * Shows the row's items as buttons in a horizontally scrolling strip whose edges fade where more
 * content lies beyond them. A reload first matches the number of buttons to the items, then styles
 * them, then writes the flexbox settings, and ends by requesting a layout pass, which turns those
 * settings into frames. The steps must run in that order, because styling and layout pair button i
 * with item i. A tap marks the buttons at once and sends a new set of identifiers; the view
 * model's own handler stores that set when the action reaches it. With no style, a
 * default-constructed one is used.
 */
#include "app/form/cells/segments/klv_segment_cell.h"

#include <algorithm>
#include <cmath>

#include "app/ui_foundation/attributed_strings.h"
#include "platform/ui/yoga_layout.h"
#include "app/styles/images.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace {
// Between a title and the "new" mark beside it.
constexpr double kNewMarkGap = 3;
}  // namespace

// --- Items and view model.

KLVSegmentItemViewModel::KLVSegmentItemViewModel(std::string identifier, std::optional<Image> icon,
                                                 std::optional<std::string> title, long badgeType)
    : identifier_(std::move(identifier)), icon_(std::move(icon)), title_(std::move(title)), badgeType_(badgeType) {}

// A text-only item: no icon, and the default badge type, which is none.
std::shared_ptr<KLVSegmentItemViewModel> KLVSegmentItemViewModel::itemWithIdentifier(std::string identifier,
                                                                                     std::string title) {
    return std::make_shared<KLVSegmentItemViewModel>(std::move(identifier), std::nullopt, std::move(title));
}

std::shared_ptr<KLVSegmentItemViewModel> KLVSegmentItemViewModel::dummy() {
    // The default constructor is private, so std::make_shared could not call it; the object is
    // created with new inside the class.
    std::shared_ptr<KLVSegmentItemViewModel> item(new KLVSegmentItemViewModel());
    item->isDummy_ = true;
    return item;
}

KLVSegmentViewModel::KLVSegmentViewModel() {
    // The options carry the row that sent the action, which is this one (or a newer instance of the
    // same row): no reference to this object is kept.
    on(KLVFormActionEnum::segmentChangedValue(), [](const KLVFormActionOptionsPtr& options) {
        if (!options) return;
        // Both casts can give null: the sending row may be of another class, and the user data may
        // be of another type. In either case the stored selection stays as it was.
        auto self = std::dynamic_pointer_cast<KLVSegmentViewModel>(options->viewModel());
        const auto* ids = options->userDataAs<std::set<std::string>>();
        if (self && ids) self->selectedItemIDs = *ids;
    });
}

// Searches in item order. Null entries and placeholders are passed over, so a placeholder is never
// returned, whatever identifier is asked for.
KLVSegmentItemViewModelPtr KLVSegmentViewModel::itemForID(const std::string& identifier) const {
    for (const auto& item : items) {
        if (item && !item->isDummy() && item->identifier() == identifier) return item;
    }
    return nullptr;
}

// --- Cell.

class KLVSegmentCell::ScrollObserver : public ScrollViewDelegate {
public:
    explicit ScrollObserver(KLVSegmentCell* cell) : cell_(cell) {}
    void scrollViewDidScroll(ScrollView& /*scrollView*/) override { cell_->scrollViewDidScroll(); }

private:
    // Not owned. The cell holds this observer through a shared pointer, so an owning pointer back
    // would form a cycle and keep both alive.
    KLVSegmentCell* cell_;
};

KLVSegmentCell::KLVSegmentCell() { setUpViews(); }

KLVSegmentCell::KLVSegmentCell(const Rect& frame) : KLVFormCell(frame) { setUpViews(); }

// Runs once, from either constructor. The plate and the scroll container are siblings, with the
// plate added first so that it lies behind; the buttons sit two levels deeper, inside the scroll
// view.
void KLVSegmentCell::setUpViews() {
    bgView_ = View::create();
    scrollViewContainer_ = View::create<KLVGradientOpacityContainerView>();
    scrollViewContainer_->setGradientWidth(30);
    scrollView_ = View::create<ScrollView>(Rect());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollObserver_ = std::make_shared<ScrollObserver>(this);
    scrollView_->setDelegate(scrollObserver_);
    buttonsContainer_ = View::create();

    contentView().addSubview(bgView_);
    contentView().addSubview(scrollViewContainer_);
    scrollViewContainer_->addSubview(scrollView_);
    scrollView_->addSubview(buttonsContainer_);
    setupLayout();
}

// The buttons must exist before they are styled, and the flex settings come last because they are
// written for each button as well.
void KLVSegmentCell::reload() {
    generateButtons();
    updateValueAndStylesOnButtons();
    setupLayout();
    setNeedsLayout();
}

// Keeps the buttons that are still needed and changes the row only at its end, so a button's tag
// stays equal to its index. Going from 3 items to 5 adds tags 3 and 4; going back to 3 removes
// those two and leaves 0 to 2 untouched.
void KLVSegmentCell::generateButtons() {
    const auto vm = viewModel();
    const std::size_t n = vm ? vm->items.size() : 0;
    while (buttons_.size() < n) {
        auto button = std::make_shared<KLVNewButton>();
        const long tag = static_cast<long>(buttons_.size());
        button->setTag(tag);
        button->setHitSlop(EdgeInsets(20, 0, 20, 0));
        // Zero means no limit on the number of lines.
        button->titleLabel().setNumberOfLines(0);
        // The buttons live only inside this cell.
        button->addAction([this, tag](Control&, unsigned) { didPressOnButton(tag); }, ControlEvent::TouchUpInside);
        buttonsContainer_->addSubview(button);
        buttons_.push_back(std::move(button));
    }
    while (buttons_.size() > n) {
        // The container holds the button too, so dropping it from the vector alone would leave it
        // on screen.
        buttons_.back()->removeFromSuperview();
        buttons_.pop_back();
    }
}

// Styles the plate and containers even without a view model, then fills each button from the item
// at the same index. Buttons are reused between items, so properties are written in both their set
// and their cleared form.
void KLVSegmentCell::updateValueAndStylesOnButtons() {
    const auto s = style();
    const KLVSegmentCellStyle empty;
    const KLVSegmentCellStyle& st = s ? *s : empty;
    const auto vm = viewModel();

    bgView_->setBackgroundColor(st.bgColor ? std::optional<Color>(*st.bgColor) : std::nullopt);
    bgView_->layer().setCornerRadius(st.cornerRadius);
    scrollViewContainer_->layer().setCornerRadius(st.cornerRadius);
    // Without clipping, the scrolled buttons would show outside the rounded corners.
    scrollViewContainer_->setClipsToBounds(true);
    buttonsContainer_->layer().setCornerRadius(st.cornerRadius);
    buttonsContainer_->setClipsToBounds(true);
    if (!vm) return;

    for (std::size_t i = 0; i < buttons_.size() && i < vm->items.size(); ++i) {
        KLVNewButton& button = *buttons_[i];
        const auto& item = vm->items[i];
        if (!item) continue;

        const AttributedString normalTitle = KLVAttributedString(item->title(), st.normalTitleAttributes);
        const AttributedString selectedTitle = KLVAttributedString(item->title(), st.selectedTitleAttributes);

        // Both states start from the item's own icon; a tint replaces it only where the style
        // names a colour for that state.
        std::optional<Image> normalImage = item->icon();
        std::optional<Image> selectedImage = item->icon();
        if (item->icon() && st.normalIconColor) normalImage = imageWithColor(*item->icon(), *st.normalIconColor);
        if (item->icon() && st.selectedIconColor) selectedImage = imageWithColor(*item->icon(), *st.selectedIconColor);

        EdgeInsets content = st.innerSegmentInsets;
        // A reused button must not keep the icon shift of the item it showed before.
        EdgeInsets imageInsets, titleInsets;
        // Only an item with both an icon and a title needs the gap. With iconGap 8, half is 4: the
        // icon moves 4 left, the title 4 right, and the padding grows by 4 on each side, so the
        // button is 8 wider and the moved parts still fit.
        if (item->icon() && item->title() && !item->title()->empty()) {
            const double half = st.iconGap / 2;
            imageInsets = EdgeInsets(0, -half, 0, half);
            titleInsets = EdgeInsets(0, half, 0, -half);
            content.left += half;
            content.right += half;
        }
        button.setBadgeType(item->badgeType());
        Size badgeOffset = st.badgeOffset;
        if (item->badgeType() == KLVSegmentItemViewModel::kBadgeNew && button.nwImageView()) {
            // The "new" mark would stand on the title's last letters: it goes beside the title, its
            // top at the title's top, in room the button keeps for it on its right.
            const Size mark = button.nwImageView()->sizeThatFits(Size());
            // For a mark of 20 by 10 the right padding grows by 20 + 3 = 23, and the style's badge
            // offset by 10 + 3 = 13 across and 5 down.
            content.right += mark.width + kNewMarkGap;
            badgeOffset.width += mark.width / 2 + kNewMarkGap;
            badgeOffset.height += mark.height / 2;
        }
        button.setImageEdgeInsets(imageInsets);
        button.setTitleEdgeInsets(titleInsets);
        button.setContentEdgeInsets(content);
        if (badgeOffset != Size()) button.setCustomBadgeOffset(badgeOffset);
        button.setUseContentSizeForAlignmentProBadge(true);

        button.setAttributedTitle(normalTitle, ControlState::Normal);
        button.setAttributedTitle(selectedTitle, ControlState::Selected);
        // Highlighted looks the same as selected, so a button already shows its selected look
        // while the finger is down, before the tap is reported.
        button.setAttributedTitle(selectedTitle, ControlState::Highlighted);
        button.setImage(normalImage, ControlState::Normal);
        button.setImage(selectedImage, ControlState::Selected);
        button.setImage(selectedImage, ControlState::Highlighted);
        button.setBackgroundImage(st.normalItemBgImage, ControlState::Normal);
        button.setBackgroundImage(st.selectedItemBgImage, ControlState::Selected);
        button.setBackgroundImage(st.selectedItemBgImage, ControlState::Highlighted);

        button.setSelected(!item->isDummy() && vm->selectedItemIDs.count(item->identifier()) > 0);
        button.imageView().setContentMode(View::ContentMode::ScaleAspectFit);
        // Must follow the setImage calls above: a placeholder has no icon, so they would replace
        // the dummy image with nothing.
        if (item->isDummy()) button.setImage(st.dummyImage, ControlState::Normal);

        Label& label = button.titleLabel();
        // Stretched buttons share a fixed width, so a long title shrinks, down to 30% of its font
        // size, instead of widening the row. Otherwise shrinking is switched off again, as a
        // reused button may have had it on under an earlier style.
        if (st.stretchButtons) {
            label.setAdjustsFontSizeToFitWidth(true);
            label.setMinimumScaleFactor(0.3);
            label.setLineBreakMode(LineBreakMode::Clipping);
            label.setBaselineAdjustment(BaselineAdjustment::AlignCenters);
        } else {
            label.setAdjustsFontSizeToFitWidth(false);
        }
    }
}

// Writes flex settings only and moves no view; the frames follow in layoutSubviews. It is first
// called before there are any buttons or a view model, so both may be missing here.
void KLVSegmentCell::setupLayout() {
    const auto s = style();
    const KLVSegmentCellStyle empty;
    const KLVSegmentCellStyle& st = s ? *s : empty;
    const bool stretch = st.stretchButtons;

    auto& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Row);
    content.setJustifyContent(FlexJustify::Center);
    content.setFlexShrink(1);
    klvSetPaddingInsets(content, st.contentInsets);

    auto& container = scrollViewContainer_->yoga();
    container.setIsEnabled(true);
    // The container does not grow, so a short strip keeps its own width and is centred; it may
    // shrink, so a long one is held to the cell's width and scrolls inside.
    container.setFlexGrow(0);
    container.setFlexShrink(1);

    auto& scroll = scrollView_->yoga();
    scroll.setIsEnabled(true);
    scroll.setFlexDirection(FlexDirection::Row);
    scroll.setAlignItems(stretch ? FlexAlign::Stretch : FlexAlign::FlexStart);
    scroll.setFlexGrow(1);
    klvSetPaddingInsets(scroll, st.itemsContainerContentInsets);

    auto& row = buttonsContainer_->yoga();
    row.setIsEnabled(true);
    row.setFlexDirection(FlexDirection::Row);
    row.setJustifyContent(stretch ? FlexJustify::SpaceBetween : FlexJustify::FlexStart);
    row.setAlignItems(FlexAlign::Stretch);
    // Without stretching the row must not shrink: it keeps its full width, even beyond the scroll
    // view, and that excess is what can be scrolled. With stretching it is squeezed to fit.
    row.setFlexShrink(stretch ? 1 : 0);
    row.setFlexGrow(1);
    row.setAlignSelf(FlexAlign::Stretch);

    // The plate takes no room in the flex layout; layoutSubviews gives it the scroll container's
    // frame.
    bgView_->yoga().setIsIncludedInLayout(false);

    const auto vm = viewModel();
    // Length of the longest title in UTF-16 units, the base for the shrink factors below.
    std::size_t longest = 0;
    if (vm) {
        for (const auto& item : vm->items) {
            if (item && item->title()) longest = std::max(longest, text::utf16Length(*item->title()));
        }
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto& node = buttons_[i]->yoga();
        node.setIsEnabled(true);
        node.setAlignSelf(FlexAlign::Stretch);
        node.setFlexGrow(1);
        float shrink = 0;
        if (stretch) {
            const auto& item = vm && i < vm->items.size() ? vm->items[i] : nullptr;
            // Longer titles give up more width when the row is too wide. With titles of 4 and 8
            // units the factors are 0.5 and 1; an item without a title gets 0 and keeps its width,
            // provided another item has one.
            const std::size_t length = item && item->title() ? text::utf16Length(*item->title()) : 0;
            // With no title at all the items shrink alike.
            shrink = longest == 0 ? 1.0f : static_cast<float>(length) / static_cast<float>(longest);
        }
        node.setFlexShrink(shrink);
        node.setPaddingRight(1);
        // The gap goes between buttons only; after the last one it would make the row's right side
        // uneven.
        node.setMarginRight(i + 1 == buttons_.size() ? 0 : static_cast<float>(st.segmentsGap));
        // Yoga caches measured sizes, so after a change of title, icon or insets the button must
        // be marked to be measured again.
        node.markDirty();
    }
}

Size KLVSegmentCell::sizeThatFits(Size size) const {
    // Measuring works on the live layout nodes of the content view, hence the cast; the views
    // themselves get their frames in layoutSubviews.
    auto& self = const_cast<KLVSegmentCell&>(*this);
    const Size fitted = self.contentView().yoga().calculateLayoutWithSize(size);
    return Size(std::min(fitted.width, size.width), fitted.height);
}

void KLVSegmentCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const auto s = style();
    const KLVSegmentCellStyle empty;
    const KLVSegmentCellStyle& st = s ? *s : empty;

    auto& container = scrollViewContainer_->yoga();
    if (st.stretchButtons) {
        // Equal minimum and maximum pin the strip to the room between the insets: a cell 320 wide
        // with insets of 16 gives exactly 288.
        const double width = bounds().size.width - st.contentInsets.left - st.contentInsets.right;
        container.setMinWidth(static_cast<float>(width));
        container.setMaxWidth(static_cast<float>(width));
    } else {
        container.setMinWidth(FlexValue::undefined());
    }
    contentView().yoga().applyLayoutPreservingOrigin(true);

    const EdgeInsets& inner = st.itemsContainerContentInsets;
    if (st.stretchButtons) {
        // The row is placed by hand to fill the visible area less the inner insets, and the
        // content size equals that area, so a stretched strip has nothing to scroll.
        const Rect b = scrollView_->bounds();
        buttonsContainer_->setFrame(Rect(b.origin.x + inner.left, b.origin.y + inner.top,
                                         b.size.width - inner.left - inner.right,
                                         b.size.height - inner.top - inner.bottom));
        scrollView_->setContentSize(b.size);
    } else {
        // The content is the row plus the inner insets: a row of 600 by 40 with insets of 4 at the
        // sides and 2 above and below gives 608 by 44.
        const Size row = buttonsContainer_->bounds().size;
        scrollView_->setContentSize(Size(row.width + inner.left + inner.right, row.height + inner.top + inner.bottom));
    }
    bgView_->setFrame(scrollViewContainer_->frame());

    // Needs the final button frames and content size. The fade is then updated directly, since a
    // change of size alone need not cause a scroll event.
    scrollToSelectedItem();
    scrollViewDidScroll();

    for (const auto& button : buttons_) {
        button->setNeedsLayout();
        button->layoutIfNeeded();
    }

    // Half the height is known only after layout, so this replaces the style's fixed radius on
    // each pass. A height of 45 gives 22.
    if (st.cornerIsRounded) {
        for (View* view : {bgView_.get(), static_cast<View*>(scrollViewContainer_.get()), buttonsContainer_.get()}) {
            view->layer().setCornerRadius(std::floor(static_cast<float>(view->bounds().size.height) / 2.0f));
        }
    }
}

void KLVSegmentCell::scrollViewDidScroll() {
    const double x = scrollView_->contentOffset().x;
    const double w = scrollView_->bounds().size.width;
    const double contentWidth = scrollView_->contentSize().width;
    // The sides are added up as flags. With 300 visible of 500, offset 0 fades the right edge, 100
    // fades both, and 200 only the left, because 200 + 300 is no longer below 500.
    std::int64_t side = 0;
    if (x > 0) side += KLVGradientSide::Left;
    if (x + w < contentWidth) side += KLVGradientSide::Right;
    scrollViewContainer_->setSide(side);
}

void KLVSegmentCell::scrollToSelectedItem() {
    const auto vm = viewModel();
    if (!vm) return;
    // The item count serves as "not found". With several selected items the first in item order
    // wins, not the first in the set.
    std::size_t index = vm->items.size();
    for (std::size_t i = 0; i < vm->items.size(); ++i) {
        const auto& item = vm->items[i];
        if (item && !item->isDummy() && vm->selectedItemIDs.count(item->identifier()) > 0) {
            index = i;
            break;
        }
    }
    // The items may have changed since the last reload, so the index is checked against the
    // buttons too.
    if (index >= vm->items.size() || index >= buttons_.size()) return;

    const auto s = style();
    const double gap = s ? s->segmentsGap : 0;
    // The button's frame in the row, widened by the gap, in the scroll area's content coordinates.
    Rect rect = buttons_[index]->frame();
    // A button at 100 with width 80 and a gap of 8 becomes 92 with width 96, which leaves the gap
    // visible beside it. At the row's start the origin stops at 0.
    rect.origin.x = std::max(rect.origin.x - gap, 0.0);
    rect.size.width += 2 * gap;
    rect.origin.x += buttonsContainer_->frame().origin.x;
    rect.origin.y += buttonsContainer_->frame().origin.y;
    const double mid = rect.origin.x + rect.size.width / 2;
    const double offset = scrollView_->contentOffset().x;
    // A button whose middle is visible is left alone, even if its edge is cut off. In a view 300
    // wide at offset 0, a middle at 140 stays and one at 340 scrolls.
    if (mid < offset || mid > offset + scrollView_->bounds().size.width) scrollView_->scrollRectToVisible(rect, true);
}

void KLVSegmentCell::didPressOnButton(long tag) {
    const auto vm = viewModel();
    // The tag was fixed when the button was made, while the items may have been replaced since, so
    // it is checked before use as an index.
    if (!vm || tag < 0 || static_cast<std::size_t>(tag) >= vm->items.size()) return;
    const auto& item = vm->items[static_cast<std::size_t>(tag)];
    if (!item || item->isDummy()) return;

    // A copy: the view model's set stays unchanged until its handler receives the action.
    std::set<std::string> ids = vm->selectedItemIDs;
    if (!vm->allowMultiselect) {
        for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(static_cast<long>(i) == tag);
        ids.clear();
    } else if (static_cast<std::size_t>(tag) < buttons_.size()) {
        // With multiple selection a tap only adds, so tapping a selected item leaves it selected.
        buttons_[static_cast<std::size_t>(tag)]->setSelected(true);
    }
    ids.insert(item->identifier());
    // Sent even when the selection is the same as before. The data must stay a
    // std::set<std::string>, the type the handler asks for.
    sendAction(KLVFormActionEnum::segmentChangedValue(), ids);
}

}  // namespace kelvra

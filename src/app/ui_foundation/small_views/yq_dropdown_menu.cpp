/*
 * Builds a drop-down list from rows that each wrap one button, stacked at equal heights in a
 * container inside the menu view. A row hands its title, font, colours and icon on to its button
 * and runs its tap block when the button is tapped. The menu opens and closes by sliding the
 * container vertically within its own bounds, while the rows keep their places in the container.
 */
#include "app/ui_foundation/small_views/yq_dropdown_menu.h"

#include "app/styles/images.h"
#include "platform/ui/animation.h"

namespace kelvra {

YQDropdownMenuItemView::YQDropdownMenuItemView() : titleFont_(Font::systemFont(14)) {
    button_ = Button::withType(Button::Type::Custom);
    button_->setContentHorizontalAlignment(ContentHorizontalAlignment::Center);
    button_->titleLabel().setFont(titleFont_);
    // Both background colours are set as images, one for each control state, so the button itself
    // swaps them while it is pressed.
    button_->setBackgroundImage(imageWithColor(backgroundColor_), ControlState::Normal);
    button_->setBackgroundImage(imageWithColor(highlightedBackgroundColor_), ControlState::Highlighted);
    button_->addAction([this](Control&, unsigned) { didButtonPressed(); }, ControlEvent::TouchUpInside);
    addSubview(button_);
}

void YQDropdownMenuItemView::setTitle(std::string title) {
    title_ = std::move(title);
    button_->setTitle(title_, ControlState::Normal);
    setNeedsLayout();
}

void YQDropdownMenuItemView::setTitleFont(const Font& font) {
    titleFont_ = font;
    button_->titleLabel().setFont(font);
    setNeedsLayout();
}

void YQDropdownMenuItemView::setTitleColor(std::optional<Color> color) {
    titleColor_ = std::move(color);
    button_->setTitleColor(titleColor_, ControlState::Normal);
    setNeedsLayout();
}

void YQDropdownMenuItemView::setIcon(std::optional<Image> icon) {
    icon_ = std::move(icon);
    button_->setImage(icon_, ControlState::Normal);
    setNeedsLayout();
}

// The colour goes into the button's image for the normal state, not to the view's own background.
// No colour counts as clear.
void YQDropdownMenuItemView::setBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = color.value_or(Color::clearColor());
    button_->setBackgroundImage(imageWithColor(backgroundColor_), ControlState::Normal);
    setNeedsLayout();
}

void YQDropdownMenuItemView::setHighlightedBackgroundColor(const Color& color) {
    highlightedBackgroundColor_ = color;
    button_->setBackgroundImage(imageWithColor(color), ControlState::Highlighted);
    setNeedsLayout();
}

void YQDropdownMenuItemView::setIconAlignment(long alignment) {
    iconAlignment_ = alignment;
    setNeedsLayout();
}

void YQDropdownMenuItemView::didButtonPressed() {
    if (tapBlock_) tapBlock_();
}

void YQDropdownMenuItemView::layoutSubviews() {
    View::layoutSubviews();
    button_->setFrame(bounds());
}

YQDropdownMenuView::YQDropdownMenuView() {
    // Without clipping, the rows would still be seen above the menu's top edge after the container
    // has slid up.
    setClipsToBounds(true);
    itemsContainerView_ = View::create();
    addSubview(itemsContainerView_);
}

void YQDropdownMenuView::setItemHeight(double height) {
    itemHeight_ = height;
    setNeedsLayout();
}

// Rows appear from top to bottom in the order they are added. A null row is dropped here, since
// layoutSubviews() dereferences each entry unchecked.
void YQDropdownMenuView::addDropdownMenuItemView(const std::shared_ptr<YQDropdownMenuItemView>& item) {
    if (!item) return;
    itemViews_.push_back(item);
    itemsContainerView_->addSubview(item);
    setNeedsLayout();
}

// The offered width is taken as it is; only the height depends on the rows.
Size YQDropdownMenuView::sizeThatFits(Size size) const { return Size(size.width, itemsHeight()); }

void YQDropdownMenuView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().width();
    for (std::size_t i = 0; i < itemViews_.size(); ++i) {
        // With rows 44 high, the third one (index 2) starts at y = 88.
        itemViews_[i]->setFrame(Rect(0, static_cast<double>(i) * itemHeight_, width, itemHeight_));
    }
    itemsContainerView_->setFrame(Rect(0, 0, width, itemsHeight()));
}

// Changes the position only; the container's size is the one layoutSubviews() gave it.
void YQDropdownMenuView::moveContainerTo(double y) {
    Rect frame = itemsContainerView_->frame();
    frame.origin.y = y;
    itemsContainerView_->setFrame(frame);
}

void YQDropdownMenuView::showToOriginY(double y, bool animated) {
    // The menu's own frame jumps to the new y before any animation starts. Only the container
    // slides, from wherever it stands to the menu's top.
    Rect frame = this->frame();
    frame.origin.y = y;
    setFrame(frame);
    if (animated) {
        ViewAnimation::animate(animationDurtaion_, [this] { moveContainerTo(0); });
    } else {
        moveContainerTo(0);
    }
}

void YQDropdownMenuView::hideAnimated(bool animated, std::function<void()> completionBlock) {
    // Moving up by the height of the rows puts the container's bottom edge at the menu's top edge.
    // The value is captured by copy, so the target is fixed when the call is made.
    const double hidden = -itemsHeight();
    // With animation the completion block runs from the animation's own completion, whatever flag
    // that passes; without it, the block runs before this method returns. An empty block is
    // skipped in both cases.
    if (animated) {
        ViewAnimation::animate(animationDurtaion_, [this, hidden] { moveContainerTo(hidden); },
                               [completionBlock](bool) {
                                   if (completionBlock) completionBlock();
                               });
    } else {
        moveContainerTo(hidden);
        if (completionBlock) completionBlock();
    }
}

}  // namespace kelvra

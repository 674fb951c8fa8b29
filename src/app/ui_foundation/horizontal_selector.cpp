/*
 * The selected index drives what is shown: an arrow tap changes it, and the strip's offset and the
 * arrows' opacity are then worked out from it. Replacing the texts rebuilds one label per text,
 * while the labels get their frames in the layout pass, which also sets the strip's content size
 * and brings the offset back in line with the index. An index set before the first layout
 * therefore takes visible effect only in that pass.
 */
#include "app/ui_foundation/horizontal_selector.h"

#include <algorithm>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "platform/foundation/text.h"
#include "platform/ui/animation.h"

namespace kelvra {

namespace {

// Falls back to white when the theme has no main tint. Arrows and labels take the colour when they
// are made; nothing here recolours existing ones.
Color mainTint() {
    const auto& color = KLVAppTheme::colorTheme()->mainTintColor;
    return color ? *color : Color::whiteColor();
}

// A missing image leaves the button without a picture, but the button is still returned and still
// takes its action.
std::shared_ptr<Button> arrowButton(std::string_view imageName) {
    auto button = Button::withType(Button::Type::Custom);
    if (auto image = imageNamed(imageName, std::nullopt)) {
        button->setImage(klv_tinted(*image, mainTint()), ControlState::Normal);
    }
    return button;
}

}  // namespace

YQHorizontalSelector::YQHorizontalSelector() {
    scrollView_ = View::create<ScrollView>();
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    // Nothing here reads the offset back into the index, so a drag would leave the shown text and
    // the selection apart.
    scrollView_->setScrollEnabled(false);
    addSubview(scrollView_);

    arrowLeftButton_ = arrowButton("cmn_prev_bold");
    // The action captures a raw this because the selector holds the button: an owning pointer
    // stored in the action would form a cycle that keeps both alive.
    arrowLeftButton_->addAction([this](Control&, unsigned) { didTapLeftButton(); }, ControlEvent::TouchUpInside);
    addSubview(arrowLeftButton_);
    arrowRightButton_ = arrowButton("cmn_next_bold");
    arrowRightButton_->addAction([this](Control&, unsigned) { didTapRightButton(); }, ControlEvent::TouchUpInside);
    addSubview(arrowRightButton_);
}

YQHorizontalSelector::YQHorizontalSelector(std::vector<std::string> items, std::int64_t selectedIndex)
    : YQHorizontalSelector() {
    // The items go first because the index is clamped against them; with the calls swapped, every
    // index would end up as 0.
    setItems(std::move(items));
    setSelectedIndex(selectedIndex, false);
}

void YQHorizontalSelector::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // Clearing the vector alone is not enough: the old labels are also subviews of the strip and
    // would stay visible under the new ones.
    for (const auto& label : itemViews_) label->removeFromSuperview();
    itemViews_.clear();
    const std::optional<Font> font = ztmMediumFontOfSize(14);
    for (const auto& item : items_) {
        auto label = View::create<Label>();
        label->setTextAlignment(TextAlignment::Center);
        label->setText(text::uppercase(item));
        if (font) label->setFont(*font);
        label->setTextColor(mainTint());
        scrollView_->addSubview(label);
        itemViews_.push_back(label);
    }
    updateArrowsVisibility();
    setNeedsLayout();
}

void YQHorizontalSelector::setSelectedIndex(std::int64_t index, bool animated) {
    const auto count = static_cast<std::int64_t>(items_.size());
    // The upper limit comes first so that an empty list ends at 0: count - 1 gives -1, which the
    // next test lifts. With three items, 7 becomes 2 and -4 becomes 0.
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    if (index == selectedIndex_) return;
    // Stored before the two calls below, since both read the member rather than take the index as
    // an argument.
    selectedIndex_ = index;
    updateArrowsVisibility();
    scrollToCurrentSelectedIndexAnimated(animated);
}

void YQHorizontalSelector::didTapLeftButton() {
    if (selectedIndex_ > 0) setSelectedIndex(selectedIndex_ - 1, true);
    if (changeBlock_) changeBlock_(selectedIndex_);
    updateArrowsVisibility();
}

void YQHorizontalSelector::didTapRightButton() {
    if (selectedIndex_ < static_cast<std::int64_t>(items_.size()) - 1) setSelectedIndex(selectedIndex_ + 1, true);
    if (changeBlock_) changeBlock_(selectedIndex_);
    updateArrowsVisibility();
}

void YQHorizontalSelector::updateArrowsVisibility() {
    const auto count = static_cast<std::int64_t>(items_.size());
    // Dimming changes the alpha and does not disable the button; the range checks in the tap
    // methods are what stop the index at either end.
    ViewAnimation::animate(0.1, [this, count] {
        arrowLeftButton_->setAlpha(selectedIndex_ != 0 ? 1 : 0.2);
        arrowRightButton_->setAlpha(selectedIndex_ + 1 == count ? 0.2 : 1);
    });
}

void YQHorizontalSelector::scrollToCurrentSelectedIndexAnimated(bool animated) {
    // One page width per index: pages 112 wide and index 2 give x = 224. At zero width the result
    // is 0 whatever the index, so layoutSubviews has to call this again.
    const Point target(scrollView_->bounds().size.width * static_cast<double>(selectedIndex_), 0);
    if (!animated) {
        scrollView_->setContentOffset(target);
    } else {
        ViewAnimation::animate(0.2, [this, target] { scrollView_->setContentOffset(target); });
    }
}

void YQHorizontalSelector::layoutSubviews() {
    View::layoutSubviews();
    const double W = bounds().size.width;
    const double H = bounds().size.height;
    arrowLeftButton_->setFrame(Rect(0, 0, H, H));
    arrowRightButton_->setFrame(Rect(W - H, 0, H, H));
    // Leaves a 20 by 20 area for the picture inside the square button: a height of 40 gives insets
    // of 10.
    const double inset = (H - 20) / 2;
    arrowLeftButton_->setImageEdgeInsets(EdgeInsets(inset, inset, inset, inset));
    arrowRightButton_->setImageEdgeInsets(EdgeInsets(inset, inset, inset, inset));
    const double left = arrowLeftButton_->frame().maxX();
    const double right = arrowRightButton_->frame().minX();
    // Keeps 4 points clear beside each arrow. For a view of 200 by 40 the arrows end at 40 and
    // start at 160, so the strip begins at 44 and is 112 wide. The page size is read from the
    // strip next, so its frame must be set first.
    scrollView_->setFrame(Rect(left + 4, 0, right - left - 8, H));
    const Size page = scrollView_->bounds().size;
    for (std::size_t i = 0; i < itemViews_.size(); ++i) {
        itemViews_[i]->setFrame(Rect(static_cast<double>(i) * page.width, 0, page.width, page.height));
    }
    scrollView_->setContentSize(Size(static_cast<double>(itemViews_.size()) * page.width, page.height));
    updateArrowsVisibility();
    // A new page width makes the old offset wrong for the same index. The correction is not
    // animated, so the text does not slide on a resize.
    scrollToCurrentSelectedIndexAnimated(false);
}

// The height is that of the tallest label or the left arrow, plus 12 points; the offered width is
// returned unchanged.
Size YQHorizontalSelector::sizeThatFits(Size size) const {
    double tallest = 0;
    for (const auto& label : itemViews_) tallest = std::max(tallest, label->sizeThatFits(size).height);
    tallest = std::max(tallest, arrowLeftButton_->sizeThatFits(size).height);
    return Size(size.width, tallest + 12);
}

}  // namespace kelvra

/*
 * Keeps a row of buttons and one highlight view in step with a selected index. Each button carries
 * its index as its tag; a tap reads the tag, goes through setSelectedIndex and then calls the tap
 * block. updateSelection finds the selected button by tag and derives the highlight's frame from
 * the button's frame, so the highlight is right only after the buttons have been laid out.
 * layoutSubviews therefore ends with that call.
 */
#include "app/ui_foundation/small_views/yq_segment_selector.h"

#include "app/categories/color_shades.h"
#include "app/styles/fonts.h"
#include "platform/ui/animation.h"

#include <optional>

namespace kelvra {

namespace {
constexpr double kMargin = 16;
}  // namespace

YQSegmentSelector::YQSegmentSelector()
    : normalColor_(colorWithHex(0x80ADBD)), selectedColor_(colorWithHex(0x2A4758)) {
    selectorView_ = View::create();
    selectorView_->setBackgroundColor(Color::whiteColor());
    selectorView_->layer().setCornerRadius(6);
    selectorView_->setClipsToBounds(true);
    // Added before any segment button, so the buttons added later are drawn over the highlight.
    addSubview(selectorView_);
}

YQSegmentSelector::YQSegmentSelector(std::vector<std::string> segments) : YQSegmentSelector() {
    setSegments(std::move(segments));
}

void YQSegmentSelector::setSegments(std::vector<std::string> segments) {
    segments_ = std::move(segments);
    // The old buttons leave the view before the list is cleared; afterwards there would be no
    // handle left to remove them by.
    for (const auto& button : segmentItemViews_) button->removeFromSuperview();
    segmentItemViews_.clear();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        auto button = segmentItemViewByString(segments_[i], static_cast<long>(i));
        addSubview(button);
        segmentItemViews_.push_back(button);
    }
    // The new buttons have not been laid out yet, so this highlight frame is provisional; the
    // layout requested next sets the final one.
    setSelectedIndex(0, false);
    setNeedsLayout();
}

std::shared_ptr<Button> YQSegmentSelector::segmentItemViewByString(const std::string& title, long index) {
    auto button = Button::withType(Button::Type::Custom);
    button->setTitle(title, ControlState::Normal);
    // Both colours are read when the button is made. Changing them later affects only buttons
    // built after that, for instance by the next setSegments.
    button->setTitleColor(normalColor_, ControlState::Normal);
    button->setTitleColor(selectedColor_, ControlState::Selected);
    button->setTag(index);
    button->addAction([this](Control& sender, unsigned) { didTapButton(static_cast<Button&>(sender)); },
                      ControlEvent::TouchUpInside);
    return button;
}

void YQSegmentSelector::setSizeCoef(double coef) {
    sizeCoef_ = coef;
    setNeedsLayout();
}

void YQSegmentSelector::setSelectedIndex(long index, bool animated) {
    // Stored before the range check, so selectedIndex() returns even an index that has no segment.
    selectedIndex_ = index;
    if (index < 0 || index >= static_cast<long>(segmentItemViews_.size())) return;
    auto button = segmentItemViews_[static_cast<std::size_t>(index)];
    if (animated) {
        // The highlight moves and the other buttons lose their selected state inside the
        // animation; the new button turns selected on completion. The completion holds the button
        // itself, so replacing the segments meanwhile does not leave it dangling.
        ViewAnimation::animate(kAnimationDuration, [this] { updateSelection(); },
                               [button](bool) { button->setSelected(true); });
    } else {
        updateSelection();
        button->setSelected(true);
    }
}

void YQSegmentSelector::didTapButton(const Button& button) {
    const long index = button.tag();
    // Tapping the segment that is already selected is not filtered out: it is reported as well.
    setSelectedIndex(index, true);
    if (tapBlock_) tapBlock_(index);
}

void YQSegmentSelector::updateSelection() {
    std::optional<Rect> target;
    for (const auto& button : segmentItemViews_) {
        if (button->tag() != selectedIndex_) {
            button->setSelected(false);
        } else {
            target = button->frame();
        }
    }
    // Without a segment at the index the highlight stays where it is (the grown and shrunk empty
    // rectangle would show as a stray white sliver in the corner).
    if (!target) return;
    // The highlight is 4 wider on either side and 8 shorter at top and bottom: a button at (16, 0)
    // of 60 x 40 gives (12, 8) and 68 x 24.
    selectorView_->setFrame(
        Rect(target->minX() - 4, target->minY() + 8, target->width() + 8, target->height() - 16));
}

void YQSegmentSelector::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    double total = 0;
    for (const auto& button : segmentItemViews_) {
        // The font has to be set before sizeToFit, because the measured widths determine the gaps.
        // A coefficient of 1.5 gives size 18.
        if (auto font = ztmFontOfSize(12 * sizeCoef_)) button->titleLabel().setFont(*font);
        button->sizeToFit();
        total += button->frame().width();
    }
    const std::size_t count = segmentItemViews_.size();
    // With one segment only the left margin applies.
    const double gap = count > 1 ? (width - 2 * kMargin - total) / static_cast<double>(count - 1) : 0;
    // With a width of 320 and three buttons of 50, the gap is (320 - 32 - 150) / 2 = 69; the
    // buttons start at 16, 135 and 254, and the last ends at 304.
    double x = kMargin;
    for (const auto& button : segmentItemViews_) {
        const double buttonWidth = button->frame().width();
        button->setFrame(Rect(x, 0, buttonWidth, height));
        x += buttonWidth + gap;
    }
    updateSelection();
}

}  // namespace kelvra

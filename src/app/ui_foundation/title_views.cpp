/*
 * Measures and places the small views of a navigation bar. The image-and-label title shares its
 * image size and gap calculations between measuring and layout, so both agree; its layout pass may
 * first narrow the title's own frame to fit between the bar's items, and then places image, label
 * and dot. The two-line title stacks two labels at their natural heights. The red dot rounds
 * itself from its height and pulses in two chained animations.
 */
#include "app/ui_foundation/title_views.h"

#include "app/categories/color_shades.h"
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>

namespace kelvra {

namespace {
constexpr std::uint32_t kRedDotColor = 0xFF3214;
constexpr double kDefaultBarHeight = 44;
// Kept clear between a title and the bar's items.
constexpr double kItemGap = 12;
}  // namespace

KLVRedDotView::KLVRedDotView() {
    setFrame(Rect(0, 0, 10, 10));
    setBackgroundColor(colorWithHex(kRedDotColor));
}

void KLVRedDotView::layoutSubviews() {
    View::layoutSubviews();
    // Recomputed on each layout so that a resized dot stays round: a height of 10 gives a radius
    // of 5, and 11 also gives 5.
    layer().setCornerRadius(std::floor(bounds().size.height / 2));
}

void KLVRedDotView::animatePulse() {
    const auto curve = AnimationOptions::withCurve(AnimationCurve::EaseInOut);
    std::weak_ptr<View> weak = weak_from_this();
    // Identifies this pulse to its completion. If a second pulse starts while the first is
    // growing, the first holds 1 against a count of 2 and leaves the shrinking to the second.
    const unsigned pulse = ++pulseCount_;
    ViewAnimation::animate(
        kPulseDuration, 0, curve, [this] { setTransform(AffineTransform::scale(kPulseScale, kPulseScale)); },
        [this, weak, curve, pulse](bool) {
            // Back to the normal size, also when the growth was cut short, unless a newer pulse
            // took over.
            auto self = weak.lock();
            if (!self || pulse != pulseCount_) return;
            ViewAnimation::animate(kPulseDuration, 0, curve, [self] { self->setTransform(AffineTransform()); });
        });
}

KLVNavBarTitleView::KLVNavBarTitleView()
    : label_(View::create<Label>()), imageView_(View::create<ImageView>()),
      redDotView_(View::create<KLVRedDotView>()) {
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
    // As a subview of the image view, the dot is positioned in the image's coordinates and moves
    // with it.
    imageView_->addSubview(redDotView_);
    redDotView_->setHidden(true);
    addSubview(imageView_);
    addSubview(label_);
}

void KLVNavBarTitleView::setShowRedDotOnImage(bool show) {
    if (show == showRedDotOnImage_) return;
    showRedDotOnImage_ = show;
    setNeedsLayout();
}

// Without an image the gap is dropped, so a lone label is centred exactly.
double KLVNavBarTitleView::effectiveGap() const { return imageView_->image() ? imageToLabelGap_ : 0; }

Size KLVNavBarTitleView::imageSizeFor(Size size) const {
    Size fitting = imageView_->image() ? imageView_->sizeThatFits(size) : Size{0, 0};
    // Exceeding the limit on either side yields the whole maximum size; the aspect-fit mode keeps
    // the picture's proportions inside it. With a 30 × 30 limit, a 60 × 20 image gets a 30 × 30
    // frame and is drawn 30 × 10. The initial limit is 0 × 0, so an image takes no room until a
    // maximum is set.
    if (fitting.width > imageMaxSize_.width || fitting.height > imageMaxSize_.height) return imageMaxSize_;
    return fitting;
}

bool KLVNavBarTitleView::isLeftAligned() const {
    const auto& attributed = label_->attributedText();
    // The paragraph style at the first character decides for the whole title. An attributed title
    // without one counts as centred, whatever the label's own alignment.
    if (attributed && !attributed->empty()) {
        const auto& paragraph = attributed->attributesAt(0).paragraphStyle;
        return paragraph && paragraph->alignment == TextAlignment::Left;
    }
    return label_->textAlignment() == TextAlignment::Left;
}

Size KLVNavBarTitleView::sizeThatFits(Size size) const {
    double h = size.height == 0 ? kDefaultBarHeight : size.height;
    Size image = imageSizeFor(Size{size.width, h});
    double gap = effectiveGap();
    Size text = label_->sizeThatFits(Size{std::max(0.0, size.width - image.width - gap), h});
    double width = text.width + image.width + gap;
    // An infinite width cannot be filled, so there a left-aligned title keeps its natural width.
    if (isLeftAligned() && std::isfinite(size.width)) width = std::max(width, size.width);
    return Size{width, std::max({h, text.height, image.height})};
}

void KLVNavBarTitleView::keepCentredBetweenTheBarItems() {
    View* bar = superview();
    if (!bar || isLeftAligned()) return;
    const double barWidth = bar->bounds().size.width;
    const double mid = barWidth / 2;
    double leftEdge = 0;
    double rightEdge = barWidth;
    for (const auto& item : bar->subviews()) {
        if (item.get() == this || item->isHidden() || item->alpha() <= 0) continue;
        const Rect r = item->frame();
        if (r.minX() < mid && r.maxX() > mid) continue;  // the bar's own background
        if (r.maxX() <= mid) leftEdge = std::max(leftEdge, r.maxX());
        else rightEdge = std::min(rightEdge, r.minX());
    }
    // The tighter side counts twice, because the title extends equally both ways from the centre.
    // In a bar 400 wide with items ending at 50 and starting at 280, the sides are 150 and 80, so
    // the room is 2 * (80 - 12) = 136.
    const double room = std::max(0.0, 2 * (std::min(mid - leftEdge, rightEdge - mid) - kItemGap));
    const Rect f = frame();
    // Measured without a real width limit, not at the current width, so a title narrowed earlier
    // can widen again when items disappear.
    const double oneLine = sizeThatFits(Size(1e6, f.size.height)).width;
    const double width = std::min(oneLine, room);
    // Changes under half a point are ignored, so the layout requested below settles instead of
    // repeating. With no room at all the frame stays as it is.
    if (width <= 0 || std::fabs(width - f.size.width) < 0.5) return;
    setFrame(Rect(mid - width / 2, f.origin.y, width, f.size.height));
    bar->setNeedsLayout();
}

void KLVNavBarTitleView::layoutSubviews() {
    View::layoutSubviews();
    // Must run before the bounds are read, since it can change this view's frame.
    keepCentredBetweenTheBarItems();
    const Size bounds = this->bounds().size;
    Size image = imageSizeFor(bounds);
    double gap = effectiveGap();
    double labelWidth =
        std::min(label_->sizeThatFits(Size{std::max(0.0, bounds.width - image.width - gap), bounds.height}).width,
                 std::max(0.0, bounds.width - image.width - gap));
    // In 200 points, an image of 30, a gap of 6 and a label of 100 make a group of 136, which
    // starts at 32 and puts the label at 68.
    double x0 = isLeftAligned() ? 0.0 : std::max(0.0, (bounds.width - (image.width + labelWidth + gap)) / 2);
    imageView_->setFrame(Rect(x0, (bounds.height - image.height) / 2, image.width, image.height));
    label_->setFrame(Rect(x0 + image.width + gap, 0, labelWidth, bounds.height));
    if (showRedDotOnImage_ && imageView_->image()) {
        Rect dot = redDotView_->frame();
        // Aligns the dot's right edge with the image's: a 10-point dot on a 30-point image sits at
        // x = 20. Its y is left alone.
        dot.origin.x = image.width - dot.size.width;
        redDotView_->setFrame(dot);
    }
    redDotView_->setHidden(!showRedDotOnImage_);
}

}  // namespace kelvra

namespace kelvra {

YQTitleView::YQTitleView() : firstLineLabel_(View::create<Label>()), secondLineLabel_(View::create<Label>()) {
    const std::pair<Label*, double> lines[] = {{firstLineLabel_.get(), 16}, {secondLineLabel_.get(), 10}};
    for (auto [label, size] : lines) {
        label->setNumberOfLines(1);
        label->setFont(Font::systemFont(size));
        label->setTextColor(Color::whiteColor());
        label->setTextAlignment(TextAlignment::Center);
    }
    addSubview(firstLineLabel_);
    addSubview(secondLineLabel_);
}

void YQTitleView::setFirstLineText(const std::string& text) {
    firstLineLabel_->setText(text);
    setNeedsLayout();
}

void YQTitleView::setSecondLineText(const std::string& text) {
    secondLineLabel_->setText(text);
    setNeedsLayout();
}

void YQTitleView::layoutSubviews() {
    View::layoutSubviews();
    const Size size = bounds().size;
    // Large enough not to constrain either line, so the heights are the labels' natural ones.
    const Size unbounded(1e6, 1e6);
    const double h1 = firstLineLabel_->sizeThatFits(unbounded).height;
    const double h2 = secondLineLabel_->sizeThatFits(unbounded).height;
    const double w = std::max(0.0, size.width - insets_.left - insets_.right);
    // With no insets, a height of 44, a first line of 20 and a spacing of 2 give y = 11, and the
    // second line starts at 33.
    const double y1 = (size.height - insets_.top - insets_.bottom - h1 - interlineSpacing_) / 2;
    firstLineLabel_->setFrame(Rect(insets_.left, y1, w, h1));
    secondLineLabel_->setFrame(Rect(insets_.left, y1 + h1 + interlineSpacing_, w, h2));
}

// The offered size is ignored: the answer is the wider line's width and the sum of both heights,
// plus spacing and insets.
Size YQTitleView::sizeThatFits(Size) const {
    const Size unbounded(1e6, 1e6);
    const Size s1 = firstLineLabel_->sizeThatFits(unbounded);
    const Size s2 = secondLineLabel_->sizeThatFits(unbounded);
    return Size(std::max(s1.width, s2.width) + insets_.left + insets_.right,
                s1.height + interlineSpacing_ + s2.height + insets_.top + insets_.bottom);
}

}  // namespace kelvra

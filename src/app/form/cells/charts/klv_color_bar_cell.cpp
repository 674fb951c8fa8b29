/*
 * Draws values as a coloured bar and keeps the row's parts in step with its style and view model.
 * reload() maps each value through the colour function, passes colours and border to the bar layer
 * and rebuilds the separators when their number changes; layoutSubviews() then places icon, bar
 * and separators by arithmetic. The layer paints from its own stored colours and fields, with no
 * link back to the cell. Without a style the height is 0, and both reload() and the cell's own
 * layout stop early.
 */
#include "app/form/cells/charts/klv_color_bar_cell.h"

#include <algorithm>

#include "app/form/cells/klv_card_shadow.h"
#include "app/form/klv_form_action.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {
namespace {
}  // namespace

void KLVColorBarLayer::setBarColors(std::vector<Color> colors) {
    if (colors == barColors_) return;
    barColors_ = std::move(colors);
    setNeedsDisplay();
}

Gradient KLVColorBarLayer::gradient() const {
    Gradient g;
    const std::size_t n = barColors_.size();
    for (std::size_t i = 0; i < n; ++i) {
        g.colors.push_back(barColors_[i]);
        // Divides by n, not n - 1: four colours sit at 0, 0.25, 0.5 and 0.75, and the last quarter
        // stays in the fourth colour. An empty list gives no stops, and drawRect() skips the
        // gradient.
        g.locations.push_back(static_cast<double>(i) / static_cast<double>(n));
    }
    return g;
}

void KLVColorBarLayer::drawRect(const Rect&) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    const Rect b = bounds();
    const Path shape = Path::roundedRect(b, cornerRadius);
    if (!barColors_.empty()) {
        context->save();
        context->clip(shape);
        context->drawLinearGradient(gradient(), Point(b.origin.x, b.midY()), Point(b.maxX(), b.midY()),
                                    GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
        context->restore();
    }
    if (borderWidth > 0 && borderColor) {
        context->save();
        context->setStrokeColor(*borderColor);
        context->setLineWidth(borderWidth);
        // A stroke is centred on its path, so the path moves in by half the width: a border of 2
        // on a bar 100 wide covers 0 to 100 and not -1 to 101.
        context->strokePath(Path::roundedRect(b.insetBy(borderWidth / 2, borderWidth / 2), cornerRadius));
        context->restore();
    }
}

KLVColorBarCell::KLVColorBarCell(const Rect& frame)
    : shadowView_(std::make_shared<View>()),
      bgView_(std::make_shared<KLVBackgroundContentView>()),
      leftImageView_(std::make_shared<ImageView>()),
      barContainerView_(std::make_shared<View>()),
      barLayer_(std::make_shared<KLVColorBarLayer>()),
      separatorsContainerView_(std::make_shared<View>()) {
    setFrame(frame);
    leftImageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    barContainerView_->addSubview(barLayer_);
    barContainerView_->addSubview(separatorsContainerView_);
    for (const auto& v : std::vector<std::shared_ptr<View>>{shadowView_, bgView_, leftImageView_, barContainerView_})
        contentView().addSubview(v);
    auto press = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& recognizer) {
        // Later states of the same press, such as moves and the release, send nothing.
        if (recognizer.state() == GestureRecognizerState::Began) sendAction(KLVFormActionEnum::longPress());
    });
    addGestureRecognizer(press);
}

// The icon size counts even when the view model has no image, so the height depends on the style
// alone: a bar of 12, an icon height of 20 and insets of 8 and 8 give 36.
Size KLVColorBarCell::sizeThatFits(Size size) const {
    auto s = style();
    if (!s) return {size.width, 0};
    return {size.width,
            std::max(s->barHeight, s->leftImageSize.height) + s->contentInsets.top + s->contentInsets.bottom};
}

void KLVColorBarCell::reload() {
    auto s = style();
    auto vm = viewModel();
    if (!s || !vm) return;
    bgView_->setBackgroundColor(colorOf(s->bgColor));
    bgView_->setCornerType(s->bgCornerType);
    barContainerView_->setBackgroundColor(colorOf(s->barBackgroundColor));
    barContainerView_->layer().setCornerRadius(s->barCornerRadius);
    barLayer_->borderWidth = s->borderWidth;
    barLayer_->borderColor = colorOf(s->borderColor);
    barLayer_->cornerRadius = s->barCornerRadius;
    // Needed besides setBarColors(): the border and radius are plain fields that request no
    // redraw, and setBarColors() returns early for equal colours.
    barLayer_->setNeedsDisplay();
    leftImageView_->setImage(vm->leftImage);
    leftImageView_->setTintColor(colorOf(s->leftImageTintColor));
    if (vm->colorFunctor) {
        std::vector<Color> colors;
        for (double v : vm->values) colors.push_back(vm->colorFunctor(v));
        barLayer_->setBarColors(std::move(colors));
    }
    // Only the count decides which separators exist, so they are kept while it stays the same. The
    // starting value 0 matches the empty list; a count of 5 makes 4 separators.
    if (vm->stepsCount != previousStepsCount_) {
        for (const auto& sep : separatorViews_) sep->removeFromSuperview();
        separatorViews_.clear();
        for (unsigned i = 1; i < vm->stepsCount; ++i) {
            auto sep = std::make_shared<View>();
            separatorsContainerView_->addSubview(sep);
            separatorViews_.push_back(sep);
        }
        previousStepsCount_ = vm->stepsCount;
    }
    // Done on every full reload, as a new style can change the colour while the count stays.
    for (const auto& sep : separatorViews_) sep->setBackgroundColor(colorOf(s->borderColor));
    setNeedsLayout();
}

void KLVColorBarCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto s = style();
    if (!s) return;
    const Rect b = bounds();
    const EdgeInsets& in = s->contentInsets;
    const Rect content(in.left, in.top, b.width() - in.left - in.right, b.height() - in.top - in.bottom);
    // Without an image the icon size and its gap both become 0, and the bar starts at the left
    // inset.
    const bool hasIcon = viewModel() && viewModel()->leftImage;
    const Size icon = hasIcon ? s->leftImageSize : Size(0, 0);
    const double gap = hasIcon ? s->leftImageGap : 0;
    leftImageView_->setFrame(Rect(content.origin.x, content.midY() - icon.height / 2, icon.width, icon.height));
    // A height of 0 or less in the style means the full height of the row, insets included.
    const double barHeight = s->barHeight > 0 ? s->barHeight : b.height();
    const double barX = content.origin.x + icon.width + gap;
    barContainerView_->setFrame(
        Rect(barX, content.midY() - barHeight / 2, std::max(0.0, content.maxX() - barX), barHeight));
    const Rect bar = barContainerView_->bounds();
    barLayer_->setFrame(bar);
    separatorsContainerView_->setFrame(bar);
    // Spread evenly: equal space before, between and after the separators.
    const double sw = 2 * s->borderWidth;
    const double k = static_cast<double>(separatorViews_.size());
    // A bar 100 wide with four separators of 2 leaves (100 - 8) / 5 = 18.4 per segment, so they
    // start at 18.4, 38.8 and so on. With no separators the divisor is still 1.
    const double space = (bar.width() - k * sw) / (k + 1);
    for (std::size_t i = 0; i < separatorViews_.size(); ++i)
        separatorViews_[i]->setFrame(Rect(space * double(i + 1) + sw * double(i), 0, sw, s->barHeight));

    const Rect bg(s->bgInsets.left, s->bgInsets.top, b.width() - s->bgInsets.left - s->bgInsets.right,
                  b.height() - s->bgInsets.top - s->bgInsets.bottom);
    bgView_->setFrame(bg);
    // The path reaches 10 above the card (and 10 below it when the card ends the row), cut at the
    // row's edges, so no shadow band falls on the row above.
    KLVCardShadow::update(*shadowView_, b, bg, s->dropBgShadow, {-10, s->bgInsets.bottom == 0 ? -10.0 : 0.0},
                          cachedBgViewFrame_);
}

}  // namespace kelvra

/*
 * Builds a legend line of icon, title with units and model label with a flexbox engine, or shows a
 * view supplied by the view model in its place. reload() fills the labels and icon, and
 * applyLayoutSettings() turns content, style, alignment and wrapping into engine settings.
 * layoutSubviews() runs the engine, mirrors the result for right to left and places the separator,
 * custom view and shadow by hand. Without a custom view, sizeThatFits() runs the same engine on
 * the same container, so a change of content or settings has to pass through applyLayoutSettings()
 * before measuring.
 */
#include "app/form/cells/charts/klv_wind_table_legend_row_cell.h"

#include <cstdio>
#include <limits>
#include <utility>

#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

TextAttributes attrs(const TextAttributesRef& a) { return a ? *a : TextAttributes{}; }

FlexJustify justify(KLVLegendRowAlign align) {
    switch (align) {
        case KLVLegendRowAlign::Start: return FlexJustify::FlexStart;
        case KLVLegendRowAlign::Center: return FlexJustify::Center;
        case KLVLegendRowAlign::End: break;
    }
    return FlexJustify::FlexEnd;
}

}  // namespace

std::shared_ptr<KLVWindTableLegendRowViewModel> KLVWindTableLegendRowViewModel::copy() const {
    auto c = std::make_shared<KLVWindTableLegendRowViewModel>();
    c->setIdentifier(identifier());
    c->icon = icon;
    c->model = model;
    c->title = title;
    c->units = units;
    // Copies the pointer, so both view models refer to the same view, which can sit in only one
    // superview at a time.
    c->legendView = legendView;
    c->rowHeight = rowHeight;
    return c;
}

std::string KLVWindTableLegendRowViewModel::description() const {
    char height[64];
    // %lf writes six decimals, so 32 reads 32.000000; snprintf cuts anything longer to fit the
    // buffer.
    std::snprintf(height, sizeof height, "%lf", rowHeight);
    return "KLVWindTableLegendRowViewModel " + identifier() + ", " + height;
}

KLVWindTableLegendRowCell::KLVWindTableLegendRowCell(const Rect& frame)
    : container_(std::make_shared<View>()),
      iconView_(std::make_shared<ImageView>()),
      titleLabel_(std::make_shared<Label>()),
      modelLabel_(std::make_shared<Label>()),
      separator_(std::make_shared<View>()) {
    setFrame(frame);
    container_->setClipsToBounds(true);
    iconView_->setContentMode(View::ContentMode::ScaleAspectFit);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTextAlignment(TextAlignment::Right);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setMinimumScaleFactor(0.8);
    modelLabel_->setTextAlignment(TextAlignment::Center);
    modelLabel_->setClipsToBounds(true);
    for (const auto& v : {std::static_pointer_cast<View>(iconView_), std::static_pointer_cast<View>(titleLabel_),
                          std::static_pointer_cast<View>(modelLabel_), separator_})
        container_->addSubview(v);
    contentView().addSubview(container_);
    container_->yoga().setIsEnabled(true);
    for (View* v : {static_cast<View*>(iconView_.get()), static_cast<View*>(titleLabel_.get()),
                    static_cast<View*>(modelLabel_.get())})
        v->yoga().setIsEnabled(true);
    // Works before there is any content: the label checks allow for missing text, and a missing
    // style or view model falls back to defaults.
    applyLayoutSettings();
}

void KLVWindTableLegendRowCell::setAlign(KLVLegendRowAlign align) {
    if (align == align_) return;
    align_ = align;
    applyLayoutSettings();
    setNeedsLayout();
}

void KLVWindTableLegendRowCell::setCanWrap(bool canWrap) {
    if (canWrap == canWrap_) return;
    canWrap_ = canWrap;
    applyLayoutSettings();
    setNeedsLayout();
}

void KLVWindTableLegendRowCell::setRightToLeft(bool rightToLeft) {
    if (rightToLeft == rightToLeft_) return;
    rightToLeft_ = rightToLeft;
    applyLayoutSettings();
    setNeedsLayout();
}

void KLVWindTableLegendRowCell::reload() {
    const auto vm = viewModel();
    const auto s = style() ? style() : std::make_shared<KLVWindTableLegendRowCellStyle>();

    // A view has one superview, so a sizing prototype must not take the legend view from the cell
    // on screen. Its custom_ stays null, and sizeThatFits() looks the view up in the view model.
    if (!isPrototypeCell()) {
        if (custom_) custom_->removeFromSuperview();
        custom_ = vm ? vm->legendView : nullptr;
        if (custom_) contentView().addSubview(custom_);
        container_->setHidden(custom_ != nullptr);
    }

    const std::string title = vm && vm->title ? *vm->title : std::string();
    const std::string units = vm && vm->units ? *vm->units : std::string();
    AttributedString text(title, attrs(s->titleAttributes));
    // The comma needs both parts: "Wind" and "m/s" give "Wind, m/s", while units alone give "m/s".
    if (!title.empty() && !units.empty()) text.append(", ", attrs(s->titleAttributes));
    text.append(units, attrs(s->unitsAttributes));
    titleLabel_->setAttributedText(std::move(text));

    std::optional<Image> icon = vm ? vm->icon : std::nullopt;
    if (icon && s->iconTintColor) icon = icon->tinted(*s->iconTintColor);
    iconView_->setImage(icon);

    const std::string model = vm && vm->model ? *vm->model : std::string();
    modelLabel_->setAttributedText(AttributedString(model, attrs(s->modelAttributes)));
    modelLabel_->setBackgroundColor(colorOf(s->modelBgColor));
    modelLabel_->layer().setCornerRadius(s->modelBgCornerRadius);
    // Hiding only stops the drawing; applyLayoutSettings() also drops the empty label from the
    // line so that it takes no space.
    modelLabel_->setHidden(model.empty());

    separator_->setBackgroundColor(colorOf(s->separatorColor));
    container_->setBackgroundColor(colorOf(s->bgColor));
    container_->layer().setCornerRadius(s->bgCornerRadius);

    if (s->showShadow == 0) {
        container_->layer().setShadowOpacity(0);
    } else {
        container_->layer().setShadowColor(Color::blackColor());
        container_->layer().setShadowRadius(25);
        container_->layer().setShadowOpacity(0.6);
        container_->layer().setShadowOffset({0, 0});
    }

    // Comes after the texts and the image are set, since it reads them to decide what takes part
    // in the line.
    applyLayoutSettings();
    // The engine caches the measured size of a leaf; without the dirty mark a changed text could
    // keep its old width and height.
    titleLabel_->yoga().markDirty();
    modelLabel_->yoga().markDirty();
    iconView_->yoga().markDirty();
    setNeedsLayout();
}

void KLVWindTableLegendRowCell::applyLayoutSettings() {
    const auto vm = viewModel();
    const auto s = style() ? style() : std::make_shared<KLVWindTableLegendRowCellStyle>();
    // Right to left is laid out left to right and mirrored afterwards (layoutSubviews), so the
    // physical edges here are those of a left-to-right line.
    YogaLayout& c = container_->yoga();
    c.setFlexDirection(FlexDirection::Row);
    c.setJustifyContent(justify(align_));
    c.setAlignItems(FlexAlign::Center);
    c.setAlignContent(FlexAlignContent::Center);
    c.setFlexWrap(canWrap_ ? FlexWrap::Wrap : FlexWrap::NoWrap);
    c.setFlexShrink(1);
    c.setFlexGrow(0);
    // A row height of 0 or less leaves the height to the content and the paddings.
    c.setHeight(vm && vm->rowHeight > 0 ? FlexValue(static_cast<float>(vm->rowHeight)) : FlexValue::automatic());
    c.setPaddingTop(static_cast<float>(s->contentInsets.top));
    c.setPaddingBottom(static_cast<float>(s->contentInsets.bottom));
    c.setPaddingLeft(static_cast<float>(s->contentInsets.left));
    c.setPaddingRight(static_cast<float>(s->contentInsets.right));

    const bool hasText = titleLabel_->attributedText() && titleLabel_->attributedText()->length() > 0;
    YogaLayout& icon = iconView_->yoga();
    icon.setFlexGrow(0);
    icon.setFlexShrink(1);
    icon.setMarginLeft(0);
    icon.setMarginRight(static_cast<float>(s->horizontalGap));
    icon.setMaxHeight(s->iconMaxSize.height > 0 ? FlexValue(static_cast<float>(s->iconMaxSize.height))
                                                : FlexValue::undefined());
    // When the style gives no width, the limit is 16 beside a text and 18 when the title label is
    // empty.
    icon.setMaxWidth(s->iconMaxSize.width > 0 ? static_cast<float>(s->iconMaxSize.width) : (hasText ? 16.f : 18.f));
    // Leaving the icon out removes its right margin as well, so no gap remains before the title.
    icon.setIsIncludedInLayout(iconView_->image().has_value());

    YogaLayout& title = titleLabel_->yoga();
    title.setFlexGrow(0);
    title.setFlexShrink(1);
    title.setMarginLeft(0);
    // The margin stays even when the model label is left out: with a right padding of 8 and a gap
    // of 4, an end-aligned title stops 12 from the edge.
    title.setMarginRight(static_cast<float>(s->horizontalGap));

    YogaLayout& chip = modelLabel_->yoga();
    chip.setFlexGrow(0);
    chip.setFlexShrink(1);
    chip.setPaddingTop(static_cast<float>(s->modelPadding.top));
    chip.setPaddingBottom(static_cast<float>(s->modelPadding.bottom));
    chip.setPaddingLeft(static_cast<float>(s->modelPadding.left));
    chip.setPaddingRight(static_cast<float>(s->modelPadding.right));
    chip.setIsIncludedInLayout(modelLabel_->attributedText() && modelLabel_->attributedText()->length() > 0);
    // The separator is placed by hand.
    separator_->yoga().setIsEnabled(false);
}

void KLVWindTableLegendRowCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect b = bounds();
    container_->setFrame(contentView().bounds());
    // Needs the container's new size, so it follows setFrame(). It writes left-to-right frames on
    // each pass, so the flip below does not start from frames that are already flipped.
    container_->yoga().applyLayoutPreservingOrigin(true);
    if (rightToLeft_) {
        const double w = container_->bounds().width();
        for (View* v : {static_cast<View*>(iconView_.get()), static_cast<View*>(titleLabel_.get()),
                        static_cast<View*>(modelLabel_.get())}) {
            Rect f = v->frame();
            // In a container 200 wide, an item at 12 and 20 wide moves to 168 and ends 12 from the
            // right edge, so paddings and alignment flip along with the order.
            f.origin.x = w - f.origin.x - f.width();
            v->setFrame(f);
        }
    }
    const auto s = style();
    const double sh = s ? s->separatorHeight : 0;
    separator_->setFrame(Rect(0, b.height() - sh, b.width(), sh));
    if (custom_) custom_->setFrame(b);
    // Once reload() has set the opacity to 0 for a style without shadow, a path left from an
    // earlier style stays unseen.
    if (s && s->showShadow != 0) {
        const Rect f = container_->frame();
        Path path;
        path.addRect(Rect(f.origin.x + 4, f.origin.y, f.width() - 8, f.height()));
        container_->layer().setShadowPath(path);
    }
}

Size KLVWindTableLegendRowCell::sizeThatFits(Size size) const {
    const auto vm = viewModel();
    // A measuring cell holds no custom container; the view model's view answers for it.
    const std::shared_ptr<View> custom = custom_ ? custom_ : (vm ? vm->legendView : nullptr);
    Size fit;
    if (custom) {
        fit = custom->sizeThatFits(size);
    } else {
        // The engine takes a given length as exact; the natural size is measured unbounded and
        // again within the given width only when it is wider.
        YogaLayout& layout = container_->yoga();
        const double inf = std::numeric_limits<double>::infinity();
        fit = layout.calculateLayoutWithSize(Size(inf, inf));
        // A line with a natural width of 260 asked to fit 200 is measured again at 200, where
        // items can shrink and the title can wrap; one of 150 keeps 150 as the returned width.
        if (fit.width > size.width) fit = layout.calculateLayoutWithSize(Size(size.width, inf));
    }
    // A fixed row height overrides the measured one, for a custom view as well.
    if (vm && vm->rowHeight > 0) fit.height = vm->rowHeight;
    return fit;
}

}  // namespace kelvra

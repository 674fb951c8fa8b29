/*
 * Draws a map legend: a colour bar over a value range, with a title on the left and value marks
 * along it. reload turns the view model into bar samples, plate colours and labels, then asks for
 * layout; layoutSubviews places them and hides marks that would overlap. Labels and marks are
 * matched by index, so both must keep the same order.
 */
#include "app/map/views/klv_map_legend_cell.h"

#include <algorithm>
#include <cmath>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

// The colour is read from the theme at the time of the call, and both titles share the one
// attributes object.
KLVMapLegendCellStyle::Ref KLVMapLegendCellStyle::mapStyle() {
    auto style = std::make_shared<KLVMapLegendCellStyle>();
    const auto attributes = textAttributes(ztmMediumFontOfSize(12), KLVAppTheme::colorTheme()->mainTintColor);
    style->leftTitleAttrbutes = attributes;
    style->markTitleAttributes = attributes;
    return style;
}

// Samples the range evenly, ends included, with one step per started unit and at most 40 steps. A
// range of 0 to 5 gives 6 values; 0 to 100 gives 41 values, 2.5 apart.
std::vector<double> klvMapLegendBarValues(KLVDoubleRange range) {
    const double low = range.from;
    const double span = range.to - range.from;
    // Written as a negation so that NaN is refused along with empty and reversed ranges.
    if (!(span > 0)) return {};
    const int steps = static_cast<int>(std::min(std::ceil(static_cast<float>(span)), 40.0f));
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) values.push_back(low + i * span / steps);
    return values;
}

// The plates are added first and so lie beneath the title; mark labels are added later, on top of
// the bar.
KLVMapLegendCell::KLVMapLegendCell(const Rect& frame) : KLVFormCell(frame) {
    leftBgView_ = View::create<View>();
    addSubview(leftBgView_);
    rightBgView_ = View::create<View>();
    addSubview(rightBgView_);
    colorBar_ = View::create<KLVColorBarCell>();
    auto barStyle = std::make_shared<KLVColorBarCellStyle>();
    barStyle->contentInsets = EdgeInsets();
    barStyle->bgColor = makeColor(Color::clearColor());
    colorBar_->setStyle(barStyle);
    addSubview(colorBar_);
    leftLabel_ = View::create<Label>();
    addSubview(leftLabel_);
}

void KLVMapLegendCell::reload() {
    updateColorBar();
    rebuildMarkLabels();
    const auto s = style();
    const auto vm = viewModel();
    leftLabel_->setAttributedText(
        klv_stringWithString(vm ? vm->leftTitle : std::nullopt, s ? s->leftTitleAttrbutes.get() : nullptr));
    setNeedsLayout();
}

// The bar gets a new view model each time, empty if the cell has none, so old colours do not
// linger there.
void KLVMapLegendCell::updateColorBar() {
    const auto vm = viewModel();
    auto bar = std::make_shared<KLVColorBarViewModel>();
    if (vm) {
        bar->colorFunctor = vm->colorFunctor;
        bar->values = klvMapLegendBarValues(vm->valueRange);
    }
    colorBar_->setViewModel(bar);
    if (vm && vm->colorFunctor) {
        // The plates carry the colours of the range's two ends on to the cell's edges.
        leftBgView_->setBackgroundColor(vm->colorFunctor(vm->valueRange.from));
        rightBgView_->setBackgroundColor(vm->colorFunctor(vm->valueRange.to));
    }
}

void KLVMapLegendCell::rebuildMarkLabels() {
    for (const auto& label : markLabels_) label->removeFromSuperview();
    markLabels_.clear();
    const auto vm = viewModel();
    if (!vm) return;
    const auto s = style();
    for (const auto& mark : vm->marks) {
        auto label = View::create<Label>();
        label->setAttributedText(klv_stringWithString(mark.title, s ? s->markTitleAttributes.get() : nullptr));
        addSubview(label);
        markLabels_.push_back(label);
    }
}

// The cast is needed because computing the layout changes the Yoga node. The width is returned as
// offered; only the height is computed.
Size KLVMapLegendCell::sizeThatFits(Size size) const {
    auto* self = const_cast<KLVMapLegendCell*>(this);
    YogaLayout& content = self->contentView().yoga();
    content.setIsEnabled(true);
    return Size(size.width, content.calculateLayoutWithSize(size).height);
}

void KLVMapLegendCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    const auto s = style();
    const double t = s ? s->topOffset : 0;
    // The side margin is a fortieth of the width, rounded down. At width 390 it is 9, so a title
    // 30 wide puts the bar from 57 to 381.
    const double g = std::floor(static_cast<float>(w) / 40.0f);

    const double titleWidth = leftLabel_->sizeThatFits(Size(w, h)).width;
    leftLabel_->setFrame(Rect(g, t, titleWidth + 2 * g, h - t));
    const double barStart = titleWidth + 3 * g;
    leftBgView_->setFrame(Rect(0, 0, barStart, h));
    rightBgView_->setFrame(Rect(w - g, 0, g, h));
    colorBar_->setFrame(Rect(barStart, 0, w - barStart - g, h));

    const double x0 = barStart;
    const double x1 = w - g;
    const auto vm = viewModel();
    if (!vm) return;
    const double low = vm->valueRange.from;
    const double span = vm->valueRange.to - low;
    std::optional<Rect> lastShown;
    for (std::size_t i = 0; i < markLabels_.size() && i < vm->marks.size(); ++i) {
        const auto& label = markLabels_[i];
        const double lw = label->sizeThatFits(Size(w, h)).width;
        // A range without width puts every mark at its lowest value.
        const double share = span != 0 && std::isfinite(span) ? (vm->marks[i].value - low) / span : 0;
        // Centres the label on its value, then keeps it within the bar. On a bar from 57 to 381, a
        // label 20 wide halfway along starts at 209; at the lowest value it starts at 57, at the
        // highest at 361.
        double x = x0 + (x1 - x0) * share - lw / 2;
        if (x < x0) x = x0;
        if (x + lw >= x1) x = x1 - lw;
        const Rect frame(x, t, lw, h - t);
        label->setFrame(frame);
        // Compared with the last label shown, not the last one placed. Of labels at 57 to 77, 70
        // to 90 and 85 to 105, the second is hidden and the third shown.
        const bool show = !lastShown || !frame.intersects(*lastShown);
        label->setHidden(!show);
        if (show) lastShown = frame;
    }
}

}  // namespace kelvra

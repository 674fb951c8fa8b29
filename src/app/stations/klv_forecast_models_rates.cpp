/*
 * Turns a station's per-model match rates into a table row and lays that row out.
 * viewModelForRates filters and styles the items, reload builds one item view for each of them,
 * and layoutSubviews places the card, the header and finally the items through layoutItems.
 * Measuring and drawing share the constants kTagGrowth and kRateGap, so the width an item reports
 * is the width it fills. Text scale is state of the item view and is set anew on every layout of
 * the row.
 */
#include "app/stations/klv_forecast_models_rates.h"

#include "app/form/cells/klv_card_shadow.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/data/klv_meteostation_data.h"
#include "app/styles/attributes_cell_styles.h"
#include "app/table/charts/klv_forecast_charts_builder.h"
#include "app/table/model/klv_forecast_table_row_helper.h"
#include "app/styles/preset_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {

KlvForecastModelsRatesStyle::Ref KlvForecastModelsRatesStyle::modelForecastType() {
    const KLVPresetTheme t;
    auto s = std::make_shared<KlvForecastModelsRatesStyle>();
    s->bgColor = t.colors->substrateColor;
    const double p = t.L;
    // The third inset is two thirds of its neighbours: with L at 12 it is 12 - 4 = 8.
    s->bgContentInsets = EdgeInsets{0, p, p - p / 3, p};
    s->dropBgShadow = t.shadow();
    s->headerLabelAttributes = textAttributes(ztmFontOfSize(11), t.tint(0.7));
    return s;
}

KlvForecastModelsRatesItemViewStyle::Ref KlvForecastModelsRatesItemViewStyle::defaultStyle() {
    const KLVPresetTheme t;
    auto s = std::make_shared<KlvForecastModelsRatesItemViewStyle>();
    s->modelNameAttributes = textAttributes(ztmMediumFontOfSize(11), makeColor(Color::whiteColor()));
    s->modelAttributes = textAttributes(ztmMediumFontOfSize(11), t.tint());
    return s;
}

CellClass KlvForecastModelsRatesViewModel::defaultCellClass() const {
    return CellClass::of<KlvForecastModelsRatesCell>("KlvForecastModelsRatesCell");
}

std::shared_ptr<KlvForecastModelsRatesViewModel> KlvForecastModelsRatesViewModel::viewModelForRates(
    const KlvForecastModelRates& rates) {
    const auto colors = KLVForecastChartsBuilder::defaultLegendColors();
    auto vm = std::make_shared<KlvForecastModelsRatesViewModel>();
    for (const auto& top : rates.topModelsForCount(3)) {
        // A rate outside the range is dropped and not replaced by the next best model, as the list
        // was already cut to three; the row may then hold two items or one.
        if (top.rate() < 1 || top.rate() > 100) continue;
        const auto color = colors.find(top.model());
        // A model without a known title keeps its place with an empty tag text, and one without a
        // legend colour gets no colour at all.
        auto item = std::make_shared<KlvForecastModelsRatesItemViewModel>(
            KLVWindTableProfileBaseHelper::titleForForecastModelType(static_cast<std::uint64_t>(top.model())).value_or(""),
            color != colors.end() ? colorOf(color->second) : std::nullopt, static_cast<long>(top.rate()));
        item->style = KlvForecastModelsRatesItemViewStyle::defaultStyle();
        vm->itemViewModels.push_back(std::move(item));
    }
    // A null result stands for "no row", so callers must test for it; a view model returned from
    // here has at least one item and a style.
    if (vm->itemViewModels.empty()) return nullptr;
    vm->style = KlvForecastModelsRatesStyle::modelForecastType();
    return vm;
}

// --- item view ---

KlvForecastModelsRatesItemView::KlvForecastModelsRatesItemView() {
    modelNameLabel_ = View::create<Label>();
    modelNameLabel_->layer().setCornerRadius(3);
    modelNameLabel_->setClipsToBounds(true);
    modelNameLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(modelNameLabel_);
    modelRateLabel_ = View::create<Label>();
    addSubview(modelRateLabel_);
    apply();
}

std::string KlvForecastModelsRatesItemView::rateText(const std::optional<long>& rate) {
    return "\u2014 " + std::to_string(rate.value_or(0)) + "%";
}

void KlvForecastModelsRatesItemView::setViewModel(std::shared_ptr<KlvForecastModelsRatesItemViewModel> viewModel) {
    // Compares pointers, not contents: a view model changed in place and set again is not redrawn.
    if (viewModel == viewModel_) return;
    viewModel_ = std::move(viewModel);
    apply();
}

namespace {

// The tag's colour shows this much around its text, and the rate starts this far after the tag.
constexpr double kTagGrowth = 8;
// Used by both contentWidth and layoutSubviews, and layoutItems subtracts it as width that does
// not shrink; all three must agree.
constexpr double kRateGap = 12;

// Scales a copy, so the style keeps its own size and repeated scaling does not add up: 11 points
// at 0.8 gives 8.8, and going back to 1 gives 11 again.
TextAttributesRef scaledAttributes(const TextAttributesRef& attributes, double scale) {
    if (!attributes || scale == 1 || !attributes->font) return attributes;
    auto scaled = std::make_shared<TextAttributes>(*attributes);
    scaled->font = attributes->font->withSize(attributes->font->pointSize() * scale);
    return scaled;
}

}  // namespace

// Also runs from the constructor, before there is a view model: the tag is then grey and empty and
// the rate reads as 0. The new texts may have other widths, hence the layout request at the end.
void KlvForecastModelsRatesItemView::apply() {
    const auto& vm = viewModel_;
    const auto& s = vm ? vm->style : nullptr;
    modelNameLabel_->setAttributedText(
        KLVAttributedString(vm ? std::optional<std::string_view>(vm->title) : std::nullopt,
                            scaledAttributes(s ? s->modelNameAttributes : nullptr, textScale_)));
    modelNameLabel_->setBackgroundColor(vm ? vm->color : std::optional<Color>(Color::grayColor()));
    modelRateLabel_->setAttributedText(KLVAttributedString(rateText(vm ? vm->rate : std::nullopt),
                                                           scaledAttributes(s ? s->modelAttributes : nullptr, textScale_)));
    setNeedsLayout();
}

void KlvForecastModelsRatesItemView::setTextScale(double scale) {
    if (scale == textScale_) return;
    textScale_ = scale;
    apply();
}

// Must add up to what layoutSubviews draws. With a 40 point name and a 35 point rate it is 40 + 8
// + 12 + 35 = 95; there the tag is 48 wide, the rate starts at 60 and ends at 95.
double KlvForecastModelsRatesItemView::contentWidth() const {
    const Size unbounded(1e6, 1e6);
    return modelNameLabel_->sizeThatFits(unbounded).width + kTagGrowth + kRateGap +
           modelRateLabel_->sizeThatFits(unbounded).width;
}

void KlvForecastModelsRatesItemView::layoutSubviews() {
    View::layoutSubviews();
    // Fitting first takes the labels back to their bare text size; without it the tag would grow
    // by another 8 points at each layout.
    modelNameLabel_->sizeToFit();
    modelRateLabel_->sizeToFit();
    Rect name = modelNameLabel_->frame();
    name.size.width += kTagGrowth;
    name.size.height += kTagGrowth;
    modelNameLabel_->setFrame(name);
    Rect rate = modelRateLabel_->frame();
    // Half the growth down, 4 points, since the tag is 8 points taller than its text and the rate
    // is not.
    rate.origin = Point(name.size.width + kRateGap, name.origin.y + kTagGrowth / 2);
    modelRateLabel_->setFrame(rate);
}

// --- cell ---

KlvForecastModelsRatesCell::KlvForecastModelsRatesCell() {
    // Subviews added later lie on top, so the shadow goes in first, then the background, then the
    // header; reload adds the items above them all.
    shadowView_ = View::create<View>();
    contentView().addSubview(shadowView_);
    bgView_ = View::create<KLVBackgroundContentView>();
    contentView().addSubview(bgView_);
    headerLabel_ = View::create<Label>();
    headerLabel_->setAdjustsFontSizeToFitWidth(true);
    headerLabel_->setMinimumScaleFactor(0.3);
    contentView().addSubview(headerLabel_);
}

void KlvForecastModelsRatesCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    // The same name stands in defaultCellClass; change the two together.
    builder.registerCellClass<KlvForecastModelsRatesCell, KlvForecastModelsRatesViewModel>("KlvForecastModelsRatesCell");
}

void KlvForecastModelsRatesCell::reload() {
    // Item views are built anew on each reload. The content view holds them too, so clearing the
    // list alone would leave the old ones on screen under the new.
    for (const auto& item : modelsRatesItemViews_) item->removeFromSuperview();
    modelsRatesItemViews_.clear();
    const auto& vm = viewModel();
    const auto s = style();
    headerLabel_->setAttributedText(KLVAttributedString(
        text::uppercase(localizedString("meteostation_widget_title_forecast_models_accuracy")),
        s ? s->headerLabelAttributes : nullptr));
    if (vm) {
        for (const auto& itemViewModel : vm->itemViewModels) {
            auto item = View::create<KlvForecastModelsRatesItemView>();
            modelsRatesItemViews_.push_back(item);
            contentView().addSubview(item);
            item->setViewModel(itemViewModel);
        }
    }
    bgView_->setCornerType(KLVCorner::BottomLeft | KLVCorner::BottomRight);
    bgView_->setBackgroundColor(s ? colorOf(s->bgColor) : std::nullopt);
    setNeedsLayout();
}

void KlvForecastModelsRatesCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect B = bounds();
    // Without a view model or a style the card fills the whole cell and still gets its shadow.
    const auto s = viewModel() ? style() : nullptr;
    const Rect card = s && s->bgContentInsets ? B.inset(*s->bgContentInsets) : B;
    bgView_->setFrame(card);
    KLVCardShadow::update(*shadowView_, B, card, !s || s->dropBgShadow, {-10, 0}, cachedBgViewFrame_);

    const double W = B.size.width;
    headerLabel_->setFrame(Rect(27, 0, W - 48, 14));
    const bool pad = DeviceProfile::current().isPad();
    // On a phone 375 points wide each place is (375 - 105) / 3 = 90 wide, so with gaps of 20 the
    // items start at 25, 135 and 245.
    const double itemWidth = pad ? 120 : (W - 80 - 25) / 3;
    const double gap = pad ? 70 : 20;
    // The header is 14 high, so the items start at 22 and, being 19 high, end at 41 of the row's
    // 64 points.
    const double y = headerLabel_->frame().size.height + 8;
    layoutItems(W, itemWidth, gap, y);
}

// Tries the fixed places first, then packing by measured width, then shrinking, and hides what
// still does not fit. Each step runs only when the one before it fails.
void KlvForecastModelsRatesCell::layoutItems(double width, double itemWidth, double gap, double y) {
    constexpr double kStart = 25;
    constexpr double kMinGap = 10;
    constexpr double kMinScale = 0.75;
    const auto& items = modelsRatesItemViews_;
    const std::size_t n = items.size();
    if (n == 0) return;
    // The row ends as far from the right edge as it starts from the left.
    const double end = width - kStart;
    std::vector<double> widths;
    for (const auto& item : items) {
        // An earlier layout may have hidden or shrunk the item, so both are undone before
        // measuring; otherwise a row that became wider would stay small.
        item->setHidden(false);
        item->setTextScale(1);
        widths.push_back(item->contentWidth());
    }
    // The fixed places, while each item's tag and rate end short of the next item (or of the row's end).
    auto slotX = [&](std::size_t i) { return kStart + static_cast<double>(i) * (itemWidth + gap); };
    bool inSlots = true;
    for (std::size_t i = 0; i < n && inSlots; ++i) {
        // At 375 points the first item may reach 135 - 10 = 125, so it can be 100 wide in a 90
        // point place; the last of three may reach 350.
        const double limit = i + 1 < n ? slotX(i + 1) - kMinGap : std::max(end, slotX(i) + itemWidth);
        inSlots = slotX(i) + widths[i] <= limit;
    }
    if (inSlots) {
        for (std::size_t i = 0; i < n; ++i) items[i]->setFrame(Rect(slotX(i), y, itemWidth, 19));
        return;
    }
    // Packed by their own widths; shrunk alike when even that overflows.
    double total = 0;
    for (const double w : widths) total += w;
    const double gaps = static_cast<double>(n - 1);
    // Widths of 110, 90 and 90 in a 325 point row leave 35, so the spacing is 17.5 and the last
    // item ends at 350. A single item gets 0 and goes on to the shrinking below, as it has already
    // proved wider than the row.
    double spacing = n > 1 ? std::min(gap, (end - kStart - total) / gaps) : 0;
    if (spacing < kMinGap) {
        spacing = kMinGap;
        const double fixed = static_cast<double>(n) * (kTagGrowth + kRateGap);
        // Only the text can shrink, so the padding of 20 per item is taken out on both sides.
        // Three items of 360 in all, in a 325 point row, give (325 - 20 - 60) / (360 - 60), about
        // 0.82.
        const double scale = std::max(kMinScale, (end - kStart - gaps * kMinGap - fixed) / (total - fixed));
        for (std::size_t i = 0; i < n; ++i) {
            items[i]->setTextScale(scale);
            // Measured again instead of multiplied by the scale, because the padding keeps its
            // size.
            widths[i] = items[i]->contentWidth();
        }
    }
    double x = kStart;
    for (std::size_t i = 0; i < n; ++i) {
        items[i]->setFrame(Rect(x, y, widths[i], 19));
        // An item that still finds no room is left out rather than drawn over the card's edge.
        items[i]->setHidden(x + widths[i] > end + 0.5);
        x += widths[i] + spacing;
    }
}

}  // namespace kelvra

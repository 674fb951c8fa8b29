/*
 * Shows a slider under a line with an icon and the current value as text, with track colours
 * computed from the value range. A reload copies the limits and value into the slider first,
 * because the text and the colours are then derived from the slider, not from the view model. A
 * drag rounds the value to the step, refreshes the text and sends the result; the view model
 * stores it in its own handler. Gradient images are drawn for the slider's current width and
 * redrawn when its size changes.
 */
#include "app/form/cells/segments/klv_slider_cell.h"

#include <algorithm>
#include <cmath>

#include "app/ui_foundation/attributed_strings.h"
#include "platform/ui/yoga_layout.h"
#include "app/styles/images.h"
#include "app/ui_foundation/view_images.h"
#include "app/ui_foundation/view_helpers.h"

namespace kelvra {

// --- View model.

KLVSliderViewModel::KLVSliderViewModel() {
    // The options carry the row that sent the action: no reference to this object is kept.
    on(KLVFormActionEnum::sliderChangedValue(), [](const KLVFormActionOptionsPtr& options) {
        if (!options) return;
        auto self = std::dynamic_pointer_cast<KLVSliderViewModel>(options->viewModel());
        if (!self) return;
        // The cell sends a float; a double is accepted as well and narrowed. With any other type
        // the stored value is left alone.
        if (const auto* f = options->userDataAs<float>()) {
            self->value = *f;
        } else if (const auto* d = options->userDataAs<double>()) {
            self->value = static_cast<float>(*d);
        }
    });
}

// --- Gradient slider.

KLVGradientSlider::KLVGradientSlider() = default;

KLVGradientSlider::KLVGradientSlider(const Rect& frame) : Slider(frame) {}

// Zero or less selects the base class's track height. The height is read in trackRectForBounds, so
// a change needs a new layout pass.
void KLVGradientSlider::setTrackHeight(double height) {
    if (height == trackHeight_) return;
    trackHeight_ = height;
    setNeedsLayout();
}

void KLVGradientSlider::setTrackMinColors(Colors colors) {
    // This compares pointers, not colours: a new list with equal colours redraws the image, while
    // editing the held list in place would go unnoticed.
    if (colors == trackMinColors_) return;
    trackMinColors_ = std::move(colors);
    redrawTrackImages();
}

void KLVGradientSlider::setTrackMaxColors(Colors colors) {
    if (colors == trackMaxColors_) return;
    trackMaxColors_ = std::move(colors);
    redrawTrackImages();
}

// Keeps the base track's horizontal extent and centres the chosen height vertically, never taller
// than the bounds. With bounds 40 high and a track height of 6, the track starts at 20 - 3 = 17.
Rect KLVGradientSlider::trackRectForBounds(const Rect& b) const {
    const Rect r = Slider::trackRectForBounds(b);
    const double h = trackHeight_ > 0 ? std::min(b.size.height, trackHeight_) : r.size.height;
    return Rect(r.origin.x, b.midY() - h / 2, r.size.width, h);
}

void KLVGradientSlider::layoutSubviews() {
    Slider::layoutSubviews();
    // The images are as wide as the slider, so they are redrawn only when the size differs from
    // the one they were last drawn for.
    if (bounds().size != cachedSize_) {
        cachedSize_ = bounds().size;
        redrawTrackImages();
    }
}

// Draws a left-to-right gradient one point high, which is then stretched to the track. The width
// is at least 1, because colours can be set before the first layout, when the bounds are still
// empty. One layer serves all images, so each property is set anew on each call.
Image KLVGradientSlider::gradientImage(const std::vector<Color>& colors, double width) {
    GradientLayer& layer = *gradientPrototypeLayer_;
    layer.setFrame(Rect(0, 0, std::max(width, 1.0), 1));
    layer.setStartPoint(Point(0, 0.5));
    layer.setEndPoint(Point(1, 0.5));
    layer.setLocations({});
    layer.setColors(colors);
    layer.setOpaque(false);
    return imageWithView(layer).resizable(EdgeInsets());
}

// Both images span the full slider width. A null colour list leaves the current track image in
// place.
void KLVGradientSlider::redrawTrackImages() {
    ++redraws_;
    const double width = bounds().size.width;
    if (trackMinColors_) setMinimumTrackImage(gradientImage(*trackMinColors_, width), ControlState::Normal);
    if (trackMaxColors_) setMaximumTrackImage(gradientImage(*trackMaxColors_, width), ControlState::Normal);
}

// --- Cell.

KLVSliderCell::KLVSliderCell() { setUpViews(); }

KLVSliderCell::KLVSliderCell(const Rect& frame) : KLVFormCell(frame) { setUpViews(); }

void KLVSliderCell::setUpViews() {
    imageTitleContainerView_ = View::create();
    titleLabel_ = View::create<Label>();
    slider_ = View::create<KLVGradientSlider>();
    imageView_ = View::create<ImageView>();
    imageView_->setContentMode(View::ContentMode::ScaleAspectFit);

    contentView().addSubview(imageTitleContainerView_);
    contentView().addSubview(slider_);
    // The icon is added before the label because the flex row places its children in this order.
    imageTitleContainerView_->addSubview(imageView_);
    imageTitleContainerView_->addSubview(titleLabel_);
    slider_->layer().setCornerRadius(3);

    // The slider lives only inside this cell.
    slider_->addAction([this](Control&, unsigned) { didChangeValue(); }, ControlEvent::ValueChanged);
    setupLayout();
}

void KLVSliderCell::setViewModel(const KLVBaseViewModelPtr& viewModel) { reloadWithViewModel(viewModel); }

// Stacks the icon and title line above the slider. It only assigns settings, so it can be repeated
// freely: on setup, on reload and on each layout pass.
void KLVSliderCell::setupLayout() {
    const auto s = style();
    const KLVSliderCellStyle empty;
    const KLVSliderCellStyle& st = s ? *s : empty;

    auto& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Column);
    content.setJustifyContent(FlexJustify::FlexStart);
    content.setFlexGrow(1);
    klvSetPaddingInsets(content, st.contentInsets);

    auto& title = titleLabel_->yoga();
    title.setIsEnabled(true);
    title.setMarginLeft(static_cast<float>(st.imageToTitleGap));

    imageView_->yoga().setIsEnabled(true);

    auto& row = imageTitleContainerView_->yoga();
    row.setIsEnabled(true);
    row.setFlexDirection(FlexDirection::Row);
    row.setJustifyContent(FlexJustify::FlexStart);
    row.setMarginBottom(static_cast<float>(st.titleToSliderGap));

    slider_->yoga().setIsEnabled(true);
}

void KLVSliderCell::reload() {
    const auto vm = viewModel();
    const auto s = style();
    slider_->setTrackHeight(s ? s->sliderHeight : 0);
    // The limits go in before the value, since a slider holds its value within them: 80 set under
    // old limits of 0 to 1 would be cut to 1.
    slider_->setMinimumValue(vm ? vm->minValue : 0);
    slider_->setMaximumValue(vm ? vm->maxValue : 0);
    slider_->setValue(vm ? vm->value : 0);
    reloadTitle();
    reloadTrackImages();
    imageView_->setImage(vm ? vm->image : std::nullopt);
    // The cached sizes are dropped so that a new image or track height is measured again;
    // reloadTitle does the same for the label.
    imageTitleContainerView_->yoga().markDirty();
    imageView_->yoga().markDirty();
    slider_->yoga().markDirty();
    setupLayout();
    setNeedsLayout();
}

void KLVSliderCell::reloadTitle() {
    const auto vm = viewModel();
    const auto s = style();
    std::optional<std::string> valueText;
    // Reads the slider rather than the view model, so the text follows the thumb before the view
    // model has stored the new value.
    if (vm && vm->valueToString) valueText = vm->valueToString(slider_->value());
    AttributedString text = KLVAttributedString(valueText, s ? s->valueAttributes : nullptr);
    // The units follow directly, without a separator: "5" and "m/s" give "5m/s". Without a
    // formatter only the units are shown.
    text.append(KLVAttributedString(vm ? vm->unitsString : std::nullopt, s ? s->unitAttributes : nullptr));
    titleLabel_->setAttributedText(text);
    titleLabel_->yoga().markDirty();
}

void KLVSliderCell::reloadTrackImages() {
    const auto s = style();
    const float maximum = slider_->maximumValue();
    const float minimum = slider_->minimumValue();
    // Samples the colours at the start of ten equal parts. For 0 to 50 the step is 5 and the
    // samples are 0, 5 and so on up to 45. A value for which the function gives no colour is left
    // out of the list.
    const float d = (maximum - minimum) / 10.0f;
    auto minColors = std::make_shared<std::vector<Color>>();
    auto maxColors = std::make_shared<std::vector<Color>>();
    for (int i = 0; i < 10; ++i) {
        const float v = minimum + static_cast<float>(i) * d;
        if (s && s->trackMinColorFunctor) {
            if (auto c = s->trackMinColorFunctor(v)) minColors->push_back(*c);
        }
        if (s && s->trackMaxColorFunctor) {
            if (auto c = s->trackMaxColorFunctor(v)) maxColors->push_back(*c);
        }
    }
    slider_->setTrackMinColors(std::move(minColors));
    slider_->setTrackMaxColors(std::move(maxColors));
    slider_->setThumbImage(s ? s->thumbImage : std::nullopt, ControlState::Normal);
}

void KLVSliderCell::didChangeValue() {
    float v = slider_->value();
    const auto vm = viewModel();
    // Rounds to the nearest multiple of the step: with step 0.5, 3.3 gives 6.6, rounded to 7, so
    // 3.5. A step of zero or less leaves the value continuous.
    if (vm && vm->step > 0) {
        const float n = std::round(v / vm->step);
        v = n * vm->step;
        if (slider_->value() != v) slider_->setValue(v);
    }
    // Comes after the rounding, so the text shows the rounded value.
    reloadTitle();
    setNeedsLayout();
    sendAction(KLVFormActionEnum::sliderChangedValue(), v);
}

Size KLVSliderCell::sizeThatFits(Size size) const {
    auto& self = const_cast<KLVSliderCell&>(*this);
    const Size fitted = self.contentView().yoga().calculateLayoutWithSize(size);
    // The row takes the whole width offered; only the height comes from the layout.
    return Size(size.width, fitted.height);
}

void KLVSliderCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    // The settings are written again before the frames are applied, so the frames match the style
    // held now.
    setupLayout();
    contentView().yoga().applyLayoutPreservingOrigin(true);
}

}  // namespace kelvra

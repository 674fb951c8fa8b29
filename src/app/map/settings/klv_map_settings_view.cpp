/*
 * Draws a compact map settings panel: a three-way base-map selector, check buttons for spots and
 * weather stations, and an opacity slider, parted by two hairlines. The constructor makes the
 * controls and wires their events, and layoutSubviews gives them their frames. The setters carry
 * state into the controls and do not call the delegate themselves, while the handlers answer user
 * input and pass it on to the delegate. The button handlers go through the setters first, so the
 * stored flag and the button stay in step.
 */
#include "app/map/settings/klv_map_settings_view.h"

#include <algorithm>

#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/styles/style_values.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

namespace {

TextAttributes panelTitleAttributes(const Color& color) {
    TextAttributes attributes;
    // Without the font, the attributes keep whatever font they start with.
    if (auto font = ztmFontOfSize(10)) attributes.font = *font;
    attributes.foregroundColor = color;
    return attributes;
}

std::shared_ptr<View> panelHairline() {
    auto line = View::create<View>();
    line->setBackgroundColor(Color::whiteColor().withAlpha(0.15));
    return line;
}

}  // namespace

// Every control must exist when this returns, since the setters and layoutSubviews use them
// without a null check.
KLVMapSettingsView::KLVMapSettingsView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::fromHex(0x25465B, 0.98));

    // The segment order is the map-type number that setMapType and didMapTypeChanged rely on: 0
    // map, 1 satellite, 2 hybrid.
    mapStyleSegmentedControl_ = View::create<SegmentedControl>(std::vector<std::string>{
        localizedString("mapSettings_map"), localizedString("mapSettings_satelite"), localizedString("mapSettings_hybrid")});
    auto& selector = *mapStyleSegmentedControl_;
    selector.setBackgroundColor(Color::clearColor());
    selector.layer().setBorderWidth(0);
    selector.layer().setBorderColor(Color::whiteColor());
    selector.layer().setCornerRadius(10);
    selector.setClipsToBounds(true);
    // A clear plate (no grey default), the white selection card without inset or border.
    selector.setBackgroundImage(imageWithColor(Color::clearColor()), ControlState::Normal);
    selector.setBackgroundImage(imageWithColor(Color::whiteColor()), ControlState::Selected);
    selector.setSelectedSegmentTintColor(Color::whiteColor());
    selector.setTitleTextAttributes(panelTitleAttributes(Color::whiteColor().withAlpha(0.46)), ControlState::Normal);
    selector.setTitleTextAttributes(panelTitleAttributes(Color::fromHex(0x1D63AA, 1)), ControlState::Selected);
    selector.setSelectedSegmentIndex(0);
    // The action captures a bare this, as do the ones below, so the controls must not send events
    // after the view is gone.
    selector.addAction([this](Control&, unsigned) { didMapTypeChanged(); }, ControlEvent::ValueChanged);

    spotsButton_ = checkButtonWithTitle(localizedString("mapSettings_spots"));
    spotsButton_->addAction([this](Control&, unsigned) { didSpotsButtonPressed(); }, ControlEvent::TouchUpInside);
    meteostationsButton_ = checkButtonWithTitle(localizedString("mapSettings_meteostations"));
    meteostationsButton_->addAction([this](Control&, unsigned) { didMeteostationsButtonPressed(); },
                                    ControlEvent::TouchUpInside);

    opacitySliderView_ = View::create<Slider>();
    opacitySliderView_->setMinimumValue(0);
    opacitySliderView_->setMaximumValue(1);
    opacitySliderView_->setThumbImage(imageNamed("sliderPimpa"), ControlState::Normal);
    opacitySliderView_->setMinimumTrackTintColor(Color::whiteColor());
    opacitySliderView_->addAction([this](Control&, unsigned) { didOpacityChanged(); }, ControlEvent::ValueChanged);

    horLine_ = panelHairline();
    vertLine_ = panelHairline();

    addSubview(mapStyleSegmentedControl_);
    addSubview(spotsButton_);
    addSubview(meteostationsButton_);
    addSubview(opacitySliderView_);
    addSubview(horLine_);
    addSubview(vertLine_);
}

// Makes only the look; the caller adds the action. Selected and Highlighted share image and title
// colour, so a button under the finger already looks checked.
std::shared_ptr<Button> KLVMapSettingsView::checkButtonWithTitle(const std::string& title) {
    auto button = View::create<Button>();
    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    button->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    const auto white = makeColor(Color::whiteColor());
    const Image checked = imageNamed("checkAct", white);
    button->setImage(imageNamed("checkInact", white), ControlState::Normal);
    button->setImage(checked, ControlState::Selected);
    button->setImage(checked, ControlState::Highlighted);
    if (auto font = ztmFontOfSize(11)) button->titleLabel().setFont(*font);
    button->setTitleColor(Color::whiteColor().withAlpha(0.5), ControlState::Normal);
    button->setTitleColor(Color::whiteColor(), ControlState::Selected);
    button->setTitleColor(Color::whiteColor(), ControlState::Highlighted);
    button->setImageEdgeInsets(EdgeInsets(9, 0, 9, 14));
    button->setTitleEdgeInsets(EdgeInsets());
    button->titleLabel().setTextAlignment(TextAlignment::Left);
    button->setTitle(title, ControlState::Normal);
    return button;
}

void KLVMapSettingsView::setMapType(int mapType, bool animated) {
    (void)animated;  // the selector moves at once
    // The number is stored as given, but a type without a segment shows the first one: 3 leaves
    // mapType_ at 3 and selects segment 0.
    mapType_ = mapType;
    mapStyleSegmentedControl_->setSelectedSegmentIndex(mapType == 2 ? 2 : mapType == 1 ? 1 : 0);
}

void KLVMapSettingsView::setIsSpotsSelected(bool selected) {
    isSpotsSelected_ = selected;
    spotsButton_->setSelected(selected);
}

void KLVMapSettingsView::setIsMeteostationsSelected(bool selected) {
    isMeteostationsSelected_ = selected;
    meteostationsButton_->setSelected(selected);
}

void KLVMapSettingsView::setOpacity(double opacity) {
    opacity_ = opacity;
    opacitySliderView_->setValue(static_cast<float>(opacity));
}

// Reports the segment as a map type without writing mapType_; an index other than 1 or 2, such as
// no selection, is reported as 0.
void KLVMapSettingsView::didMapTypeChanged() {
    const int segment = mapStyleSegmentedControl_->selectedSegmentIndex();
    if (auto d = delegate()) d->didMapTypeChangedWithMapType(segment == 2 ? 2 : segment == 1 ? 1 : 0);
}

void KLVMapSettingsView::didSpotsButtonPressed() {
    // The flag flips before the delegate is told, because didMarkerChanged carries no value: a
    // delegate that reads the flag back must find the new state. The stations button works the
    // same way and sends the same call.
    setIsSpotsSelected(!isSpotsSelected_);
    if (auto d = delegate()) d->didMarkerChanged();
}

void KLVMapSettingsView::didMeteostationsButtonPressed() {
    setIsMeteostationsSelected(!isMeteostationsSelected_);
    if (auto d = delegate()) d->didMarkerChanged();
}

void KLVMapSettingsView::didOpacityChanged() {
    if (auto d = delegate()) d->didOpacityChangedWithOpacity(opacitySliderView_->value());
}

// Works from the right edge inwards: the buttons take their natural size and the selector gets
// what is left. At width 320 with buttons 110 (stations) and 70 (spots) wide, stations start at
// 190, spots at 120, and the selector spans 10 to 110.
void KLVMapSettingsView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    const Size unbounded(1e9, 1e9);

    Rect stations(Point(), meteostationsButton_->sizeThatFits(unbounded));
    stations.origin = Point(width - 20 - stations.size.width, 5.5);
    Rect spots(Point(), spotsButton_->sizeThatFits(unbounded));
    spots.origin = Point(stations.minX() - spots.size.width, 5.5);
    // Where the buttons leave less than no room the selector would get a negative width; its right
    // edge is then its left edge, and it is kept at no width rather than flipped over.
    const double selectorWidth = spots.minX() - 20;
    // The selector stops 10 points short of the spots button, since 10 + (spots.minX() - 20) is
    // spots.minX() - 10.
    const double selectorRight = std::max(10.0, 10.0 + selectorWidth);
    const Rect selector(10, 10, std::max(0.0, selectorWidth), 25);
    Rect slider(10, 44, width - 20, 35);
    const Rect hor(0, selector.maxY() + 6, width, 0.5);
    // Stands in the gap between selector and spots button and ends at the horizontal line. In the
    // 320 example that line is at 10 + 25 + 6 = 41, so this one is at x 116 and 41 high.
    Rect vert(spots.minX() - 4, 0, 0.5, hor.minY());

    // As selectorRight is the larger of 10 and spots.minX() - 10, the test holds just when
    // spots.minX() is below 10.
    if (spots.minX() < selectorRight) {
        spots.origin = Point(10, slider.minY());
        // Each step here reads the frame set before it: stations follow the moved spots button,
        // and the slider and the vertical line follow the moved stations button.
        stations.origin = Point(spots.maxX() + 4, slider.minY());
        slider.origin.x = stations.maxX();
        slider.size.width = width - slider.origin.x - 10;
        vert = Rect(stations.maxX() + 4, hor.maxY(), 0.5, height - hor.maxY());
    }
    meteostationsButton_->setFrame(stations);
    spotsButton_->setFrame(spots);
    mapStyleSegmentedControl_->setFrame(selector);
    opacitySliderView_->setFrame(slider);
    horLine_->setFrame(hor);
    vertLine_->setFrame(vert);
}

}  // namespace kelvra

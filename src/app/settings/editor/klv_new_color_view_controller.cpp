/*
 * Turns touches and stored colour steps into one colour and one speed. The picker keeps hue,
 * saturation and brightness as its only colour state; its image and both markers are derived from
 * these, and a touch or a swatch tap writes them and reports the mixed colour to the controller.
 * The controller passes that colour to the speed indicator and keeps it for OK. The speed is not
 * kept by the controller: it is read from the scale's scroll offset when OK is tapped. Positions
 * depend on view sizes, so the layout passes work them out again from the stored values.
 */
#include "app/settings/editor/klv_new_color_view_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "platform/foundation/localized_strings.h"
#include "platform/geometry/hsb.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/touch.h"

namespace kelvra {

// --- The square ----------------------------------------------------------------------------------

std::vector<std::uint8_t> KLVSaturationBrightnessSquarePixels(float hue) {
    // Splits the hue circle into six sectors and finds the pure colour: one channel full, one
    // zero, and one ramping as q. For hue 0.25, x is 1.5 and q is 0.5, which falls in the second
    // sector and gives (0.5, 1, 0). Hue 1 gives x = 6 and q = 0, so the last branch yields the
    // same red as hue 0.
    const float x = hue * 6.0f;
    const float q = 1.0f - std::fabs(std::fmod(x, 2.0f) - 1.0f);
    float parts[3];
    if (x < 1) parts[0] = 1, parts[1] = q, parts[2] = 0;
    else if (x < 2) parts[0] = q, parts[1] = 1, parts[2] = 0;
    else if (x < 3) parts[0] = 0, parts[1] = 1, parts[2] = q;
    else if (x < 4) parts[0] = 0, parts[1] = q, parts[2] = 1;
    else if (x < 5) parts[0] = q, parts[1] = 0, parts[2] = 1;
    else parts[0] = 1, parts[1] = 0, parts[2] = q;

    constexpr unsigned side = KLVSquareSide;
    // Per channel and column: the start value S and the running product S × (255 − row), which
    // at most 255 × 255 fits 16 bits; each row shifts it out and subtracts S once. Rows are
    // written in order, so the buffer is filled front to back.
    std::uint16_t starts[3][side];
    std::uint16_t products[3][side];
    for (unsigned channel = 0; channel < 3; ++channel) {
        // How far the channel falls from white, 255, to the pure colour across a row. A part of
        // 0.5 gives d = 127, so the column starts run from 255 at the left to 255 - 127 = 128 at
        // the right.
        const float missing = std::clamp((1.0f - parts[channel]) * 255.0f, 0.0f, 255.0f);
        const unsigned d = static_cast<unsigned>(missing);
        for (unsigned column = 0; column < side; ++column) {
            starts[channel][column] = static_cast<std::uint16_t>(255u - column * d / 255u);
            // The product for row 0, where 255 - row is still 255.
            products[channel][column] = static_cast<std::uint16_t>(starts[channel][column] * 255u);
        }
    }
    std::vector<std::uint8_t> pixels(side * side * 4);
    std::uint8_t* pixel = pixels.data();
    for (unsigned row = 0; row < side; ++row) {
        for (unsigned column = 0; column < side; ++column, pixel += 4) {
            // The shift divides by 256, so a start of 255 gives 65025 >> 8 = 254 in the top row
            // and 0 in row 255.
            pixel[0] = static_cast<std::uint8_t>(products[0][column] >> 8);
            pixel[1] = static_cast<std::uint8_t>(products[1][column] >> 8);
            pixel[2] = static_cast<std::uint8_t>(products[2][column] >> 8);
            pixel[3] = 255;
        }
        // Steps every column to the next row. After row 255 the products are already 0 and this
        // last subtraction wraps around in 16 bits, but nothing reads them again.
        for (unsigned channel = 0; channel < 3; ++channel)
            for (unsigned column = 0; column < side; ++column)
                products[channel][column] = static_cast<std::uint16_t>(products[channel][column] - starts[channel][column]);
    }
    return pixels;
}

// --- A gradient view -----------------------------------------------------------------------------

void KLVLinearGradientView::setGradient(std::vector<Color> colors, Point startPoint, Point endPoint) {
    colors_ = std::move(colors);
    start_ = startPoint;
    end_ = endPoint;
    // The stored colours reach the screen only through drawRect, so a redraw has to be requested.
    setNeedsDisplay();
}

// Paints the whole bounds whatever rectangle is passed in. The unit points are scaled by the size:
// in a 40 x 300 view, (0.5, 0) to (0.5, 1) becomes (20, 0) to (20, 300). The two flags extend the
// end colours past those points.
void KLVLinearGradientView::drawRect(const Rect&) {
    auto* context = currentGraphicsContext();
    if (!context || colors_.empty()) return;
    const Rect box = bounds();
    Gradient gradient;
    gradient.colors = colors_;
    context->drawLinearGradient(gradient, Point(box.size.width * start_.x, box.size.height * start_.y),
                                Point(box.size.width * end_.x, box.size.height * end_.y),
                                GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
}

// --- The speed scale -----------------------------------------------------------------------------

class ValuesView::ScrollObserver : public ScrollViewDelegate {
public:
    // Keeps a plain reference, so the observer must not be called after its ValuesView is gone. It
    // is built while the view's other members are not yet constructed and therefore may only store
    // the reference here.
    explicit ScrollObserver(ValuesView& owner) : owner_(owner) {}
    void scrollViewDidScroll(ScrollView&) override { owner_.updateCurrentValueView(); }

private:
    ValuesView& owner_;
};

// The indicator label is added after the scroll view so that it lies above the moving labels.
// Clipping makes its background follow the rounded corners. With no values yet, its first text is
// "0".
ValuesView::ValuesView(const Rect& frame)
    : observer_(std::make_shared<ScrollObserver>(*this)),
      scrollView_(std::make_shared<ScrollView>()),
      currentValueLabel_(std::make_shared<Label>()) {
    setFrame(frame);
    scrollView_->setDelegate(observer_);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    addSubview(scrollView_);
    currentValueLabel_->layer().setCornerRadius(5);
    currentValueLabel_->setClipsToBounds(true);
    currentValueLabel_->setTextAlignment(TextAlignment::Center);
    currentValueLabel_->setFont(ztmBoldFontOfSize(14).value_or(Font::boldSystemFont(14)));
    addSubview(currentValueLabel_);
    updateCurrentValueView();
}

// 7 becomes "7" and 7.5 becomes "7.5". snprintf cuts off whatever does not fit the buffer, so a
// huge value is shortened and cannot overrun it.
std::string ValuesView::textForValue(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value == std::floor(value) ? "%.0f" : "%.1f", value);
    return text;
}

// Replaces all labels. They get no frames here; layoutSubviews places them and scrolls to the
// stored value again, hence the layout request.
void ValuesView::setValues(std::vector<double> values) {
    values_ = std::move(values);
    for (auto& label : labelViews_) label->removeFromSuperview();
    labelViews_.clear();
    for (double value : values_) {
        auto label = std::make_shared<Label>();
        label->setTextColor(Color(161 / 255.0, 166 / 255.0, 178 / 255.0, 1));
        label->setTextAlignment(TextAlignment::Center);
        label->setFont(Font::systemFont(14));
        label->setText(textForValue(value));
        scrollView_->addSubview(label);
        labelViews_.push_back(label);
    }
    setNeedsLayout();
}

double ValuesView::currentValue() const {
    if (values_.empty()) return 0;
    // Label k is centred at offset 40 * k, so the rounded quotient is the index of the nearest
    // label: offset 95 gives 2.375 and picks index 2. Clamping covers offsets before the first
    // label or beyond the last.
    const double position = std::round(scrollView_->contentOffset().x / kStep);
    const double last = static_cast<double>(values_.size() - 1);
    const double index = std::isnan(position) ? 0 : std::clamp(position, 0.0, last);
    return values_[static_cast<std::size_t>(index)];
}

void ValuesView::setCurrentValue(double value) {
    // Stored before the early returns, so that a value set while the scale is still empty is
    // applied by a later layout.
    storedValue_ = value;
    if (values_.size() < 2) return;
    // Takes the values as evenly spaced from 0, so the last one divided by the number of gaps is
    // the step. With 0, 2, ... 20 (11 values) the step is 2, and the value 6 scrolls to 40 * 6 / 2
    // = 120, index 3.
    const double increment = values_.back() / static_cast<double>(values_.size() - 1);
    // Written as a negation so that NaN is turned away along with zero and negative steps; the
    // divisions below rely on it.
    if (!(increment > 0)) return;
    scrollView_->setContentOffset(Point(kStep * value / increment, 0), false);
    const double index = std::trunc(value / increment);
    // Converting a double that does not fit into long is undefined, so NaN is replaced and the
    // rest limited to a range that even a 32-bit long can hold.
    selectedIndex_ = std::isnan(index) ? 0 : static_cast<long>(std::clamp(index, -1e9, 1e9));
}

void ValuesView::setCurrentValueColor(const Color& color) {
    currentValueLabel_->setBackgroundColor(color);
    currentValueLabel_->setTextColor(textColorForBackgroundColor(color));
}

// Runs on each scroll callback, so the indicator shows the value that currentValue would return at
// that moment.
void ValuesView::updateCurrentValueView() { currentValueLabel_->setText(textForValue(currentValue())); }

void ValuesView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    scrollView_->setFrame(Rect(0, 0, width, height));
    // The first label is centred in the view at offset 0, and each further one lies 40 points to
    // the right, which is what currentValue and setCurrentValue count on.
    for (std::size_t k = 0; k < labelViews_.size(); ++k)
        labelViews_[k]->setFrame(Rect(width / 2 - 20 + kStep * static_cast<double>(k), (height - 40) / 2, 40, 40));
    const double count = static_cast<double>(values_.size());
    // One view width plus one step per gap lets the last label just reach the middle: 11 values in
    // a width of 320 give 720, so the largest offset is 400 = 40 * 10.
    scrollView_->setContentSize(Size(width + kStep * count - kStep, height));
    // Comes after the content size is set, so that the offset is applied to the new scroll range.
    setCurrentValue(storedValue_);
    const double side = 0.66 * height;
    currentValueLabel_->setFrame(Rect((width - side) / 2, (height - side) / 2, side, side));
    // Snaps to a label: with a step of 2, a stored 5 scrolls to offset 100, which reads as index
    // 3, value 6, and this call moves the scale on to 120. The snapped value also replaces the
    // stored one.
    setCurrentValue(currentValue());
}

// --- The picker ----------------------------------------------------------------------------------

namespace {

std::shared_ptr<View> makeColourMarker(long tag) {
    auto marker = std::make_shared<View>();
    marker->setTag(tag);
    marker->setFrame(Rect(0, 0, GradientContainerView::kMarkerSize, GradientContainerView::kMarkerSize));
    marker->layer().setCornerRadius(10);
    marker->layer().setBorderWidth(4);
    marker->layer().setBorderColor(Color::whiteColor());
    // The marker is only an indicator and takes no touches itself; positionateWithTouch
    // nevertheless accepts it as a starting view.
    marker->setUserInteractionEnabled(false);
    return marker;
}

}  // namespace

const std::vector<Color>& GradientContainerView::hueColors() {
    // Red stands at both ends because hue 0 and hue 1 are the same colour. The list is built on
    // the first call and shared by reference afterwards.
    static const std::vector<Color> colors = {Color(1, 0, 0), Color(1, 1, 0), Color(0, 1, 0), Color(0, 1, 1),
                                              Color(0, 0, 1), Color(0.5, 0, 0.5), Color(1, 0, 0)};
    return colors;
}

// Builds the square and the bar with their markers as subviews, so marker frames are in the
// coordinates of the square or the bar. The swatch strip does not exist until addColors runs, so
// colorsScrollView_ may be null.
GradientContainerView::GradientContainerView()
    : mainGradientView_(std::make_shared<ImageView>()),
      checkGradientView_(std::make_shared<KLVLinearGradientView>()),
      mainGradientCircleView_(makeColourMarker(kSquareMarkerTag)),
      checkGradientCircleView_(makeColourMarker(kBarMarkerTag)) {
    mainGradientView_->setTag(kSquareTag);
    mainGradientView_->setClipsToBounds(true);
    mainGradientView_->setContentMode(ContentMode::ScaleToFill);
    checkGradientView_->setTag(kBarTag);
    checkGradientView_->setClipsToBounds(true);
    checkGradientView_->layer().setCornerRadius(10);
    checkGradientView_->setGradient(hueColors(), Point(0.5, 0), Point(0.5, 1));
    changeMainGradient();
    addSubview(mainGradientView_);
    addSubview(checkGradientView_);
    mainGradientView_->addSubview(mainGradientCircleView_);
    checkGradientView_->addSubview(checkGradientCircleView_);
}

namespace {

// Centres a marker on `position` along one axis, leaving the other.
void centreMarkerAlong(View& marker, bool vertical, double position) {
    Rect frame = marker.frame();
    if (vertical) frame.origin.y = position - frame.size.height / 2;
    else frame.origin.x = position - frame.size.width / 2;
    marker.setFrame(frame);
}

}  // namespace

// Moves the bar marker and repaints the square for the new hue: 0.25 on a bar 240 high centres the
// marker at y = 60. Before the first layout the height may still be 0; updateCircleViewsPosition
// corrects the position later. The delegate is not told, and the same holds for the other two
// setters.
void GradientContainerView::setHueComponent(double hue) {
    hue_ = hue;
    centreMarkerAlong(*checkGradientCircleView_, true, hue * checkGradientView_->bounds().size.height);
    changeMainGradient();
}

void GradientContainerView::setSaturationComponent(double saturation) {
    saturation_ = saturation;
    centreMarkerAlong(*mainGradientCircleView_, false, saturation * mainGradientView_->bounds().size.width);
    changeMainGradient();
}

void GradientContainerView::setBrightnessComponent(double brightness) {
    brightness_ = brightness;
    const double height = mainGradientView_->bounds().size.height;
    // Brightness grows upwards while y grows downwards: 0.75 in a square 200 high puts the centre
    // at y = 50.
    centreMarkerAlong(*mainGradientCircleView_, true, height - brightness * height);
    changeMainGradient();
}

Color GradientContainerView::currentColor() const { return colorWithHSB(hue_, saturation_, brightness_, 1.0); }

// Any alpha of the given colour is lost, as currentColor mixes with alpha 1. The delegate is not
// called, so a colour can be set from outside without coming back through colorChanged.
void GradientContainerView::setCurrentColor(const Color& color) {
    const HSBColor hsb = hsbFromColor(color);
    setHueComponent(hsb.hue);
    setSaturationComponent(hsb.saturation);
    setBrightnessComponent(hsb.brightness);
    changeMainGradient();
}

void GradientContainerView::configureWithPredeffinedColors(std::vector<Color> colors,
                                                           const std::optional<Color>& currentColor) {
    // Stored before the swatches are built because their tags are indices into colors_. Without a
    // current colour the components stay as they were.
    colors_ = std::move(colors);
    if (currentColor) setCurrentColor(*currentColor);
    addColors(colors_);
}

// Replaces the whole strip, taking the old swatches away with their scroll view. It does not store
// the list: colorTapped and the content width use colors_, so the argument has to match that
// member.
void GradientContainerView::addColors(const std::vector<Color>& colors) {
    if (colorsScrollView_) colorsScrollView_->removeFromSuperview();
    colorsScrollView_ = std::make_shared<ScrollView>();
    colorsScrollView_->setShowsHorizontalScrollIndicator(false);
    swatches_.clear();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        auto swatch = std::make_shared<View>();
        swatch->setBackgroundColor(colors[i]);
        swatch->setTag(static_cast<long>(i));
        swatch->layer().setCornerRadius(5);
        // The swatch holds the recognizer and the recognizer holds this closure, so a strong
        // pointer to the swatch would form a cycle and keep it alive.
        std::weak_ptr<View> weakSwatch = swatch;
        swatch->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this, weakSwatch](GestureRecognizer&) {
            if (auto tapped = weakSwatch.lock()) colorTapped(tapped->tag());
        }));
        colorsScrollView_->addSubview(swatch);
        swatches_.push_back(swatch);
    }
    addSubview(colorsScrollView_);
    setNeedsLayout();
}

void GradientContainerView::colorTapped(long tag) {
    // The tag is checked against colors_ as it is now, which may differ from the list the swatch
    // was made for.
    if (tag < 0 || static_cast<std::size_t>(tag) >= colors_.size()) return;
    setCurrentColor(colors_[static_cast<std::size_t>(tag)]);
    // setCurrentColor is silent, so a tap has to report here. The delegate gets the colour mixed
    // from the components, not the list entry itself.
    if (delegate_) delegate_->colorChanged(currentColor());
    changeMainGradient();
}

// Only hue_ enters the image; saturation and brightness are shown by the marker's place on it.
// Each call computes all 256 x 256 pixels anew, and the image view stretches them to its size.
void GradientContainerView::changeMainGradient() {
    const auto pixels = KLVSaturationBrightnessSquarePixels(static_cast<float>(hue_));
    mainGradientView_->setImage(Image::fromRGBA(KLVSquareSide, KLVSquareSide, pixels));
}

// Places both markers from the components alone, for use once sizes have changed. In a 256 x 200
// square, saturation 0.5 and brightness 0.75 give the origin (108, 30), centre (128, 50). The bar
// marker stays at x = 0 because the bar is as wide as the marker.
void GradientContainerView::updateCircleViewsPosition() {
    const Size square = mainGradientView_->bounds().size;
    const double half = kMarkerSize / 2;
    mainGradientCircleView_->setFrame(Rect(saturation_ * square.width - half,
                                           square.height - brightness_ * square.height - half, kMarkerSize,
                                           kMarkerSize));
    checkGradientCircleView_->setFrame(
        Rect(0, hue_ * checkGradientView_->bounds().size.height - half, kMarkerSize, kMarkerSize));
}

void GradientContainerView::positionateWithTouch(const Touch& touch, bool animate) {
    // Routed by the view the touch began in: the square (or its marker, or the picker itself) or
    // the bar (or its marker). The swatches carry their indices as tags, so the views themselves
    // are compared, not the tags alone.
    const View* began = touch.view();
    const bool onSquare = began == this || began == mainGradientView_.get() || began == mainGradientCircleView_.get();
    const bool onBar = began == checkGradientView_.get() || began == checkGradientCircleView_.get();
    if (onSquare) {
        const Point point = touch.locationInView(mainGradientView_.get());
        const Size size = mainGradientView_->bounds().size;
        // A touch that began on the picker itself may lie outside the square, so the converted
        // point is checked. Leaving here changes nothing and skips the delegate. An empty square
        // is turned away as well, which keeps the divisions below from dividing by zero.
        if (point.x < 0 || point.y < 0 || point.x + 1 >= size.width || point.y + 1 >= size.height) return;
        // At (64, 50) in a 256 x 200 square this sets saturation 0.25 and brightness 0.75. The
        // closure refers to locals, and currentColor below reads what it sets, so animate has to
        // run it before returning.
        auto apply = [&] {
            setSaturationComponent(point.x / size.width);
            setBrightnessComponent(1 - point.y / size.height);
        };
        if (animate) ViewAnimation::animate(0.2, apply);
        else apply();
    } else if (onBar) {
        const Point point = touch.locationInView(checkGradientView_.get());
        const Size size = checkGradientView_->bounds().size;
        // Unlike in the square, the far edge counts: y equal to the height gives hue 1, the red at
        // the lower end.
        if (point.x < 0 || point.y < 0 || point.x > size.width || point.y > size.height) return;
        auto apply = [&] { setHueComponent(point.y / size.height); };
        if (animate) ViewAnimation::animate(0.3, apply);
        else apply();
    }
    // A touch that began in neither view also arrives here, with the components unchanged.
    if (delegate_) delegate_->colorChanged(currentColor());
}

// Only the first touch counts. The marker glides to where the finger lands, whereas touchesMoved
// places it without animation so that it keeps up with the finger.
void GradientContainerView::touchesBegan(const TouchSet& touches, const Event* event) {
    if (!touches.empty() && touches.front()) positionateWithTouch(*touches.front(), true);
    View::touchesBegan(touches, event);
}

void GradientContainerView::touchesMoved(const TouchSet& touches, const Event* event) {
    if (!touches.empty() && touches.front()) positionateWithTouch(*touches.front(), false);
    View::touchesMoved(touches, event);
}

// Takes the picker apart: only the constructor adds the square and the bar, so they do not come
// back afterwards. The strip's scroll view stays, without swatches.
void GradientContainerView::clean() {
    mainGradientView_->removeFromSuperview();
    checkGradientView_->removeFromSuperview();
    for (auto& swatch : swatches_) swatch->removeFromSuperview();
    swatches_.clear();
}

void GradientContainerView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    // Leaves 8 points around the square, 40 for the bar with 8 on either side, and 50 below for
    // the strip. At 320 x 400 the square is 256 x 334, the bar starts at x = 272 and the strip at
    // y = 350.
    mainGradientView_->setFrame(Rect(8, 8, width - 64, height - 66));
    const Rect square = mainGradientView_->frame();
    checkGradientView_->setFrame(Rect(width - 48, square.origin.y, 40, square.size.height));
    for (View* marker : {mainGradientCircleView_.get(), checkGradientCircleView_.get()})
        marker->layer().setCornerRadius(marker->frame().size.width / 2);
    if (colorsScrollView_) {
        const double top = square.maxY() + 8;
        colorsScrollView_->setFrame(Rect(0, top, width, height - top));
        const double strip = colorsScrollView_->frame().size.height;
        // With the strip 50 high, swatches are 34 wide and 42 apart, starting at x = 8, so the
        // content width of 42 per colour ends at the right edge of the last swatch.
        for (std::size_t k = 0; k < swatches_.size(); ++k)
            swatches_[k]->setFrame(Rect(8 + static_cast<double>(k) * (strip - 8), 8, strip - 16, strip - 16));
        colorsScrollView_->setContentSize(Size((strip - 8) * static_cast<double>(colors_.size()), strip));
    }
    // Has to follow the new frames of the square and the bar, since the marker positions are
    // computed from their sizes.
    updateCircleViewsPosition();
}

// --- The editor ----------------------------------------------------------------------------------

NewColorViewController::NewColorViewController()
    : speedValues_(YQSession::session()->speedValueForColorpicker()),
      valuesView_(std::make_shared<ValuesView>()),
      gradientContainerView_(std::make_shared<GradientContainerView>()),
      okButton_(std::make_shared<Button>()),
      cancelButton_(std::make_shared<Button>()) {
    // Collects each distinct colour of all profiles in the order first met, skipping steps without
    // one. This must precede configureGradient below, which hands the list to the picker.
    for (const auto& profile : KLVColorProfileManager::sharedManager().colorProfiles()) {
        for (const auto& item : profile->colorItems()) {
            if (!item->color()) continue;
            if (std::find(predeffinedColors_.begin(), predeffinedColors_.end(), *item->color()) == predeffinedColors_.end())
                predeffinedColors_.push_back(*item->color());
        }
    }
    const auto styleButton = [](Button& button, const char* key, std::function<void()> action) {
        button.setTitle(localizedString(key), ControlState::Normal);
        button.setTitleColor(Color::whiteColor(), ControlState::Normal);
        button.setBackgroundColor(Color::clearColor());
        button.addAction([action = std::move(action)](Control&, unsigned) { action(); }, ControlEvent::TouchUpInside);
    };
    styleButton(*okButton_, "ok", [this] { okTapped(); });
    styleButton(*cancelButton_, "title_cancel", [this] { cancelTapped(); });
    gradientContainerView_->setBackgroundColor(Color::whiteColor());
    // The picker keeps a plain pointer to this controller, which holds the picker in turn.
    gradientContainerView_->setDelegate(this);
    configureGradient();
    valuesView_->setValues(speedValues_);
}

void NewColorViewController::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color(35 / 255.0, 53 / 255.0, 71 / 255.0, 1));
    setTitle("");
    // Clear images for background and shadow let the view's own dark colour show through the bar.
    // The controller may also be shown without a navigation controller.
    if (auto* navigation = navigationController()) {
        auto& bar = navigation->navigationBar();
        bar.setTranslucent(true);
        bar.setBackgroundImage(Image::withColor(Color::clearColor()));
        bar.setShadowImage(Image::withColor(Color::clearColor()));
    }
    view()->addSubview(okButton_);
    view()->addSubview(cancelButton_);
    view()->addSubview(gradientContainerView_);
    view()->addSubview(valuesView_);
}

// Works from the outside in: the scale hangs below the navigation bar, the buttons sit at the
// bottom, and the picker fills what is left, so its frame comes last. At 320 x 568 with the bar
// ending at 64 in portrait, the scale spans 64 to 144, the buttons start at 536, and the picker
// runs from 160 for 360 points.
void NewColorViewController::viewWillLayoutSubviews() {
    KLVBaseViewController::viewWillLayoutSubviews();
    const Rect bounds = view()->bounds();
    const double width = bounds.size.width;
    const double height = bounds.size.height;
    double top = 0;
    if (auto* navigation = navigationController()) top = navigation->navigationBar().frame().maxY();
    const auto orientation = Application::shared().statusBarOrientation();
    const bool portrait =
        orientation == InterfaceOrientation::Portrait || orientation == InterfaceOrientation::PortraitUpsideDown;
    valuesView_->setFrame(Rect(0, top, width, portrait ? 80 : 40));
    okButton_->setFrame(Rect(width - 88, height - 32, 80, 20));
    cancelButton_->setFrame(Rect(okButton_->frame().origin.x - 96, height - 32, 80, 20));
    const double pickerTop = valuesView_->frame().maxY() + 16;
    gradientContainerView_->setFrame(
        Rect(0, pickerTop, view()->frame().size.width, cancelButton_->frame().origin.y - 16 - pickerTop));
}

void NewColorViewController::viewWillAppear(bool animated) {
    KLVBaseViewController::viewWillAppear(animated);
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent, animated);
}

// Undoes the light status bar set in viewWillAppear by going back to the style of the current
// theme.
void NewColorViewController::viewWillDisappear(bool animated) {
    KLVBaseViewController::viewWillDisappear(animated);
    Application::shared().setStatusBarStyle(static_cast<StatusBarStyle>(KLVAppTheme::colorTheme()->statusBarStyle),
                                            animated);
}

// A null step means a new one. A step without a colour leaves currentColor_ empty, and OK then
// delivers nothing until a colour is picked.
void NewColorViewController::configureWithItem(const KLVColorItem& item) {
    if (!item) return configureForNewItem();
    originalItem_ = item;
    currentColor_ = item->color();
    if (currentColor_) valuesView_->setCurrentValueColor(*currentColor_);
    // The step stores m/s while the scale counts in the user's unit, so the speed is converted
    // first; okTapped converts back.
    valuesView_->setCurrentValue(
        YQSession::session()->windSpeedValueForWindSpeedMS(static_cast<float>(item->speedMS())));
    configureGradient();
    if (item->color()) gradientContainerView_->setCurrentColor(*item->color());
}

// Starts from red. The empty originalItem_ is what later tells the delegate that this is a new
// step. The scale keeps its position.
void NewColorViewController::configureForNewItem() {
    originalItem_.reset();
    currentColor_ = Color::redColor();
    gradientContainerView_->setCurrentColor(*currentColor_);
    valuesView_->setCurrentValueColor(*currentColor_);
    configureGradient();
}

void NewColorViewController::configureGradient() {
    gradientContainerView_->configureWithPredeffinedColors(predeffinedColors_, currentColor_);
}

// Called by the picker, which already shows this colour, so only the indicator and the value kept
// for OK follow.
void NewColorViewController::colorChanged(const Color& color) {
    currentColor_ = color;
    valuesView_->setCurrentValueColor(color);
}

void NewColorViewController::okTapped() {
    if (currentColor_) {
        const double value = valuesView_->currentValue();
        // The last entry of the scale stands for a fixed 40 m/s instead of its converted value.
        // Exact comparison works because currentValue returns an element of the same list that was
        // given to the scale.
        const float speed = !speedValues_.empty() && value == speedValues_.back()
                                ? 40.0f
                                : YQSession::session()->windSpeedMSFromWindSpeedHZ(static_cast<float>(value));
        // The choice is delivered before dismiss asks the delegate to close the editor.
        if (auto delegate = delegate_.lock()) delegate->didSelectColor(*currentColor_, speed, originalItem_);
    }
    dismiss();
}

// Closing is left to the delegate; if it no longer exists, nothing happens.
void NewColorViewController::dismiss() {
    if (auto delegate = delegate_.lock()) delegate->dismissNewColorVC();
}

}  // namespace kelvra

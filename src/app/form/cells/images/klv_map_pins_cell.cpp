/*
 * Builds the map row in two stages: the cell first holds only a tap recognizer and a display link,
 * and a delayed step after it enters a view tree creates the map and the views on it. Until then
 * reloading, framing and layout return early, so a model may arrive at any time. Once the map
 * exists, a reload copies model and style into the views and replaces the markers, and a layout
 * pass sizes the map before fitting the camera to the pins. The display link watches the row's
 * position and repeats only the frame layout. The section controller picks the row's height and
 * decides whether the row gets the parallax.
 */
#include "app/form/cells/images/klv_map_pins_cell.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"

namespace kelvra {
namespace {

constexpr double kButtonSide = 35;
constexpr double kButtonMargin = 10;
constexpr double kButtonImageInset = 8;
constexpr double kFitInset = 25;
constexpr double kBlurAlpha = 0.85;

}  // namespace

// Order counts, and a null pin still adds its separator: pins "a", null, "b" give "a--b". No pins
// give an empty string.
std::string KLVMapPinsViewModel::diffIdentifier() const {
    std::string id;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        if (i > 0) id += "-";
        if (pins[i]) id += pins[i]->identifier;
    }
    return id;
}

bool KLVMapPinsViewModel::isEqualToDiffableObject(const ListDiffable& other) const {
    // Same pins, same row: a rebuilt model never reloads the row while it stays on screen.
    return diffIdentifier() == other.diffIdentifier();
}

CellClass KLVMapPinsViewModel::defaultCellClass() const { return CellClass::of<KLVMapPinsCell>("KLVMapPinsCell"); }

KLVMapPinsCell::KLVMapPinsCell() {
    // The callback holds a plain pointer to the cell, so the destructor must invalidate the link.
    displayLink_ = DisplayLink::create([this](DisplayLink&) { updateOffset(); });
    contentView().setClipsToBounds(true);
    tapRecognizer_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizerState::Ended) handleTap();
    });
    contentView().addGestureRecognizer(tapRecognizer_);
}

KLVMapPinsCell::~KLVMapPinsCell() { displayLink_->invalidate(); }

void KLVMapPinsCell::didMoveToSuperview() {
    KLVFormCell::didMoveToSuperview();
    if (!superview()) {
        displayLink_->setPaused(true);
        return;
    }
    if (!mapView_ && !setupScheduled_) {
        // Never reset, so a cell that leaves and re-enters within the delay doesn't queue a second
        // setup.
        setupScheduled_ = true;
        // The cell may be destroyed during the delay; the weak pointer lets the block end quietly
        // instead of prolonging its life.
        std::weak_ptr<View> weakSelf = weak_from_this();
        dispatchAfter(kSetupDelay, MainQueue::shared(), [weakSelf] {
            auto self = std::static_pointer_cast<KLVMapPinsCell>(weakSelf.lock());
            if (!self || self->mapView_) return;
            self->setUp();
            // The reload inside setUp fits the camera while the map still has an empty frame; the
            // layout pass requested here fits it again at the real size.
            self->setNeedsLayout();
        });
    }
    displayLink_->setPaused(false);
    displayLink_->addToMainRunLoop();
}

void KLVMapPinsCell::setUp() {
    mapView_ = map::MapView::mapWithFrame(Rect());
    mapView_->settings().rotateGestures = false;
    mapView_->settings().tiltGestures = false;
    mapView_->setMyLocationEnabled(false);
    mapView_->setMinZoom(1, 20);
    contentView().addSubview(mapView_);

    topRightButton_ = View::create<Button>();
    // The cell owns the button and the button keeps this action, so a strong pointer here would
    // form a cycle and the cell would never be freed.
    std::weak_ptr<View> weakSelf = weak_from_this();
    topRightButton_->addAction(
        [weakSelf](Control&, unsigned) {
            if (auto self = std::static_pointer_cast<KLVMapPinsCell>(weakSelf.lock())) {
                self->sendAction(KLVFormActionEnum::topRightButtonDidPressed());
            }
        },
        ControlEvent::TouchUpInside);
    topRightButton_->setHidden(true);
    contentView().addSubview(topRightButton_);

    infoContainerView_ = View::create<View>();
    infoContainerView_->setHidden(true);
    // A child of the map, so its frame is in map coordinates and it travels with the parallax. The
    // button belongs to the content view and stays put.
    mapView_->addSubview(infoContainerView_);
    infoLabelEffectView_ = View::create<BlurView>(BlurView::Style::Light);
    infoLabelEffectView_->setAlpha(kBlurAlpha);
    infoContainerView_->addSubview(infoLabelEffectView_);

    topRightButtonEffectView_ = View::create<BlurView>(BlurView::Style::Light);
    topRightButtonEffectView_->setAlpha(kBlurAlpha);
    // The blur covers the whole button, so it must let touches through to it.
    topRightButtonEffectView_->setUserInteractionEnabled(false);
    topRightButton_->insertSubview(topRightButtonEffectView_, 0);
    topRightButton_->bringSubviewToFront(&topRightButton_->imageView());

    infoLabel_ = View::create<Label>();
    infoLabel_->setNumberOfLines(0);
    infoContainerView_->addSubview(infoLabel_);

    // Applies the model and style set before the map existed, when reload returned at once.
    reload();
}

void KLVMapPinsCell::reload() {
    if (!mapView_) return;
    auto vm = viewModel();
    auto style = this->style();
    // Default values stand in for a missing style, so the code below needs no null checks on it.
    KLVMapPinsCellStyle none;
    const KLVMapPinsCellStyle& s = style ? *style : none;

    mapView_->setUserInteractionEnabled(vm && vm->allowScroll);
    mapView_->layer().setCornerRadius(s.cornerRadius);

    topRightButton_->setHidden(!s.topRightButtonImage);
    if (s.topRightButtonImage) {
        topRightButton_->layer().setCornerRadius(s.cornerRadius);
        topRightButton_->setClipsToBounds(true);
        if (s.topRightButtonBgColor) topRightButton_->setBackgroundColor(*s.topRightButtonBgColor);
        topRightButton_->setImage(*s.topRightButtonImage, ControlState::Normal);
        // As a template the image takes the tint colour instead of its own colours; a style
        // without a colour clears the earlier tint.
        topRightButton_->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
        topRightButton_->setTintColor(s.topRightButtonImageColor ? std::optional<Color>(*s.topRightButtonImageColor)
                                                                  : std::nullopt);
        topRightButton_->setImageEdgeInsets({kButtonImageInset, kButtonImageInset, kButtonImageInset, kButtonImageInset});
    }

    const bool hasInfo = vm && !vm->infoText.empty();
    infoContainerView_->setHidden(!hasInfo);
    if (hasInfo) {
        infoLabel_->setAttributedText(
            AttributedString(vm->infoText, s.infoTextAttributes ? *s.infoTextAttributes : TextAttributes{}));
        if (s.infoBgColor) infoContainerView_->setBackgroundColor(*s.infoBgColor);
        infoContainerView_->layer().setCornerRadius(s.infoBgCornerRadius);
        infoContainerView_->setClipsToBounds(true);
    }

    // Old markers are taken off the map before their pointers are dropped, so a reload replaces
    // pins instead of adding to them.
    for (auto& marker : markers_) marker->setMap(nullptr);
    markers_.clear();
    if (vm) {
        const Image icon = s.pinImage ? *s.pinImage : Image::namedOrPlaceholder("pin.png");
        for (const auto& pin : vm->pins) {
            if (!pin) continue;
            auto marker = map::Marker::markerWithPosition(pin->coordinate);
            // The coordinate sits at half the icon's width and 95% of its height: for a 40 by 40
            // icon, at (20, 38).
            marker->setGroundAnchor(Point(0.5, 0.95));
            marker->setIcon(icon);
            marker->setMap(mapView_.get());
            marker->setUserData(pin);
            markers_.push_back(marker);
        }
    }
    fitCamera();
    layoutFrames();
}

void KLVMapPinsCell::fitCamera() {
    if (!mapView_) return;
    auto vm = viewModel();
    // The box starts at a real pin, because starting at (0, 0) would stretch it to that point. The
    // origin serves only when there are no markers.
    map::Coordinate first = markers_.empty() ? map::Coordinate{0, 0} : markers_.front()->position();
    map::CoordinateBounds bounds(first, first);
    if (vm) {
        for (const auto& pin : vm->pins) {
            if (pin) bounds = bounds.includingCoordinate(pin->coordinate);
        }
    }
    auto fitted = mapView_->cameraForBounds(bounds, {kFitInset, kFitInset, kFitInset, kFitInset});
    // If no camera fits the box, the map centres on the first pin at zoom 1.
    const map::CameraPosition camera = fitted ? *fitted : map::CameraPosition::cameraWithTarget(first, 1);
    float zoom = camera.zoom;
    const double minZoom = vm ? vm->minAutoZoom : 0;
    const double maxZoom = vm ? vm->maxAutoZoom : 0;
    // The minimum is applied first, so the maximum wins if they conflict. With limits 5 and 15, a
    // fitted zoom of 18 becomes 15 and 2 becomes 5; a raised zoom can leave outer pins out of
    // view. A maximum of 0 sets no limit.
    zoom = static_cast<float>(std::max(minZoom, static_cast<double>(zoom)));
    if (maxZoom > 0) zoom = static_cast<float>(std::min(maxZoom, static_cast<double>(zoom)));
    mapView_->setCamera(map::CameraPosition::cameraWithTarget(camera.target, zoom));
}

void KLVMapPinsCell::layoutFrames() {
    if (!mapView_) return;
    auto style = this->style();
    const EdgeInsets I = style ? style->contentInsets : EdgeInsets{};
    const Rect B = bounds();
    const double h = B.size.height - I.top - I.bottom;
    const double w = B.size.width - I.left - I.right;
    // Once the row's top passes above the window's top, the map shifts down by half that distance:
    // with zero insets, an offset of -100 gives y = 50. Positive offsets cause no shift.
    const double y = useParallax_ ? std::max(-0.5 * offset_, 0.0) + I.top + (B.size.height - h) * 0.5 : I.top;
    mapView_->setFrame(Rect(B.origin.x + I.left, y, w, h));
    mapView_->setMapSize(Size(w, h));  // the framing below needs the new size now, not at the map's layout

    topRightButton_->setFrame(Rect(contentView().bounds().size.width - kButtonSide - I.right - kButtonMargin,
                                   I.top + kButtonMargin, kButtonSide, kButtonSide));
    topRightButtonEffectView_->setFrame(topRightButton_->bounds());

    const EdgeInsets bg = style ? style->infoBgInsets : EdgeInsets{};
    const EdgeInsets li = style ? style->infoLabelInsets : EdgeInsets{};
    const double labelWidth = w - bg.left - bg.right - li.left - li.right;
    // Unlimited height lets the text wrap to as many lines as it needs at this width.
    const double L = infoLabel_->sizeThatFits(Size(labelWidth, std::numeric_limits<double>::infinity())).height;
    const double P = L + li.top + li.bottom;
    // The panel's bottom edge is fixed and longer text grows it upwards: with h = 300, a 40 high
    // label, label insets of 8 and a bottom inset of 10, P is 56 and the top is at 234.
    infoContainerView_->setFrame(Rect(bg.left, h - P - bg.bottom, w - bg.left - bg.right, P));
    infoLabelEffectView_->setFrame(infoContainerView_->bounds());
    infoLabel_->setFrame(infoContainerView_->bounds().inset(li));
}

void KLVMapPinsCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    // Frames come first because the fit depends on the map's size. A layout pass therefore also
    // returns the camera to the pins.
    layoutFrames();
    fitCamera();
}

void KLVMapPinsCell::updateOffset() {
    if (!useParallax_ || !superview()) return;
    // A null target view means window coordinates, so this is the row's top within the window.
    const double y = superview()->convertRectToView(frame(), nullptr).origin.y;
    // A resting row stops here and is spared measuring the label on every frame. A moving one gets
    // new frames but keeps its camera.
    if (y == offset_) return;
    offset_ = y;
    layoutFrames();
}

void KLVMapPinsCell::handleTap() {
    auto vm = viewModel();
    // The local pointer keeps the model alive during the callback, even if the callback gives the
    // cell another model.
    if (!vm || !vm->openDetailsOnTap || !vm->tapCallback) return;
    vm->tapCallback(vm, *this);
}

Size KLVMapPinsSectionController::sizeForItemAtIndex(long /*index*/) {
    auto* context = collectionContext();
    if (!context) return {};
    const Size container = context->containerSize();
    // A square container counts as tall: 844 by 390 gives a height of 180, while 390 by 844 and
    // 400 by 400 give 300.
    return {container.width,
            container.width > container.height ? KLVMapPinsCell::kLandscapeRowHeight : KLVMapPinsCell::kRowHeight};
}

std::shared_ptr<CollectionViewCell> KLVMapPinsSectionController::cellForItemAtIndex(long index) {
    if (!collectionContext()) return nullptr;
    auto cell = collectionContext()->dequeueReusableCellOfClass(CellClass::of<KLVMapPinsCell>("KLVMapPinsCell"), *this, index);
    if (!cell) return nullptr;
    p_configureCell(cell);
    // Set on every dequeue, since a reused cell may still carry the flag from a different section.
    if (auto pins = std::dynamic_pointer_cast<KLVMapPinsCell>(cell)) pins->setUseParallax(isFirstSection());
    return cell;
}

}  // namespace kelvra

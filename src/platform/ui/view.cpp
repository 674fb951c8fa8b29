/*
 * Keeps a tree of views and turns it into layout, pixels and touch targets. Setters compare,
 * change the model value through the animation engine and report the covered area to the window,
 * while drawing, dirty areas and visual extents use the values shown at that moment, and
 * hit-testing and coordinate conversion use the model. The tree is held from superview to subview
 * by shared pointers, with plain back pointers for the superview and the window, so attaching and
 * detaching follow a fixed order of hooks. Drawing goes down from drawHierarchy (transform, mask)
 * through drawLayerWithEffects (alpha, shadow) to drawLayerBody (background, content, subviews,
 * border), with a view's own content kept as an image between frames.
 */
#include "platform/ui/view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <utility>

#include "platform/foundation/clock.h"
#include "platform/graphics/engine.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "platform/ui/touch.h"
#include "platform/ui/window.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

// --- Responder: unhandled touches travel up the chain.

void Responder::touchesBegan(const TouchSet& touches, const Event* event) {
    // With no next responder the touches are dropped. The same holds for the three forwards below,
    // so a responder that overrides just one of them still passes the other phases up the chain.
    if (Responder* next = nextResponder()) next->touchesBegan(touches, event);
}
void Responder::touchesMoved(const TouchSet& touches, const Event* event) {
    if (Responder* next = nextResponder()) next->touchesMoved(touches, event);
}
void Responder::touchesEnded(const TouchSet& touches, const Event* event) {
    if (Responder* next = nextResponder()) next->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const TouchSet& touches, const Event* event) {
    if (Responder* next = nextResponder()) next->touchesCancelled(touches, event);
}
// The result says whether some responder up the chain took the scroll; the end of the chain
// answers false.
bool Responder::scrollWheel(const ScrollWheelEvent& event) {
    Responder* next = nextResponder();
    return next && next->scrollWheel(event);
}

// --- AnimValue

AnimValue AnimValue::interpolate(const AnimValue& from, const AnimValue& to, double t) {
    // Components beyond the shorter of the two keep the value of `to`. From (0, 10) to (10, 30) at
    // t = 0.25 gives (2.5, 15). t is not clamped, so a value outside 0..1 goes past the ends.
    AnimValue r = to;
    const std::size_t n = std::min(from.count, to.count);
    for (std::size_t i = 0; i < n; ++i) r.v[i] = from.v[i] + (to.v[i] - from.v[i]) * t;
    return r;
}

std::ostream& operator<<(std::ostream& os, const AnimValue& value) {
    os << "(";
    for (std::size_t i = 0; i < value.count; ++i) os << (i ? ", " : "") << value.v[i];
    return os << ")";
}

// --- LayerMask

LayerMask LayerMask::shape(Path path) {
    LayerMask m;
    m.kind = Kind::Shape;
    m.path = std::move(path);
    return m;
}

LayerMask LayerMask::linearGradient(Gradient gradient, Point startPoint, Point endPoint) {
    LayerMask m;
    m.kind = Kind::Gradient;
    m.gradient = std::move(gradient);
    m.startPoint = startPoint;
    m.endPoint = endPoint;
    return m;
}

// A null view gives kind None, because drawHierarchy dereferences the mask's view whenever the
// kind is View.
LayerMask LayerMask::ofView(std::shared_ptr<View> view) {
    LayerMask m;
    m.kind = view ? Kind::View : Kind::None;
    m.view = std::move(view);
    return m;
}

// --- Layer

void Layer::setCornerRadius(double radius) {
    // The key string ties three places together: this setter, presentationCornerRadius, and the
    // branch in View::setModelValue. A key spelled differently in one of them would no longer find
    // the animation of this property. The same goes for the other animatable layer properties.
    view_.changeAnimatable("cornerRadius", cornerRadius_, radius);
}
// The corner set is a bit mask with no steps between two values, so it takes effect at once and
// does not pass through the animation engine.
void Layer::setMaskedCorners(unsigned corners) {
    if (maskedCorners_ == corners) return;
    maskedCorners_ = corners;
    view_.invalidateOnScreen();
}
// The layer holds no clipping flag of its own: this reads and writes the view's, so the two cannot
// differ. Opacity and the view's alpha are joined in the same way.
bool Layer::masksToBounds() const { return view_.clipsToBounds(); }
void Layer::setMasksToBounds(bool masks) { view_.setClipsToBounds(masks); }
void Layer::setBorderWidth(double width) { view_.changeAnimatable("borderWidth", borderWidth_, width); }
void Layer::setBorderColor(const Color& color) { view_.changeAnimatable("borderColor", borderColor_, color); }
void Layer::setShadowColor(const Color& color) { view_.changeAnimatable("shadowColor", shadowColor_, color); }
void Layer::setShadowOpacity(double opacity) { view_.changeAnimatable("shadowOpacity", shadowOpacity_, opacity); }
// The shadow's offset counts in visualExtent, so the area with the old offset is marked before the
// value changes. setShadowRadius does the same for the blur.
void Layer::setShadowOffset(Size offset) {
    view_.invalidateOnScreen();
    view_.changeAnimatable("shadowOffset", shadowOffset_, offset);
}
void Layer::setShadowRadius(double radius) {
    view_.invalidateOnScreen();
    view_.changeAnimatable("shadowRadius", shadowRadius_, radius);
}
void Layer::setShadowPath(std::optional<Path> path) {
    shadowPath_ = std::move(path);
    view_.invalidateOnScreen();
}
// Masks are not compared, so setting an equal one still marks the view for redrawing.
void Layer::setMask(LayerMask mask) {
    mask_ = std::move(mask);
    view_.invalidateOnScreen();
}
// Changes the order in which the superview's drawLayerBody draws its subviews. The subview list
// itself stays as it is.
void Layer::setZPosition(double z) {
    if (zPosition_ == z) return;
    zPosition_ = z;
    view_.invalidateOnScreen();
}
double Layer::opacity() const { return view_.alpha(); }
void Layer::setOpacity(double opacity) { view_.setAlpha(opacity); }

double Layer::presentationCornerRadius() const { return view_.presentationOf("cornerRadius", cornerRadius_).toDouble(); }
double Layer::presentationBorderWidth() const { return view_.presentationOf("borderWidth", borderWidth_).toDouble(); }
Color Layer::presentationBorderColor() const { return view_.presentationOf("borderColor", borderColor_).toColor(); }
double Layer::presentationShadowOpacity() const {
    return view_.presentationOf("shadowOpacity", shadowOpacity_).toDouble();
}
Size Layer::presentationShadowOffset() const { return view_.presentationOf("shadowOffset", shadowOffset_).toSize(); }
double Layer::presentationShadowRadius() const { return view_.presentationOf("shadowRadius", shadowRadius_).toDouble(); }
Color Layer::presentationShadowColor() const { return view_.presentationOf("shadowColor", shadowColor_).toColor(); }

// --- View: construction

View::View() = default;

// A new view takes its frame without animation, even inside an animation block.
View::View(const Rect& frame) {
    // The frame is not stored: it is split into a centre and a size. (10, 20, 100, 40) gives the
    // centre (60, 40) and the bounds (0, 0, 100, 40). A negative width or height is turned
    // positive first.
    const Rect f = frame.standardized();
    center_ = f.center();
    bounds_ = Rect(Point(), f.size);
}

// Other owners may keep subviews and recognizers alive after this view is gone, so their plain
// back pointers are cleared here. The subviews get no move hooks for this.
View::~View() {
    AnimationEngine::shared().viewDestroyed(*this);
    for (auto& sub : subviews_) {
        sub->superview_ = nullptr;
        sub->setWindowRecursive(nullptr);
    }
    for (auto& recognizer : gestureRecognizers_) recognizer->view_ = nullptr;
}

// --- Geometry

Rect View::frame() const {
    // Under a transform the frame is the box around the transformed bounds. A 100 × 50 view
    // centred on (100, 100) and turned by 90° has the frame (75, 50, 50, 100).
    const Size s = bounds_.size;
    if (transform_.isIdentity()) return {center_.x - s.width / 2, center_.y - s.height / 2, s.width, s.height};
    return Rect(-s.width / 2, -s.height / 2, s.width, s.height).applying(transform_).offsetBy(center_.x, center_.y);
}

// The bounds keep their origin, so setting the frame of a scrolled view does not move its content.
// The size goes into the bounds untransformed; with the identity transform, frame() reads back the
// rectangle given here.
void View::setFrame(const Rect& frame) {
    affinity_.check("View::setFrame");
    const Rect f = frame.standardized();
    setCenter(f.center());
    setBounds(Rect(bounds_.origin, f.size));
}

// The area is marked on both sides of the change: first where the view was, then where it is now.
// A change of origin alone, as in scrolling, needs no new layout, so the sizes are compared before
// bounds_ changes.
void View::setBounds(const Rect& bounds) {
    affinity_.check("View::setBounds");
    if (bounds == bounds_) return;
    const bool sizeChanged = bounds.size != bounds_.size;
    invalidateOnScreen();
    changeAnimatable("bounds", bounds_, bounds);
    if (sizeChanged) boundsSizeChanged();
    invalidateOnScreen();
}

// Moving a view changes neither its size nor its subviews' places in it, so no layout is asked
// for.
void View::setCenter(Point center) {
    affinity_.check("View::setCenter");
    if (center == center_) return;
    invalidateOnScreen();
    changeAnimatable("position", center_, center);
    invalidateOnScreen();
}

void View::setTransform(const AffineTransform& transform) {
    if (transform == transform_) return;
    invalidateOnScreen();
    changeAnimatable("transform", transform_, transform);
    invalidateOnScreen();
}

void View::boundsSizeChanged() {
    setNeedsLayout();
    // A superview that is laying out its subviews has already taken their sizes into account.
    if (superview_ && !superview_->inLayout_) superview_->setNeedsLayout();
    // A view that may draw something drops its kept image here, so that drawRect runs again for
    // the new size instead of the old picture being reused.
    if (contentMode_ == ContentMode::Redraw || !drawsNothing_) contentValid_ = false;
}

// One mark after the change is enough, since visualExtent does not depend on alpha: the area is
// the same before and after.
void View::setAlpha(double alpha) {
    if (alpha == alpha_) return;
    changeAnimatable("opacity", alpha_, alpha);
    invalidateOnScreen();
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    invalidateOnScreen();
}

// Clipping decides whether the subtree counts in visualExtent. Marking before and after covers
// subviews that stick out, both when they vanish and when they appear.
void View::setClipsToBounds(bool clips) {
    if (clips == clipsToBounds_) return;
    invalidateOnScreen();
    clipsToBounds_ = clips;
    invalidateOnScreen();
}

void View::setBackgroundColor(std::optional<Color> color) {
    if (color == backgroundColor_) return;
    // A missing colour animates as clear.
    const Color before = presentationBackgroundColor().value_or(Color::clearColor());
    // The model keeps a missing colour as missing; just the pair of values handed to the engine
    // has clear in its place. `before` is the colour shown now, so a change made during an
    // animation goes on from what is on screen.
    backgroundColor_ = color;
    animatableChanged("backgroundColor", before, color.value_or(Color::clearColor()));
    invalidateOnScreen();
}

Color View::tintColor() const { return inheritedTintColor(); }

// The nearest colour set on the view or an ancestor wins, with system blue when none is set.
Color View::inheritedTintColor() const {
    for (const View* v = this; v; v = v->superview_) {
        if (v->tintColor_) return *v->tintColor_;
    }
    return Color::systemBlueColor();
}

void View::setTintColor(std::optional<Color> color) {
    if (color == tintColor_) return;
    const Color before = inheritedTintColor();
    tintColor_ = color;
    // Setting a colour always notifies. Taking one away notifies just when the inherited colour
    // that now shows through differs from the one removed.
    if (inheritedTintColor() != before || color) tintChangedRecursive();
}

// Stops at a subview with a tint of its own, because what that subview and those below it inherit
// has not changed.
void View::tintChangedRecursive() {
    tintColorDidChange();
    for (auto& sub : subviews_) {
        if (!sub->tintColor_) sub->tintChangedRecursive();
    }
}

void View::setContentMode(ContentMode mode) {
    if (mode == contentMode_) return;
    contentMode_ = mode;
    setNeedsDisplay();
}

// Looks at the view itself first, then depth first from the back subview to the front one, so with
// duplicate tags the first in that order is returned.
View* View::viewWithTag(long tag) {
    if (tag_ == tag) return this;
    for (auto& sub : subviews_) {
        if (View* found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

// The keys are not the member names: the centre animates as "position" and alpha as "opacity".
// These must agree with the setters above and with setModelValue.
Rect View::presentationBounds() const { return presentationOf("bounds", bounds_).toRect(); }
Point View::presentationCenter() const { return presentationOf("position", center_).toPoint(); }
AffineTransform View::presentationTransform() const { return presentationOf("transform", transform_).toTransform(); }
double View::presentationAlpha() const { return presentationOf("opacity", alpha_).toDouble(); }

// Works like frame(), but with the size, centre and transform shown at this moment.
Rect View::presentationFrame() const {
    const Size s = presentationBounds().size;
    const Point c = presentationCenter();
    const AffineTransform t = presentationTransform();
    if (t.isIdentity()) return {c.x - s.width / 2, c.y - s.height / 2, s.width, s.height};
    return Rect(-s.width / 2, -s.height / 2, s.width, s.height).applying(t).offsetBy(c.x, c.y);
}

// The list is searched first so that a view without a background animation returns its optional
// unchanged. Going through presentationOf in that case would turn "no colour" into clear.
std::optional<Color> View::presentationBackgroundColor() const {
    for (const auto& a : animations_) {
        if (a->key == "backgroundColor") return presentationOf("backgroundColor", Color::clearColor()).toColor();
    }
    return backgroundColor_;
}

// The first animation with the key decides. While it runs, its value at the current time is shown.
AnimValue View::presentationOf(const char* key, const AnimValue& model) const {
    if (animations_.empty()) return model;
    const double now = Clock::current().monotonic();
    for (const auto& a : animations_) {
        if (a->key == key) {
            if (!a->isFinishedAt(now)) return a->valueAt(now);
            // An animation can be past its end and still be in the list. One that ends at its
            // start shows its first segment's starting value then; otherwise the model value
            // applies.
            return a->endsAtStart() && !a->segments.empty() ? a->segments.front().from : model;
        }
    }
    return model;
}

void View::animatableChanged(const char* key, const AnimValue& before, const AnimValue& after) {
    AnimationEngine::shared().propertyChanged(*this, key, before, after);
}

// A new key is stored without animation, as there is no earlier value to start from. Later changes
// start from the value shown now. The view is redrawn at once only for keys that
// needsDisplayForKey accepts.
void View::setAnimatableValue(const std::string& key, const AnimValue& value) {
    for (auto& [k, v] : customValues_) {
        if (k == key) {
            if (v == value) return;
            const AnimValue before = presentationOf(key.c_str(), v);
            v = value;
            animatableChanged(key.c_str(), before, value);
            if (needsDisplayForKey(key)) setNeedsDisplay();
            return;
        }
    }
    customValues_.emplace_back(key, value);
    if (needsDisplayForKey(key)) setNeedsDisplay();
}

// Turns a key and a plain value into a call of the matching setter, so equality checks,
// invalidation and layout requests run as for a direct call. Keys not listed here are kept as
// custom values.
void View::setModelValue(const std::string& key, const AnimValue& value) {
    if (key == "position") {
        setCenter(value.toPoint());
    } else if (key == "bounds") {
        setBounds(value.toRect());
    } else if (key == "opacity") {
        setAlpha(value.toDouble());
    } else if (key == "transform") {
        setTransform(value.toTransform());
    } else if (key == "backgroundColor") {
        const Color c = value.toColor();
        // A missing background animates as clear, so clear must lead back to "missing": with no
        // colour set, a value of alpha 0 stays std::nullopt. When a colour was set, the same value
        // is stored as a real clear colour.
        setBackgroundColor(c.alpha > 0 || backgroundColor_ ? std::optional<Color>(c) : std::nullopt);
    } else if (key == "cornerRadius") {
        layer_.setCornerRadius(value.toDouble());
    } else if (key == "borderWidth") {
        layer_.setBorderWidth(value.toDouble());
    } else if (key == "borderColor") {
        layer_.setBorderColor(value.toColor());
    } else if (key == "shadowOpacity") {
        layer_.setShadowOpacity(value.toDouble());
    } else if (key == "shadowOffset") {
        layer_.setShadowOffset(value.toSize());
    } else if (key == "shadowRadius") {
        layer_.setShadowRadius(value.toDouble());
    } else if (key == "shadowColor") {
        layer_.setShadowColor(value.toColor());
    } else {
        setAnimatableValue(key, value);
    }
}

// An unknown key gives a default AnimValue, so callers cannot tell it from a stored value that
// equals the default.
AnimValue View::animatableValue(const std::string& key) const {
    for (const auto& [k, v] : customValues_) {
        if (k == key) return v;
    }
    return {};
}

AnimValue View::presentationValue(const std::string& key) const {
    return presentationOf(key.c_str(), animatableValue(key));
}

void View::addAnimation(const BasicAnimation& animation) {
    affinity_.check("View::addAnimation");
    AnimationEngine::shared().addExplicitAnimation(*this, animation);
}

// The loop relies on each call taking an entry out of animations_, which is why it asks for index
// 0 each time instead of counting up.
void View::removeAllAnimations() {
    while (!animations_.empty()) AnimationEngine::shared().removeAnimation(*this, 0, false);
}

std::vector<std::string> View::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& a : animations_) keys.push_back(a->key);
    return keys;
}

// --- Hierarchy

bool View::isDescendantOf(const View* view) const {
    // A view counts as its own descendant. A null argument gives false, since the walk ends before
    // it compares against null.
    for (const View* v = this; v; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

void View::addSubview(std::shared_ptr<View> view) {
    if (!view) return;
    // An index equal to the list's size means "in front". For a view that is already a subview,
    // attach clamps the index after taking the view out, so adding it again brings it to the
    // front.
    attach(std::move(view), subviews_.size());
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
    if (!view) return;
    attach(std::move(view), index);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
    if (!view) return;
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    // A sibling that is not a subview here puts the view in front; insertSubviewBelow puts it at
    // the back in that case.
    if (it == subviews_.end()) return addSubview(std::move(view));
    std::size_t index = static_cast<std::size_t>(it - subviews_.begin()) + 1;
    // Moving a view that sits below the sibling shifts the sibling down by one.
    if (view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        // attach takes the view out before it inserts, so the index must count without it. With
        // [A, B, C], moving A above B computes 2, lowers it to 1, and gives [B, A, C].
        if (own < it) --index;
    }
    attach(std::move(view), index);
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
    if (!view) return;
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    if (it == subviews_.end()) return insertSubview(std::move(view), 0);
    std::size_t index = static_cast<std::size_t>(it - subviews_.begin());
    if (view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        // The same correction as in insertSubviewAbove: with [A, B, C], moving A below C starts
        // from 2, becomes 1, and gives [B, A, C].
        if (own < it) --index;
    }
    attach(std::move(view), index);
}

void View::attach(std::shared_ptr<View> view, std::size_t index) {
    affinity_.check("View::addSubview");
    // A view cannot contain itself or one of its ancestors.
    if (view.get() == this || isDescendantOf(view.get())) return;
    if (view->superview_ == this) {
        // Reordering among siblings: no move hooks.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        subviews_.erase(it);
        // The index is clamped after the erase, when the list is one shorter, so an index meant as
        // "at the end" stays valid.
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
        view->invalidateOnScreen();
        return;
    }
    // The old tint has to be read before the view leaves its old superview, because it may be
    // inherited through that chain. It is compared again at the end of the move.
    const Color tintBefore = view->inheritedTintColor();
    Window* newWindow = window_;
    const bool windowChanges = view->window_ != newWindow;
    // The "will" hooks run while the view still has its old superview and window, the "did" hooks
    // after both are in place. Subclasses can thus look at the old state in the first and the new
    // one in the second.
    view->willMoveToSuperview(this);
    if (windowChanges) view->notifyWillMoveToWindow(newWindow);
    // Taken from the old superview without the view being told of a move to nowhere: it sees one
    // move, from the old place to the new. The shared pointer held here keeps it alive between the
    // two lists.
    if (view->superview_) view->detachFromSuperview(false);
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    view->superview_ = this;
    if (windowChanges) {
        // The whole subtree gets its window before the first didMoveToWindow runs, so the hooks
        // find window_ already set on the views below too.
        view->setWindowRecursive(newWindow);
        view->notifyDidMoveToWindow();
    }
    view->didMoveToSuperview();
    didAddSubview(view.get());
    setNeedsLayout();
    view->setNeedsLayout();
    // A view with its own tint is unaffected by the move. For the rest, notification is needed
    // just when the new chain yields another colour than the old one.
    if (!view->tintColor_ && view->inheritedTintColor() != tintBefore) view->tintChangedRecursive();
    view->invalidateOnScreen();
}

// Unlinks the two views and asks the parent for layout, but leaves window_ and the view's own move
// hooks to the caller.
void View::detachFromSuperview(bool /*notify*/) {
    View* parent = superview_;
    if (!parent) return;
    // Must come before the unlinking: the place on screen is worked out by walking up superview_,
    // and is reported to window_.
    invalidateOnScreen();
    parent->willRemoveSubview(this);
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(), [&](auto& s) { return s.get() == this; });
    if (it != parent->subviews_.end()) parent->subviews_.erase(it);
    superview_ = nullptr;
    parent->setNeedsLayout();
}

void View::removeFromSuperview() {
    affinity_.check("View::removeFromSuperview");
    if (!superview_) return;
    // The parent's list may hold the last reference, and the erase would then destroy this view in
    // the middle of the method. shared_from_this requires that the view is owned by a shared_ptr.
    auto keep = shared_from_this();
    // A Window is its own window wherever it sits, so taking it out of a superview changes no
    // window_ and sends no window hooks.
    const bool windowChanges = window_ != nullptr && dynamic_cast<Window*>(this) == nullptr;
    willMoveToSuperview(nullptr);
    if (windowChanges) notifyWillMoveToWindow(nullptr);
    detachFromSuperview(true);
    if (windowChanges) {
        setWindowRecursive(nullptr);
        notifyDidMoveToWindow();
    }
    didMoveToSuperview();
}

// The end of the list is the front. The copied pointer keeps the view alive while it is out of the
// list. This is a reordering, so there are no move hooks and no layout.
void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    auto v = *it;
    subviews_.erase(it);
    subviews_.push_back(v);
    v->invalidateOnScreen();
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    auto v = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), v);
    v->invalidateOnScreen();
}

// An index out of range makes the call do nothing. Both views are marked, since either may now
// cover the other.
void View::exchangeSubviews(std::size_t index1, std::size_t index2) {
    if (index1 >= subviews_.size() || index2 >= subviews_.size()) return;
    std::swap(subviews_[index1], subviews_[index2]);
    subviews_[index1]->invalidateOnScreen();
    subviews_[index2]->invalidateOnScreen();
}

void View::setWindowRecursive(Window* window) {
    // A Window replaces the argument by itself, so its subtree belongs to it whatever the caller
    // passes, null included.
    if (dynamic_cast<Window*>(this)) window = static_cast<Window*>(this);
    window_ = window;
    for (auto& sub : subviews_) sub->setWindowRecursive(window);
}

void View::notifyWillMoveToWindow(Window* window) {
    willMoveToWindow(window);
    for (auto& sub : subviews_) sub->notifyWillMoveToWindow(window);
}

void View::notifyDidMoveToWindow() {
    didMoveToWindow();
    if (viewDelegate_) viewDelegate_->viewDelegateDidMoveToWindow();
    // Iterates over a copy, because a hook may add or remove subviews and so invalidate iterators
    // of the list itself.
    auto subs = subviews_;
    for (auto& sub : subs) sub->notifyDidMoveToWindow();
}

// --- Layout

// Nothing by default; a view with a flexbox layout applies it itself (applyLayoutPreservingOrigin).
void View::layoutSubviews() {}

// Sets the flag on this view alone. layoutIfNeeded goes through the whole subtree and so finds it
// without the ancestors being marked.
void View::setNeedsLayout() { needsLayout_ = true; }

void View::layoutIfNeeded() {
    affinity_.check("View::layoutIfNeeded");
    if (needsLayout_) {
        // Cleared before the work, so that a setNeedsLayout made during layoutSubviews is kept for
        // the next pass instead of being wiped out at the end.
        needsLayout_ = false;
        // While this is set, subviews resized by layoutSubviews do not mark this view again in
        // boundsSizeChanged. Without it, each layout that resizes a subview would ask for another.
        inLayout_ = true;
        if (viewDelegate_) viewDelegate_->viewDelegateWillLayout();
        layoutSubviews();
        if (viewDelegate_) viewDelegate_->viewDelegateDidLayout();
        inLayout_ = false;
    }
    // The subviews are visited even when this view needed no layout, since one of them may. The
    // copy also keeps them alive should a layout hook remove them.
    auto subs = subviews_;
    for (auto& sub : subs) sub->layoutIfNeeded();
}

Size View::sizeThatFits(Size /*size*/) const { return bounds_.size; }

// The origin of the frame stays where it is, so the centre moves by half the change in size.
void View::sizeToFit() {
    const Size s = sizeThatFits(bounds_.size);
    const Rect f = frame();
    setFrame(Rect(f.origin, s));
}

// --- Drawing

void View::drawRect(const Rect& /*rect*/) { drawRectCalledBase_ = true; }

// Nothing is drawn here: the kept image is marked as out of date and the area as dirty, and
// drawContent renders again when the view is next drawn.
void View::setNeedsDisplay() {
    contentValid_ = false;
    invalidateOnScreen();
}

void View::setNeedsDisplayInRect(const Rect& /*rect*/) {
    // The content is kept as one image: any part redraws all of it.
    setNeedsDisplay();
}

namespace {

// How far a view's shadow reaches beyond what it draws.
double shadowReach(const Layer& layer) {
    // Both the model and the shown opacity must be zero for the reach to be zero, so a shadow
    // fading in or out still counts.
    if (layer.shadowOpacity() <= 0 && layer.presentationShadowOpacity() <= 0) return 0;
    const Size o = layer.presentationShadowOffset();
    // One distance serves for the four sides, so the offset is added whatever its direction. An
    // offset of (0, 4) with radius 10 gives 0 + 4 + 15 + 1 = 20.
    return std::abs(o.width) + std::abs(o.height) + 1.5 * std::max(0.0, layer.presentationShadowRadius()) + 1;
}

// The rectangle a view and its unclipped subtree cover, in the view's bounds coordinates
// (values shown now).
Rect visualExtent(const View& view) {
    Rect extent = view.presentationBounds();
    const double reach = shadowReach(view.layer());
    // With clipping on, nothing below can show outside the bounds and the recursion stops here.
    // Otherwise each visible subview's extent, its own shadow included, is added.
    if (!view.clipsToBounds()) {
        for (const auto& sub : view.subviews()) {
            if (sub->isHidden()) continue;
            Rect subExtent = visualExtent(*sub);
            // Into this view's bounds coordinates through the subview's frame transform.
            const Rect b = sub->presentationBounds();
            AffineTransform t = AffineTransform::translation(-b.origin.x - b.size.width / 2, -b.origin.y - b.size.height / 2)
                                    .concatenating(sub->presentationTransform())
                                    .concatenating(AffineTransform::translation(sub->presentationCenter().x,
                                                                                sub->presentationCenter().y));
            extent = extent.unionWith(subExtent.applying(t));
        }
    }
    // A negative inset enlarges. The reach is applied after the union because the shadow may
    // follow the subviews as well as the bounds.
    return reach > 0 ? extent.insetBy(-reach, -reach) : extent;
}

// Whether the rectangle's edges fall on whole device pixels at the scale.
bool onWholePixels(const Rect& rect, double scale) {
    // The tolerance absorbs floating-point error in the product. An edge at 10.5 is whole at scale
    // 2 (21 pixels) but not at scale 3 (31.5).
    auto whole = [&](double v) { return std::abs(v * scale - std::round(v * scale)) < 1e-6; };
    return whole(rect.minX()) && whole(rect.minY()) && whole(rect.maxX()) && whole(rect.maxY());
}

Path roundedPath(const Rect& rect, double radius, unsigned corners) {
    if (radius <= 0 || corners == 0) return Path::rect(rect);
    if (corners == RectCorner::All) return Path::roundedRect(rect, radius);
    return Path::roundedRect(rect, corners, Size(radius, radius));
}

}  // namespace

void View::invalidateOnScreen() {
    if (!window_) return;
    if (hidden_ && !superview_) return;
    // Where it is shown now: through the values shown, not the model.
    AffineTransform toRoot;
    // Stops below the window, whose own bounds are the space that dirty rectangles are given in.
    for (const View* v = this; v && !dynamic_cast<const Window*>(v); v = v->superview_) {
        toRoot = toRoot.concatenating(v->toSuperviewTransform(true));
    }
    const Rect onScreen = visualExtent(*this).applying(toRoot);
    window_->addDirtyRect(onScreen);
    // The area marked last time is added too. Without it, a view that moved or shrank would leave
    // its old pixels on screen.
    if (!lastOnScreen_.isNull()) window_->addDirtyRect(lastOnScreen_);
    lastOnScreen_ = onScreen;
}

AffineTransform View::toSuperviewTransform(bool presentation) const {
    const Rect b = presentation ? presentationBounds() : bounds_;
    const Point c = presentation ? presentationCenter() : center_;
    const AffineTransform t = presentation ? presentationTransform() : transform_;
    // Moves the centre of the bounds to zero, applies the transform around it, then moves it to
    // the view's centre. With bounds (0, 30, 100, 100) and the centre (50, 50), the point (0, 30)
    // becomes (-50, -50) and then (0, 0): the origin of the bounds acts as a scroll offset.
    AffineTransform m = AffineTransform::translation(-b.origin.x - b.size.width / 2, -b.origin.y - b.size.height / 2);
    if (!t.isIdentity()) m = m.concatenating(t);
    return m.concatenating(AffineTransform::translation(c.x, c.y));
}

namespace {

// The longest side, in points, of the image a view keeps of its content: twice the screen's
// longer side. A larger view keeps only the part around what is drawn of it.
double keptContentExtent() {
    const Size screen = Screen::mainScreen().bounds().size;
    // The 1.0 keeps the extent above zero even for an empty screen; drawContent's tile loops
    // advance by it and would not end otherwise.
    return 2 * std::max({screen.width, screen.height, 1.0});
}

// Along one axis of the bounds [low, high): the stretch kept around the visible [from, to), at most
// `extent` long (the whole axis when it is no longer), its ends on whole pixels from `low`.
std::pair<double, double> keptStretch(double low, double high, double from, double to, double extent, double scale) {
    if (high - low <= extent) return {low, high};
    const double centre = (from + to) / 2;
    // Centred on the visible part, then pushed back inside the axis. For an axis of 0 to 5000 and
    // an extent of 1600, visible 2000 to 2800 keeps 1600 to 3200, visible 0 to 800 keeps 0 to
    // 1600, and visible 4200 to 5000 keeps 3400 to 5000.
    const double end = std::min(high, std::max(low, centre - extent / 2) + extent);
    const double start = std::max(low, end - extent);
    // The start rounds down and the end rounds up, so the visible part stays covered. The 1e-9
    // stops an edge that is whole but for rounding error from moving out by another pixel.
    return {low + std::floor((start - low) * scale + 1e-9) / scale,
            std::min(high, low + std::ceil((end - low) * scale - 1e-9) / scale)};
}

}  // namespace

void View::drawContent(GraphicsContext& context, const Rect& bounds) {
    if (drawsNothing_) return;
    // Content that has just changed is drawn straight into the context once, without making an
    // image. contentValid_ stays false, so a later draw that finds contentDrawnStraight_ set goes
    // on to the kept image below.
    if (!contentValid_ && !contentDrawnStraight_ && drawsOpaqueContent() && !bounds.size.isEmpty() &&
        context.compositesPlainly() && context.isPixelAlignedTranslation() && onWholePixels(bounds, context.scale())) {
        // Opaque pixels on whole pixels come out the same drawn here as through an image.
        contentDrawnStraight_ = true;
        content_ = Image();
        context.save();
        // An image would cut off what drawRect paints outside the bounds, so the direct way has to
        // clip to give the same result.
        context.clipToRect(bounds);
        drawRectCalledBase_ = false;
        pushGraphicsContext(context);
        drawRect(bounds);
        popGraphicsContext();
        context.restore();
        // The base drawRect sets drawRectCalledBase_, which marks a class that draws nothing of
        // its own. An override must therefore not call the base method, or its view is treated as
        // having no content from then on.
        if (drawRectCalledBase_) drawsNothing_ = true;
        return;
    }
    const double scale = context.scale();
    // Used in place of the scale for the divisions below, which must not divide by zero.
    const double pixels = scale > 0 ? scale : 1;
    const double extent = keptContentExtent();
    const Rect whole(Point(), bounds.size);
    if (bounds.size.width <= extent && bounds.size.height <= extent) {
        prepareContent(scale, bounds, whole, whole);
        if (!drawsNothing_ && !content_.isNull()) context.drawImage(content_, bounds);
        return;
    }
    // Larger than the screen: only what is visible (and a margin around it) is drawn and kept.
    const Rect visible = context.clipBoundingBox().intersection(bounds);
    if (visible.isEmpty()) return;
    // From here on positions count from the view's corner and not from the bounds' origin;
    // contentPart_ is kept in the same terms.
    const Rect needed = visible.offsetBy(-bounds.origin.x, -bounds.origin.y);
    const auto [x0, x1] = keptStretch(0, bounds.size.width, needed.minX(), needed.maxX(), extent, pixels);
    const auto [y0, y1] = keptStretch(0, bounds.size.height, needed.minY(), needed.maxY(), extent, pixels);
    const Rect part(x0, y0, x1 - x0, y1 - y0);
    // Holds as long as the visible part fits in the kept stretch on both axes. If it is longer on
    // either, the stretch cannot contain it and the tiles below take over.
    if (part.contains(needed)) {
        prepareContent(scale, bounds, needed, part);
        if (!drawsNothing_ && !content_.isNull())
            context.drawImage(content_, contentPart_.offsetBy(bounds.origin.x, bounds.origin.y));
        return;
    }
    // More is visible than one kept image may hold (a picture of the whole view): drawn in tiles
    // of that size, one at a time, none kept.
    const double left = std::floor(needed.minX() * pixels + 1e-9) / pixels;
    const double top = std::floor(needed.minY() * pixels + 1e-9) / pixels;
    for (double y = top; y < needed.maxY(); y += extent) {
        for (double x = left; x < needed.maxX(); x += extent) {
            // Cut to the view, so the last tile in a row or column may be smaller. With 5000
            // points visible from 0 and an extent of 1600, the tiles start at 0, 1600, 3200 and
            // 4800, the last being 200 long.
            const Rect tile = Rect(x, y, extent, extent).intersection(whole);
            if (tile.isEmpty()) continue;
            const Rect area = tile.offsetBy(bounds.origin.x, bounds.origin.y);
            const Image image = renderContent(scale, area);
            // The first tile may reveal that the view draws nothing, which makes the other tiles
            // pointless.
            if (drawsNothing_) return;
            if (!image.isNull()) context.drawImage(image, area);
        }
    }
}

void View::prepareContent(double scale, const Rect& bounds, const Rect& needed, const Rect& part) {
    if (drawsNothing_) return;
    // The kept part may be larger than what is needed now, so scrolling within it reuses the image
    // without calling drawRect.
    const bool covers = contentPart_ == needed || contentPart_.contains(needed);
    if (contentValid_ && contentSize_ == bounds.size && contentScale_ == scale && covers) return;
    // Set before rendering, so that a setNeedsDisplay made inside drawRect clears it again and
    // leads to another drawing.
    contentValid_ = true;
    contentSize_ = bounds.size;
    contentScale_ = scale;
    contentPart_ = part;
    content_ = Image();
    // An empty part has no pixels to render. It stays recorded as valid with a null image, which
    // drawContent skips.
    if (part.size.isEmpty()) return;
    content_ = renderContent(scale, part.offsetBy(bounds.origin.x, bounds.origin.y));
}

Image View::renderContent(double scale, const Rect& area) {
    drawRectCalledBase_ = false;
    // The context makes its pixels at the first drawing: a view that draws nothing costs none.
    ImageContext image(area.size, false, scale);
    // Puts the corner of the area at the corner of the image, so drawRect works in bounds
    // coordinates whichever part is asked for. A large view may be asked for several different
    // parts.
    image.context().translate(-area.origin.x, -area.origin.y);
    pushGraphicsContext(image.context());
    drawRect(area);
    popGraphicsContext();
    if (drawRectCalledBase_) {
        // The view draws nothing of its own: never ask again.
        drawsNothing_ = true;
        return Image();
    }
    // An override that ran without drawing gives a null image, but drawsNothing_ stays unset, as
    // it may draw the next time.
    return image.hasDrawn() ? image.image() : Image();
}

void View::drawLayerBody(GraphicsContext& context, const Rect& b, double alpha) {
    const Rect local(b.origin, b.size);
    const double radius = layer_.presentationCornerRadius();
    const unsigned corners = layer_.maskedCorners();

    // The background is filled before the clip below, so it takes its rounded shape by itself,
    // also in views that do not clip.
    if (auto bg = presentationBackgroundColor(); bg && bg->alpha > 0) {
        context.setFillColor(*bg);
        if (radius > 0) {
            context.fillPath(roundedPath(local, radius, corners));
        } else {
            context.fillRect(local);
        }
    }

    const bool clip = clipsToBounds_;
    if (clip) {
        // The clip covers the content and the subviews. It is undone before the border, which must
        // lie on top of the subviews and needs no clip.
        context.save();
        if (radius > 0) {
            context.clip(roundedPath(local, radius, corners));
        } else {
            context.clipToRect(local);
        }
    }
    drawContent(context, local);

    std::vector<View*> order;
    order.reserve(subviews_.size());
    bool zOrdered = false;
    for (auto& sub : subviews_) {
        order.push_back(sub.get());
        if (sub->layer_.zPosition_ != 0) zOrdered = true;
    }
    // Sorted just when some subview has a z position other than 0. The sort must be stable so that
    // equal ones keep their list order: z positions 0, 5, 0 draw as first, third, second.
    if (zOrdered) {
        std::stable_sort(order.begin(), order.end(),
                         [](View* a, View* c) { return a->layer_.zPosition_ < c->layer_.zPosition_; });
    }
    // Taken after the clip was applied, so subviews outside a clipping view's bounds are skipped
    // as well.
    const Rect visible = context.clipBoundingBox();
    for (View* sub : order) {
        if (sub->hidden_) continue;
        // Skip what lies outside the region drawn (dirty-region drawing).
        const Rect extent = visualExtent(*sub).applying(sub->toSuperviewTransform(true));
        if (!extent.intersects(visible)) continue;
        sub->drawHierarchy(context);
    }
    if (clip) context.restore();

    const double borderWidth = layer_.presentationBorderWidth();
    if (borderWidth > 0) {
        const Color color = layer_.presentationBorderColor();
        if (color.alpha > 0) {
            context.setStrokeColor(color);
            context.setLineWidth(borderWidth);
            // A stroke lies half on each side of its path. Moving the path in by half the width
            // keeps the border inside the bounds: with width 2 and radius 10 the path is 1 point
            // in with radius 9, and the outer edge keeps radius 10.
            const Rect inner = local.insetBy(borderWidth / 2, borderWidth / 2);
            context.strokePath(roundedPath(inner, std::max(0.0, radius - borderWidth / 2), corners));
        }
    }
    (void)alpha;
}

void View::drawHierarchy(GraphicsContext& context) {
    if (hidden_) return;
    const double alpha = std::clamp(presentationAlpha(), 0.0, 1.0);
    // Below 0.01 the whole subtree is skipped. hitTest uses the same limit, but on the model
    // alpha, while this is the alpha shown now.
    if (alpha < 0.01) return;
    const Rect b = presentationBounds();

    context.save();
    // From here on the context is in this view's bounds coordinates, which the mask, shadow and
    // body code below expect.
    context.concat(toSuperviewTransform(true));

    // The mask clips everything the layer draws, its shadow included.
    const LayerMask& mask = layer_.mask();
    if (mask.kind == LayerMask::Kind::Shape) {
        // The mask's path is measured from the corner of the bounds, so the origin is moved there
        // for the clip and back again afterwards.
        context.translate(b.origin.x, b.origin.y);
        context.clip(mask.path);
        context.translate(-b.origin.x, -b.origin.y);
    } else if (mask.kind == LayerMask::Kind::View) {
        // The mask view's frame is in the masked view's bounds, from their corner.
        context.clipToMask(b, [&](GraphicsContext& c) {
            c.translate(b.origin.x, b.origin.y);
            mask.view->drawHierarchy(c);
        });
    } else if (mask.kind == LayerMask::Kind::Gradient) {
        // The gradient may be applied to parts of the view separately, so that method draws the
        // effects and the body itself, and this branch must not fall through to the call below.
        drawThroughGradientMask(context, b, alpha);
        context.restore();
        return;
    }
    drawLayerWithEffects(context, b, alpha);
    context.restore();
}

void View::drawLayerWithEffects(GraphicsContext& context, const Rect& b, double alpha) {
    const double shadowOpacity = layer_.presentationShadowOpacity();
    const Color shadowColor = layer_.presentationShadowColor();
    const bool shadow = shadowOpacity > 0 && shadowColor.alpha > 0;
    // The two alphas multiply: a colour of alpha 0.5 with shadow opacity 0.4 fills with 0.2.
    const Color shadowFill = shadowColor.withAlpha(shadowColor.alpha * std::min(1.0, shadowOpacity));

    // Several overlapping things under one alpha have to be composed first and faded together, or
    // the background would show through the subviews. A view with a single thing to draw skips the
    // cost of the extra layer.
    const bool needsGroup = alpha < 1 && (!subviews_.empty() || (!drawsNothing_ && backgroundColor_));
    // A shadow of a known shape is drawn from a kept image; otherwise it follows what is drawn.
    const std::optional<Path> shape = shadow ? shadowShape(b) : std::nullopt;
    if ((shadow && !shape) || needsGroup) {
        // Transparency layers are limited to what the view covers.
        const double reach = shadowReach(layer_);
        context.clipToRect(visualExtent(*this).insetBy(-reach, -reach));
    }
    // Set before the layer begins, so that the alpha applies to the group as a whole and not to
    // each thing inside it.
    if (alpha < 1) context.setAlpha(alpha);
    if (needsGroup) context.beginTransparencyLayer();

    if (shape) {
        drawShadowImage(context, *shape, layer_.presentationShadowRadius(), shadowFill, layer_.presentationShadowOffset());
        drawLayerBody(context, b, alpha);
    } else if (shadow) {
        // The body is gathered in a layer while the shadow is set, so the shadow is cast by the
        // outline of everything together and not by each element onto the one beneath.
        context.save();
        context.setShadow(layer_.presentationShadowOffset(), layer_.presentationShadowRadius(), shadowFill);
        context.beginTransparencyLayer();
        drawLayerBody(context, b, alpha);
        context.endTransparencyLayer();
        context.restore();
    } else {
        drawLayerBody(context, b, alpha);
    }

    if (needsGroup) context.endTransparencyLayer();
}

namespace {

// Where the alpha of a mask gradient is 1 along its line (0 at its start, 1 at its end; the end
// colours go on beyond either end): the longest run of opaque stops. Nothing when no run of them
// spans a part of the line.
std::optional<std::pair<double, double>> opaqueSpanOfGradient(const Gradient& gradient) {
    const std::size_t n = gradient.colors.size();
    if (n == 0) return std::nullopt;
    std::vector<std::pair<double, double>> stops;  // location, alpha
    for (std::size_t i = 0; i < n; ++i) {
        // Locations are used when there is one for each colour; otherwise the stops are spread
        // evenly, three colours lying at 0, 0.5 and 1.
        const double at = gradient.locations.size() == n ? std::clamp(gradient.locations[i], 0.0, 1.0)
                                                          : (n == 1 ? 0.0 : double(i) / double(n - 1));
        stops.emplace_back(at, gradient.colors[i].alpha);
    }
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& c) { return a.first < c.first; });
    // The gradient's colour table has a step of about 1/1024 of the line: a margin of a few steps
    // keeps every pixel counted as opaque here at alpha 1 in the table.
    constexpr double kMargin = 3.0 / 1024;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    std::optional<std::pair<double, double>> best;
    for (std::size_t i = 0; i < n;) {
        if (stops[i].second < 1) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < n && stops[j + 1].second >= 1) ++j;
        // A run that includes the first or last stop goes on without end on that side. Alphas of
        // 0, 1, 1 at 0, 0.1 and 1 give a span from about 0.1029 to infinity.
        const double from = i == 0 ? -kInfinity : stops[i].first + kMargin;
        const double to = j == n - 1 ? kInfinity : stops[j].first - kMargin;
        // A single opaque stop in the middle is dropped here, since the margins put its start
        // after its end. Of two endless runs the first is kept, as infinity is not greater than
        // infinity.
        if (from < to && (!best || to - from > best->second - best->first)) best = std::make_pair(from, to);
        i = j + 1;
    }
    return best;
}

}  // namespace

// A gradient along one axis is opaque over a band of the view: that part is drawn straight into
// the context, and only the parts that fade (a strip at an edge, typically) go through a masked
// layer. Otherwise the whole view does.
void View::drawThroughGradientMask(GraphicsContext& context, const Rect& b, double alpha) {
    const LayerMask& mask = layer_.mask();
    // The mask's points are fractions of the bounds. In bounds (0, 100, 200, 400), the start (0.5,
    // 0) lies at (100, 100).
    const Point start(b.minX() + mask.startPoint.x * b.width(), b.minY() + mask.startPoint.y * b.height());
    const Point end(b.minX() + mask.endPoint.x * b.width(), b.minY() + mask.endPoint.y * b.height());
    // Each part runs the whole layer drawing again under a different clip, so the pieces add up to
    // one picture.
    const auto drawPart = [&](const Rect& part, bool masked) {
        if (part.isEmpty()) return;
        context.save();
        if (masked) {
            context.clipToLinearGradient(part, mask.gradient, start, end,
                                         GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
        } else {
            context.clipToRect(part);
        }
        drawLayerWithEffects(context, b, alpha);
        context.restore();
    };

    // A slanted gradient has no opaque band parallel to an edge, and one with equal ends has no
    // direction; neither counts as vertical or horizontal, and the whole view is masked.
    const bool vertical = start.x == end.x && start.y != end.y;
    const bool horizontal = start.y == end.y && start.x != end.x;
    // A shadow that follows what is drawn cannot be drawn in parts; the parts meet on whole pixels.
    const bool followingShadow = layer_.presentationShadowOpacity() > 0 && !shadowShape(b);
    const auto span = opaqueSpanOfGradient(mask.gradient);
    if (!span || !(vertical || horizontal) || followingShadow || !context.isPixelAlignedTranslation()) {
        drawPart(b, true);
        return;
    }
    // The opaque band along the axis, in bounds coordinates, shrunk to whole device pixels.
    const double from = vertical ? start.y : start.x, to = vertical ? end.y : end.x;
    const double low = vertical ? b.minY() : b.minX(), high = vertical ? b.maxY() : b.maxX();
    // An endless side of the span ends at the edge of the bounds in the gradient's direction. When
    // the gradient runs backwards, plus infinity therefore means the low edge.
    auto along = [&](double t) { return std::isinf(t) ? ((t > 0) == (to > from) ? high : low) : from + t * (to - from); };
    // Sorted, because a backward gradient swaps the ends, and clamped, because the gradient's
    // points may lie outside the bounds.
    double bandLow = std::clamp(std::min(along(span->first), along(span->second)), low, high);
    double bandHigh = std::clamp(std::max(along(span->first), along(span->second)), low, high);
    const double scale = context.scale() > 0 ? context.scale() : 1;
    const double offset = vertical ? context.ctm().ty : context.ctm().tx;
    // Rounded inwards on the device's pixel grid, hence the context's offset, so no fading pixel
    // lands in the part drawn unmasked. For a 400-point view at scale 2 with no offset, 41.17
    // becomes 41.5. Ends that lie on the bounds are left alone.
    if (bandLow > low) bandLow = std::ceil((bandLow + offset) * scale - 1e-9) / scale - offset;
    if (bandHigh < high) bandHigh = std::floor((bandHigh + offset) * scale + 1e-9) / scale - offset;
    // When rounding leaves no opaque pixel, the whole view goes through the mask as one part.
    if (!(bandHigh > bandLow)) {
        drawPart(b, true);
        return;
    }
    auto part = [&](double lowEdge, double highEdge) {
        return vertical ? Rect(b.minX(), lowEdge, b.width(), highEdge - lowEdge)
                        : Rect(lowEdge, b.minY(), highEdge - lowEdge, b.height());
    };
    // For a fade at one edge, one of the outer parts is empty, and drawPart skips it.
    drawPart(part(low, bandLow), true);
    drawPart(part(bandLow, bandHigh), false);
    drawPart(part(bandHigh, high), true);
}

// Gives the outline of the shadow when it can be known without drawing. std::nullopt tells the
// callers that the shadow has to follow the drawn pixels.
std::optional<Path> View::shadowShape(const Rect& b) const {
    if (const auto& path = layer_.shadowPath()) {
        // A copy, since the path is moved by the bounds' origin: a shadow path is given from the
        // corner of the bounds.
        Path p = *path;
        p.applyTransform(AffineTransform::translation(b.origin.x, b.origin.y));
        return p;
    }
    // An opaque background holding everything drawn casts the shadow of the background's shape.
    // The view's own content is drawn into its bounds and counts as inside (only the corners of a
    // rounded, unclipped view could differ).
    const auto bg = presentationBackgroundColor();
    if (!bg || bg->alpha < 1 || layer_.mask().kind != LayerMask::Kind::None) {
        return std::nullopt;
    }
    const double radius = layer_.presentationCornerRadius();
    if (!clipsToBounds_) {
        // Inside the rounded rectangle: the bounds less (1 - 1/√2) of the radius on every side.
        const double inset = radius > 0 ? radius * (1 - std::numbers::sqrt2 / 2) : 0;
        const Rect inner = b.insetBy(inset, inset);
        for (const auto& sub : subviews_) {
            if (sub->hidden_) continue;
            const Rect extent = visualExtent(*sub).applying(sub->toSuperviewTransform(true));
            // One visible subview reaching outside is enough, as its part would cast a shadow
            // beyond the background. Its own shadow counts in the extent.
            if (!inner.contains(extent)) return std::nullopt;
        }
    }
    return radius > 0 ? roundedPath(b, radius, layer_.maskedCorners()) : Path::rect(b);
}

namespace {

// Shadows of recent shapes, shared by views of the same shape (cells, cards), most recent last.
std::vector<std::shared_ptr<const View::ShadowCache>>& recentShadows() {
    // The entries are shared and const: a view holding one keeps it alive after it has left the
    // list, and none can be changed under another view.
    static std::vector<std::shared_ptr<const View::ShadowCache>> list;
    return list;
}
constexpr std::size_t kRecentShadows = 32;

}  // namespace

void View::drawShadowImage(GraphicsContext& context, const Path& path, double blur, const Color& color, Size offset) {
    const double scale = context.scale();
    // The offset is left out of the comparison because it just moves the finished image when it is
    // drawn. Animating the offset therefore reuses the same image.
    auto matches = [&](const ShadowCache& c) {
        return c.blur == blur && c.color == color && c.scale == scale && c.path == path;
    };
    // The view's own entry is tried first, then the shared list, and an image is rendered only
    // when both fail.
    if (!shadowCache_ || !matches(*shadowCache_)) {
        auto& recent = recentShadows();
        auto it = std::find_if(recent.begin(), recent.end(), [&](auto& c) { return matches(*c); });
        if (it != recent.end()) {
            shadowCache_ = *it;
        } else {
            auto cache = std::make_shared<ShadowCache>();
            cache->path = path;
            cache->blur = blur;
            cache->color = color;
            cache->scale = scale;
            // The same reach as in shadowReach without the offset. A path 100 wide with blur 10
            // gets 16 on each side, so 132 in all.
            const double reach = 1.5 * std::max(0.0, blur) + 1;
            cache->rect = path.bounds().insetBy(-reach, -reach).integral();
            // The shadow alone: the shape is drawn beside the image, its shadow offset into it.
            const double away = cache->rect.size.width + 16;
            cache->image = kelvra::renderImage(cache->rect.size, scale, false, [&](GraphicsContext& c) {
                // The shape is moved left by more than the image's width and its shadow thrown
                // back by the same distance. At a width of 132 both are 148, so the shape falls
                // outside the image and its shadow exactly in place.
                c.translate(-cache->rect.origin.x - away, -cache->rect.origin.y);
                c.setShadow(Size(away, 0), blur, color);
                c.setFillColor(color);
                c.fillPath(path);
            });
            // The entry that was added first goes first; finding an entry again does not move it.
            if (recent.size() >= kRecentShadows) recent.erase(recent.begin());
            recent.push_back(cache);
            shadowCache_ = std::move(cache);
        }
    }
    context.drawImage(shadowCache_->image, shadowCache_->rect.offsetBy(offset.width, offset.height));
}

Image View::snapshotImage(double scale) {
    const Rect b = bounds_;
    return kelvra::renderImage(b.size, scale, false, [&](GraphicsContext& c) {
        // Draw at the view's own bounds: undo the frame transform, then put the bounds' origin (a
        // scroll view's offset) at the image's corner.
        c.translate(-b.origin.x, -b.origin.y);
        // drawHierarchy begins by applying this same transform, so its inverse cancels it. Hidden
        // and alpha still count: a hidden view gives an image with nothing drawn in it.
        c.concat(toSuperviewTransform(true).inverted());
        drawHierarchy(c);
    });
}

// --- Coordinates

AffineTransform View::transformToRoot() const {
    AffineTransform m;
    for (const View* v = this; v; v = v->superview_) {
        // The window's bounds are the root space.
        if (dynamic_cast<const Window*>(v)) break;
        // Uses model values, so conversions give the place a view is animating to, unlike
        // invalidateOnScreen, which needs the place shown now. Without a window above, the root is
        // the space in which the topmost view's frame lies.
        m = m.concatenating(v->toSuperviewTransform(false));
    }
    return m;
}

// Goes up to the root space and down again into the other view. A null view means the root space
// itself, here and in the three conversions below.
Point View::convertPointToView(Point point, const View* view) const {
    Point p = point.applying(transformToRoot());
    if (view) p = p.applying(view->transformToRoot().inverted());
    return p;
}

Point View::convertPointFromView(Point point, const View* view) const {
    Point p = view ? point.applying(view->transformToRoot()) : point;
    return p.applying(transformToRoot().inverted());
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
    AffineTransform m = transformToRoot();
    if (view) m = m.concatenating(view->transformToRoot().inverted());
    return rect.applying(m);
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const {
    AffineTransform m = view ? view->transformToRoot() : AffineTransform();
    m = m.concatenating(transformToRoot().inverted());
    return rect.applying(m);
}

// --- Hit-testing

View* View::hitTest(Point point, const Event* event) {
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    for (const auto& a : animations_) {
        // One running animation that does not allow interaction is enough to refuse touches for
        // this view and everything in it.
        if (!a->allowUserInteraction) return nullptr;
    }
    // Subviews are asked after this test, so one that sticks out of the bounds is not hit there
    // unless pointInside is overridden.
    if (!pointInside(point, event)) return nullptr;
    // From the end of the list, which is the front, so the topmost of overlapping subviews is
    // asked first. The view itself is the answer when none of them takes the point.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* sub = it->get();
        const Point p = point.applying(sub->toSuperviewTransform(false).inverted());
        if (View* hit = sub->hitTest(p, event)) return hit;
    }
    return this;
}

bool View::pointInside(Point point, const Event* /*event*/) const { return bounds_.contains(point); }

Responder* View::nextResponder() const {
    // A view delegate takes the superview's place in the chain, so getting from there to the
    // superview is up to the delegate's own nextResponder.
    if (viewDelegate_) return viewDelegate_;
    return superview_;
}

EdgeInsets View::safeAreaInsets() const {
    EdgeInsets insets;
    if (const auto* window = dynamic_cast<const Window*>(this)) {
        insets = window->screenSafeAreaInsets();
    } else if (superview_) {
        // The part of the superview's unsafe margins that this view's frame overlaps.
        const EdgeInsets outer = superview_->safeAreaInsets();
        const Rect sb = superview_->bounds();
        const Rect f = frame();
        const double safeTop = sb.minY() + outer.top, safeBottom = sb.maxY() - outer.bottom;
        const double safeLeft = sb.minX() + outer.left, safeRight = sb.maxX() - outer.right;
        // How far the unsafe margin reaches into this view, at most its height. With 50 unsafe
        // points at the top of the superview, a view at y = 20 that is 100 high gets 30, and one
        // at y = 0 that is 20 high gets 20.
        insets.top = std::clamp(safeTop - f.minY(), 0.0, std::max(0.0, f.size.height));
        insets.bottom = std::clamp(f.maxY() - safeBottom, 0.0, std::max(0.0, f.size.height));
        insets.left = std::clamp(safeLeft - f.minX(), 0.0, std::max(0.0, f.size.width));
        insets.right = std::clamp(f.maxX() - safeRight, 0.0, std::max(0.0, f.size.width));
    }
    if (viewDelegate_) {
        const EdgeInsets overlay = viewDelegate_->safeAreaOverlayInsets();
        const EdgeInsets extra = viewDelegate_->additionalSafeAreaInsets();
        // An overlay covers the same margin, so the larger of the two counts, while the additional
        // inset is added on top. An inset of 30 with an overlay of 64 and 8 extra gives 72.
        insets.top = std::max(insets.top, overlay.top) + extra.top;
        insets.left = std::max(insets.left, overlay.left) + extra.left;
        insets.bottom = std::max(insets.bottom, overlay.bottom) + extra.bottom;
        insets.right = std::max(insets.right, overlay.right) + extra.right;
    }
    return insets;
}

bool View::gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer) return;
    if (recognizer->view_ == this) return;
    // A recognizer belongs to one view at a time. The shared pointer passed in keeps it alive
    // while the old view lets go of it.
    if (recognizer->view_) recognizer->view_->removeGestureRecognizer(recognizer.get());
    recognizer->view_ = this;
    gestureRecognizers_.push_back(std::move(recognizer));
}

// The back pointer is cleared before the erase, which may release the last reference and destroy
// the recognizer.
void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
    auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                           [&](auto& r) { return r.get() == recognizer; });
    if (it == gestureRecognizers_.end()) return;
    (*it)->view_ = nullptr;
    gestureRecognizers_.erase(it);
}

// --- Flexbox

YogaLayout& View::yoga() {
    // Made on first use, so views without flexbox layout carry no layout object. isYogaEnabled
    // asks without making one.
    if (!yoga_) yoga_ = std::make_unique<YogaLayout>(*this);
    return *yoga_;
}

bool View::isYogaEnabled() const { return yoga_ && yoga_->isEnabled(); }

std::ostream& operator<<(std::ostream& os, const View& view) {
    return os << view.debugName() << "(" << view.frame() << ")";
}

}  // namespace kelvra

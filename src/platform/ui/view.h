#pragma once
// The retained view tree, as the phone's toolkit has it: views with a frame in their superview's
// coordinates, a bounds rectangle of their own, a centre and a transform about that centre,
// opacity, visibility, clipping, colours, layer properties (corners, border, shadow, mask,
// z-order), manual layout, hit-testing, coordinate conversion and drawing.
//
// Views are held by std::shared_ptr: a superview owns its subviews; a view knows its superview
// and its window without owning them. Every call belongs to the main thread (debug builds check).
//
// Model and presentation: setters change the model value at once (what getters, layout,
// conversion and hit-testing read). Inside an animation block (animation.h) a change also starts
// an animation from the value shown now; `presentation...()` getters and drawing read the value
// shown at the clock's current moment.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/thread_check.h"
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"
#include "platform/ui/animatable.h"

namespace kelvra {

class View;
class Window;
class Touch;
class Event;
class GestureRecognizer;
class YogaLayout;
struct PropertyAnimation;
struct BasicAnimation;

using TouchSet = std::vector<Touch*>;

// Receives touches; unhandled touches go to the next responder (a view's superview).
// A turn of the mouse wheel (or a trackpad scroll) over a view. `delta` is how far the content
// should move under the pointer, in points: positive y scrolls towards the end (the content offset
// grows), as a finger dragging upwards would.
struct ScrollWheelEvent {
    Point location;  // window coordinates
    Point delta;
    double timestamp = 0;
};

// Receives touches and wheel turns (keys: responder.h); what a responder does not handle goes to the next
// responder (a view's view controller, else its superview).
class Responder {
public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }
    virtual void touchesBegan(const TouchSet& touches, const Event* event);
    virtual void touchesMoved(const TouchSet& touches, const Event* event);
    virtual void touchesEnded(const TouchSet& touches, const Event* event);
    virtual void touchesCancelled(const TouchSet& touches, const Event* event);
    // A wheel turn over the responder; returns whether it was used (the default passes it on).
    virtual bool scrollWheel(const ScrollWheelEvent& event);
};

// The object that manages a view (its view controller): told around the view's own layout, asked
// for the insets it adds to the view's safe area, and next in the responder chain after the view.
class ViewDelegate : public Responder {
public:
    virtual void viewDelegateWillLayout() {}
    virtual void viewDelegateDidLayout() {}
    // The view entered or left a window.
    virtual void viewDelegateDidMoveToWindow() {}
    // Insets that cover the view at least (e.g. a navigation bar over it), in its bounds.
    virtual EdgeInsets safeAreaOverlayInsets() const { return {}; }
    // Insets added on top of the safe area the view would have.
    virtual EdgeInsets additionalSafeAreaInsets() const { return {}; }
};

// What a layer's mask is made of: a filled path, the alpha of a linear gradient, or the alpha of
// what another view draws (a label gives its glyphs). Coordinates are the masked view's bounds.
struct LayerMask {
    enum class Kind { None, Shape, Gradient, View };
    Kind kind = Kind::None;
    Path path;
    Gradient gradient;
    // Gradient line in unit coordinates of the bounds (0, 0 top left; 1, 1 bottom right).
    Point startPoint = Point(0.5, 0);
    Point endPoint = Point(0.5, 1);
    std::shared_ptr<View> view;

    static LayerMask shape(Path path);
    static LayerMask linearGradient(Gradient gradient, Point startPoint = Point(0.5, 0), Point endPoint = Point(0.5, 1));
    static LayerMask ofView(std::shared_ptr<View> view);
};

// The layer behind a view: its look beyond the view's own properties. Reached as view.layer().
// Animatable values (corner radius, border width and colour, shadow opacity, offset, radius and
// colour) animate inside animation blocks like the view's own properties.
class Layer {
public:
    explicit Layer(View& view) : view_(view) {}

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    // Which corners the radius rounds (RectCorner bits; all by default).
    unsigned maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(unsigned corners);
    // Clips sublayers and content to the (rounded) bounds: the view's clipsToBounds.
    bool masksToBounds() const;
    void setMasksToBounds(bool masks);

    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    Color borderColor() const { return borderColor_; }
    void setBorderColor(const Color& color);

    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(const Color& color);
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius);
    // The shadow's shape in bounds coordinates; without one the shadow follows what is drawn.
    const std::optional<Path>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<Path> path);

    const LayerMask& mask() const { return mask_; }
    void setMask(LayerMask mask);

    // Siblings draw in increasing z-position, subview order breaking ties.
    double zPosition() const { return zPosition_; }
    void setZPosition(double z);

    // How fast time runs for the animations of this view and its subviews, relative to the
    // superview's (1 by default; 2 runs them twice as fast). The speeds of the ancestors multiply;
    // an animation takes the speeds in force when it is added. 0 or less is taken as 1.
    double speed() const { return speed_; }
    void setSpeed(double speed) { speed_ = speed > 0 ? speed : 1; }

    // opacity and backgroundColor are the view's alpha and background colour.
    double opacity() const;
    void setOpacity(double opacity);

    // Values shown now (see View).
    double presentationCornerRadius() const;
    double presentationBorderWidth() const;
    Color presentationBorderColor() const;
    double presentationShadowOpacity() const;
    Size presentationShadowOffset() const;
    double presentationShadowRadius() const;
    Color presentationShadowColor() const;

private:
    friend class View;
    View& view_;
    double cornerRadius_ = 0;
    unsigned maskedCorners_ = RectCorner::All;
    double borderWidth_ = 0;
    Color borderColor_ = Color::blackColor();
    Color shadowColor_ = Color::blackColor();
    double shadowOpacity_ = 0;
    Size shadowOffset_ = Size(0, -3);
    double shadowRadius_ = 3;
    std::optional<Path> shadowPath_;
    LayerMask mask_;
    double zPosition_ = 0;
    double speed_ = 1;
};

class View : public Responder, public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    template <class T = View, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // --- Geometry (model values).
    // The frame is the bounding box of the bounds transformed about the centre, in the
    // superview's coordinates. Setting it sets the centre and the bounds size.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    // --- Look.
    // The alpha, background and tint setters, the tint getter and addSubview are virtual: a view
    // that wraps another may pass them on (its own values then stay as they are; View::setAlpha and
    // the like reach them). Everything else here is the view's own.
    double alpha() const { return alpha_; }
    virtual void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    // Nothing: no background (clear).
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::optional<Color> color);
    // The own tint colour when set, else the superview's, else the system blue. Subviews inherit
    // the view's own (or inherited) tint, whatever an override answers here.
    virtual Color tintColor() const;
    virtual void setTintColor(std::optional<Color> color);
    // Called on the view and its subtree whenever the tint it inherits or sets changes.
    virtual void tintColorDidChange() {}
    enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
                             TopLeft, TopRight, BottomLeft, BottomRight };
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    // The first view with this tag in the subtree, the view itself first (depth first).
    View* viewWithTag(long tag);
    Layer& layer() { return layer_; }
    const Layer& layer() const { return layer_; }

    // --- Values shown now (animations in flight included).
    Rect presentationBounds() const;
    Point presentationCenter() const;
    AffineTransform presentationTransform() const;
    Rect presentationFrame() const;
    double presentationAlpha() const;
    std::optional<Color> presentationBackgroundColor() const;

    // --- Hierarchy. Adding a view that has a superview moves it.
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    Window* window() const { return window_; }
    virtual void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(std::size_t index1, std::size_t index2);
    bool isDescendantOf(const View* view) const;
    std::shared_ptr<View> sharedFromThis() { return shared_from_this(); }

    // Hooks of a move: the new superview or window (nullptr when leaving).
    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* /*subview*/) {}
    virtual void willRemoveSubview(View* /*subview*/) {}

    // --- Layout.
    virtual void layoutSubviews();
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view when it needs it, then its subviews.
    void layoutIfNeeded();
    // The size the view would like within `size`; the current bounds size by default.
    virtual Size sizeThatFits(Size size) const;
    // Resizes the view to sizeThatFits(bounds size), keeping its origin.
    void sizeToFit();
    // The flexbox layout of the view (made on first use; not enabled until told).
    YogaLayout& yoga();
    bool isYogaEnabled() const;
    YogaLayout* existingYoga() const { return yoga_.get(); }

    // --- Drawing.
    // Draws the view's own content in bounds coordinates into currentGraphicsContext(); the
    // content is kept until setNeedsDisplay (or a change of the bounds size).
    virtual void drawRect(const Rect& rect);
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const Rect& rect);
    // Draws the view and its subtree with the values shown now into `context`, whose current
    // transform maps the superview's coordinates (the view's frame) to the device.
    void drawHierarchy(GraphicsContext& context);
    // An image of the view and its subtree at its bounds size (scale 0: the screen's).
    Image snapshotImage(double scale = 0);

    // --- Coordinates (model values). nullptr means the root of the tree (the window).
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;
    // Bounds coordinates to the root's.
    AffineTransform transformToRoot() const;

    // --- Hit-testing. The deepest view under the point (bounds coordinates) that takes touches:
    // hidden views, views of alpha below 0.01 and views without user interaction are skipped with
    // their subtrees; subviews are tried front to back. Override pointInside to widen or narrow the
    // touch area (a hit slop).
    virtual View* hitTest(Point point, const Event* event);
    virtual bool pointInside(Point point, const Event* event) const;

    Responder* nextResponder() const override;

    // --- Safe area: the part of the bounds not covered by the screen's edges (status bar, home
    // indicator) or by bars of the view controllers above the view, as insets of the bounds.
    EdgeInsets safeAreaInsets() const;
    // The view controller (or other manager) of this view; nullptr for a plain view.
    ViewDelegate* viewDelegate() const { return viewDelegate_; }
    void setViewDelegate(ViewDelegate* delegate) { viewDelegate_ = delegate; }

    // --- Gesture recognisers (gesture_recognizer.h).
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
    // Asked before a recogniser attached to this view or to an ancestor begins; false fails it.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer);

    // --- Custom animatable values: a subclass keeps a number (or point, colour...) that
    // animates like a built-in property; drawing reads presentationValue.
    void setAnimatableValue(const std::string& key, const AnimValue& value);
    AnimValue animatableValue(const std::string& key) const;
    AnimValue presentationValue(const std::string& key) const;
    // Sets the model value of any animatable key ("position", "bounds", "opacity", "transform",
    // "backgroundColor", the layer's keys, custom keys) as the setters do.
    void setModelValue(const std::string& key, const AnimValue& value);
    // Keys whose animation redraws the view on every frame.
    virtual bool needsDisplayForKey(const std::string& /*key*/) const { return false; }
    // Adds an explicit animation of one property (animation.h); the model value stays as it is.
    void addAnimation(const BasicAnimation& animation);
    // Whether any animation runs on the view, and removing them all (their completions get false).
    bool hasAnimations() const { return !animations_.empty(); }
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;

    // The blurred shadow of a known shape, kept while shape, blur, colour and scale stay (shared
    // by views of the same shape).
    struct ShadowCache {
        Path path;
        double blur = 0;
        Color color;
        double scale = 0;
        Rect rect;
        Image image;
    };

    // Debug description: "View(frame)".
    virtual std::string debugName() const { return "View"; }

protected:
    // Sets an animatable model value and starts an animation when inside an animation block.
    template <class T>
    void changeAnimatable(const char* key, T& field, const T& value) {
        AnimValue before = presentationOf(key, AnimValue(field));
        field = value;
        animatableChanged(key, before, AnimValue(value));
    }
    // Marks the content for redrawing when the layer's content depends on the value.
    void invalidateContent() { setNeedsDisplay(); }
    // True when what drawRect draws is opaque and fills the bounds (a screen's background): its
    // first drawing then goes straight into the frame, where it looks the same as through a kept
    // image, and the image is made only when the view is drawn again.
    virtual bool drawsOpaqueContent() const { return false; }
    // The view's content area was changed in a way that needs a redraw on screen (no new content).
    void invalidateOnScreen();

private:
    friend class Layer;
    friend class Window;
    friend class AnimationEngine;
    friend struct PropertyAnimation;

    AnimValue presentationOf(const char* key, const AnimValue& model) const;
    // The tint the view shows and hands down (its own, else its superview's, else the system blue).
    Color inheritedTintColor() const;
    void animatableChanged(const char* key, const AnimValue& before, const AnimValue& after);
    void boundsSizeChanged();
    void setWindowRecursive(Window* window);
    void notifyWillMoveToWindow(Window* window);
    void notifyDidMoveToWindow();
    void tintChangedRecursive();
    void detachFromSuperview(bool notify);
    void attach(std::shared_ptr<View> view, std::size_t index);
    AffineTransform toSuperviewTransform(bool presentation) const;
    void drawContent(GraphicsContext& context, const Rect& bounds);
    // Makes the kept content hold what drawRect draws over `part` (relative to the bounds' origin)
    // unless the kept image is still good and covers `needed`.
    void prepareContent(double scale, const Rect& bounds, const Rect& needed, const Rect& part);
    // What drawRect draws over `area` (bounds coordinates), as an image; none when it draws nothing.
    Image renderContent(double scale, const Rect& area);
    void drawLayerBody(GraphicsContext& context, const Rect& bounds, double alpha);
    // The layer with its shadow and group opacity (inside its mask).
    void drawLayerWithEffects(GraphicsContext& context, const Rect& bounds, double alpha);
    void drawThroughGradientMask(GraphicsContext& context, const Rect& bounds, double alpha);
    std::optional<Path> shadowShape(const Rect& bounds) const;
    void drawShadowImage(GraphicsContext& context, const Path& path, double blur, const Color& color, Size offset);

    ThreadAffinity affinity_;
    Layer layer_{*this};
    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    bool clipsToBounds_ = false;
    bool opaque_ = true;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = true;
    bool inLayout_ = false;
    long tag_ = 0;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    std::optional<Color> backgroundColor_;
    std::optional<Color> tintColor_;
    View* superview_ = nullptr;
    Window* window_ = nullptr;
    ViewDelegate* viewDelegate_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    std::unique_ptr<YogaLayout> yoga_;
    std::vector<std::pair<std::string, AnimValue>> customValues_;

    // Cached content (what drawRect drew) and whether drawRect draws anything at all. A view larger
    // than the screen keeps only a part of its content, `contentPart_` (relative to the bounds'
    // origin); any other view all of it.
    Image content_;
    Size contentSize_;
    Rect contentPart_;
    double contentScale_ = 0;
    bool contentValid_ = false;
    bool drawsNothing_ = false;
    bool drawRectCalledBase_ = false;
    bool contentDrawnStraight_ = false;

    std::vector<std::shared_ptr<PropertyAnimation>> animations_;
    std::shared_ptr<const ShadowCache> shadowCache_;
    // Where the view was last marked on screen (window coordinates), so that leaving it redraws it.
    Rect lastOnScreen_ = Rect::null();
};

std::ostream& operator<<(std::ostream& os, const View& view);

}  // namespace kelvra

/*
 * Shows a push as a banner that slides in under the top bar and leaves again by itself or on a
 * touch. The banner's frame stands still and clips a moving strip, while a transparent shield
 * below it catches touches elsewhere. Adding the banner to a window gives it its size, so that
 * must happen before show() places it, inserts the shield and starts the slide. The timer, the
 * tap, the swipe and the shield all end in hide(), where the first one wins. Delayed steps hold
 * the banner weakly, so they do not keep a removed one alive.
 */
#include "app/alerts/yq_push_view.h"

#include <algorithm>
#include <limits>

#include "app/styles/fonts.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"
#include "platform/geometry/color.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

constexpr double kBannerSideInset = 20;
constexpr double kBannerTitleTop = 27;
constexpr double kBannerLabelGap = 4;

std::shared_ptr<Label> makeBannerLabel(std::optional<Font> font, int lines) {
    auto label = std::make_shared<Label>();
    // Without a font the label keeps its default one.
    if (font) label->setFont(*font);
    label->setTextColor(Color::withWhite(1, 0.9));
    label->setNumberOfLines(lines);
    return label;
}

double bannerLabelHeight(const Label& label, double width) {
    return label.sizeThatFits(Size(width, std::numeric_limits<double>::max())).height;
}

// Lies over the whole window right under a shown banner: a touch (or a wheel turn) that begins
// anywhere but on the banner lands here, hides the banner and ends here, so it never reaches the
// screen below. Once the banner is leaving, touches pass through again.
class PushDismissShield : public View {
public:
    // Weak, because the banner owns the shield through shield_; a strong pointer back would keep
    // both alive for good.
    explicit PushDismissShield(std::weak_ptr<View> banner) : banner_(std::move(banner)) {}

    View* hitTest(Point point, const Event* event) override {
        const auto banner = shownBanner();
        // Returning null makes the search go on to the views below, which is how touches pass once
        // the banner is leaving.
        return banner && !isHidden() && pointInside(point, event) ? this : nullptr;
    }
    void touchesBegan(const TouchSet&, const Event*) override { hideBanner(); }
    void touchesMoved(const TouchSet&, const Event*) override {}
    void touchesEnded(const TouchSet&, const Event*) override {}
    void touchesCancelled(const TouchSet&, const Event*) override {}
    bool scrollWheel(const ScrollWheelEvent&) override {
        hideBanner();
        return true;
    }
    std::string debugName() const override { return "PushDismissShield"; }

private:
    std::shared_ptr<YQPushView> shownBanner() const {
        // The cast holds because show() is the one place that makes a shield, and it passes the
        // banner's own pointer. A banner without a superview counts as gone, even if hide() was
        // not called.
        auto banner = std::static_pointer_cast<YQPushView>(banner_.lock());
        return banner && !banner->isHiding() && banner->superview() ? banner : nullptr;
    }
    void hideBanner() const {
        if (const auto banner = shownBanner()) banner->hide();
    }

private:
    std::weak_ptr<View> banner_;
};

}  // namespace

YQPushView::YQPushView()
    : contentView_(std::make_shared<View>()),
      titleLabel_(makeBannerLabel(ztmBoldFontOfSize(14), 1)),
      bodyLabel_(makeBannerLabel(ztmFontOfSize(14), 4)) {
    // The banner's own frame is the area the strip slides in; it clips the strip, so the strip
    // never passes over the bar above it.
    setClipsToBounds(true);
    contentView_->setBackgroundColor(Color::fromHex(0x071C2A, 0.98));
    contentView_->layer().setCornerRadius(2);
    contentView_->setClipsToBounds(true);
    addSubview(contentView_);
    contentView_->addSubview(titleLabel_);
    contentView_->addSubview(bodyLabel_);
    // The recognisers belong to the banner, so the banner outlives their actions.
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { didTap(); }));
    auto swipe = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer&) { didSwipe(); });
    swipe->setDirection(SwipeGestureRecognizer::Up);
    addGestureRecognizer(swipe);
}

std::shared_ptr<YQPushView> YQPushView::showPushWithTitle(const Text& title, const Text& body,
                                                          std::function<void()> tapBlock) {
    auto view = std::make_shared<YQPushView>();
    view->titleLabel().setText(title.value_or(""));
    view->bodyLabel().setText(body.value_or(""));
    view->setTapBlock(std::move(tapBlock));
    auto& application = Application::shared();
    std::shared_ptr<Window> window;
    if (auto delegate = application.delegate()) window = delegate->window();
    if (!window) window = application.keyWindow();
    showView(view, window);
    // The banner is returned even when no window was found; it is then in no superview and was not
    // shown.
    return view;
}

void YQPushView::showView(const std::shared_ptr<YQPushView>& view, const std::shared_ptr<Window>& window) {
    if (!view || !window) return;
    // addSubview() comes first: it sizes the banner through willMoveToSuperview(), and show()
    // needs the superview for the position and the shield.
    window->addSubview(view);
    view->show();
}

namespace {

// Animates the strip's top to 0 (shown) or to minus its height (above the banner's top edge).
void slideBanner(const std::weak_ptr<View>& weak, double duration, bool shown, std::function<void()> completion) {
    // Only y changes. A strip 80 high goes to -80 when hidden, which lies wholly outside the
    // clipped banner frame, and back to 0 when shown.
    ViewAnimation::animate(
        duration,
        [weak, shown] {
            if (auto self = std::static_pointer_cast<YQPushView>(weak.lock())) {
                auto f = self->contentView().frame();
                f.origin.y = shown ? 0 : -f.size.height;
                self->contentView().setFrame(f);
            }
        },
        [completion = std::move(completion)](bool) { completion(); });
}

// The lowest bottom of the shown navigation bars that start within `top` of the container's top.
void lowerBelowNavigationBars(const View& container, const View& view, double& top) {
    // A hidden or almost transparent view is skipped together with everything inside it.
    if (view.isHidden() || view.alpha() < 0.01) return;
    if (dynamic_cast<const NavigationBar*>(&view)) {
        const Rect frame = view.convertRectToView(view.bounds(), &container);
        // The bar must reach across the current top. With top at 64, a bar from 20 to 116 moves it
        // to 116, while one starting at 300 is ignored. Later bars are compared with the value
        // already lowered.
        if (frame.minY() <= top && frame.maxY() > top && frame.size.width > 0) top = frame.maxY();
        return;
    }
    for (const auto& sub : view.subviews()) lowerBelowNavigationBars(container, *sub, top);
}

}  // namespace

// Starts from the safe area plus one standard bar, so this is the least value even if no bar is
// shown; the search can only move it down. Banners are left out, including the one being placed,
// which is already in the container.
double YQPushView::topInContainer(const View& container) {
    double top = container.safeAreaInsets().top + NavigationBar::kHeight;
    for (const auto& sub : container.subviews()) {
        if (!dynamic_cast<const YQPushView*>(sub.get())) lowerBelowNavigationBars(container, *sub, top);
    }
    return top;
}

void YQPushView::show() {
    std::weak_ptr<View> weak = weak_from_this();
    if (View* parent = superview()) {
        auto f = frame();
        f.origin.y = topInContainer(*parent);
        setFrame(f);
        if (!shield_) shield_ = std::make_shared<PushDismissShield>(weak);
        shield_->setFrame(parent->bounds());
        // Directly below the banner, so the banner still gets its own touches while everything
        // under the shield is covered.
        parent->insertSubviewBelow(shield_, this);
    }
    // The strip gets its height in layoutSubviews(). Without this call a new strip would still be
    // 0 high, would start at 0 instead of above the edge, and would not slide.
    layoutIfNeeded();
    auto content = contentView_->frame();
    content.origin.y = -content.size.height;
    contentView_->setFrame(content);
    slideBanner(weak, kShowDuration, true, [weak] {
        // The visible time counts from the end of the slide. If the banner was hidden meanwhile,
        // this later hide() returns at once.
        dispatchAfter(kVisibleSeconds, MainQueue::shared(), [weak] {
            if (auto self = std::static_pointer_cast<YQPushView>(weak.lock())) self->hide();
        });
    });
}

void YQPushView::hide() {
    if (hiding_) return;
    // Set before the slide starts, so the shield lets touches through during it and further calls
    // do nothing. The flag is not reset, so one banner object serves for one showing.
    hiding_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    slideBanner(weak, kHideDuration, false, [weak] {
        auto self = std::static_pointer_cast<YQPushView>(weak.lock());
        if (!self) return;
        // The shield goes first; willMoveToSuperview() then finds it without a superview and
        // schedules no second removal. The local strong pointer keeps the banner alive until both
        // are out.
        if (self->shield_) self->shield_->removeFromSuperview();
        self->removeFromSuperview();
    });
}

void YQPushView::didTap() {
    hide();
    // Runs right after the slide out has started, without waiting for its end.
    if (tapBlock_) tapBlock_();
}

void YQPushView::didSwipe() { hide(); }

Size YQPushView::sizeThatFits(Size size) const {
    const double width = size.width - 2 * kBannerSideInset;
    // With a title 17 high and a body of 34 this gives 17 + 4 + 34 + 40 = 95; with a body of 17 it
    // gives 78, and the minimum of 80 applies.
    const double needed = bannerLabelHeight(*titleLabel_, width) + kBannerLabelGap + bannerLabelHeight(*bodyLabel_, width) +
                          2 * kBannerSideInset;
    return Size(size.width, std::max(kMinimumHeight, needed));
}

void YQPushView::layoutSubviews() {
    View::layoutSubviews();
    const Size size = bounds().size;
    // The strip keeps its place in a slide; only its size follows the banner's.
    const Rect content = contentView_->frame();
    if (content.size != size) contentView_->setFrame(Rect(0, content.origin.y, size.width, size.height));
    const double width = size.width - 2 * kBannerSideInset;
    const double titleHeight = bannerLabelHeight(*titleLabel_, width);
    titleLabel_->setFrame(Rect(kBannerSideInset, kBannerTitleTop, width, titleHeight));
    // For a title 17 high the body starts at 27 + 17 + 4 = 48. Where the height comes from the
    // labels and not from the minimum, 13 remain below the body.
    bodyLabel_->setFrame(Rect(kBannerSideInset, kBannerTitleTop + titleHeight + kBannerLabelGap, width,
                              bannerLabelHeight(*bodyLabel_, width)));
}

void YQPushView::willMoveToSuperview(View* newSuperview) {
    View::willMoveToSuperview(newSuperview);
    if (!newSuperview) {
        // Taken away by someone else than hide(): the shield goes too, once the removal is over.
        if (auto shield = shield_; shield && shield->superview()) {
            // The block holds the shield strongly, since the banner that owned it may be destroyed
            // before the block runs.
            dispatchAfter(0, MainQueue::shared(), [shield] { shield->removeFromSuperview(); });
        }
        return;
    }
    // Fixes width and height; the top stays 0 until show() moves the banner below the bars.
    setFrame(Rect(0, 0, newSuperview->bounds().size.width, sizeThatFits(newSuperview->bounds().size).height));
}

}  // namespace kelvra

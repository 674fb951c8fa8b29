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
#include "platform/ui/window.h"

namespace kelvra {

namespace {

constexpr double kBannerSideInset = 20;
constexpr double kBannerTitleTop = 27;
constexpr double kBannerLabelGap = 4;

std::shared_ptr<Label> makeBannerLabel(std::optional<Font> font, int lines) {
    auto label = std::make_shared<Label>();
    if (font) label->setFont(*font);
    label->setTextColor(Color::withWhite(1, 0.9));
    label->setNumberOfLines(lines);
    return label;
}

double bannerLabelHeight(const Label& label, double width) {
    return label.sizeThatFits(Size(width, std::numeric_limits<double>::max())).height;
}

}  // namespace

YQPushView::YQPushView()
    : titleLabel_(makeBannerLabel(ztmBoldFontOfSize(14), 1)), bodyLabel_(makeBannerLabel(ztmFontOfSize(14), 4)) {
    setBackgroundColor(Color::fromHex(0x071C2A, 0.98));
    layer().setCornerRadius(2);
    setClipsToBounds(true);
    addSubview(titleLabel_);
    addSubview(bodyLabel_);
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
    return view;
}

void YQPushView::showView(const std::shared_ptr<YQPushView>& view, const std::shared_ptr<Window>& window) {
    if (!view || !window) return;
    window->addSubview(view);
    view->show();
}

namespace {

// Animates the banner's top to 0 (shown) or to minus its height (above the window's top edge).
void slideBanner(const std::weak_ptr<View>& weak, double duration, bool shown, std::function<void()> completion) {
    ViewAnimation::animate(
        duration,
        [weak, shown] {
            if (auto self = weak.lock()) {
                auto f = self->frame();
                f.origin.y = shown ? 0 : -f.size.height;
                self->setFrame(f);
            }
        },
        [completion = std::move(completion)](bool) { completion(); });
}

}  // namespace

void YQPushView::show() {
    auto f = frame();
    f.origin.y = -f.size.height;
    setFrame(f);
    std::weak_ptr<View> weak = weak_from_this();
    slideBanner(weak, kShowDuration, true, [weak] {
        dispatchAfter(kVisibleSeconds, MainQueue::shared(), [weak] {
            if (auto self = std::static_pointer_cast<YQPushView>(weak.lock())) self->hide();
        });
    });
}

void YQPushView::hide() {
    hiding_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    slideBanner(weak, kHideDuration, false, [weak] {
        if (auto self = weak.lock()) self->removeFromSuperview();
    });
}

void YQPushView::didTap() {
    hide();
    if (tapBlock_) tapBlock_();
}

void YQPushView::didSwipe() { hide(); }

View* YQPushView::hitTest(Point point, const Event* event) {
    if (!pointInside(point, event)) {
        if (!hiding_ && superview()) hide();
        return nullptr;
    }
    return View::hitTest(point, event);
}

Size YQPushView::sizeThatFits(Size size) const {
    const double width = size.width - 2 * kBannerSideInset;
    const double needed = bannerLabelHeight(*titleLabel_, width) + kBannerLabelGap + bannerLabelHeight(*bodyLabel_, width) +
                          2 * kBannerSideInset;
    return Size(size.width, std::max(kMinimumHeight, needed));
}

void YQPushView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().size.width - 2 * kBannerSideInset;
    const double titleHeight = bannerLabelHeight(*titleLabel_, width);
    titleLabel_->setFrame(Rect(kBannerSideInset, kBannerTitleTop, width, titleHeight));
    bodyLabel_->setFrame(Rect(kBannerSideInset, kBannerTitleTop + titleHeight + kBannerLabelGap, width,
                              bannerLabelHeight(*bodyLabel_, width)));
}

void YQPushView::willMoveToSuperview(View* newSuperview) {
    View::willMoveToSuperview(newSuperview);
    if (!newSuperview) return;
    setFrame(Rect(0, 0, newSuperview->bounds().size.width, sizeThatFits(newSuperview->bounds().size).height));
}

}  // namespace kelvra

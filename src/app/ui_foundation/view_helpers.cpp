/*
 * Offers helpers for animation, drawing, layout and data walks, and keeps one piece of shared
 * state: a table from a view's address to its running tick. klv_startTickBlock fills an entry, the
 * display link calls klv_tick to run the kept block, and klv_stopTickBlock removes the entry. The
 * link holds the view and the table holds the link, so a started tick has to be stopped before the
 * view can be released.
 */
#include "app/ui_foundation/view_helpers.h"

#include <cmath>
#include <map>
#include <memory>

#include "app/analytics/klv_log.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/display_link.h"
#include "platform/ui/view.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

TimingCurve klv_standardTimingFunction() { return TimingCurve::bezier(0.4, 0.0, 0.2, 1.0); }
TimingCurve klv_decelerateTimingFunction() { return TimingCurve::bezier(0.0, 0.0, 0.2, 1.0); }
TimingCurve klv_accelerateTimingFunction() { return TimingCurve::bezier(0.4, 0.0, 1.0, 1.0); }

// The way back starts in the completion of the way down, whatever flag that reports, so with the
// defaults the whole pulse takes 0.15 + 0.15 = 0.3 s. Both blocks lock the weak reference anew and
// do nothing once the view is gone.
void klv_pulseView(const std::shared_ptr<View>& view, double halfDuration, double scale) {
    std::weak_ptr<View> weak = view;
    ViewAnimation::animateWithCurve(
        halfDuration, 0, klv_standardTimingFunction(),
        [weak, scale] {
            if (auto shown = weak.lock()) shown->setTransform(AffineTransform::scale(scale, scale));
        },
        [weak, halfDuration](bool) {
            ViewAnimation::animateWithCurve(halfDuration, 0, klv_standardTimingFunction(), [weak] {
                if (auto shown = weak.lock()) shown->setTransform(AffineTransform());
            });
        });
}

void klv_animationWithDuration(double duration, const TimingCurve& curve, const AnimationBlock& animations,
                               std::function<void(bool)> completion) {
    ViewAnimation::beginAnimations();
    ViewAnimation::setAnimationDuration(duration);
    Transaction::begin();
    Transaction::setAnimationDuration(duration);
    // Duration, curve and completion are set before the animations run, so that the changes made
    // there start under them. The transaction is opened last and committed first, which keeps it
    // nested in the view block.
    Transaction::setAnimationTimingFunction(curve);
    if (completion) {
        Transaction::setCompletionBlock([completion = std::move(completion)] { completion(true); });
    }
    if (animations) animations();
    Transaction::commit();
    ViewAnimation::commitAnimations();
}

void klv_animationWithDuration(double duration, double delay, const TimingCurve& curve,
                               const AnimationBlock& animations, std::function<void(bool)> completion) {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "start delay %lf", delay);
    // The caller's arguments may be gone when the delay has passed, so the block keeps its own
    // copies; it is mutable because it moves its completion on.
    dispatchAfter(delay, MainQueue::shared(),
                  [duration, curve, animations, completion = std::move(completion)]() mutable {
                      KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "start execute");
                      klv_animationWithDuration(duration, curve, animations, std::move(completion));
                  });
}

namespace {

struct Tick {
    std::function<void()> block;
    std::shared_ptr<DisplayLink> link;
};

// The tick kept beside each view (its "associated objects").
std::map<const View*, Tick>& ticks() {
    static std::map<const View*, Tick> table;
    return table;
}

}  // namespace

void klv_startTickBlock(View& view, std::function<void()> block) {
    if (!block) return;
    // The old link has to be invalidated while the table still holds it, since the new entry
    // overwrites it.
    klv_stopTickBlock(view);
    // The link holds its target: the view stays alive while the tick runs.
    std::shared_ptr<View> strong = view.weak_from_this().lock();
    View* target = &view;
    auto link = DisplayLink::create([strong, target](DisplayLink&) { klv_tick(*target); });
    ticks()[&view] = Tick{std::move(block), link};
    link->addToMainRunLoop();
}

void klv_tick(View& view) {
    auto it = ticks().find(&view);
    if (it == ticks().end() || !it->second.block) return;
    // The block may stop the tick while it runs.
    const std::function<void()> block = it->second.block;
    block();
}

void klv_stopTickBlock(View& view) {
    auto it = ticks().find(&view);
    if (it == ticks().end()) return;
    // Taken out of the table first, so the view already counts as not ticking while its link is
    // invalidated; block and link live on in the local until this function ends.
    Tick tick = std::move(it->second);
    ticks().erase(it);
    if (tick.link) tick.link->invalidate();
}

bool klv_isTicking(const View& view) { return ticks().count(&view) > 0; }

Image klv_snapshot(View& view) {
    const Rect frame = view.frame();
    const Image hierarchy = view.snapshotImage(0);
    return renderImage(view.bounds().size, 0, false, [&](GraphicsContext& c) { c.drawImage(hierarchy, frame); });
}

Size yoga_calculateLayoutWithSize(View& view, Size size) { return view.yoga().calculateLayoutWithSize(size); }

void klvSetPaddingInsets(YogaLayout& layout, const EdgeInsets& insets) {
    layout.setPaddingLeft(static_cast<float>(insets.left));
    layout.setPaddingTop(static_cast<float>(insets.top));
    layout.setPaddingRight(static_cast<float>(insets.right));
    layout.setPaddingBottom(static_cast<float>(insets.bottom));
}

Point klv_ellipsePointForAngle(double angle, Point center, double xRadius, double yRadius) {
    const float a = static_cast<float>(angle);
    // The y axis grows downwards on screen, hence the minus below: an angle of π/2 gives the
    // topmost point, yRadius above the centre.
    return Point(center.x + static_cast<double>(std::cos(a)) * xRadius,
                 center.y - static_cast<double>(std::sin(a)) * yRadius);
}

Path klv_bezierPathWithOvalInRect(const Rect& rect, double startAngle, double endAngle, double angleStep) {
    const Point center(rect.midX(), rect.midY());
    const double rx = rect.width() / 2, ry = rect.height() / 2;
    Path path;
    path.moveTo(klv_ellipsePointForAngle(startAngle, center, rx, ry));
    // A step of zero would never reach the end angle, and a negative one would move away from it.
    if (angleStep > 0) {
        for (int k = 1;; ++k) {
            // Multiplied out from the start angle rather than summed, so rounding does not build
            // up. From 0 to 1 with a step of 0.3 this adds points at 0.3, 0.6 and 0.9 and stops at
            // 1.2.
            const double angle = startAngle + k * angleStep;
            // The negated test also ends the loop when either angle is not a number.
            if (!(angle < endAngle)) break;
            path.lineTo(klv_ellipsePointForAngle(angle, center, rx, ry));
        }
    }
    path.lineTo(klv_ellipsePointForAngle(endAngle, center, rx, ry));
    return path;
}

void klv_enumerateAllIndexPaths(CollectionView& collectionView, const std::function<void(const IndexPath&)>& block) {
    if (!block) return;
    const auto source = collectionView.dataSource();
    if (!source) return;
    const long sections = source->numberOfSections(collectionView);
    for (long section = 0; section < sections; ++section) {
        // The count is asked for when the walk reaches the section. Sections of 2, 0 and 1 items
        // give (0, 0), (1, 0) and (0, 2) as item and section.
        const long items = source->numberOfItemsInSection(collectionView, section);
        for (long item = 0; item < items; ++item) block(IndexPath::forItem(item, section));
    }
}

}  // namespace kelvra

/*
 * Animates the search screen in and out of the transition's container, together with the pressed
 * row while that still exists. animateTransition chooses push or pop by `appearing`, so that flag,
 * windowYOffset and fromView must be set before it is called. Either path puts the views at their
 * start, gives the end state to animateWithCurve, then restores the row and reports to the context
 * in the completion. The animation block captures locals by reference and so must run before the
 * method returns, while the completion holds copies and weak pointers and may run later.
 */
#include "app/main_screen/klv_search_nav_push_pop_animator.h"

#include "app/ui_foundation/view_helpers.h"
#include "platform/ui/animation.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

namespace {

// The row's content: a cell's content view, else the row itself.
View* rowContent(View& row) {
    if (auto* cell = dynamic_cast<CollectionViewCell*>(&row)) return &cell->contentView();
    return &row;
}

}  // namespace

double KLVSearchNavPushPopAnimator::transitionDuration(const TransitionContext*) const { return kDuration; }

void KLVSearchNavPushPopAnimator::animateTransition(TransitionContext& context) {
    if (appearing) {
        p_push(context);
    } else {
        p_pop(context);
    }
}

void KLVSearchNavPushPopAnimator::p_push(TransitionContext& context) {
    // The completion captures this pointer, which keeps the context alive until completeTransition
    // has been called.
    auto ctx = context.shared_from_this();
    View* container = context.containerView();
    View* searchView = context.viewForKey(TransitionKey::To);
    auto to = context.viewControllerForKey(TransitionKey::To);
    Rect final = context.finalFrameForViewController(to.get());
    // An empty final frame gives nothing to animate to, so the container's bounds stand in.
    if (final.isEmpty() && container) final = container->bounds();
    const double statusBarBottom = Screen::mainScreen().statusBarFrame().maxY();

    const auto row = fromView.lock();
    // The animator is reused, so an earlier push's snapshot is dropped first; otherwise a push
    // without a row would show it again.
    snapshotView.reset();
    if (row) {
        fromInWindow = row->convertRectToView(row->bounds(), nullptr);
        // The picture has to be taken before the row's alpha is set to 0 below, or it could come
        // out blank.
        auto snapshot = View::create<ImageView>(row->snapshotImage());
        snapshot->setFrame(container ? container->convertRectFromView(fromInWindow, nullptr) : fromInWindow);
        snapshot->setAlpha(1);
        snapshotView = snapshot;
        row->setAlpha(0);
    }
    if (searchView) {
        Rect start = final;
        // With a final y of 0 and an offset of 164, the screen starts at 164 and rises to 0.
        start.origin.y += windowYOffset;
        searchView->setFrame(start);
        searchView->setAlpha(0);
        if (container) container->addSubview(searchView->sharedFromThis());
    }
    // Added after the search view so that it lies above it; underneath, the incoming screen would
    // cover it while fading in.
    if (snapshotView && container) container->addSubview(snapshotView);

    // Only y changes, so the snapshot keeps its x and size: from 120 to a status bar bottom of 44
    // it rises 76 points. Without a row this rectangle goes unused.
    Rect snapshotEnd = fromInWindow;
    snapshotEnd.origin.y = statusBarBottom;
    if (container) snapshotEnd = container->convertRectFromView(snapshotEnd, nullptr);
    std::weak_ptr<View> weakRow = row;
    auto snapshot = snapshotView;
    ViewAnimation::animateWithCurve(
        kDuration, 0, klv_decelerateTimingFunction(),
        [&] {
            if (searchView) {
                searchView->setFrame(final);
                searchView->setAlpha(1);
            }
            if (snapshot) {
                snapshot->setFrame(snapshotEnd);
                snapshot->setAlpha(0);
            }
        },
        [ctx, weakRow, snapshot](bool) {
            if (auto r = weakRow.lock()) r->setAlpha(1);
            if (snapshot) snapshot->removeFromSuperview();
            ctx->completeTransition(!ctx->transitionWasCancelled());
        });
}

void KLVSearchNavPushPopAnimator::p_pop(TransitionContext& context) {
    auto ctx = context.shared_from_this();
    View* container = context.containerView();
    View* searchView = context.viewForKey(TransitionKey::From);
    View* belowView = context.viewForKey(TransitionKey::To);
    auto from = context.viewControllerForKey(TransitionKey::From);
    auto to = context.viewControllerForKey(TransitionKey::To);

    Rect start = context.initialFrameForViewController(from.get());
    if (start.isEmpty() && container) start = container->bounds();
    if (searchView) searchView->setFrame(start);
    const auto row = fromView.lock();
    // For a cell only the content view is hidden, unlike the push, which hides the whole row.
    if (row) rowContent(*row)->setAlpha(0);
    if (belowView && container) {
        const Rect below = context.finalFrameForViewController(to.get());
        belowView->setFrame(below.isEmpty() ? container->bounds() : below);
        // Index 0 puts the returning screen beneath the search view, which then sinks away over
        // it.
        container->insertSubview(belowView->sharedFromThis(), 0);
    }

    Rect end = start;
    // An offset of 164 moves the screen down by 492 points.
    end.origin.y += 3 * windowYOffset;
    std::weak_ptr<View> weakRow = row;
    std::weak_ptr<View> weakSearch = searchView ? searchView->sharedFromThis() : nullptr;
    ViewAnimation::animateWithCurve(
        kPopDuration, 0, klv_accelerateTimingFunction(),
        [&] {
            if (!searchView) return;
            searchView->setFrame(end);
            searchView->setAlpha(0);
        },
        [ctx, weakRow, weakSearch, start](bool) {
            const bool cancelled = ctx->transitionWasCancelled();
            if (auto s = weakSearch.lock()) {
                // After a cancelled pop the search screen stays, so its frame and alpha go back to
                // their start values.
                if (cancelled) {
                    s->setFrame(start);
                    s->setAlpha(1);
                } else {
                    s->removeFromSuperview();
                }
            }
            if (auto r = weakRow.lock()) {
                // Both alphas are set because the push hides the row and the pop its content; for
                // a row that is not a cell they are the same view.
                r->setAlpha(1);
                rowContent(*r)->setAlpha(1);
            }
            ctx->completeTransition(!cancelled);
        });
}

}  // namespace kelvra

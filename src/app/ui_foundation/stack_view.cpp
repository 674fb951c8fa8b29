/*
 * Computes frames for a list of views along one axis and applies them. Both sizeThatFits and
 * layoutSubviews rely on measureWithSize, which changes no frames itself: it first collects a size
 * per view, then settles the gap and the free space, and finally walks a cursor along the axis.
 * The setters only store a value and request a layout, and do nothing when the value is unchanged.
 */
#include "app/ui_foundation/stack_view.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kelvra {

namespace {

bool isUnbounded(double length) { return length >= DBL_MAX; }

}  // namespace

void KLVStackView::setViews(Views views) {
    // A null list becomes an empty one, so views_ can be dereferenced everywhere without a check.
    if (!views) views = std::make_shared<const std::vector<std::shared_ptr<View>>>();
    // Compares the array objects, not their contents: the same shared array is ignored, while an
    // equal copy is installed again.
    if (views == views_) return;
    // Old views leave before new ones arrive; in the reverse order a view present in both lists
    // would end up detached.
    for (const auto& view : *views_) {
        if (view) view->removeFromSuperview();
    }
    views_ = std::move(views);
    for (const auto& view : *views_) {
        if (view) addSubview(view);
    }
    setNeedsLayout();
}

void KLVStackView::setViews(std::vector<std::shared_ptr<View>> views) {
    setViews(std::make_shared<const std::vector<std::shared_ptr<View>>>(std::move(views)));
}

void KLVStackView::setAxis(std::int64_t axis) {
    if (axis == axis_) return;
    axis_ = axis;
    setNeedsLayout();
}

void KLVStackView::setAlignment(std::int64_t alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    setNeedsLayout();
}

void KLVStackView::setGap(double gap) {
    if (gap == gap_) return;
    gap_ = gap;
    setNeedsLayout();
}

std::vector<KLVStackViewSubviewMeasure> KLVStackView::measureWithSize(Size size) const {
    const auto& views = *views_;
    const std::size_t n = views.size();
    const bool horizontal = axis_ == 0;
    const double W = size.width;
    const double H = size.height;

    double equalWidth = 0;
    if (horizontal && alignment_ == 0 && n > 0 && !isUnbounded(W)) {
        // Fill on a bounded horizontal axis gives all entries the same whole-number width. For a
        // width of 322, a gap of 10 and three views it is floor(302 / 3) = 100; the 22 left over
        // becomes two gaps of 11 below.
        equalWidth = std::floor((W - std::max(gap_ * static_cast<double>(n - 1), 0.0)) / static_cast<double>(n));
        if (!(equalWidth > 0)) equalWidth = 0;
    }

    std::vector<KLVStackViewSubviewMeasure> measures;
    measures.reserve(n);
    double sumWidth = 0;
    double sumHeight = 0;
    std::size_t flexCount = 0;
    for (const auto& view : views) {
        Size s;
        if (sizeForSubview_ && view) s = sizeForSubview_(*view, size);
        // A zero size from the block, or no block, falls back to the view's own fitting size. The
        // width is capped at the proposed one; the height is not.
        if (s.width == 0 && s.height == 0 && view) {
            const Size fit = view->sizeThatFits(size);
            s = Size(std::min(W, fit.width), fit.height);
        }
        if (equalWidth > 0) s.width = equalWidth;
        KLVStackViewSubviewMeasure measure;
        measure.frame = Rect(0, 0, s.width, s.height);
        // Flexible gaps stay out of the sums, so their own sizes do not reduce the free space they
        // share. A null entry is measured as a fixed item and keeps its slot, so indexes match the
        // view list.
        if (dynamic_cast<const KLVStackViewFlexibleGapView*>(view.get())) {
            measure.isFlexibleGap = true;
            ++flexCount;
        } else {
            sumWidth += s.width;
            sumHeight += s.height;
        }
        measures.push_back(measure);
    }
    if (n == 0) return measures;

    // Gaps between the fixed items; none when there is at most one.
    const long gapCount = static_cast<long>(n) - static_cast<long>(flexCount) - 1;
    const double mainExtent = horizontal ? W : H;
    const double remainingMain = mainExtent - (horizontal ? sumWidth : sumHeight);
    double gapValue = 0;
    if (gapCount <= 0) {
        gapValue = 0;
    } else if (alignment_ != 0 || flexCount > 0) {
        gapValue = gap_;
    } else {
        // Fill without flexible gaps spreads the remaining space between the items: two views 20
        // high in a height of 100 get a gap of 60. An unbounded extent has no remainder to spread,
        // so the set gap applies.
        gapValue = isUnbounded(mainExtent) ? gap_ : std::max(remainingMain / static_cast<double>(gapCount), 0.0);
    }
    const double usedGaps = gapValue * static_cast<double>(std::max(gapCount, 0L));
    double free = isUnbounded(mainExtent) ? 0 : std::max(remainingMain - usedGaps, 0.0);

    double start = 0;
    if (alignment_ == 3) start = free / 2;
    if (alignment_ == 4) start = free;
    double flexSize = 0;
    // Flexible gaps take all the free space, which overrides centre and end alignment. With a
    // width of 300, a gap of 10 and start alignment, two views of 50 around one flexible gap leave
    // 300 - 100 - 10 = 190 for it; the second view then runs from 250 to 300.
    if (flexCount > 0) {
        flexSize = free / static_cast<double>(flexCount);
        start = 0;
    }

    const double crossExtent = horizontal ? H : W;
    double cursor = start;
    for (auto& measure : measures) {
        Rect& f = measure.frame;
        const double crossSize = horizontal ? f.size.height : f.size.width;
        // Items are centred across the axis, or placed at 0 when that extent is unbounded and has
        // no middle.
        const double cross = isUnbounded(crossExtent) ? 0 : (crossExtent - crossSize) / 2;
        if (measure.isFlexibleGap) {
            const double main = flexSize - gapValue;
            if (horizontal) {
                f = Rect(cursor - gapValue, cross, main, crossSize);
            } else {
                f = Rect(cross, cursor - gapValue, crossSize, main);
            }
            cursor += flexSize;
        } else {
            if (horizontal) {
                f.origin = Point(cursor, cross);
                cursor += f.size.width + gapValue;
            } else {
                f.origin = Point(cross, cursor);
                cursor += f.size.height + gapValue;
            }
        }
    }
    return measures;
}

Size KLVStackView::sizeThatFits(Size size) const {
    const auto measures = measureWithSize(size);
    // back() needs at least one element, so an empty stack returns early.
    if (measures.empty()) return Size();
    const Rect& last = measures.back().frame;
    return Size(last.maxX(), last.maxY());
}

void KLVStackView::layoutSubviews() {
    View::layoutSubviews();
    // This copy keeps the array alive and unchanged through the loop, even if measuring or setting
    // a frame leads to setViews.
    const Views views = views_;
    const auto measures = measureWithSize(bounds().size);
    for (std::size_t i = 0; i < views->size() && i < measures.size(); ++i) {
        if ((*views)[i]) (*views)[i]->setFrame(measures[i].frame);
    }
}

}  // namespace kelvra

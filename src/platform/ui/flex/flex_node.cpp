/*
 * Computes flexbox frames for a tree of nodes and hands them out. Changes to the tree or a style
 * go through markDirty, which drops the kept results from the node up to its root.
 * calculateLayoutWithSize turns the available size into constraints and enters layoutInternal,
 * which answers from its caches or runs computeLayout; for a container, layoutChildren then calls
 * layoutInternal on the children, first to measure and finally to place them. Positions and sizes
 * stay unrounded until roundLayout derives the frames in a last walk. applyLayout only passes on
 * those frames, so it has to follow a calculation.
 */
#include "platform/ui/flex/flex_node.h"

#include <algorithm>
#include <ostream>

namespace kelvra {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// How far the items of a line may pass its limit before the last one wraps: float noise from
// adding up fractional lengths, not a length anyone would lay out.
constexpr float kLineSlack = 1e-3f;

// NaN must not be stored: it never compares equal to itself, so a setter would see a change on
// every call, and it would spread through the sums of factors.
float sanitizedFactor(float f) { return (std::isnan(f) || f < 0) ? 0.0f : f; }

float sanitizedEdge(float v) { return std::isnan(v) ? 0.0f : v; }

// Rounds a length to the pixel grid of `scale`, half up; lengths within a hair of a grid line
// (float noise from the layout arithmetic) snap to it.
float roundToPixel(float v, float scale) {
    const double scaled = static_cast<double>(v) * scale;
    const double below = std::floor(scaled);
    const double fraction = scaled - below;
    double grid;
    if (fraction < 1e-4) {
        grid = below;
    } else if (fraction > 1 - 1e-4) {
        grid = below + 1;
    } else {
        grid = below + (fraction >= 0.5 ? 1 : 0);
    }
    return static_cast<float>(grid / scale);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const FlexValue& value) {
    switch (value.unit) {
    case FlexUnit::Undefined:
        return os << "undefined";
    case FlexUnit::Auto:
        return os << "auto";
    case FlexUnit::Point:
        break;
    }
    return os << value.value << "pt";
}

std::ostream& operator<<(std::ostream& os, const FlexSize& size) {
    return os << "{" << size.width << " x " << size.height << "}";
}

std::ostream& operator<<(std::ostream& os, const FlexRect& rect) {
    return os << "{" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << "}";
}

FlexSize flexSanitizeMeasurement(FlexSize fitted, float width, FlexMeasureMode widthMode, float height,
                                 FlexMeasureMode heightMode) {
    auto pick = [](float fit, float given, FlexMeasureMode mode) {
        switch (mode) {
        case FlexMeasureMode::Exactly:
            return given;
        case FlexMeasureMode::AtMost:
            return std::min(fit, given);
        case FlexMeasureMode::Undefined:
            break;
        }
        return fit;
    };
    return {pick(fitted.width, width, widthMode), pick(fitted.height, height, heightMode)};
}

// ---------------------------------------------------------------------------------------------
// Tree

FlexNode::~FlexNode() {
    // Detaching comes first so that the parent drops results that still count this node. The
    // children are not owned, so they only lose their parent pointer and live on as roots.
    detachFromParent();
    for (FlexNode* child : children_) {
        child->parent_ = nullptr;
    }
}

void FlexNode::detachFromParent() {
    if (parent_ == nullptr) {
        return;
    }
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // The parent is dirtied while parent_ still points to it. The detached node keeps its own
    // caches, since they depend on its subtree and the constraints, not on where it hangs.
    parent_->markDirty();
    parent_ = nullptr;
}

// The index is read before insertChild detaches the child, so it can be one too large when the
// child is already in this list. With A, B, C, adding A passes 3, which is cut to 2 after the
// removal and gives B, C, A.
void FlexNode::addChild(FlexNode* child) { insertChild(child, children_.size()); }

void FlexNode::insertChild(FlexNode* child, std::size_t index) {
    if (child == nullptr) {
        return;
    }
    // A node cannot become a child of itself or of one of its descendants.
    for (const FlexNode* n = this; n != nullptr; n = n->parent_) {
        // The walk starts at this node, so it catches the node itself as well as its ancestors. A
        // refused child leaves both trees untouched.
        if (n == child) {
            return;
        }
    }
    // The child leaves its old place before the index is applied, so the index counts positions in
    // the list without it. Moving A to index 1 in A, B, C gives B, A, C.
    child->detachFromParent();
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->parent_ = this;
    markDirty();
}

void FlexNode::removeChild(FlexNode* child) {
    if (child != nullptr && child->parent_ == this) {
        child->detachFromParent();
    }
}

void FlexNode::removeAllChildren() {
    if (children_.empty()) {
        return;
    }
    // The pointers are cleared directly instead of through detachFromParent, which would erase
    // from the vector being iterated and dirty the ancestors once per child.
    for (FlexNode* child : children_) {
        child->parent_ = nullptr;
    }
    children_.clear();
    markDirty();
}

void FlexNode::setEnabled(bool enabled) {
    if (enabled_ != enabled) {
        enabled_ = enabled;
        // The dirtying starts at this node but matters for its parent, whose kept layout was
        // computed with the other set of items.
        markDirty();
    }
}

void FlexNode::setIncludedInLayout(bool included) {
    if (included_ != included) {
        included_ = included;
        markDirty();
    }
}

bool FlexNode::isLeaf() const {
    return std::none_of(children_.begin(), children_.end(), [](const FlexNode* c) { return c->participates(); });
}

// ---------------------------------------------------------------------------------------------
// Style

void FlexNode::setFlexDirection(FlexDirection direction) {
    if (style_.direction != direction) {
        style_.direction = direction;
        markDirty();
    }
}

void FlexNode::setJustifyContent(FlexJustify justify) {
    if (style_.justify != justify) {
        style_.justify = justify;
        markDirty();
    }
}

void FlexNode::setAlignItems(FlexAlign align) {
    if (style_.alignItems != align) {
        style_.alignItems = align;
        markDirty();
    }
}

void FlexNode::setAlignSelf(FlexAlign align) {
    if (style_.alignSelf != align) {
        style_.alignSelf = align;
        markDirty();
    }
}

void FlexNode::setFlexWrap(FlexWrap wrap) {
    if (style_.wrap != wrap) {
        style_.wrap = wrap;
        markDirty();
    }
}

void FlexNode::setAlignContent(FlexAlignContent align) {
    if (style_.alignContent != align) {
        style_.alignContent = align;
        markDirty();
    }
}

void FlexNode::setFlexGrow(float grow) {
    // Cleaning comes before the comparison, so setting -1 on a factor of 0 counts as no change and
    // keeps the caches.
    grow = sanitizedFactor(grow);
    if (style_.grow != grow) {
        style_.grow = grow;
        markDirty();
    }
}

void FlexNode::setFlexShrink(float shrink) {
    shrink = sanitizedFactor(shrink);
    if (style_.shrink != shrink) {
        style_.shrink = shrink;
        markDirty();
    }
}

void FlexNode::setStyleValue(FlexValue& slot, FlexValue v) {
    // FlexValue equality looks at the number only for points, so setting an undefined length
    // again, whose number is NaN, is not a change.
    if (!(slot == v)) {
        slot = v;
        markDirty();
    }
}

void FlexNode::setFlexBasis(FlexValue basis) { setStyleValue(style_.basis, basis); }
// Index 0 is the horizontal axis and index 1 the vertical one in every per-axis style array; the
// layout code picks its main and cross lengths by these numbers.
void FlexNode::setWidth(FlexValue width) { setStyleValue(style_.size[0], width); }
void FlexNode::setHeight(FlexValue height) { setStyleValue(style_.size[1], height); }
void FlexNode::setMinWidth(FlexValue width) { setStyleValue(style_.minSize[0], width); }
void FlexNode::setMinHeight(FlexValue height) { setStyleValue(style_.minSize[1], height); }
void FlexNode::setMaxWidth(FlexValue width) { setStyleValue(style_.maxSize[0], width); }
void FlexNode::setMaxHeight(FlexValue height) { setStyleValue(style_.maxSize[1], height); }

void FlexNode::setEdge(float (&edges)[4], Edge edge, float v) {
    v = sanitizedEdge(v);
    if (edges[edge] != v) {
        edges[edge] = v;
        markDirty();
    }
}

void FlexNode::setMarginHorizontal(float v) {
    setMarginLeft(v);
    setMarginRight(v);
}
void FlexNode::setMarginVertical(float v) {
    setMarginTop(v);
    setMarginBottom(v);
}
void FlexNode::setMargin(float v) {
    setMarginHorizontal(v);
    setMarginVertical(v);
}
void FlexNode::setPaddingHorizontal(float v) {
    setPaddingLeft(v);
    setPaddingRight(v);
}
void FlexNode::setPaddingVertical(float v) {
    setPaddingTop(v);
    setPaddingBottom(v);
}
void FlexNode::setPadding(float v) {
    setPaddingHorizontal(v);
    setPaddingVertical(v);
}

void FlexNode::setMeasureFunction(FlexMeasureFunction measure) {
    // Function objects cannot be compared, so each call dirties the node, even with an equivalent
    // function.
    measure_ = std::move(measure);
    markDirty();
}

void FlexNode::markDirty() {
    // Every ancestor's kept results depend on this node, whatever their own flag says.
    for (FlexNode* n = this; n != nullptr; n = n->parent_) {
        // The loop must not stop at an ancestor that is already dirty: a measuring pass fills the
        // measure cache without clearing the flag, so such an ancestor can still hold results that
        // are now out of date.
        n->dirty_ = true;
        n->hasLayoutCache_ = false;
        n->measureCacheCount_ = 0;
        n->measureCacheNext_ = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

// Per-axis views of a style: axis 0 is horizontal (left, right), axis 1 vertical (top, bottom).
inline float leading(const float (&edges)[4], int axis) { return edges[axis == 0 ? 0 : 1]; }
// Edge arrays run left, top, right, bottom, so the far edge of an axis lies two places after its
// near one.
inline float trailing(const float (&edges)[4], int axis) { return edges[axis == 0 ? 2 : 3]; }
inline float sum(const float (&edges)[4], int axis) { return leading(edges, axis) + trailing(edges, axis); }

inline float component(const FlexSize& s, int axis) { return axis == 0 ? s.width : s.height; }

}  // namespace

// The node's minimum and maximum applied to a length on `axis` (the minimum wins over the
// maximum); never below the node's padding.
float FlexNode::bounded(int axis, float v) const {
    // The order of the three steps sets the priority. With maximum 80 and minimum 100, a length of
    // 90 goes to 80 and then to 100; with 120 of padding it ends at 120. Given infinity, the
    // result is the maximum if there is one, which layoutChildren uses to find its line limit.
    if (style_.maxSize[axis].isDefined()) {
        v = std::min(v, style_.maxSize[axis].value);
    }
    if (style_.minSize[axis].isDefined()) {
        v = std::max(v, style_.minSize[axis].value);
    }
    return std::max(v, sum(style_.padding, axis));
}

FlexSize FlexNode::calculateLayoutWithSize(FlexSize available, float pointScaleFactor) {
    const float avail[2] = {available.width, available.height};
    Constraint c[2];
    for (int a = 0; a < 2; ++a) {
        // An explicit length is taken as it is, without the margins. An available length is for
        // the margin box, so 320 with margins of 10 on both sides gives an exact 300 before the
        // limits apply.
        if (style_.size[a].isDefined()) {
            c[a] = {bounded(a, style_.size[a].value), FlexMeasureMode::Exactly};
        } else if (std::isfinite(avail[a])) {
            c[a] = {bounded(a, std::max(0.0f, avail[a] - sum(style_.margin, a))),
                    FlexMeasureMode::Exactly};
        } else if (style_.maxSize[a].isDefined()) {
            c[a] = {style_.maxSize[a].value, FlexMeasureMode::AtMost};
        } else {
            c[a] = {kNaN, FlexMeasureMode::Undefined};
        }
    }
    layoutInternal(c[0], c[1], true);
    // No container places the root, so its margins serve as its position. They are written after
    // the layout on every call, also when the layout itself came from the cache.
    position_[0] = style_.margin[kLeft];
    position_[1] = style_.margin[kTop];
    // A scale that is not positive and finite becomes 0, which roundLayout reads as no rounding.
    // Rounding runs on each call from the unrounded results, so a different scale needs no new
    // layout.
    roundLayout(0, 0, pointScaleFactor > 0 && std::isfinite(pointScaleFactor) ? pointScaleFactor : 0);
    return {frame_.width, frame_.height};
}

FlexSize FlexNode::layoutInternal(Constraint w, Constraint h, bool perform) {
    // Constraints are brought to one form before the caches are searched: a limit that is not
    // finite becomes Undefined with a NaN value, and a negative one becomes 0. Equal questions
    // then have equal keys.
    for (Constraint* c : {&w, &h}) {
        if (c->mode != FlexMeasureMode::Undefined && !std::isfinite(c->value)) {
            c->mode = FlexMeasureMode::Undefined;
        }
        if (c->mode == FlexMeasureMode::Undefined) {
            c->value = kNaN;
        } else {
            c->value = std::max(0.0f, c->value);
        }
    }
    auto matches = [&](const CacheEntry& e) {
        // The value is compared only when a limit exists, because the NaN of an undefined one
        // would never match.
        return e.c[0].mode == w.mode && e.c[1].mode == h.mode &&
               (w.mode == FlexMeasureMode::Undefined || e.c[0].value == w.value) &&
               (h.mode == FlexMeasureMode::Undefined || e.c[1].value == h.value);
    };
    // The last performed layout answers both questions: its children are still in place.
    if (hasLayoutCache_ && matches(layoutCache_)) {
        if (perform) {
            dirty_ = false;
        }
        return layoutCache_.size;
    }
    // Kept measurements cannot answer a performing call: they hold a size only, and the children's
    // positions for that size were never written.
    if (!perform) {
        for (int i = 0; i < measureCacheCount_; ++i) {
            if (matches(measureCache_[i])) {
                return measureCache_[i].size;
            }
        }
    }

    // computeLayout rewrites the array it receives, so it gets a copy. The entry is stored under
    // the constraints as asked, otherwise the same question would not find it again.
    Constraint c[2] = {w, h};
    const FlexSize size = computeLayout(c, perform);
    const CacheEntry entry{{w, h}, size};
    if (perform) {
        layoutCache_ = entry;
        hasLayoutCache_ = true;
        computed_ = size;
        dirty_ = false;
    } else {
        // The measure cache is a ring. The first eight answers fill it, the ninth overwrites the
        // oldest, and the count stays at eight. Duplicates do not arise, since a match returns
        // before this point.
        measureCache_[measureCacheNext_] = entry;
        measureCacheNext_ = (measureCacheNext_ + 1) % kMeasureCacheSize;
        measureCacheCount_ = std::min(measureCacheCount_ + 1, kMeasureCacheSize);
    }
    return size;
}

FlexSize FlexNode::computeLayout(Constraint c[2], bool perform) {
    for (int a = 0; a < 2; ++a) {
        // An exact length is kept even against the node's own style, because it is the outcome of
        // the container's flex pass: an item of width 100 that grew to 150 has to be laid out at
        // 150.
        if (c[a].mode != FlexMeasureMode::Exactly && style_.size[a].isDefined()) {
            // An explicit length of its own wins over any limit but an exact one.
            c[a] = {bounded(a, style_.size[a].value), FlexMeasureMode::Exactly};
        } else if (c[a].mode == FlexMeasureMode::AtMost && style_.maxSize[a].isDefined()) {
            // Applying the maximum to the limit beforehand makes the content adapt to it. With at
            // most 300 and a maximum of 200, text is measured for 200 rather than measured for 300
            // and cut afterwards.
            c[a].value = std::min(c[a].value, style_.maxSize[a].value);
        }
    }
    if (isLeaf()) {
        return measureLeaf(c);
    }
    return layoutChildren(c, perform);
}

FlexSize FlexNode::measureLeaf(Constraint c[2]) {
    float content[2] = {0, 0};
    // With both lengths exact the answer could not change the result, so the measure function is
    // not called. This is the case when layoutChildren places a leaf.
    const bool exact = c[0].mode == FlexMeasureMode::Exactly && c[1].mode == FlexMeasureMode::Exactly;
    if (measure_ && !exact) {
        float inner[2];
        for (int a = 0; a < 2; ++a) {
            inner[a] = c[a].mode == FlexMeasureMode::Undefined ? kNaN
                                                               : std::max(0.0f, c[a].value - sum(style_.padding, a));
        }
        const FlexSize measured = measure_(inner[0], c[0].mode, inner[1], c[1].mode);
        // A negative or non-finite answer counts as no content, which keeps NaN out of the
        // container's sums.
        content[0] = std::isfinite(measured.width) ? std::max(0.0f, measured.width) : 0.0f;
        content[1] = std::isfinite(measured.height) ? std::max(0.0f, measured.height) : 0.0f;
    }
    float out[2];
    for (int a = 0; a < 2; ++a) {
        // An AtMost limit is not enforced here on the answer; a measure function keeps to it by
        // using flexSanitizeMeasurement. Without a measure function the node is as large as its
        // padding and its limits make it.
        out[a] = c[a].mode == FlexMeasureMode::Exactly ? c[a].value
                                                       : bounded(a, content[a] + sum(style_.padding, a));
    }
    return {out[0], out[1]};
}

FlexSize FlexNode::layoutChildren(Constraint c[2], bool perform) {
    // The axis numbers index constraints, sizes and positions alike, so one body of code serves
    // both rows and columns.
    const int m = style_.direction == FlexDirection::Row ? 0 : 1;  // main axis
    const int x = 1 - m;                                            // cross axis
    const float pad[2] = {sum(style_.padding, 0), sum(style_.padding, 1)};
    float innerAvail[2];
    for (int a = 0; a < 2; ++a) {
        innerAvail[a] = c[a].mode == FlexMeasureMode::Undefined ? kNaN : std::max(0.0f, c[a].value - pad[a]);
    }
    const FlexMeasureMode crossMode = c[x].mode;
    const bool wraps = style_.wrap == FlexWrap::Wrap;

    auto alignOf = [this](const FlexNode* child) {
        return child->style_.alignSelf == FlexAlign::Auto ? style_.alignItems : child->style_.alignSelf;
    };
    // Whether the item's cross size is the line's: stretched and without a cross size of its own.
    auto stretches = [&](const FlexNode* child) {
        return alignOf(child) == FlexAlign::Stretch && !child->style_.size[x].isDefined();
    };
    // Whether that line's cross size is known before the items are measured: the one line of a
    // single-line container with an exact cross size is as thick as the container.
    auto takesContainerCross = [&](const FlexNode* child) {
        // Knowing the cross size early matters for content that trades width for height: in a
        // column exactly 300 wide, a stretched label is measured for its height at 300 less its
        // margins.
        return !wraps && stretches(child) && crossMode == FlexMeasureMode::Exactly;
    };

    // The longest a line may be: the inner main size when exact, else the largest the container
    // may become. Only a wrapping container breaks its items into lines.
    float lineLimit = kInfinity;
    if (wraps) {
        // Limits apply to the border box, so the padding comes off last. With at most 300, a
        // maximum of 200 and 20 of padding, a line may be 180 long. Without a limit or maximum it
        // stays infinite and nothing wraps.
        lineLimit = c[m].mode == FlexMeasureMode::Exactly
                        ? innerAvail[m]
                        : std::max(0.0f, bounded(m, c[m].mode == FlexMeasureMode::AtMost ? c[m].value : kInfinity) -
                                             pad[m]);
    }

    // 1. Flex base sizes and hypothetical main sizes.
    std::vector<FlexNode*>& items = passItems_;
    items.clear();
    for (FlexNode* child : children_) {
        if (!child->participates()) {
            continue;
        }
        items.push_back(child);
        const Style& cs = child->style_;
        const float marginCross = sum(cs.margin, x);
        float base;
        // The flex basis goes before the length on the main axis, and the content is measured only
        // when both are missing. Minimum and maximum are left out here; they enter through the
        // hypothetical size.
        if (cs.basis.isDefined()) {
            base = cs.basis.value;
        } else if (cs.size[m].isDefined()) {
            base = cs.size[m].value;
        } else {
            // The content's size along the main axis: unconstrained there, or at most a line long
            // in a wrapping container.
            Constraint cc[2];
            cc[m] = std::isfinite(lineLimit)
                        ? Constraint{std::max(0.0f, lineLimit - sum(cs.margin, m)), FlexMeasureMode::AtMost}
                        : Constraint{kNaN, FlexMeasureMode::Undefined};
            if (cs.size[x].isDefined()) {
                cc[x] = {child->bounded(x, cs.size[x].value), FlexMeasureMode::Exactly};
            } else if (takesContainerCross(child)) {
                cc[x] = {child->bounded(x, std::max(0.0f, innerAvail[x] - marginCross)),
                         FlexMeasureMode::Exactly};
            } else if (crossMode != FlexMeasureMode::Undefined) {
                cc[x] = {std::max(0.0f, innerAvail[x] - marginCross), FlexMeasureMode::AtMost};
            } else {
                cc[x] = {kNaN, FlexMeasureMode::Undefined};
            }
            // This call only measures. Its answer stays in the child's cache, so later passes with
            // the same constraints do not compute it again.
            base = component(child->layoutInternal(cc[0], cc[1], false), m);
        }
        child->itemBase_ = std::max(base, sum(cs.padding, m));
        // Both sizes are needed: lines and the choice between growing and shrinking go by the
        // bounded one, while free space is shared out from the unbounded one. A base of 50 with a
        // minimum of 80 gives 50 and 80.
        child->itemHypothetical_ = child->bounded(m, child->itemBase_);
    }

    // 2. Lines: every item on one, or as many as fit in a line before the next starts.
    std::vector<Line>& lines = passLines_;
    lines.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const float outer = items[i]->itemHypothetical_ + sum(items[i]->style_.margin, m);
        // The line is opened before its item is added, so no line is empty. With a limit of 100
        // and outer lengths 40, 40 and 30, the third would make 110 and starts a second line.
        if (lines.empty() || (wraps && lines.back().hypotheticalOuter + outer > lineLimit + kLineSlack)) {
            lines.push_back({i, i, 0, 0});
        }
        lines.back().end = i + 1;
        lines.back().hypotheticalOuter += outer;
    }

    // 3. The inner main size of the container: the longest line's, unless given.
    float innerMain;
    if (c[m].mode == FlexMeasureMode::Exactly) {
        innerMain = innerAvail[m];
    } else {
        float content = lines.empty() ? 0.0f : lines.front().hypotheticalOuter;
        for (const Line& line : lines) {
            content = std::max(content, line.hypotheticalOuter);
        }
        if (c[m].mode == FlexMeasureMode::AtMost) {
            content = std::min(content, innerAvail[m]);
        }
        // The padding is added for the limits and taken off again. Content of 100 with 20 of
        // padding and a minimum of 150 gives an inner length of 130.
        innerMain = bounded(m, content + pad[m]) - pad[m];
    }

    // 4. Resolving the flexible lengths, line by line.
    for (const Line& line : lines) {
        const auto first = items.begin() + static_cast<std::ptrdiff_t>(line.begin);
        const auto last = items.begin() + static_cast<std::ptrdiff_t>(line.end);
        // The direction is decided once for the whole line, so its items either all use their grow
        // factors or all use their shrink factors.
        const bool growing = line.hypotheticalOuter < innerMain;
        auto factorOf = [growing](const FlexNode* child) {
            return growing ? child->style_.grow : child->style_.shrink;
        };
        float initialFree = innerMain;
        int unfrozen = 0;
        for (auto it = first; it != last; ++it) {
            FlexNode* child = *it;
            const float base = child->itemBase_;
            const float hypothetical = child->itemHypothetical_;
            // Items that cannot flex in the chosen direction are settled at once at their
            // hypothetical size: those with factor 0, those already cut by a maximum when growing,
            // and those already raised by a minimum when shrinking.
            child->itemFrozen_ = factorOf(child) == 0 || (growing && base > hypothetical) ||
                                 (!growing && base < hypothetical);
            child->itemTarget_ = child->itemFrozen_ ? hypothetical : base;
            initialFree -= child->itemTarget_ + sum(child->style_.margin, m);
            if (!child->itemFrozen_) {
                ++unfrozen;
            }
        }
        // Each round shares out the space, clamps, and freezes the items whose limits caused the
        // dominant error. In a row of 300, two items with base 0 and grow 1 get 150 each; if the
        // first has a maximum of 100 the total violation is -50, it freezes at 100, and the next
        // round gives the second 200.
        while (unfrozen > 0) {
            float used = 0;
            float sumFactors = 0;
            float sumScaledShrink = 0;
            for (auto it = first; it != last; ++it) {
                const FlexNode* child = *it;
                used += sum(child->style_.margin, m) + (child->itemFrozen_ ? child->itemTarget_ : child->itemBase_);
                if (!child->itemFrozen_) {
                    sumFactors += factorOf(child);
                    sumScaledShrink += child->style_.shrink * (child->itemBase_ - sum(child->style_.padding, m));
                }
            }
            float remaining = innerMain - used;
            // Factors adding up to less than 1 take only that share of the initial free space:
            // with 100 free, a lone item with grow 0.5 gains 50. Magnitudes are compared because
            // the space is negative when shrinking.
            if (sumFactors < 1) {
                const float limited = initialFree * sumFactors;
                if (std::abs(limited) < std::abs(remaining)) {
                    remaining = limited;
                }
            }
            float totalViolation = 0;
            for (auto it = first; it != last; ++it) {
                FlexNode* child = *it;
                if (child->itemFrozen_) {
                    continue;
                }
                const Style& cs = child->style_;
                float target = child->itemBase_;
                if (remaining != 0) {
                    // For shrinking, the weight is the factor times the base without padding. With
                    // 60 too much and inner bases of 200 and 100 at equal factors, the items lose
                    // 40 and 20. If every weight is 0 the bases stay, which also avoids dividing
                    // by zero.
                    if (growing) {
                        target += remaining * cs.grow / sumFactors;
                    } else if (sumScaledShrink > 0) {
                        target += remaining * cs.shrink * (child->itemBase_ - sum(cs.padding, m)) / sumScaledShrink;
                    }
                }
                const float clamped = child->bounded(m, target);
                child->itemCross_ = clamped - target;  // the violation, until the cross sizes are known
                child->itemTarget_ = clamped;
                totalViolation += clamped - target;
            }
            for (auto it = first; it != last; ++it) {
                FlexNode* child = *it;
                if (child->itemFrozen_) {
                    continue;
                }
                const float violation = child->itemCross_;
                // A positive total means minimums added more than maximums removed, so the items
                // at their minimum freeze; a negative one freezes those at their maximum. A zero
                // total settles all the rest. A positive or negative total has at least one item
                // of its sign, so each round makes progress.
                if (totalViolation == 0 || (totalViolation > 0 && violation > 0) ||
                    (totalViolation < 0 && violation < 0)) {
                    child->itemFrozen_ = true;
                    --unfrozen;
                }
            }
        }
    }

    // 5. Cross sizes: hypothetical ones, then each line's, then the container's; a single line
    // is as thick as the container.
    for (Line& line : lines) {
        float maxCrossOuter = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexNode* child = items[i];
            const Style& cs = child->style_;
            const float marginCross = sum(cs.margin, x);
            float cross;
            if (cs.size[x].isDefined()) {
                cross = child->bounded(x, cs.size[x].value);
            } else if (takesContainerCross(child)) {
                cross = child->bounded(x, std::max(0.0f, innerAvail[x] - marginCross));
            } else {
                Constraint cc[2];
                // The cross size is measured at the final main length, after flexing, since a
                // label that shrank may need more lines than its base size suggested.
                cc[m] = {child->itemTarget_, FlexMeasureMode::Exactly};
                cc[x] = crossMode == FlexMeasureMode::Undefined
                            ? Constraint{kNaN, FlexMeasureMode::Undefined}
                            : Constraint{std::max(0.0f, innerAvail[x] - marginCross), FlexMeasureMode::AtMost};
                cross = component(child->layoutInternal(cc[0], cc[1], false), x);
            }
            child->itemCross_ = cross;
            maxCrossOuter = std::max(maxCrossOuter, cross + marginCross);
        }
        line.cross = maxCrossOuter;
    }
    float innerCross;
    if (crossMode == FlexMeasureMode::Exactly) {
        innerCross = innerAvail[x];
    } else {
        float content = lines.empty() ? 0.0f : lines.front().cross;
        // Lines stack along the cross axis, so their thicknesses add up, whereas the main size
        // takes the longest line.
        for (std::size_t l = 1; l < lines.size(); ++l) {
            content += lines[l].cross;
        }
        if (crossMode == FlexMeasureMode::AtMost) {
            content = std::min(content, innerAvail[x]);
        }
        innerCross = bounded(x, content + pad[x]) - pad[x];
    }
    if (!wraps && !lines.empty()) {
        lines.front().cross = innerCross;
    }

    float out[2];
    // An exact length is returned as given rather than rebuilt from the inner one, which is held
    // at 0 or more. With an exact 10 and 20 of padding the inner size is 0, and the sum would
    // report 20.
    out[m] = c[m].mode == FlexMeasureMode::Exactly ? c[m].value : innerMain + pad[m];
    out[x] = crossMode == FlexMeasureMode::Exactly ? c[x].value : innerCross + pad[x];
    // Measuring ends here and has written only scratch fields of the children, not their positions
    // or computed sizes, so the last performed layout remains valid.
    if (!perform) {
        return {out[0], out[1]};
    }

    // 6. The lines along the cross axis (align-content; the single line fills its container).
    float lineStart = leading(style_.padding, x);
    float lineBetween = 0;
    if (wraps && !lines.empty()) {
        float usedCross = 0;
        for (const Line& line : lines) {
            usedCross += line.cross;
        }
        // The free space is negative when the lines are too thick. Center and FlexEnd use it as it
        // is, so the lines then run past the start edge.
        const float freeCross = innerCross - usedCross;
        const auto count = static_cast<float>(lines.size());
        switch (style_.alignContent) {
        case FlexAlignContent::FlexStart:
            break;
        case FlexAlignContent::Center:
            lineStart += freeCross / 2;
            break;
        case FlexAlignContent::FlexEnd:
            lineStart += freeCross;
            break;
        case FlexAlignContent::Stretch:
            if (freeCross > 0) {
                for (Line& line : lines) {
                    // Thickening the lines here, before the items are aligned, lets stretched
                    // items fill the added space. Two lines of 50 in 300 become 150 each.
                    line.cross += freeCross / count;
                }
            }
            break;
        case FlexAlignContent::SpaceBetween:
            // Negative space or a single line: as flex-start.
            if (freeCross > 0 && lines.size() > 1) {
                lineBetween = freeCross / (count - 1);
            }
            break;
        case FlexAlignContent::SpaceAround:
            // Negative space: as centre.
            if (freeCross > 0) {
                // Every line gets half a gap on each side. Two lines of 50 in 300 leave 200 free:
                // the gap is 100 and the first line starts 50 in.
                lineBetween = freeCross / count;
                lineStart += lineBetween / 2;
            } else {
                lineStart += freeCross / 2;
            }
            break;
        }
    }

    // 7. In each line: main-axis alignment, cross-axis alignment, and the items' own layouts.
    for (const Line& line : lines) {
        const auto count = static_cast<int>(line.end - line.begin);
        float usedMain = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            usedMain += items[i]->itemTarget_ + sum(items[i]->style_.margin, m);
        }
        // What flexing left over, computed again from the final lengths. It is negative when items
        // overflow, and Center and FlexEnd then move the first item before the start of the
        // padding box.
        const float freeMain = innerMain - usedMain;
        float lead = 0;
        float between = 0;
        switch (style_.justify) {
        case FlexJustify::FlexStart:
            break;
        case FlexJustify::Center:
            lead = freeMain / 2;
            break;
        case FlexJustify::FlexEnd:
            lead = freeMain;
            break;
        case FlexJustify::SpaceBetween:
            // Negative space or a single item: as flex-start.
            if (freeMain > 0 && count > 1) {
                between = freeMain / static_cast<float>(count - 1);
            }
            break;
        case FlexJustify::SpaceAround:
            // Negative space: as centre.
            if (freeMain > 0) {
                // With 90 free and three items, the gap is 30 and the first item starts 15 in.
                between = freeMain / static_cast<float>(count);
                lead = between / 2;
            } else {
                lead = freeMain / 2;
            }
            break;
        }

        float cursor = leading(style_.padding, m) + lead;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexNode* child = items[i];
            const Style& cs = child->style_;
            // The line's thickness is final only now, so a stretched item replaces its measured
            // cross size. Its own limits still hold and can leave it smaller than the line.
            if (stretches(child)) {
                child->itemCross_ = child->bounded(x, std::max(0.0f, line.cross - sum(cs.margin, x)));
            }
            cursor += leading(cs.margin, m);
            // The position is set by the container and is not part of the child's cached result,
            // so a child can move while its own layout is reused.
            child->position_[m] = cursor;
            cursor += child->itemTarget_ + trailing(cs.margin, m) + between;

            const float crossFree = line.cross - child->itemCross_ - sum(cs.margin, x);
            float offset = 0;
            switch (alignOf(child)) {
            case FlexAlign::Center:
                offset = crossFree / 2;
                break;
            case FlexAlign::FlexEnd:
                offset = crossFree;
                break;
            // FlexStart keeps offset 0, and so does Stretch, also when a maximum stops the item
            // from filling the line.
            default:
                break;
            }
            child->position_[x] = lineStart + leading(cs.margin, x) + offset;

            Constraint cc[2];
            cc[m] = {child->itemTarget_, FlexMeasureMode::Exactly};
            cc[x] = {child->itemCross_, FlexMeasureMode::Exactly};
            // This is the only call that places the child's own descendants. Both lengths are
            // exact, so the child takes the sizes settled here.
            child->layoutInternal(cc[0], cc[1], true);
        }
        lineStart += line.cross + lineBetween;
    }
    return {out[0], out[1]};
}

void FlexNode::roundLayout(float absoluteLeft, float absoluteTop, float scale) {
    const float left = position_[0];
    const float top = position_[1];
    // The running origin adds up unrounded positions, so rounding errors do not pile up with the
    // depth of the tree.
    const float absLeft = absoluteLeft + left;
    const float absTop = absoluteTop + top;
    if (scale > 0) {
        frame_.x = roundToPixel(left, scale);
        frame_.y = roundToPixel(top, scale);
        // The width is the distance between two rounded edges, not a rounded width. At scale 1, a
        // left edge of 10.4 and a width of 20.4 end at 30.8: the edges go to 10 and 31 and the
        // width is 21, so a neighbour starting at 30.8 meets it without a gap.
        frame_.width = roundToPixel(absLeft + computed_.width, scale) - roundToPixel(absLeft, scale);
        frame_.height = roundToPixel(absTop + computed_.height, scale) - roundToPixel(absTop, scale);
    } else {
        frame_ = {left, top, computed_.width, computed_.height};
    }
    for (FlexNode* child : children_) {
        if (child->participates()) {
            child->roundLayout(absLeft, absTop, scale);
        }
    }
}

void FlexNode::applyLayout(FlexPoint rootOrigin) { applyLayoutRecursive(rootOrigin); }

void FlexNode::applyLayoutRecursive(FlexPoint offset) {
    if (apply_) {
        // The offset goes onto a copy, so applying the same layout again does not move the stored
        // frame a second time.
        FlexRect frame = frame_;
        frame.x += offset.x;
        frame.y += offset.y;
        apply_(frame);
    }
    for (FlexNode* child : children_) {
        if (child->participates()) {
            // Frames are relative to the parent, so moving the root already carries its
            // descendants along; passing the offset down would count it twice. A node without an
            // apply function still passes the walk on to its children.
            child->applyLayoutRecursive({});
        }
    }
}

}  // namespace kelvra

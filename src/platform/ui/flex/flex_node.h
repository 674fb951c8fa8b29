#pragma once
// A flexbox layout engine over a tree of nodes, independent of views.
//
// Every node carries flexbox style properties (direction, justification, alignment, grow and
// shrink factors, padding, margins, width and height with their minimum and maximum) and,
// after `calculateLayoutWithSize`, a frame in its parent's coordinates. A node without
// participating children is a leaf: its content size comes from its measure function (a view
// answers with its size-that-fits). `applyLayout` hands every computed frame to the node's apply
// function, which is where a view takes its frame.
//
// The algorithm is the flexbox layout of CSS, single-line or wrapping onto several lines (no
// reversed directions, no wrap-reverse, no baseline alignment, no percentages), with these
// choices:
// - Defaults are those of the phone's layout engine, not of CSS: direction column, no wrapping,
//   flex shrink 0, align-items stretch, justify-content flex-start, align-content flex-start.
//   Set every property you rely on.
// - Widths, heights, minimums and maximums measure the border box (padding included), as CSS
//   does with `box-sizing: border-box`. A box is never smaller than its padding.
// - The automatic minimum size of an item is 0 (as with `min-width: 0; min-height: 0` in CSS):
//   a measure function knows no min-content size, so items may shrink below their content.
// - Shrinking is weighted by the item's inner flex base size (its base size less its padding
//   on the main axis), as CSS prescribes.
// - Wrapping: items go into lines by their hypothetical main size plus margins, a new line
//   starting when the next item would pass the longest a line may be (the container's inner main
//   size when exact, else the largest it may become); every line holds at least one item.
//   Flexible lengths and justification are resolved per line, a line is as thick as its thickest
//   item, and align-content places the lines in the container's cross size (also a single line).
//   In a wrapping container an item whose main size comes from its content is measured at most a
//   line long, so an item wider than a line takes a line of its own at the line's length and a
//   label in it wraps its text there, as the phone's engine measures.
// - The root: an explicit width (height) of its own wins; otherwise a defined available width
//   (height) given to `calculateLayoutWithSize`, less the root's margins, is its exact width;
//   an undefined one (NaN or infinite) lets the root take its content's size, up to its maximum.
//
// Numbers are single precision (`float`) throughout, like the phone's engine. Without a point
// scale factor the frames are the exact results of the algorithm; with one (the screen scale,
// e.g. 2), every edge is rounded to the pixel grid in root coordinates, so that neighbouring
// frames share their edges and no gaps open between them.
//
// Binding to views (platform/ui): a view owns its node and mirrors its enabled and included
// subviews as the node's children, in subview order; a leaf's measure function asks the view's
// size-that-fits (an Undefined length offered as the largest float) and passes the answer through
// `flexSanitizeMeasurement`; the apply function sets the view's frame. Applying a view's layout
// keeping its origin is `calculateLayoutWithSize(bounds size, screen scale)` followed by
// `applyLayout(frame origin)`; without keeping it, `applyLayout({0, 0})`.
//
// Nodes are neither copied nor moved. A parent refers to its children without owning them;
// destroying a node detaches it from its parent and its children. All calls on one tree belong to
// one thread (the main thread, for views).

#include <cmath>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <limits>
#include <vector>

namespace kelvra {

enum class FlexDirection { Column, Row };
enum class FlexJustify { FlexStart, Center, FlexEnd, SpaceBetween, SpaceAround };
// `Auto` is only meaningful for align-self: it takes the parent's align-items.
enum class FlexAlign { Auto, FlexStart, Center, FlexEnd, Stretch };
// Whether the items stay on one line or wrap onto further lines.
enum class FlexWrap { NoWrap, Wrap };
// How a wrapping container places its lines along the cross axis. Stretch shares the free space
// out among the lines; with too little space space-between acts as flex-start and space-around
// as centre.
enum class FlexAlignContent { FlexStart, Center, FlexEnd, Stretch, SpaceBetween, SpaceAround };
// How a measure function must read an available length: no limit, exactly this length, or at
// most this length.
enum class FlexMeasureMode { Undefined, Exactly, AtMost };
enum class FlexUnit { Undefined, Point, Auto };

// A length: undefined, automatic (the same as undefined for every property here) or points.
struct FlexValue {
    float value = std::numeric_limits<float>::quiet_NaN();
    FlexUnit unit = FlexUnit::Undefined;

    FlexValue() = default;
    // Points; NaN gives an undefined value.
    FlexValue(float points) {  // NOLINT(google-explicit-constructor): lengths read as numbers
        if (!std::isnan(points)) {
            value = points;
            unit = FlexUnit::Point;
        }
    }
    static FlexValue points(float v) { return FlexValue(v); }
    static FlexValue undefined() { return FlexValue(); }
    static FlexValue automatic() {
        FlexValue v;
        v.unit = FlexUnit::Auto;
        return v;
    }
    bool isDefined() const { return unit == FlexUnit::Point; }

    friend bool operator==(const FlexValue& a, const FlexValue& b) {
        return a.unit == b.unit && (a.unit != FlexUnit::Point || a.value == b.value);
    }
};

struct FlexSize {
    float width = 0;
    float height = 0;
    friend bool operator==(const FlexSize&, const FlexSize&) = default;
};

struct FlexPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const FlexPoint&, const FlexPoint&) = default;
};

struct FlexRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const FlexRect&, const FlexRect&) = default;
};

std::ostream& operator<<(std::ostream& os, const FlexValue& value);
std::ostream& operator<<(std::ostream& os, const FlexSize& size);
std::ostream& operator<<(std::ostream& os, const FlexRect& rect);

// The undefined length, for available sizes: `calculateLayoutWithSize({320, kFlexUndefined})`.
inline constexpr float kFlexUndefined = std::numeric_limits<float>::quiet_NaN();

// Measures a leaf's content for the available content width and height (the node's padding
// already taken off; NaN when the mode is Undefined). Returns the content size; the engine adds
// the padding and applies the node's minimum and maximum. A length with mode Exactly is taken as
// given whatever the answer says.
using FlexMeasureFunction =
    std::function<FlexSize(float width, FlexMeasureMode widthMode, float height, FlexMeasureMode heightMode)>;

// Receives a node's frame when the layout is applied.
using FlexApplyFunction = std::function<void(const FlexRect& frame)>;

// The answer a measure function built on a size-that-fits question should give: the fitted
// length for Undefined, the given one for Exactly, and the smaller of the two for AtMost.
FlexSize flexSanitizeMeasurement(FlexSize fitted, float width, FlexMeasureMode widthMode, float height,
                                 FlexMeasureMode heightMode);

class FlexNode {
public:
    FlexNode() = default;
    ~FlexNode();
    FlexNode(const FlexNode&) = delete;
    FlexNode& operator=(const FlexNode&) = delete;

    // --- Tree. A node has at most one parent; adding it elsewhere moves it.
    void addChild(FlexNode* child);
    void insertChild(FlexNode* child, std::size_t index);
    void removeChild(FlexNode* child);
    void removeAllChildren();
    std::size_t numberOfChildren() const { return children_.size(); }
    FlexNode* childAt(std::size_t index) const { return children_.at(index); }
    FlexNode* parent() const { return parent_; }

    // --- Participation. A child takes part in its parent's layout only when it is enabled and
    // included; otherwise it is skipped as if absent, keeps its last frame and is not applied.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isIncludedInLayout() const { return included_; }
    void setIncludedInLayout(bool included);
    // True when no child takes part: the node is then sized by its measure function.
    bool isLeaf() const;

    // --- Style. A setter that changes a value marks the node dirty.
    FlexDirection flexDirection() const { return style_.direction; }
    void setFlexDirection(FlexDirection direction);
    FlexJustify justifyContent() const { return style_.justify; }
    void setJustifyContent(FlexJustify justify);
    FlexAlign alignItems() const { return style_.alignItems; }
    void setAlignItems(FlexAlign align);
    FlexAlign alignSelf() const { return style_.alignSelf; }
    void setAlignSelf(FlexAlign align);
    FlexWrap flexWrap() const { return style_.wrap; }
    void setFlexWrap(FlexWrap wrap);
    // Only a wrapping container has lines to place; a single-line one ignores it.
    FlexAlignContent alignContent() const { return style_.alignContent; }
    void setAlignContent(FlexAlignContent align);
    // Negative or NaN factors count as 0.
    float flexGrow() const { return style_.grow; }
    void setFlexGrow(float grow);
    float flexShrink() const { return style_.shrink; }
    void setFlexShrink(float shrink);
    FlexValue flexBasis() const { return style_.basis; }
    void setFlexBasis(FlexValue basis);

    FlexValue width() const { return style_.size[0]; }
    void setWidth(FlexValue width);
    FlexValue height() const { return style_.size[1]; }
    void setHeight(FlexValue height);
    FlexValue minWidth() const { return style_.minSize[0]; }
    void setMinWidth(FlexValue width);
    FlexValue minHeight() const { return style_.minSize[1]; }
    void setMinHeight(FlexValue height);
    FlexValue maxWidth() const { return style_.maxSize[0]; }
    void setMaxWidth(FlexValue width);
    FlexValue maxHeight() const { return style_.maxSize[1]; }
    void setMaxHeight(FlexValue height);

    // Margins and paddings in points (NaN counts as 0). The compound setters write each edge
    // they cover; the last write to an edge wins.
    float marginLeft() const { return style_.margin[kLeft]; }
    float marginTop() const { return style_.margin[kTop]; }
    float marginRight() const { return style_.margin[kRight]; }
    float marginBottom() const { return style_.margin[kBottom]; }
    void setMarginLeft(float v) { setEdge(style_.margin, kLeft, v); }
    void setMarginTop(float v) { setEdge(style_.margin, kTop, v); }
    void setMarginRight(float v) { setEdge(style_.margin, kRight, v); }
    void setMarginBottom(float v) { setEdge(style_.margin, kBottom, v); }
    void setMarginHorizontal(float v);
    void setMarginVertical(float v);
    void setMargin(float v);

    float paddingLeft() const { return style_.padding[kLeft]; }
    float paddingTop() const { return style_.padding[kTop]; }
    float paddingRight() const { return style_.padding[kRight]; }
    float paddingBottom() const { return style_.padding[kBottom]; }
    void setPaddingLeft(float v) { setEdge(style_.padding, kLeft, v); }
    void setPaddingTop(float v) { setEdge(style_.padding, kTop, v); }
    void setPaddingRight(float v) { setEdge(style_.padding, kRight, v); }
    void setPaddingBottom(float v) { setEdge(style_.padding, kBottom, v); }
    void setPaddingHorizontal(float v);
    void setPaddingVertical(float v);
    void setPadding(float v);

    // --- Measuring and applying.
    void setMeasureFunction(FlexMeasureFunction measure);
    bool hasMeasureFunction() const { return static_cast<bool>(measure_); }
    void setApplyFunction(FlexApplyFunction apply) { apply_ = std::move(apply); }

    // --- Dirty marking. A node whose content changed (a label's text) must be marked dirty;
    // marking dirties its ancestors too and drops the measurements kept for them. Cleared by the
    // next layout that reaches the node.
    void markDirty();
    bool isDirty() const { return dirty_; }

    // --- Layout. Lays out this node as a root for the available size (NaN or infinite: no
    // limit) and returns its size. Results that did not change since the last calculation are
    // reused. `pointScaleFactor` > 0 rounds every frame to that pixel grid.
    FlexSize calculateLayoutWithSize(FlexSize available, float pointScaleFactor = 0);
    // The frame from the last calculation that reached the node, in its parent's coordinates
    // (the root's origin is its top and left margin).
    FlexRect layoutFrame() const { return frame_; }
    // Hands the frames of this node and of every participating descendant, parents first, to
    // their apply functions. The root's frame is moved by `rootOrigin`: a view that keeps its
    // origin passes its current frame origin.
    void applyLayout(FlexPoint rootOrigin = {});

private:
    enum Edge { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

    struct Style {
        FlexDirection direction = FlexDirection::Column;
        FlexJustify justify = FlexJustify::FlexStart;
        FlexAlign alignItems = FlexAlign::Stretch;
        FlexAlign alignSelf = FlexAlign::Auto;
        FlexWrap wrap = FlexWrap::NoWrap;
        FlexAlignContent alignContent = FlexAlignContent::FlexStart;
        float grow = 0;
        float shrink = 0;
        FlexValue basis = FlexValue::automatic();
        FlexValue size[2];
        FlexValue minSize[2];
        FlexValue maxSize[2];
        float margin[4] = {0, 0, 0, 0};
        float padding[4] = {0, 0, 0, 0};
    };

    // An available length for a node's border box.
    struct Constraint {
        float value;
        FlexMeasureMode mode;
    };
    struct CacheEntry {
        Constraint c[2];
        FlexSize size;
    };
    static constexpr int kMeasureCacheSize = 8;

    void setEdge(float (&edges)[4], Edge edge, float v);
    void setStyleValue(FlexValue& slot, FlexValue v);
    bool participates() const { return enabled_ && included_; }
    float bounded(int axis, float v) const;
    void detachFromParent();

    FlexSize layoutInternal(Constraint w, Constraint h, bool perform);
    FlexSize computeLayout(Constraint c[2], bool perform);
    FlexSize measureLeaf(Constraint c[2]);
    FlexSize layoutChildren(Constraint c[2], bool perform);
    void roundLayout(float absoluteLeft, float absoluteTop, float scale);
    void applyLayoutRecursive(FlexPoint offset);

    Style style_;
    bool enabled_ = true;
    bool included_ = true;
    bool dirty_ = true;
    FlexNode* parent_ = nullptr;
    std::vector<FlexNode*> children_;
    FlexMeasureFunction measure_;
    FlexApplyFunction apply_;

    // Results: unrounded position and size from the last layout, and the frame handed out.
    float position_[2] = {0, 0};
    FlexSize computed_;
    FlexRect frame_;

    // Kept results: the last performed layout and a few measurements, dropped when dirtied.
    bool hasLayoutCache_ = false;
    CacheEntry layoutCache_{};
    CacheEntry measureCache_[kMeasureCacheSize]{};
    int measureCacheCount_ = 0;
    int measureCacheNext_ = 0;

    // Scratch of this node's layout pass over its children (its participating children and its
    // lines, as ranges of them), kept so that the storage is reused.
    struct Line {
        std::size_t begin = 0;
        std::size_t end = 0;
        float hypotheticalOuter = 0;  // the items' hypothetical main sizes with their margins
        float cross = 0;              // the line's cross size
    };
    std::vector<FlexNode*> passItems_;
    std::vector<Line> passLines_;

    // Scratch of the parent's layout pass over this node as one of its items.
    float itemBase_ = 0;
    float itemHypothetical_ = 0;
    float itemTarget_ = 0;
    float itemCross_ = 0;
    bool itemFrozen_ = false;
};

}  // namespace kelvra

#pragma once
// A view's flexbox layout: the layout node of the flexbox engine (platform/ui/flex) bound to a
// view, reached as view.yoga(). Every style property of FlexNode is available on it.
//
// - Not enabled until told (setIsEnabled(true)); a view whose layout is not enabled is left out
//   of its superview's flexbox layout, and so is one excluded with setIsIncludedInLayout(false).
// - Before each calculation the node's children are the enabled and included subviews' nodes, in
//   subview order.
// - A node without such children is a leaf: it is measured by the view's sizeThatFits, an
//   undefined length offered as the largest float, the answer passed through
//   flexSanitizeMeasurement.
// - Sizes given in double: the largest finite double (within single-precision epsilon) means
//   unbounded and becomes NaN (undefined) before conversion to float.
// - Applying sets the frames of the view and of every participating descendant.

#include "platform/geometry/geometry.h"
#include "platform/ui/flex/flex_node.h"

namespace kelvra {

class View;

class YogaLayout : public FlexNode {
public:
    explicit YogaLayout(View& view);

    View& view() const { return view_; }

    bool isEnabled() const { return FlexNode::isEnabled(); }
    void setIsEnabled(bool enabled) { setEnabled(enabled); }
    bool isIncludedInLayout() const { return FlexNode::isIncludedInLayout(); }
    void setIsIncludedInLayout(bool included) { setIncludedInLayout(included); }
    // True when no enabled and included subview takes part.
    bool isLeaf() const;

    // Calculates the layout with the view as root for the size (unbounded lengths as above) and
    // returns the size it takes, in points.
    Size calculateLayoutWithSize(Size size);
    // Calculates the layout for the view's bounds size and sets the frames; the view keeps its
    // origin when `preserveOrigin`, else it moves to (0, 0) plus its margins.
    void applyLayoutPreservingOrigin(bool preserveOrigin);
    // The size the layout takes with unbounded width and height.
    Size intrinsicSize();

private:
    void attachChildren();
    View& view_;
};

// A length for the engine: NaN for the largest finite double (within single-precision epsilon),
// for NaN and for lengths beyond the range of float; the rest converted to float.
float flexLengthFromDouble(double length);

}  // namespace kelvra

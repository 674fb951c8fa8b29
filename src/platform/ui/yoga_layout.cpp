/*
 * Binds a view to the flexbox engine. Before a calculation the node tree is matched to the view
 * tree; the engine then asks leaves for their size through the measure callback, and applying
 * writes frames back through the apply callback. Both callbacks reach the view by reference, so
 * the view has to outlive any layout run on its node.
 */
#include "platform/ui/yoga_layout.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/graphics/engine.h"
#include "platform/ui/view.h"

namespace kelvra {

float flexLengthFromDouble(double length) {
    if (std::isnan(length)) return kFlexUndefined;
    constexpr double kMax = std::numeric_limits<double>::max();
    if (std::abs(length - kMax) <= static_cast<double>(FLT_EPSILON) || length >= kMax) return kFlexUndefined;
    // Beyond the range of float there is no length to give (the conversion would overflow).
    if (std::isinf(length) || std::abs(length) > static_cast<double>(FLT_MAX)) return kFlexUndefined;
    return static_cast<float>(length);
}

YogaLayout::YogaLayout(View& view) : view_(view) {
    // A view's layout takes part only once enabled.
    setEnabled(false);
    setMeasureFunction([this](float width, FlexMeasureMode widthMode, float height, FlexMeasureMode heightMode) {
        // Only the size offered to the view is replaced by FLT_MAX; the sanitizing step below
        // still gets the original lengths and modes.
        const double w = widthMode == FlexMeasureMode::Undefined || std::isnan(width) ? FLT_MAX : width;
        const double h = heightMode == FlexMeasureMode::Undefined || std::isnan(height) ? FLT_MAX : height;
        const Size fitted = view_.sizeThatFits(Size(w, h));
        return flexSanitizeMeasurement({static_cast<float>(fitted.width), static_cast<float>(fitted.height)}, width,
                                       widthMode, height, heightMode);
    });
    setApplyFunction([this](const FlexRect& frame) { view_.setFrame(Rect(frame.x, frame.y, frame.width, frame.height)); });
}

namespace {

bool takesPart(const View& view) {
    const YogaLayout* node = view.existingYoga();
    return node && node->isEnabled() && node->isIncludedInLayout();
}

}  // namespace

bool YogaLayout::isLeaf() const {
    if (!isEnabled()) return true;
    for (const auto& sub : view_.subviews()) {
        if (takesPart(*sub)) return false;
    }
    return true;
}

// Rebuilds the child list only when the nodes or their order differ: children A, B, C against
// wanted A, C fail on the size alone. The recursion runs even when this level is unchanged, since
// a deeper one may have changed.
void YogaLayout::attachChildren() {
    std::vector<FlexNode*> wanted;
    for (const auto& sub : view_.subviews()) {
        if (takesPart(*sub)) wanted.push_back(sub->existingYoga());
    }
    bool same = wanted.size() == numberOfChildren();
    for (std::size_t i = 0; same && i < wanted.size(); ++i) same = childAt(i) == wanted[i];
    if (!same) {
        removeAllChildren();
        for (FlexNode* child : wanted) addChild(child);
    }
    for (FlexNode* child : wanted) static_cast<YogaLayout*>(child)->attachChildren();
}

Size YogaLayout::calculateLayoutWithSize(Size size) {
    attachChildren();
    const FlexSize r = FlexNode::calculateLayoutWithSize(
        {flexLengthFromDouble(size.width), flexLengthFromDouble(size.height)},
        static_cast<float>(graphics::screenScale()));
    return {r.width, r.height};
}

void YogaLayout::applyLayoutPreservingOrigin(bool preserveOrigin) {
    calculateLayoutWithSize(view_.bounds().size);
    // The origin is read before applyLayout, which overwrites the frame.
    const Point origin = preserveOrigin ? view_.frame().origin : Point();
    applyLayout({static_cast<float>(origin.x), static_cast<float>(origin.y)});
}

Size YogaLayout::intrinsicSize() {
    return calculateLayoutWithSize(Size(kFlexUndefined, kFlexUndefined));
}

}  // namespace kelvra

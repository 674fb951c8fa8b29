/*
 * Sets layer borders directly and, for the hierarchy outline, also records each outlined view in a
 * table keyed by its address. klv_showHierarchy walks the tree and draws through
 * klv_p_drawBorderWithColor, which adds the mark; klv_p_removeBorder acts only where
 * klv_p_hasHierarchyBorder still finds it. The table does not own the views, and entries of
 * released ones are dropped at the next outline drawn.
 */
#include "app/ui_foundation/view_borders.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace kelvra {

namespace {

// The mark of the hierarchy outline, kept beside the view (its "associated object"): the weak
// reference tells a live view from a new one at the same address.
std::map<const View*, std::weak_ptr<View>>& marks() {
    static std::map<const View*, std::weak_ptr<View>> table;
    return table;
}

void pruneMarks() {
    auto& table = marks();
    for (auto it = table.begin(); it != table.end();) {
        // Erasing returns the iterator after the removed entry, so the walk goes on without
        // touching an invalid one.
        it = it->second.expired() ? table.erase(it) : std::next(it);
    }
}

const std::array<Color, 4>& levelColors() {
    static const std::array<Color, 4> colors{Color::systemRedColor(), Color::systemGreenColor(),
                                             Color::systemOrangeColor(), Color::systemYellowColor()};
    return colors;
}

}  // namespace

void showBorder(View& view) { showBorderWithColor(view, Color::systemRedColor()); }

void showBorderWithColor(View& view, const Color& color, double borderWidth) {
    view.layer().setBorderColor(color);
    view.layer().setBorderWidth(borderWidth);
}

void klv_showHierarchy(View& view) {
    std::vector<View*> level{&view};
    for (std::size_t depth = 0; !level.empty(); ++depth) {
        // Depths 0 to 3 take their own entry; depth 4 and beyond fall back to entry 0.
        const Color color = depth < levelColors().size() ? levelColors()[depth] : levelColors()[0];
        std::vector<View*> next;
        for (View* v : level) {
            klv_p_drawBorderWithColor(*v, color);
            // The next level is gathered in full before it replaces this one, so each pass of the
            // outer loop has one depth and one colour; the walk ends when no view of a level has
            // subviews.
            for (const auto& child : v->subviews()) next.push_back(child.get());
        }
        level = std::move(next);
    }
}

void klv_p_drawBorderWithColor(View& view, const Color& color) {
    view.layer().setBorderColor(color);
    view.layer().setBorderWidth(1);
    pruneMarks();
    marks()[&view] = view.weak_from_this();
}

bool klv_p_hasHierarchyBorder(const View& view) {
    auto& table = marks();
    auto it = table.find(&view);
    if (it == table.end()) return false;
    auto owner = it->second.lock();
    return owner && owner.get() == &view;
}

void klv_p_removeBorder(View& view) {
    if (!klv_p_hasHierarchyBorder(view)) return;
    marks().erase(&view);
    view.layer().setBorderColor(Color::clearColor());
    view.layer().setBorderWidth(0);
}

Rect KLVRectCenteredInRect(const Rect& rect, Size size) {
    return rectCenteredInRect(rect, size);
}

}  // namespace kelvra

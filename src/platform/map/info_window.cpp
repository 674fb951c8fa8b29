/*
 * Builds the styled texts of a marker's window and measures those same strings to place its
 * rectangle above the icon. A drawer must use these strings too, or the text won't fit the
 * measured box.
 */
#include "platform/map/info_window.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/map/marker.h"

namespace kelvra::map {

AttributedString infoWindowTitle(const Marker& marker) {
    TextAttributes a;
    a.font = Font::boldSystemFont(15);
    a.foregroundColor = Color::blackColor();
    return AttributedString(marker.title(), a);
}

AttributedString infoWindowSnippet(const Marker& marker) {
    TextAttributes a;
    a.font = Font::systemFont(13);
    a.foregroundColor = Color::darkGrayColor();
    return AttributedString(marker.snippet(), a);
}

Rect infoWindowRect(const Marker& marker, const Projection& projection, std::optional<Size> contentSize) {
    const Rect icon = marker.iconRect(projection);
    // The anchor is a fraction of the icon: (0.5, 0) is the middle of its top edge.
    const Point tip{icon.minX() + marker.infoWindowAnchor().x * icon.width(),
                    icon.minY() + marker.infoWindowAnchor().y * icon.height()};
    // Given content is used at its exact size, without padding or the width limit, its bottom edge
    // centred on the anchor.
    if (contentSize) return {tip.x - contentSize->width / 2, tip.y - contentSize->height, contentSize->width, contentSize->height};
    const double inner = kInfoWindowMaxWidth - 2 * kInfoWindowPadding;
    double width = 0, height = 0;
    if (!marker.title().empty()) {
        const Size s = boundingSizeForWidth(infoWindowTitle(marker), inner);
        width = std::max(width, s.width);
        height += s.height;
    }
    if (!marker.snippet().empty()) {
        const Size s = boundingSizeForWidth(infoWindowSnippet(marker), inner);
        width = std::max(width, s.width);
        height += s.height;
    }
    // Text 100.4 points wide gives 101 + 20 = 121; the text part is held to 240 - 20 = 220.
    width = std::ceil(std::min(inner, width)) + 2 * kInfoWindowPadding;
    height = std::ceil(height) + 2 * kInfoWindowPadding;
    return {tip.x - width / 2, tip.y - kInfoWindowTip - height, width, height};
}

}  // namespace kelvra::map

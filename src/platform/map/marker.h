#pragma once
// A marker: an icon standing on a coordinate of the map, with an information window (title and
// snippet) shown while it is the map's selected marker. Main thread only.

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "platform/geometry/geometry.h"
#include "platform/graphics/image.h"
#include "platform/map/camera.h"

namespace kelvra::map {

class MapCore;

enum class MarkerAnimation { None, Pop };

class Marker : public std::enable_shared_from_this<Marker> {
public:
    static std::shared_ptr<Marker> markerWithPosition(Coordinate position);

    Coordinate position() const { return position_; }
    void setPosition(Coordinate position);
    // The icon; none draws the default pin.
    const std::optional<Image>& icon() const { return icon_; }
    void setIcon(std::optional<Image> icon);
    // The image drawn: the icon or the default pin.
    Image displayedIcon() const;
    // The point of the icon that stands on the position, in fractions of its width and height
    // (0.5, 1: the middle of the bottom edge).
    Point groundAnchor() const { return groundAnchor_; }
    void setGroundAnchor(Point anchor);
    // The point of the icon where the information window's tip points (0.5, 0: top middle).
    Point infoWindowAnchor() const { return infoWindowAnchor_; }
    void setInfoWindowAnchor(Point anchor);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& snippet() const { return snippet_; }
    void setSnippet(std::string snippet);
    // Whatever the application hangs on the marker.
    const std::any& userData() const { return userData_; }
    void setUserData(std::any data) { userData_ = std::move(data); }
    // Markers with a higher z-index are drawn above and tapped first.
    int zIndex() const { return zIndex_; }
    void setZIndex(int zIndex);
    float opacity() const { return opacity_; }
    void setOpacity(float opacity);
    bool isTappable() const { return tappable_; }
    void setTappable(bool tappable) { tappable_ = tappable; }
    MarkerAnimation appearAnimation() const { return appearAnimation_; }
    void setAppearAnimation(MarkerAnimation animation) { appearAnimation_ = animation; }

    // The map that shows the marker; setting another map (or none) takes it off the previous one.
    MapCore* map() const { return map_; }
    void setMap(MapCore* map);

    // The icon's rectangle in view points under a projection.
    Rect iconRect(const Projection& projection) const;
    bool hasInfoWindow() const { return !title_.empty() || !snippet_.empty(); }

    struct Key {};
    Marker(Key, Coordinate position) : position_(position) {}

private:
    friend class MapCore;
    void changed();

    Coordinate position_;
    std::optional<Image> icon_;
    Point groundAnchor_{0.5, 1.0};
    Point infoWindowAnchor_{0.5, 0.0};
    std::string title_;
    std::string snippet_;
    std::any userData_;
    int zIndex_ = 0;
    float opacity_ = 1.0f;
    bool tappable_ = true;
    MarkerAnimation appearAnimation_ = MarkerAnimation::None;
    MapCore* map_ = nullptr;
};

}  // namespace kelvra::map

#pragma once
// The development backend's base map drawn under a projection: what the headless screens of the
// wind animation show under their overlay.

#include <algorithm>
#include <cmath>

#include "devbackend/base_map.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"
#include "platform/map/camera.h"
#include "platform/ui/view.h"

namespace kelvra::testing {

// The base map's tiles of one zoom level drawn under a projection.
class BaseMapView : public View {
public:
    BaseMapView(const Rect& frame, map::Projection projection, int zoom)
        : View(frame), projection_(std::move(projection)), zoom_(zoom) {}

    void drawRect(const Rect&) override {
        GraphicsContext* context = currentGraphicsContext();
        if (context == nullptr) return;
        const int side = 1 << zoom_;
        const double tile = projection_.scale() / side;  // points per tile
        const map::MapPoint topLeft = projection_.mapPointForPoint({0, 0});
        const map::MapPoint bottomRight = projection_.mapPointForPoint({bounds().size.width, bounds().size.height});
        for (int ty = std::max(0, static_cast<int>(std::floor(topLeft.y * side)));
             ty <= std::min(side - 1, static_cast<int>(std::floor(bottomRight.y * side))); ++ty) {
            for (int tx = static_cast<int>(std::floor(topLeft.x * side));
                 tx <= static_cast<int>(std::floor(bottomRight.x * side)); ++tx) {
                const auto png = baseMap_.tilePNG(zoom_, ((tx % side) + side) % side, ty);
                if (!png) continue;
                const auto image = Image::decode(*png);
                if (!image) continue;
                const Point at =
                    projection_.pointForMapPoint({static_cast<double>(tx) / side, static_cast<double>(ty) / side});
                context->drawImage(*image, Rect(at.x, at.y, tile, tile));
            }
        }
    }

private:
    map::Projection projection_;
    int zoom_;
    devbackend::BaseMap baseMap_{devbackend::BaseMap::defaultDataDir()};
};

}  // namespace kelvra::testing

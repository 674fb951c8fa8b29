#pragma once
// The catalogue page of the map screen's views, each on its own over a sea-coloured ground: the
// pin popup (loading, wind, precipitation, a free point, the arrow up), legends (wind in knots
// and in Beaufort, accumulated precipitation in inches), the loading bar, the offline badge and
// the buttons overlay in portrait and in landscape with the models selector open.

#include <memory>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kelvra {
class View;
class ScrollView;
class KLVMapSpotDetailView;
class KLVMapLegendCell;
class ZTMLoadingView;
class KLVOfflineStatusView;
class KLVMapButtonsOverlayView;
}  // namespace kelvra

namespace kelvra::catalogue {

struct MapViewsCataloguePage {
    std::shared_ptr<ScrollView> root;
    // Everything on the page, as tall as it needs.
    std::shared_ptr<View> content;
    std::vector<std::shared_ptr<KLVMapSpotDetailView>> popups;
    std::vector<std::shared_ptr<KLVMapLegendCell>> legends;
    std::shared_ptr<ZTMLoadingView> loadingView;
    std::shared_ptr<KLVOfflineStatusView> offlineBadge;
    std::shared_ptr<KLVMapButtonsOverlayView> portraitOverlay;
    std::shared_ptr<KLVMapButtonsOverlayView> landscapeOverlay;
};

MapViewsCataloguePage makeMapViewsCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra::catalogue

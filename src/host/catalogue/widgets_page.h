#pragma once
// The catalogue pages of the home and spot widgets' rows: the info banner in every preset, and the
// carousel strips of stories and spot photos.

#include <memory>
#include <optional>
#include <string>

#include "platform/geometry/geometry.h"

namespace kelvra {
class View;
}

namespace kelvra::catalogue {

// The carousels over the info banners, in a scroll view.
std::shared_ptr<View> widgetRowsCataloguePage(Size size = Size(375, 812));

// Every info banner preset, captioned, one under the other, in the colours of the theme in force
// (the presets read it when the page is made).
std::shared_ptr<View> infoBannersCataloguePage(Size size = Size(375, 812));
// The height the info banners page needs at a width.
double infoBannersCataloguePageHeight(double width);

// The stories strip and the spot photo gallery. Card pictures come through the image loader from
// `<imageBaseURL>/images/cards/N.png` (the development backend serves them); without a base URL
// (as in the catalogue, which asks no backend) the cards show plain pictures in hand.
std::shared_ptr<View> carouselsCataloguePage(Size size = Size(375, 812),
                                             std::optional<std::string> imageBaseURL = std::nullopt);

}  // namespace kelvra::catalogue

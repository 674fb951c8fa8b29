#include "app/spot_info/klv_spot_photo_gallery.h"

namespace kelvra {

std::shared_ptr<KlvSpotPhotoGalleryPresenter> KlvSpotPhotoGalleryAssembly::spotPhotoGalleryWidgetWithParentController(
    ViewController*, const std::optional<std::string>& spotID) {
    return std::make_shared<KlvSpotPhotoGalleryPresenter>(spotID);
}

}  // namespace kelvra

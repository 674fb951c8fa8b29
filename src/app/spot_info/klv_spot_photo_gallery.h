#pragma once
// The spot photo gallery widget of the spot screen. So far it keeps the spot it was made for and
// its active flag and offers no rows; the carousel and its header are still to come.

#include <memory>
#include <optional>
#include <string>

#include "app/widgets/klv_spot_widgets.h"

namespace kelvra {

class ViewController;

class KlvSpotPhotoGalleryPresenter : public KLVBaseFormWidget {
public:
    // The identifiers of the gallery's rows.
    static constexpr const char* kCarouselIdentifier = "forecast-spot-photo-gallery-widget-carousel";
    static constexpr const char* kHeaderIdentifier = "forecast-spot-photo-gallery-widget-header";

    explicit KlvSpotPhotoGalleryPresenter(std::optional<std::string> spotID) : spotID_(std::move(spotID)) {}
    const std::optional<std::string>& spotID() const { return spotID_; }

private:
    std::optional<std::string> spotID_;
};

class KlvSpotPhotoGalleryAssembly {
public:
    static std::shared_ptr<KlvSpotPhotoGalleryPresenter> spotPhotoGalleryWidgetWithParentController(
        ViewController* parent, const std::optional<std::string>& spotID);
};

}  // namespace kelvra

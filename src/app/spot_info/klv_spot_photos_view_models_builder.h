#pragma once
// The rows of the spot screen's photo gallery: for at least one photo exactly two, a header (the
// compact report row with the gallery's title and, while the community is on, its "add" button)
// and a carousel with one card per photo in list order; none for no photos.
//
// Every build with photos records the avatar experiment's flag as the identity
// "ab_spot_info_avatar" ("1" or "0") on both event loggers, and with the flag on posts
// "eventSpotPhotoGalleryLoaded" (no object, {"firstPhoto": the first photo}) on the default
// notification centre. Main thread.

#include <functional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/spot_info/klv_spot_photos_service.h"

namespace kelvra {

// What the gallery asks of the rest of the application; tests replace single members.
struct KlvSpotPhotoGalleryEnvironment {
    std::function<bool()> kelvraCommunityDisabled;
    std::function<bool()> abSpotInfoAvatar;
    // Both event loggers.
    std::function<void(const std::string& name)> logEvent;
    std::function<void(const std::string& name, const std::string& value)> setIdentity;

    // The shared A/B service and the shared event loggers.
    static KlvSpotPhotoGalleryEnvironment standard();
};

class KlvSpotPhotosWidgetViewModelsBuilder {
public:
    static constexpr const char* kGalleryLoadedNotification = "eventSpotPhotoGalleryLoaded";

    explicit KlvSpotPhotosWidgetViewModelsBuilder(
        KlvSpotPhotoGalleryEnvironment environment = KlvSpotPhotoGalleryEnvironment::standard())
        : environment_(std::move(environment)) {}

    std::vector<KLVBaseViewModelPtr> viewModelsForPhotos(const std::vector<KlvSpotPhoto>& photos) const;

private:
    KlvSpotPhotoGalleryEnvironment environment_;
};

}  // namespace kelvra

/*
 * Builds the two gallery rows from a photo list and reports the avatar experiment as a side
 * effect. The environment's functions stand between the builder and the shared services for flags
 * and logging, while the notification goes straight to the default centre. Both flags are asked
 * anew on each build with photos, so a changed flag takes effect with the next load.
 */
#include "app/spot_info/klv_spot_photos_view_models_builder.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/reports/klv_report_compact_view_model.h"
#include "app/spot_info/klv_spot_photo_gallery.h"
#include "app/styles/images.h"
#include "app/styles/report_compact_cell_style.h"
#include "app/widgets/klv_carousel_cell.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"

namespace kelvra {

KlvSpotPhotoGalleryEnvironment KlvSpotPhotoGalleryEnvironment::standard() {
    KlvSpotPhotoGalleryEnvironment environment;
    environment.kelvraCommunityDisabled = [] { return KLVABTestingService::sharedInstance().kelvraCommunityDisabled(); };
    environment.abSpotInfoAvatar = [] { return KLVABTestingService::sharedInstance().abSpotInfoAvatar(); };
    environment.logEvent = [](const std::string& name) {
        KLVLogEventOnBothLoggers(name);
    };
    environment.setIdentity = [](const std::string& name, const std::string& value) {
        KLVSetIdentityOnBothLoggers(name, value);
    };
    return environment;
}

namespace {

// An unset function counts as false: without kelvraCommunityDisabled the add button is shown, and
// without abSpotInfoAvatar the recorded identity is "0".
bool galleryFlag(const std::function<bool()>& flag) { return flag && flag(); }

KLVBaseViewModelPtr galleryHeader(const KlvSpotPhotoGalleryEnvironment& environment) {
    auto header = std::make_shared<KLVReportCompactViewModel>();
    header->setIdentifier(std::string(KlvSpotPhotoGalleryPresenter::kHeaderIdentifier));
    header->speed = text::uppercase(localizedString("spot_gallery_title"));
    header->style = KLVReportCompactCellStyle::spotGalleryStyle();
    if (galleryFlag(environment.kelvraCommunityDisabled)) {
        // The early return leaves the button's title and image unset; the background image has to
        // be cleared separately because it belongs to the style.
        if (header->style) header->style->buttonBgImage = std::nullopt;
        return header;
    }
    header->buttonTitle = "  " + text::uppercase(localizedString("spot_gallery_add"));
    if (auto plus = imageNamed("plus_icon_bold", std::nullopt)) header->buttonImage = resize(*plus, Size{11, 11});
    return header;
}

KLVBaseViewModelPtr galleryCarousel(const std::vector<KlvSpotPhoto>& photos) {
    auto carousel = std::make_shared<KLVCarouselCellViewModel>();
    carousel->setIdentifier(std::string(KlvSpotPhotoGalleryPresenter::kCarouselIdentifier));
    carousel->style = KLVCarouselCellStyle::spotPhotoGalleryStyle();
    for (const auto& photo : photos) {
        auto item = std::make_shared<KLVCarouselItemViewModel>();
        // The preview address doubles as the item's identifier, so photos with equal previews get
        // equal identifiers.
        item->setIdentifier(photo.previewUrl);
        item->backgroundImageRef = KLVImageRef_Deprecated::initWithURL(photo.previewUrl);
        item->style = KLVCarouselItemCellStyle::spotPhotoGalleryStyle();
        carousel->itemViewModels.push_back(std::move(item));
    }
    return carousel;
}

}  // namespace

std::vector<KLVBaseViewModelPtr> KlvSpotPhotosWidgetViewModelsBuilder::viewModelsForPhotos(
    const std::vector<KlvSpotPhoto>& photos) const {
    // The return also protects photos.front() further down, which needs at least one element.
    if (photos.empty()) return {};
    std::vector<KLVBaseViewModelPtr> rows{galleryHeader(environment_), galleryCarousel(photos)};

    const bool avatar = galleryFlag(environment_.abSpotInfoAvatar);
    if (environment_.setIdentity) environment_.setIdentity("ab_spot_info_avatar", avatar ? "1" : "0");
    if (avatar) {
        // This goes out before the rows are returned, so an observer cannot count on them being
        // stored yet. A photo without an original sends only {"firstPhoto": {"previewUrl": ...}}.
        NotificationCenter::defaultCenter().post(kGalleryLoadedNotification,
                                                 nlohmann::json{{"firstPhoto", photos.front().json()}});
    }
    return rows;
}

}  // namespace kelvra

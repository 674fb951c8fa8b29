/*
 * Joins lower layers to the session, the A/B service, the favourites and the platform by handing
 * them functions, so those layers need not depend on these objects themselves. One entry point
 * installs the hooks at start-up. The functions mostly read shared objects when they are called,
 * so they see values that change after installation.
 */
#include "app/entry/klv_start_up_seams.h"

#include <any>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_debug_tick_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_features.h"
#include "app/data/klv_spot_data_source.h"
#include "app/search/klv_favorite_manager.h"
#include "platform/graphics/image.h"
#include "platform/ui/display_link.h"

namespace kelvra {

namespace {

// The platform's display link as the frame-drop logger holds it.
class PlatformTickLink final : public KLVDebugTickManager::DisplayLink {
public:
    explicit PlatformTickLink(std::shared_ptr<kelvra::DisplayLink> link) : link_(std::move(link)) {}
    // Letting go of the holder also stops the ticks. After an explicit invalidate the link is
    // invalidated a second time here.
    ~PlatformTickLink() override { link_->invalidate(); }
    void invalidate() override { link_->invalidate(); }

private:
    std::shared_ptr<kelvra::DisplayLink> link_;
};

}  // namespace

void KLVConnectSpotDataSourceToSession(KLVSpotDataSource& dataSource) {
    // Works on a copy of the current dependencies and writes it back at the end, so those not
    // named here keep their values.
    auto dependencies = dataSource.dependencies();
    // The mask holds tag bits of one byte.
    dependencies.activityMask = [] {
        return static_cast<std::int32_t>(YQSession::session()->spotTypesAccordingToSelectedActivities());
    };
    dependencies.numberOfLaunches = [] { return YQSession::session()->numberOfLaunches(); };
    dependencies.abPopularFirstLaunch = [] { return KLVABTestingService::sharedInstance().abPopularFirstLaunch(); };
    dependencies.abPopularFirstLaunchForced = [] {
        return KLVABTestingService::sharedInstance().abPopularFirstLaunchForced();
    };
    dataSource.setDependencies(std::move(dependencies));
}

void KLVInstallPictureEncoder() {
    KLVAPIFeatures::setPictureEncoder([](const std::any& picture) -> std::optional<net::Data> {
        // The pointer form of the cast gives null for a picture of another type instead of
        // throwing. A wrong type, a null image and an empty encoding all end as no data.
        const auto* image = std::any_cast<Image>(&picture);
        if (!image || image->isNull()) return std::nullopt;
        auto png = image->pngData();
        if (png.empty()) return std::nullopt;
        return net::Data(png.begin(), png.end());
    });
}

void KLVInstallDebugTickDisplayLink() {
    KLVDebugTickManager::setDisplayLinkMaker([](KLVDebugTickManager::FrameBlock frame) {
        auto link = kelvra::DisplayLink::create(
            [frame = std::move(frame)](kelvra::DisplayLink& shown) { frame(shown.timestamp()); });
        // The link is put on the main run loop before it is wrapped, so the logger receives a link
        // that is already scheduled.
        link->addToMainRunLoop();
        return std::make_shared<PlatformTickLink>(std::move(link));
    });
}

void KLVInstallFavoriteToggler() {
    // An already favourite spot skips the toggle, which would otherwise switch it off. If the
    // toggle fails, the function returns with the spot's own flag unchanged.
    KLVAPIFeatures::setFavoriteToggler([](KLVSpotViewModel& spot) {
        // The toggle also raises the spot's favourite count on the backend.
        if (!KLVFavoriteManager::sharedInstance().isFavorited(spot) && !KLVFavoriteManager::toggleFavorite(spot)) return;
        // Brings the caller's copy into line with the manager, including when the spot was a
        // favourite before the call.
        spot.favorited = true;
    });
}

// Each call sets its own hook and uses nothing the others set, so their order among themselves
// does not matter.
void KLVConnectStartUpSeams() {
    KLVConnectSpotDataSourceToSession(KLVSpotDataSource::sharedDataSource());
    KLVInstallPictureEncoder();
    KLVInstallDebugTickDisplayLink();
    KLVInstallFavoriteToggler();
}

}  // namespace kelvra

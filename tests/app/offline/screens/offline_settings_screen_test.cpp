// The offline settings screen on a phone window while the map downloads: each progress notice of
// the map service reaches the shown map row, whose bar and megabyte figures follow the bytes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/form/cells/attributes/klv_form_progress_cell.h"
#include "app/offline/klv_offline_map_forecast_service.h"
#include "app/offline/klv_offline_map_service_interface.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// Bytes in one binary megabyte, the unit of the row's figures: 8 * kMB reads as "8.0 MB".
constexpr std::uint64_t kMB = 1048576;

// One region whose received bytes the test moves, telling the listeners as the service does.
class ProgressingMapService final : public KLVOfflineMapServiceInterface {
public:
    // There is one slot, so a later delegate takes the place of an earlier one. It is held weakly:
    // the service does not keep its listener alive.
    void addDelegate(const std::shared_ptr<KLVOfflineMapServiceDelegate>& delegate) override { listener = delegate; }
    void removeDelegate(const KLVOfflineMapServiceDelegate*) override { listener.reset(); }
    std::vector<KLVOfflineRegion> regions() override { return {region}; }
    KLVOfflineRegion addRegionWithBBox(const KLVBBox&) override { return region; }
    void removeRegionWithIdentifier(const std::string&) override {}

    // Takes the total received so far, not an increment. The region is replaced before the notice
    // goes out, so a listener that calls regions() from inside the notice finds the same bytes as
    // in its argument.
    void receive(std::uint64_t bytes) {
        region = region.mutateWithReceivedBytes(bytes);
        if (auto l = listener.lock()) l->offlineMapServiceDidUpdateRegion(*this, region);
    }

    KLVOfflineRegion region{"r", KLVBBoxMake({41.3, 2.1}, {41.5, 2.3})};
    std::weak_ptr<KLVOfflineMapServiceDelegate> listener;
};

// A world forecast whose archive has arrived whole (8 MB).
class ArrivedForecast final : public KLVOfflineMapForecastServiceInterface {
public:
    // With the forecast enabled and its pack present, its 8 MB count in both figures of the map
    // row.
    bool isMapForecastEnabled() const override { return true; }
    KLVOfflineMapForecastRef mapForecastPack() const override {
        return std::make_shared<const KLVOfflineMapForecast>(std::nullopt, std::nullopt, 0, std::nullopt, 8 * kMB,
                                                             8 * kMB);
    }
    void loadMapForecastForDate(Date, DataBlock, ErrorBlock) override {}
    void addDelegate(const std::shared_ptr<KLVOfflineForecastServiceDelegate>&) override {}
    void removeDelegate(const KLVOfflineForecastServiceDelegate*) override {}
};

// The expected figures are sums over two downloads: the forecast's 8 MB, already in, and the tile
// file's 32 MB. With 4 MB of tiles received the row reads 8 + 4 = 12 of 8 + 32 = 40 MB.
TEST(OfflineSettingsScreen, TheMapRowFollowsEveryProgressNoticeOfTheDownload) {
    // The profile and the main screen are shared by the whole process. They are set before the
    // window is created and put back at the end, so that later tests do not run on this phone
    // size.
    DeviceProfile::install(DeviceProfile::forWindowSize(375, 812));
    Screen::mainScreen().reset();
    auto window = View::create<Window>(Rect(0, 0, 375, 812));

    auto map = std::make_shared<ProgressingMapService>();
    KLVOfflineRegionAPIResponse reply;
    reply.mbtilesURL = "http://127.0.0.1/api/mbtiles-file/x.mbtiles.zip";
    // The tile file's size has to be in the region before the first layout, because the total of
    // 40 MB is expected from the first step on.
    reply.zipfilesizeBytes = 32 * kMB;
    map->region = map->region.mutateWithAPIResponse(reply);
    // the module as the assembly wires it, without a spot service
    auto settings = std::make_shared<KLVOfflineSettingsViewController>(std::nullopt);
    auto presenter = std::make_shared<KLVOfflineSettingsPresenter>();
    auto interactor = std::make_shared<KLVOfflineSettingsInteractor>();
    // View, presenter and interactor are joined in both directions by hand, and the services
    // handed over, before the window shows the screen; a notice can then travel from the map
    // service to the cell.
    presenter->view = std::static_pointer_cast<KLVOfflineSettingsViewInput>(settings);
    presenter->interactor = interactor;
    interactor->output = presenter;
    interactor->favSpotsCount = [] { return std::size_t{0}; };
    interactor->setOfflineMapService(map);
    interactor->setOfflineForecastService(std::make_shared<ArrivedForecast>());
    settings->output = presenter;
    window->setRootViewController(YQNavigationController::create(settings));
    window->makeKeyAndVisible();
    // One pass of the run loop may queue further work, so passes repeat until one runs nothing.
    // Layout comes last, when the collection view knows its final content.
    const auto settle = [&] {
        while (RunLoop::runPending() > 0) {
        }
        window->layoutIfNeeded();
    };
    settle();

    // Looked up anew after each step, since an update may put another cell in the row. The cast
    // yields null if the cell is missing or of another kind.
    const auto mapRow = [&]() -> std::shared_ptr<KLVFormProgressCell> {
        return std::dynamic_pointer_cast<KLVFormProgressCell>(
            settings->collectionView()->cellForItemAtIndexPath(IndexPath{2, 0}));
    };
    // the world forecast's 8 MB are in; the tile file's bytes follow
    const struct {
        std::uint64_t tileBytes;
        const char* figures;
    } steps[] = {{0, "8.0 MB of 40.0 MB"}, {4 * kMB, "12.0 MB of 40.0 MB"}, {24 * kMB, "32.0 MB of 40.0 MB"}};
    for (const auto& step : steps) {
        // The first step sends zero bytes, so even a notice without progress has to leave the row
        // at 8 of 40 MB.
        map->receive(step.tileBytes);
        settle();
        const auto cell = mapRow();
        ASSERT_TRUE(cell) << step.figures;
        // A search rather than a comparison, as the label may hold other text around the figures.
        EXPECT_NE(cell->detailsLabel()->text().find(step.figures), std::string::npos)
            << cell->detailsLabel()->text();
        // The bar shows the same fraction as the figures: 8/40 = 0.2, then 12/40 = 0.3, then 32/40
        // = 0.8.
        EXPECT_DOUBLE_EQ(cell->progressView()->strokeEnd(), (8.0 * kMB + step.tileBytes) / (40.0 * kMB));
    }
    DeviceProfile::install(std::nullopt);
    Screen::mainScreen().reset();
}

}  // namespace
}  // namespace kelvra

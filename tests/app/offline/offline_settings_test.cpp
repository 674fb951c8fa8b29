// The offline settings screen's logic: the combined map status, the rows built from it, which
// changes reload one row or all four, replacing the region, and the region selection's start and
// button height.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "app/form/cells/attributes/klv_form_progress_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/offline/klv_offline_region_selection.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {
namespace {

// The fixed 0 between `zip` and `received` is the full size, so a region made here has only its
// zip size to offer as an expected size.
KLVOfflineRegion regionIn(KLVOfflineRegionState state, std::optional<std::string> error, std::uint64_t zip = 0,
                          std::uint64_t received = 0) {
    return KLVOfflineRegion("R", KLVBBoxMake({41, 2}, {42, 3}), state, std::move(error), std::nullopt, std::nullopt,
                            std::nullopt, zip, 0, received);
}

// State 1 stands for a ready forecast in the cases below and 0 for one not ready. Sizes default to
// 0, which counts as unknown.
KLVOfflineMapForecastRef forecastIn(std::uint64_t state, std::optional<std::string> error, std::int64_t expected = 0,
                                    std::int64_t received = 0) {
    return std::make_shared<const KLVOfflineMapForecast>(std::nullopt, std::nullopt, state, std::move(error), expected,
                                                         received);
}

// The combined state is 0 for nothing, 1 while a part is under way, 2 when both are ready and 3
// for a failure. An error is carried along even in state 1: a failed region beside an unfinished
// forecast stays 1 but already shows "no disk". It turns 3 once the forecast is ready. A ready
// region with no forecast at all gives 0, not 2.
TEST(KLVOfflineSettingsMapInfo, CombinesTheRegionAndTheWorldForecast) {
    const auto notDownloaded = KLVOfflineRegionStateNotDownloaded, downloaded = KLVOfflineRegionStateDownloaded;
    const struct {
        const char* name;
        std::optional<KLVOfflineRegion> region;
        KLVOfflineMapForecastRef forecast;
        std::uint64_t state;
        std::optional<std::string> error;
    } cases[] = {
        {"nothing", std::nullopt, nullptr, 0, std::nullopt},
        {"failed region beside a forecast under way", regionIn(notDownloaded, "no disk"), forecastIn(0, std::nullopt), 1, "no disk"},
        {"failed region beside a ready forecast", regionIn(notDownloaded, "no disk"), forecastIn(1, std::nullopt), 3, "no disk"},
        {"failed forecast", regionIn(downloaded, std::nullopt), forecastIn(1, "offline"), 3, "offline"},
        {"both ready", regionIn(downloaded, std::nullopt), forecastIn(1, std::nullopt), 2, std::nullopt},
        {"region ready, no forecast", regionIn(downloaded, std::nullopt), nullptr, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto info = KLVOfflineSettingsMapInfo::make(c.region, c.forecast);
        EXPECT_EQ(info.state, c.state) << c.name;
        EXPECT_EQ(info.lastError, c.error) << c.name;
    }
    // Sizes: the sum only once both are known; received bytes always add up.
    EXPECT_EQ(KLVOfflineSettingsMapInfo::make(regionIn(notDownloaded, std::nullopt, 0, 7), forecastIn(0, std::nullopt, 100, 5))
                  .expectedBytes,
              0);
    // With both sizes known the total is 300 + 100 = 400, and the received bytes are 7 + 5 = 12.
    const auto both = KLVOfflineSettingsMapInfo::make(regionIn(notDownloaded, std::nullopt, 300, 7),
                                                      forecastIn(0, std::nullopt, 100, 5));
    EXPECT_EQ(both.expectedBytes, 400);
    EXPECT_EQ(both.receivedBytes, 12);
}

// Rows 0 and 2 are progress rows, for the spots and the map; rows 1 and 3 are their buttons. The
// cast gives null for a row of another type, so an index must match its helper.
std::shared_ptr<KLVFormProgressViewModel> progressRow(const KLVViewModelArray& rows, std::size_t i) {
    return std::dynamic_pointer_cast<KLVFormProgressViewModel>(rows->at(i));
}
std::shared_ptr<KLVButtonViewModel> buttonRow(const KLVViewModelArray& rows, std::size_t i) {
    return std::dynamic_pointer_cast<KLVButtonViewModel>(rows->at(i));
}

TEST(KLVOfflineSettingsViewModelBuilder, TheSpotRowsFollowTheFavouritesLimitAndTheMapRowsTheState) {
    KLVOfflineSettingsViewModelBuilder builder;
    KLVOfflineSettingsMapInfo info;
    // One more than the limit of 50. The button keeps its download tag but is disabled, and the
    // details name both numbers.
    info.favSpotsCount = 51;
    auto rows = builder.viewModelsForMapInfo(info);
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ(progressRow(rows, 0)->details, stringWithFormat(localizedString("offline_cfg_cell_spot_desc_limit"), {51, 50}));
    EXPECT_EQ(buttonRow(rows, 1)->identifier(), KLVOfflineSettingsViewModelFavSpotDownloadTag);
    EXPECT_TRUE(buttonRow(rows, 1)->disabled);
    // The limit itself is allowed: the button is disabled from 51 on.
    info.favSpotsCount = 50;
    EXPECT_FALSE(buttonRow(builder.viewModelsForMapInfo(info), 1)->disabled);

    // With sync on, the button turns into the remove one, even with no favourites left to sync.
    info.spotSyncEnabled = true;
    info.favSpotsCount = 0;
    rows = builder.viewModelsForMapInfo(info);
    EXPECT_EQ(progressRow(rows, 0)->details, localizedString("offline_cfg_cell_spot_desc_no_favs"));
    EXPECT_EQ(buttonRow(rows, 1)->identifier(), KLVOfflineSettingsViewModelFavSpotRemoveTag);

    // The last update's date and time follow the session's clock.
    info.favSpotsCount = 3;
    info.spotLastSyncDate = Date(1797379740.0);  // 16 Dec 2026 00:09 UTC
    // The locale and time zone are pinned because the expected text depends on both. They stay
    // installed until the nullopt calls below, which keep them from leaking into other tests, as
    // does setting the time unit back to 0.
    Locale::installCurrent(Locale("en_US"));
    TimeZone::installSystem(*TimeZone::named("UTC"));
    // Nine minutes past midnight tells the clocks apart best: unit 0 writes the hour as 00, unit 1
    // as 12 with AM.
    for (const auto& [unit, shown] : {std::pair{0, "Dec 16, 2026, 00:09"}, std::pair{1, "Dec 16, 2026, 12:09 AM"}}) {
        YQSession::session()->setTimeUnit(unit);
        const std::string details = progressRow(builder.viewModelsForMapInfo(info), 0)->details;
        EXPECT_NE(details.find(shown), std::string::npos) << details;
    }
    YQSession::session()->setTimeUnit(0);
    TimeZone::installSystem(std::nullopt);
    Locale::installCurrent(std::nullopt);
    info.spotLastSyncDate.reset();
    info.favSpotsCount = 0;

    // Downloading with an unknown archive size: the plain text before the first bytes, then the
    // bytes received; no bar, whose empty track would read as a full one.
    info.state = 1;
    auto map = builder.progressViewModelForMapInfo(info);
    EXPECT_EQ(map->details, localizedString("offline_cfg_cell_map_desc_downloading"));
    EXPECT_FALSE(map->showProgress);
    // A megabyte is 1048576 bytes here, so 3145728 bytes read as 3.0. The total is still unknown,
    // hence no bar.
    info.receivedBytes = 3 * 1048576;
    map = builder.progressViewModelForMapInfo(info);
    EXPECT_NE(map->details.find("3.0 " + localizedString("size_bytes_mb")), std::string::npos) << map->details;
    EXPECT_NE(map->details, localizedString("offline_cfg_cell_map_desc_downloading"));
    EXPECT_FALSE(map->showProgress);
    // With the total known the text shows both sizes and the bar appears at 3 / 12 = 0.25, a value
    // a double holds exactly.
    info.expectedBytes = 12 * 1048576;
    map = builder.progressViewModelForMapInfo(info);
    EXPECT_NE(map->details.find("3.0"), std::string::npos) << map->details;
    EXPECT_NE(map->details.find("12.0"), std::string::npos) << map->details;
    EXPECT_DOUBLE_EQ(map->progress, 0.25);
    EXPECT_TRUE(map->showProgress);
    // The map button already offers removal while the download runs.
    EXPECT_EQ(buttonRow(builder.viewModelsForMapInfo(info), 3)->identifier(), KLVOfflineSettingsViewModelMapRemoveTag);

    // The sizes still say 3 of 12 megabytes, but in state 3 the error text takes the place of the
    // progress text, word for word.
    info.state = 3;
    info.lastError = "The disk is full";
    rows = builder.viewModelsForMapInfo(info);
    EXPECT_EQ(progressRow(rows, 2)->details, "The disk is full");
    EXPECT_EQ(buttonRow(rows, 3)->identifier(), KLVOfflineSettingsViewModelMapDownloadTag) << "a failure offers a new download";
}

// Writes each call on the view into one list, as "all" with the row count or "row" with the row's
// identifier, so a test can check both the kind of reload and its order.
class RecordingSettingsView final : public KLVOfflineSettingsViewInput {
public:
    void setViewModels(const KLVViewModelArray& viewModels) override { calls.push_back("all " + std::to_string(viewModels->size())); }
    void forcedReloadCellWithViewModel(const KLVBaseViewModelPtr& viewModel) override {
        calls.push_back("row " + viewModel->identifier());
    }
    std::vector<std::string> calls;
};

TEST(KLVOfflineSettingsPresenter, AProgressStepReloadsTheMapRowAloneAndAnyOtherChangeRebuildsAll) {
    auto view = std::make_shared<RecordingSettingsView>();
    auto presenter = std::make_shared<KLVOfflineSettingsPresenter>();
    presenter->view = view;
    KLVOfflineSettingsMapInfo info;
    info.state = 1;
    // The first load has nothing to compare with, so it hands over all four rows.
    presenter->didLoadMapInfo(info);
    // Received bytes and the favourites count change together, and still only the map row is
    // reloaded: a new count alone does not cause a full rebuild.
    info.receivedBytes = 1000;
    info.favSpotsCount = 3;
    presenter->didLoadMapInfo(info);
    // A new error rebuilds everything. So does the next step, which clears the error and turns
    // sync on at once, yet gives a single call: four loads, four entries.
    info.lastError = "failed";
    presenter->didLoadMapInfo(info);
    info.lastError.reset();
    info.spotSyncEnabled = true;
    presenter->didLoadMapInfo(info);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"all 4", "row offline-map", "all 4", "all 4"}));
    // The presenter keeps the latest info, which the next load is compared with.
    EXPECT_EQ(presenter->mapInfo()->receivedBytes, 1000);
}

// Records the calls the interactor makes on the offline map and world forecast services.
class ServiceCalls final : public KLVOfflineMapServiceInterface, public KLVOfflineMapForecastServiceInterface {
public:
    // Delegates are dropped, so nothing is reported back to the interactor and the list holds only
    // calls it makes by itself.
    void addDelegate(const std::shared_ptr<KLVOfflineMapServiceDelegate>&) override {}
    void removeDelegate(const KLVOfflineMapServiceDelegate*) override {}
    void addDelegate(const std::shared_ptr<KLVOfflineForecastServiceDelegate>&) override {}
    void removeDelegate(const KLVOfflineForecastServiceDelegate*) override {}
    // Returns the current list, so the interactor sees the effect of its own removals and
    // additions.
    std::vector<KLVOfflineRegion> regions() override { return regions_; }
    KLVOfflineRegion addRegionWithBBox(const KLVBBox& bbox) override {
        calls.push_back("add");
        regions_ = {KLVOfflineRegion("new", bbox)};
        return regions_.front();
    }
    void removeRegionWithIdentifier(const std::string& identifier) override {
        calls.push_back("remove " + identifier);
        regions_.clear();
    }
    // Reports the forecast as off; the test below still expects a disable call, so the interactor
    // must not skip it on this answer.
    bool isMapForecastEnabled() const override { return false; }
    KLVOfflineMapForecastRef mapForecastPack() const override { return nullptr; }
    void loadMapForecastForDate(Date, DataBlock, ErrorBlock) override {}
    void enableMapForecast() override { calls.push_back("enable forecast"); }
    void disableMapForecast() override { calls.push_back("disable forecast"); }

    std::vector<KLVOfflineRegion> regions_;
    std::vector<std::string> calls;
};

TEST(KLVOfflineSettingsInteractor, ANewBoxReplacesTheFailedRegionBeforeTheDownloadsStart) {
    auto services = std::make_shared<ServiceCalls>();
    // The failed region covers the same box that is asked for below, so replacing it cannot depend
    // on the box having changed.
    services->regions_ = {regionIn(KLVOfflineRegionStateNotDownloaded, "failed")};
    auto interactor = std::make_shared<KLVOfflineSettingsInteractor>();
    // One object plays both services, so calls to either land in one list and their order across
    // the two can be checked.
    interactor->setOfflineMapService(services);
    interactor->setOfflineForecastService(services);
    interactor->downloadOfflineMapWithBBox(KLVBBoxMake({41, 2}, {42, 3}));
    // Both old parts go before either new one starts. Adding first would put the new region beside
    // the failed one, and enabling before disabling would switch the new forecast off.
    EXPECT_EQ(services->calls, (std::vector<std::string>{"remove R", "disable forecast", "add", "enable forecast"}));
}

TEST(KLVOfflineRegionSelection, StartsAtACoordinateWithNoZeroPartAndSizesItsButtonsByTheScreen) {
    const KLVCoordinate2D fallback{KLVOfflineRegionSelectionViewController::kDefaultLatitude,
                                   KLVOfflineRegionSelectionViewController::kDefaultLongitude};
    // A coordinate with a zero in either part counts as unset and is replaced whole: {45.5, 0}
    // with a position of {50, 8} starts at {50, 8}, not at {45.5, 8}. Without a position the
    // default is used. A complete initial coordinate wins over the position.
    const struct {
        KLVCoordinate2D initial;
        std::optional<KLVCoordinate2D> position;
        KLVCoordinate2D start;
    } starts[] = {
        {{0, 0}, std::nullopt, fallback},
        {{45.5, 0}, std::nullopt, fallback},
        {{45.5, 0}, KLVCoordinate2D{50, 8}, {50, 8}},
        {{45.5, 7.25}, KLVCoordinate2D{50, 8}, {45.5, 7.25}},
    };
    for (const auto& c : starts)
        EXPECT_EQ(KLVOfflineRegionSelectionViewController::startCoordinate(c.initial, c.position), c.start);

    // With false the height follows the screen: 65 at 812, 50 at 667. With true it is 50 even at
    // 1366, so the tall button is not a matter of size alone.
    EXPECT_EQ(KLVOfflineRegionSelectionViewController::buttonHeight(false, 812), 65);
    EXPECT_EQ(KLVOfflineRegionSelectionViewController::buttonHeight(false, 667), 50);
    EXPECT_EQ(KLVOfflineRegionSelectionViewController::buttonHeight(true, 1366), 50);
}

// A zoom level splits the world into 2^zoom columns and as many rows, and a box counts each tile
// it touches, summed over the zooms. The whole world from zoom 0 to 2 is 1 + 4 + 16 = 21. At zoom
// 3 it is 8 * 8 = 64, and latitudes of 89 degrees, beyond the map's edge near 85.05, must not add
// rows.
TEST(KLVOfflineRegionSelection, TheSizeEstimateCountsTheTilesOfTheBoxAtEveryZoom) {
    const struct {
        // A west edge greater than the east edge means the box crosses the 180th meridian. From
        // 170 to -170 at zoom 2, with columns 90 degrees wide, it touches the last column and the
        // first, in the two rows beside the equator: 4 tiles.
        KLVBBox box;
        int minZoom, maxZoom;
        // Small boxes can still straddle tile edges. At zoom 10 a column is about 0.35 degrees
        // wide, and longitudes -5.7 and -5.6 fall in columns 495 and 496, latitudes 36.1 and 36.0
        // in rows 401 and 402: 4 tiles. A minimum zoom above the maximum, or a NaN corner, counts
        // 0.
        std::uint64_t tiles;
    } cases[] = {
        {KLVBBoxMake({-85.06, -180}, {85.06, 180}), 0, 0, 1},
        {KLVBBoxMake({-85.06, -180}, {85.06, 180}), 0, 2, 1 + 4 + 16},
        {KLVBBoxMake({-89, -180}, {89, 180}), 3, 3, 64},          // past the projection's latitudes
        {KLVBBoxMake({0.1, 0.1}, {0.2, 0.2}), 1, 1, 1},            // one quarter of the world
        {KLVBBoxMake({-0.1, -0.1}, {0.1, 0.1}), 1, 1, 4},          // the corner of four
        {KLVBBoxMake({-10, 170}, {10, -170}), 2, 2, 2 * 2},        // across the 180th meridian
        {KLVBBoxMake({36.0, -5.7}, {36.1, -5.6}), 10, 10, 2 * 2},
        {KLVBBoxMake({36.0, -5.7}, {36.1, -5.6}), 12, 10, 0},      // no zooms
        {KLVBBoxMake({std::nan(""), 0}, {1, 1}), 0, 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KLVOfflineRegionTileCount(c.box, c.minZoom, c.maxZoom), c.tiles)
            << KLVBBoxString(c.box) << " zoom " << c.minZoom << "-" << c.maxZoom;

    // A bigger box costs more; the text gives megabytes with one decimal.
    const KLVBBox bay = KLVBBoxMake({36.0, -5.7}, {36.1, -5.6});
    const KLVBBox coast = KLVBBoxMake({35.0, -10.0}, {44.0, 5.0});
    // Both calls share the second argument, so only the box can make the difference.
    EXPECT_GT(KLVOfflineRegionEstimatedDownloadBytes(coast, 10), KLVOfflineRegionEstimatedDownloadBytes(bay, 10));
    const std::string text = KLVOfflineRegionSelectionViewController::sizeEstimateText(bay);
    EXPECT_NE(text.find(" " + localizedString("size_bytes_mb")), std::string::npos) << text;
    // A percent sign left in the text would mean a format placeholder was never filled.
    EXPECT_EQ(text.find("%"), std::string::npos) << text;
}

}  // namespace
}  // namespace kelvra

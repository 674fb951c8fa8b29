/*
 * Folds the state of the map region and the world forecast into one status, and turns that status
 * and the spot sync fields into the rows of the settings screen. make leaves the spot fields at
 * their defaults, so they have to be filled in before viewModelsForMapInfo builds the rows. The
 * map status row comes from progressViewModelForMapInfo, which can also be built alone for a
 * change that isDiffOnlyProgress accepts.
 */
#include "app/offline/klv_offline_settings_map_info.h"

#include "app/core/yq_session_clock_texts.h"
#include "app/form/cells/attributes/klv_form_progress_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/styles/button_style.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace {

// A status row takes the top value and the button below it the bottom one, so the pair reads as
// one block.
constexpr unsigned kTopCorners = 3;
constexpr unsigned kBottomCorners = 12;

// The localised text with its "%s" placeholders read as "%@".
std::string objectFormat(const char* key) {
    // The arguments for these formats are strings, which go with "%@" here as in megabytes. The
    // replacement keeps the length, so the search goes on right behind the pair: "%s / %s" becomes
    // "%@ / %@".
    std::string format = localizedString(key);
    for (std::size_t at = format.find("%s"); at != std::string::npos; at = format.find("%s", at + 2)) format[at + 1] = '@';
    return format;
}

std::string megabytes(std::int64_t bytes) {
    // Dividing in double keeps the decimal: 1572864 bytes give 1.5.
    return stringWithFormat("%.1f %@", {static_cast<double>(bytes) / 1048576.0, localizedString("size_bytes_mb")});
}

std::shared_ptr<KLVButtonViewModel> settingsButton(const char* identifier, const char* titleKey) {
    auto button = KLVBaseViewModel::create<KLVButtonViewModel>();
    button->setIdentifier(std::string(identifier));
    button->title = text::uppercase(localizedString(titleKey));
    button->style = KLVButtonCellStyle::offlineStyle();
    button->contentBGCornerType = kBottomCorners;
    return button;
}

std::string spotDetails(const KLVOfflineSettingsMapInfo& info) {
    // The order of the checks decides the text. Being over the limit wins even while sync is on:
    // with a limit of 50, 51 favourites show the limit text and 50 do not.
    if (info.favSpotsCount > info.maxFavSpotsCount)
        return stringWithFormat(localizedString("offline_cfg_cell_spot_desc_limit"),
                                {static_cast<long long>(info.favSpotsCount), static_cast<long long>(info.maxFavSpotsCount)});
    if (!info.spotSyncEnabled) return localizedString("offline_cfg_cell_spot_desc_can_enable");
    if (info.favSpotsCount == 0) return localizedString("offline_cfg_cell_spot_desc_no_favs");
    if (info.spotLastSyncDate)
        return stringWithFormat(objectFormat("offline_cfg_cell_spot_desc_updated_dates"),
                                {klvLocalDateAndTimeText(*info.spotLastSyncDate)});
    return localizedString("offline_cfg_cell_spot_desc_downloading");
}

}  // namespace

KLVOfflineSettingsMapInfo KLVOfflineSettingsMapInfo::make(const std::optional<KLVOfflineRegion>& region,
                                                          const KLVOfflineMapForecastRef& forecast) {
    KLVOfflineSettingsMapInfo info;
    const bool regionError = region && region->lastError();
    const bool forecastError = forecast && forecast->lastError;
    // A part still pending without an error wins over a failure of the other, so the failed state
    // shows once nothing is pending. Downloaded needs both parts: a finished region without a
    // forecast matches no branch and stays 0.
    if ((region && region->state() == KLVOfflineRegionStateNotDownloaded && !regionError) ||
        (forecast && forecast->state == 0 && !forecastError)) {
        info.state = 1;
    } else if (regionError || forecastError) {
        info.state = 3;
    } else if (region && region->state() == KLVOfflineRegionStateDownloaded && forecast && forecast->state == 1) {
        info.state = 2;
    }
    const std::int64_t zipExpected = region ? static_cast<std::int64_t>(region->zipExpectedBytes()) : 0;
    const std::int64_t forecastExpected = forecast ? forecast->expectedSize : 0;
    // A total needs both sizes. With the region's size known and the forecast's still 0 it stays
    // 0, and the row then shows no bar instead of one measured against half the download.
    info.expectedBytes = zipExpected != 0 && forecastExpected >= 1 ? zipExpected + forecastExpected : 0;
    info.receivedBytes = (region ? static_cast<std::int64_t>(region->receivedBytes()) : 0) +
                         (forecast ? forecast->receivedSize : 0);
    if (forecast) {
        info.forecastDate = forecast->updatedDate;
        // Takes the last entry without comparing, so dates has to be in ascending order.
        if (forecast->dates && !forecast->dates->empty()) info.forecaseLastDate = forecast->dates->back();
    }
    // When both parts failed, the region's error is the one shown.
    info.lastError = regionError ? region->lastError() : forecast ? forecast->lastError : std::nullopt;
    return info;
}

bool KLVOfflineSettingsMapInfo::isDiffOnlyProgress(const KLVOfflineSettingsMapInfo& other) const {
    // Two equal infos also pass. expectedBytes is compared, so a total going from 0 to a known
    // size counts as a full change.
    return state == other.state && forecastDate == other.forecastDate && forecaseLastDate == other.forecaseLastDate &&
           lastError == other.lastError && expectedBytes == other.expectedBytes &&
           spotSyncEnabled == other.spotSyncEnabled && spotLastSyncDate == other.spotLastSyncDate;
}

std::shared_ptr<KLVFormProgressViewModel> KLVOfflineSettingsViewModelBuilder::progressViewModelForMapInfo(
    const KLVOfflineSettingsMapInfo& info) const {
    auto row = KLVBaseViewModel::create<KLVFormProgressViewModel>();
    // Has to stay the same from one build to the next, because the screen finds the row to replace
    // by its identifier.
    row->setIdentifier(std::string("offline-map"));
    row->title = localizedString("offline_cfg_cell_map_title");
    row->contentBGCornerType = kTopCorners;
    switch (info.state) {
        case 1:
            row->showProgress = true;
            if (info.expectedBytes < 1) {
                // No total to measure against: the bytes received so far, and no bar, whose track
                // alone would read as a finished download.
                row->showProgress = false;
                row->details = info.receivedBytes > 0
                                   ? stringWithFormat(objectFormat("offline_cfg_cell_map_desc_downloading_received"),
                                                      {megabytes(info.receivedBytes)})
                                   : localizedString("offline_cfg_cell_map_desc_downloading");
            } else {
                row->details = stringWithFormat(objectFormat("offline_cfg_cell_map_desc_downloading_progress"),
                                                {megabytes(info.receivedBytes), megabytes(info.expectedBytes)});
                // expectedBytes is at least 1 in this branch, so the division is defined. 5242880
                // of 20971520 bytes give 0.25.
                row->progress = static_cast<double>(info.receivedBytes) / static_cast<double>(info.expectedBytes);
            }
            break;
        case 2: {
            const auto day = DateFormatter::fromTemplate("yMMMd");
            // A missing date becomes an empty string, so both placeholders still get an argument.
            row->details = stringWithFormat(objectFormat("offline_cfg_cell_map_desc_updated_dates"),
                                            {info.forecastDate ? day.string(*info.forecastDate) : std::string(),
                                             info.forecaseLastDate ? day.string(*info.forecaseLastDate) : std::string()});
            break;
        }
        case 3:
            row->details = info.lastError.value_or("");
            break;
        default:
            row->details = localizedString("offline_cfg_cell_map_desc_can_enable");
    }
    return row;
}

KLVViewModelArray KLVOfflineSettingsViewModelBuilder::viewModelsForMapInfo(const KLVOfflineSettingsMapInfo& info) const {
    auto spots = KLVBaseViewModel::create<KLVFormProgressViewModel>();
    spots->setIdentifier(std::string("offline-spots"));
    spots->title = localizedString("offline_cfg_cell_spot_title");
    spots->details = spotDetails(info);
    spots->contentBGCornerType = kTopCorners;

    auto spotButton = info.spotSyncEnabled
                          ? settingsButton(KLVOfflineSettingsViewModelFavSpotRemoveTag, "offline_cfg_cell_spot_btn_delete")
                          : settingsButton(KLVOfflineSettingsViewModelFavSpotDownloadTag, "offline_cfg_cell_spot_btn_download");
    // The limit blocks turning sync on, not off: with 51 favourites of 50 and sync enabled, the
    // delete button stays usable.
    spotButton->disabled = !info.spotSyncEnabled && info.favSpotsCount > info.maxFavSpotsCount;

    // A failed map offers the download again, while one still downloading already offers its
    // removal.
    auto mapButton = info.state == 0 || info.state == 3
                         ? settingsButton(KLVOfflineSettingsViewModelMapDownloadTag, "offline_cfg_cell_map_btn_download")
                         : settingsButton(KLVOfflineSettingsViewModelMapRemoveTag, "offline_cfg_cell_map_btn_delete");
    return KLVMakeViewModelArray(std::vector<KLVBaseViewModelPtr>{spots, spotButton, progressViewModelForMapInfo(info), mapButton});
}

}  // namespace kelvra

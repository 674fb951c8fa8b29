#pragma once
// Everything the spot forecast screen shows at one moment: the spot's place and time zone, the
// forecast pages, the colour profiles and the model in use, the loading errors, and the small facts
// that decide which buttons appear. The interactor assembles a fresh state after every change; the
// presenter stores a copy of it, sets its display flags on that copy, and has the form builder turn
// the copy into view models.
//
// A plain record: a new state has every flag false, every number 0 and every object empty. It
// shares the forecast pages, profiles, errors and lists it is given with whoever gave them (the
// pages are immutable), with one exception: the selected profile. The state keeps a copy of its
// own, made when the selected profile is set, so that the presenter's copy may add or remove the
// compare profile's row under the table without the change reaching the state it was copied from,
// the profile manager's profile, or the list stored under "kColorProfilesKey".
//
// Threads: assembled on any thread. The presenter never edits a state it holds or is given: it
// changes a copy and stores it as a `KLVSpotForecastStatePtr` (immutable from then on).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "platform/foundation/error.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

struct KLVChatRoomRef;  // the spot's chat room (chat subsystem); only held and handed on here

class KLVSpotForecastState {
public:
    using Profile = KLVForecastTableProfile::Profile;

    // Which spot-information button to offer.
    enum SpotInfoType : std::int64_t {
        SpotInfoTypeNone = 0,
        SpotInfoTypeForecastReply = 1,    // spot information of the forecast reply
        SpotInfoTypeWebPageWithTags = 2,  // web page of a spot with sport tags
        SpotInfoTypeWebPage = 3,          // web page of a spot without sport tags
    };

    KLVCoordinate2D spotLocation;
    // Its offset from GMT splits the pages, labels the summary and the table and gives the
    // "Spot time" line.
    std::optional<TimeZone> spotTimeZone;
    // The past page of the ten-day history reply; none until the history page has been loaded (a
    // loaded history without past steps is an empty page, not none).
    GFSDataStoragePtr historyForecast;
    // Today and the future, from the start of today in the spot's zone; none while loading or
    // after a failure.
    GFSDataStoragePtr forecast;
    std::optional<Error> loadingError;
    std::optional<Error> historyLoadingError;
    // The profiles offered for selection: all but the compare profile.
    std::vector<Profile> profiles;
    // The manager's current profile, never the compare profile.
    Profile currentProfileNotCompare;
    Profile compareProfile;
    // The saved predefined profile, else the default profile.
    Profile defaultProfile;
    bool isCompare = false;
    std::vector<KLVSpotViewModel> nearbyMeteostations;  // nearest first
    std::shared_ptr<const KLVChatRoomRef> chatRoom;     // the chat button shows only when set
    std::int64_t chatUnreadCount = 0;
    std::int64_t offersCount = 0;
    std::vector<KLVForecastModelType> availableModels;  // in reply order
    bool userRegisteredInChats = false;
    KLVForecastModelType selectedModel = KLVForecastModelTypeNone;  // chosen for the spot screen
    bool isFavorited = false;
    std::uint64_t forecastStep = 0;  // seconds: 3600 or 10800
    bool isWindAlertEnabled = false;
    bool isCanEditWindAlert = false;
    bool isAllowChangeForecastStep = false;
    bool isHistoryPageSelected = false;
    bool isForecastFromOffline = false;
    bool isBrandSpot = false;
    // A display toggle of the presenter: the date row lists the update time of every model.
    bool detailedForecastUpdatedDate = false;
    std::int64_t spotInfoType = SpotInfoTypeNone;
    bool isSpotInfoNewBadge = false;

    // The profile the table, summary and rose are drawn with: the state's own copy.
    const Profile& selectedProfile() const { return selectedProfile_; }
    // Keeps a copy of `profile` (same identity, name, flags, rows and colour steps); none clears it.
    void setSelectedProfile(const Profile& profile);

    // A copy of the profile that keeps its identity: id, name, type, icon, flags, every row and
    // copies of the colour steps. None for none.
    static Profile ownCopyOfProfile(const Profile& profile);

private:
    Profile selectedProfile_;
};

// A state as the presenter keeps it: no longer changed.
using KLVSpotForecastStatePtr = std::shared_ptr<const KLVSpotForecastState>;

}  // namespace kelvra

#pragma once
// User activities and the system search index.
//
// `KLVUserActivityHandler` turns an activity into the matching screen: a Spotlight result (the
// stored spot or station of the item's identifier; spots are looked up first) or a spot shortcut
// (the spot of "spotID", through the root router). The deep-link attribution package sees every
// activity first. A spot id is a whole number (see klv_spot_id.h): a shortcut with another one
// opens nothing, a search result with another one can only name a station; either leaves a line
// when nothing opens. Main thread only.
//
// `KLVContentIndexator` fills the search index with every stored spot and station, at most once
// a week ("lastIndexationDate") and at most once per process, on the low-priority global queue.
//
// An activity is a JSON object: {"activityType": TYPE, "userInfo": {...}, "webpageURL": URL}.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/services/searchable_index.h"

namespace kelvra {

class KLVRootRouter;
class NavigationController;

// The spot-shortcut activity type: the application's identifier and "spotShortcut".
inline constexpr const char* kKLVSpotShortcutActivityType = "com.kelvrapro.desktop.spotShortcut";

// What the handler reads and opens; the application delegate gives the real ones, tests doubles.
struct KLVUserActivityContext {
    // The stored spot of a number / the stored station of an id, as view models (none when not
    // stored). Empty functions: the spots database.
    std::function<std::optional<KLVSpotViewModel>(long long spotID)> storedSpot;
    std::function<std::optional<KLVSpotViewModel>(const std::string& stationID)> storedStation;
    // Opens the screen of a spot / a station on the front stack without animation.
    std::function<void(const KLVSpotViewModel& spot)> showSpot;
    std::function<void(const KLVSpotViewModel& station)> showStation;
    KLVRootRouter* rootRouter = nullptr;
};

class KLVUserActivityHandler {
public:
    KLVUserActivityHandler() = delete;
    // Whether the activity was taken.
    static bool handleUserActivity(const nlohmann::json& activity, const KLVUserActivityContext& context);
};

class KLVContentIndexator {
public:
    KLVContentIndexator() = delete;
    static constexpr const char* kLastIndexationDateKey = "lastIndexationDate";
    static constexpr double kInterval = 604800;  // 7 days

    // Starts an indexing run (on the low-priority global queue) when none ran in the last 7 days.
    // Returns whether one was started.
    static bool indexContent();
    // The run itself: every stored station, then every stored spot, into the default index in one
    // call. At most one run per process; later calls return at once (false).
    static bool addContentToSearchIndex();
    static SearchableItem searcheableItemForSpot(const KLVSpotViewModel& spot);
    static SearchableItem searcheableItemForMeteostation(const KLVSpotViewModel& station);

    // Tests: where the run writes and what it reads (empty: the default index and the spots
    // database), and forgetting that a run happened in this process.
    struct Source {
        std::function<std::vector<KLVSpotViewModel>()> stations;
        std::function<std::vector<KLVSpotViewModel>()> spots;
        SearchableIndex* index = nullptr;
    };
    static void setSource(Source source);
    static void resetProcessFlag();
};

}  // namespace kelvra

#pragma once
// The owner of the user's colour profiles, and the one that tells the forecast model's colour
// scales where their wind colours and gradients come from.
//
// It loads the list from the store (on the first run from the built-in "default_profiles.json"),
// replaces it with the backend's list, stores every list it parses, sends local changes to the
// backend and answers which profile is current. Every adopted list is searched for four special
// profiles: the one marked current, the model-compare profile, the ECMWF-ensemble profile and the
// snow profile; compare and ensemble are held apart from `colorProfiles`.
//
// Store keys: "kColorProfilesKey" (the JSON text of the list), "ColorCurrentProfilePredefined",
// "used-profile-<id>", "KLVColorProfileManagerCompareDidShownUDKey", "KLVDidSwitchedAutoProfile-<name>"
// and "KLVColorProfileManagerSyncPendingKey" (a local change not yet accepted by the backend: it is
// stored at once, and the next start-up sends it in place of loading the backend's list).
//
// Notifications, posted asynchronously on the main queue with the manager as sender:
// "KLVColorProfileManagerDidUpdateNotification" (notifyAboutChanges: after a backend load, after a
// synchronisation that gave ids to new profiles, and by callers after setColorProfiles) and
// "KLVColorProfileManagerDidUpdateLocalProfilesNotification" (after every setColorProfiles).
//
// Threads: readers and changes belong to the main thread. Backend replies are parsed on the reply
// queue; the parsed list is adopted and stored on the main queue. The fields are guarded by a lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/search/model/klv_spot_view_model.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "platform/foundation/promise.h"

namespace kelvra {

class KLVAPIFeatures;
class UserDefaults;

inline constexpr const char* KLVColorProfileManagerDidUpdateNotification = "KLVColorProfileManagerDidUpdateNotification";
inline constexpr const char* KLVColorProfileManagerDidUpdateLocalProfilesNotification =
    "KLVColorProfileManagerDidUpdateLocalProfilesNotification";

class KLVColorProfileManager {
public:
    using Profile = std::shared_ptr<KLVForecastTableProfile>;
    using Profiles = std::vector<Profile>;

    static constexpr const char* kColorProfilesKey = "kColorProfilesKey";
    static constexpr const char* kCurrentProfilePredefinedKey = "ColorCurrentProfilePredefined";
    static constexpr const char* kCompareDidShownKey = "KLVColorProfileManagerCompareDidShownUDKey";
    static constexpr const char* kSyncPendingKey = "KLVColorProfileManagerSyncPendingKey";

    // Where a manager keeps its list and talks to. Without a store the stored values live in
    // memory; without a backend nothing is loaded or sent.
    struct Dependencies {
        UserDefaults* store = nullptr;
        std::shared_ptr<KLVAPIFeatures> backend;
        // The backend step of start() waits for the first syncColorProfiles, which then loads the
        // backend's list (or sends a pending change). The shared manager waits: the application's
        // start-up synchronises 0.5 s after launch, and other users of the shared manager (the
        // developer catalogue, tests) never ask the backend.
        bool backendWaitsForFirstSync = false;
    };

    // The manager of the process, made on first use over the program's store and the shared
    // backend client, and started (see start()); its backend step waits for the first sync.
    static KLVColorProfileManager& sharedManager();

    // Points the forecast model's wind colours at the current profile and its gradient scales at
    // the gradient files of the resources. Called once at start-up.
    static void installForecastColorSources();

    // A manager kept in memory, without backend; nothing is loaded.
    KLVColorProfileManager();
    explicit KLVColorProfileManager(Dependencies dependencies);
    ~KLVColorProfileManager();
    KLVColorProfileManager(const KLVColorProfileManager&) = delete;
    KLVColorProfileManager& operator=(const KLVColorProfileManager&) = delete;

    // Creation: the stored (or built-in) list, then the backend's list, or, while a local change
    // waits, a synchronisation (see backendWaitsForFirstSync); then it follows "didLogout" and
    // "auth_state_changed".
    void start();

    // --- Reading -------------------------------------------------------------------------------
    Profiles colorProfiles() const;
    // The first profile marked current, else defaultColorProfile; cached until the next adoption.
    // With an empty list the built-in default profile, so colours always have a profile.
    Profile currentColorProfile() const;
    // The first main profile, else the first that is not the compare profile; none when empty.
    Profile defaultColorProfile() const;
    // The profile with the stored "ColorCurrentProfilePredefined" id, else the first predefined
    // profile marked current, else defaultColorProfile.
    Profile currentProfileNotCustom() const;
    // Every profile of the list but the compare profile.
    Profiles profilesForSelect() const;
    bool isCompareProfileSelected() const;
    bool haveCustomProfiles() const;
    Profile compareProfile() const;
    Profile ecmwfEnsProfile() const;
    Profile snowProfile() const;
    Profile autoSelectedProfile() const;
    bool compareDidShown() const;
    // The snow profile for a spot whose tags carry the snow bit (2), unless the user switched away
    // from it ("KLVDidSwitchedAutoProfile-<its lower-case name>"); else none.
    Profile autoSelectedProfileForSpot(const KLVSpotViewModel& spot) const;

    // --- Changing ------------------------------------------------------------------------------
    // Marks the profile current (appending it when the list lacks it) and hands the list to
    // setColorProfiles. Nothing for none.
    void setCurrentProfile(Profile profile);
    // A local edit: adopts the list (keeping the ensemble and compare profiles), stores it with the
    // sync-pending flag, posts the local-profiles notification and synchronises.
    void setColorProfiles(Profiles profiles);
    // Plain setters.
    void setCompareProfileSelected(bool selected);
    void setCompareProfile(Profile profile);
    void setEcmwfEnsProfile(Profile profile);
    void setSnowProfile(Profile profile);
    void setAutoSelectedProfile(Profile profile);
    void setCurrentColorProfile(Profile profile);
    // The user chose another profile while the snow profile was shown automatically: it is no
    // longer offered (the spot is not kept: the choice holds for every snow spot).
    void declineAutoSelectionForSpot(const std::string& spotID);
    void notifyAboutChanges();
    void notifyAboutLocalProfilesChanges();

    // --- Backend -------------------------------------------------------------------------------
    // "getColorProfilesList"; the reply's list is adopted, stored and announced. A failure, or a
    // reply without a "colorProfiles" array, changes nothing.
    void loadColorProfiles();
    // "syncUserColorProfiles" with the list's JSON text; the answer is adopted and stored, and
    // announced when a sent profile had no id. A failure is logged ("Can't save profiles with
    // error %@") and the change stays pending.
    void syncColorProfiles();
    // "setUserDefaultColorProfileFromActivity" for the chosen sports; fulfilled on the main queue
    // with the adopted list, or rejected with the request's error (nothing changes).
    Promise<Profiles> syncColorProfilesAfterOnboardingWithSelectSports(const std::vector<std::int64_t>& sportIDs);
    void didAuthStateChanged();

    // --- Lower level ---------------------------------------------------------------------------
    void loadStoredColorProfiles();
    // The built-in "default_profiles.json" as text; none when the file is missing.
    static std::optional<std::string> defaultColorProfilesJSONString();
    // Builds a profile from each element (others dropped) and adopts and stores the list.
    void parseAndSaveColorProfilesData(const nlohmann::json& profileDicts);
    void storeColorProfiles();
    nlohmann::json colorProfilesArrayRepresentation() const;
    // Pretty-printed; none when the list cannot be written.
    std::optional<std::string> colorProfilesJSONString() const;

    // Until profiles are loaded, the built-in profiles of the table model, so that the forecast
    // table has its rows. Does nothing when a list is there.
    void adoptBuiltInProfilesIfEmpty();
    // The built-in default profile: the main profile with the default colour steps.
    static Profile builtInDefaultProfile();

    // The tests of the special profiles.
    static bool isCompareProfile(const KLVForecastTableProfile& profile);
    static bool isEcmwfEnsProfile(const KLVForecastTableProfile& profile);
    static bool isSnowProfile(const KLVForecastTableProfile& profile);

private:
    struct Alive {};
    // Profiles of the dictionaries; elements that give none are dropped.
    static Profiles p_profilesFromDicts(const nlohmann::json& profileDicts);
    // Adopts and stores a parsed list (main thread).
    void p_adoptParsedProfiles(Profiles profiles);
    void p_setColorProfiles(const Profiles& profiles);
    void p_handleAutoSelectedProfileInProfiles(const Profiles& profiles, bool setSwitchedIfNeeded);
    void p_saveCurrentPredefinedProfileId(const std::string& profileID);
    std::optional<std::string> p_currentPredefinedProfileId() const;
    void p_setSwitchedUDKeyForAutoSelectedProfile(const Profile& profile);
    // Runs `apply` with the reply's "colorProfiles" on the main queue while the manager lives;
    // a reply without that array is logged and dropped.
    std::function<void(const std::optional<nlohmann::json>&)> p_replyHandler(std::function<void(Profiles)> apply,
                                                                           const char* what);
    Profile p_defaultColorProfileLocked() const;
    // A profile field read or replaced under the lock.
    Profile p_field(const Profile& field) const;
    void p_setField(Profile& field, Profile value);

    // The store, or the in-memory stand-in.
    std::optional<bool> p_storedBool(const std::string& key) const;
    std::optional<std::string> p_storedString(const std::string& key) const;
    void p_store(const std::string& key, const nlohmann::json& value);

    Dependencies dependencies_;
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
    std::unique_ptr<nlohmann::json> memoryStore_;
    std::recursive_mutex backendLock_;  // held while a request is prepared and handed over
    mutable std::recursive_mutex mutex_;
    Profiles profiles_;
    mutable Profile current_;
    Profile compare_;
    Profile ecmwfEns_;
    Profile snow_;
    Profile autoSelected_;
    bool compareSelected_ = false;
    bool haveCustomProfiles_ = false;
    bool observing_ = false;
    std::atomic<bool> waitingForFirstSync_{false};
};

}  // namespace kelvra

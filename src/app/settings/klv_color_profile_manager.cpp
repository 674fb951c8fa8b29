/*
 * Turns profile lists from three sources (stored text, backend replies, local edits) into one list
 * in memory. Each source ends in p_setColorProfiles, which picks out the special profiles, keeps
 * compare and ensemble outside profiles_ and clears the cached current profile. Writing goes the
 * other way: colorProfilesArrayRepresentation joins the parts again, and its text is both stored
 * and sent. A local edit is stored and flagged before it is sent, and the flag goes when a usable
 * reply is adopted. mutex_ guards the fields, backendLock_ the preparing of requests; both are
 * recursive because locked methods call one another.
 */
#include "app/settings/klv_color_profile_manager.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/data/klv_api_features.h"
#include "app/data/klv_api_request_builder.h"
#include "app/forecast/color_gradient.h"
#include "app/forecast/color_utils.h"
#include "app/settings/klv_user_gradient.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {
namespace {

constexpr const char* kDidLogoutNotification = "didLogout";
constexpr const char* kAuthStateChangedNotification = "auth_state_changed";
constexpr const char* kUsedProfileKeyPrefix = "used-profile-";
constexpr const char* kSwitchedAutoProfileKeyPrefix = "KLVDidSwitchedAutoProfile-";
constexpr float kOnboardingPriority = 0.5f;

// A missing name gives an empty string. The lambda takes unsigned char because std::tolower is
// undefined for negative values, which the bytes of non-ASCII text can be where char is signed.
std::string lowerName(const KLVForecastTableProfile& profile) {
    std::string name = profile.name.value_or("");
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// A profile without an id matches nothing, since an empty optional is unequal to every string.
bool hasID(const KLVForecastTableProfile& profile, const char* id) { return profile.colorProfileID == id; }

// The search is case-sensitive: "My COMPARE" contains "COMPARE", "My compare" does not.
bool nameContains(const KLVForecastTableProfile& profile, const char* part) {
    return profile.name && profile.name->find(part) != std::string::npos;
}

// The same object, or equal (same type and id).
bool sameProfile(const KLVColorProfileManager::Profile& a, const KLVColorProfileManager::Profile& b) {
    // Null on either side gives false, so two absent profiles do not count as the same.
    // p_setColorProfiles relies on this when a list has no compare or ensemble profile.
    return a && b && (a == b || a->isEqual(*b));
}

bool listHolds(const KLVColorProfileManager::Profiles& list, const KLVColorProfileManager::Profile& profile) {
    return std::any_of(list.begin(), list.end(), [&](const auto& p) { return sameProfile(p, profile); });
}

// Skips null entries, so the test may take its argument by reference. List order decides between
// several matches; no match gives null.
template <typename Test>
KLVColorProfileManager::Profile firstProfile(const KLVColorProfileManager::Profiles& list, Test test) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p && test(*p); });
    return found == list.end() ? nullptr : *found;
}

KLVColorProfileManager::Profile firstMarked(const KLVColorProfileManager::Profiles& list) {
    return firstProfile(list, [](const KLVForecastTableProfile& p) { return p.isDefaultProfile; });
}

}  // namespace

// --- Creation --------------------------------------------------------------------------------------

KLVColorProfileManager::KLVColorProfileManager() : KLVColorProfileManager(Dependencies{}) {}

KLVColorProfileManager::KLVColorProfileManager(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
    // The in-memory object exists exactly when there is no store, and the store helpers
    // dereference it on that condition without a further check.
    if (!dependencies_.store) memoryStore_ = std::make_unique<nlohmann::json>(nlohmann::json::object());
}

KLVColorProfileManager::~KLVColorProfileManager() {
    // The observers capture this, so they must go before the manager does. Replies still under way
    // are stopped separately, by alive_ expiring.
    if (observing_) NotificationCenter::defaultCenter().removeObserver(this);
}

// The backend client is a singleton the manager does not own, hence the shared_ptr with an empty
// deleter. start() runs inside the static initializer, so the first caller already finds the
// stored list; nothing reached from start() may call sharedManager(), because re-entering that
// initializer is undefined.
KLVColorProfileManager& KLVColorProfileManager::sharedManager() {
    static auto* manager = [] {
        auto* made = new KLVColorProfileManager(  // never released
            Dependencies{.store = &UserDefaults::standard(),
                         .backend = std::shared_ptr<KLVAPIFeatures>(&KLVAPIFeatures::shared(), [](KLVAPIFeatures*) {}),
                         .backendWaitsForFirstSync = true});
        made->start();
        return made;
    }();
    return *manager;
}

void KLVColorProfileManager::start() {
    // The stored list comes first, so that readers have profiles before any reply and a pending
    // change is in memory when syncColorProfiles sends it. Loading the backend's list while a
    // change is pending would replace that change.
    loadStoredColorProfiles();
    if (dependencies_.backendWaitsForFirstSync) waitingForFirstSync_ = true;
    else if (p_storedBool(kSyncPendingKey).value_or(false)) syncColorProfiles();
    else loadColorProfiles();
    // A second start() repeats the loading above but must not register the observers twice.
    if (observing_) return;
    observing_ = true;
    for (const char* name : {kDidLogoutNotification, kAuthStateChangedNotification})
        NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification&) { didAuthStateChanged(); });
}

void KLVColorProfileManager::installForecastColorSources() {
    // The manager is asked on each call, so a change of profile takes effect without installing
    // the source again. currentColorProfile does not return null, which is why the result is used
    // unchecked.
    setWindSpeedColorSource([](double speedMS) {
        return sharedManager().currentColorProfile()->colorStructForWindSpeedMS(speedMS);
    });
    setUserGradientLoader([](const std::string& fileName) -> std::shared_ptr<const KLVValueColorGradient> {
        return KLVUserGradient::loadFromFileName(fileName);
    });
}

// --- Reading ---------------------------------------------------------------------------------------

KLVColorProfileManager::Profiles KLVColorProfileManager::colorProfiles() const {
    // The vector is a copy, but its elements are the manager's own profile objects: changing one
    // through the result changes it here too.
    std::lock_guard lock(mutex_);
    return profiles_;
}

KLVColorProfileManager::Profile KLVColorProfileManager::currentColorProfile() const {
    std::lock_guard lock(mutex_);
    // The cache is filled on first read and emptied by p_setColorProfiles and loadColorProfiles.
    // The built-in fallback below is not cached, so a list adopted later is noticed. While the
    // compare profile is selected it is neither marked nor in profiles_, so this gives another
    // marked profile or the default one.
    if (!current_) {
        current_ = firstMarked(profiles_);
        if (!current_) current_ = p_defaultColorProfileLocked();
    }
    return current_ ? current_ : builtInDefaultProfile();
}

// The caller holds mutex_. Null when the list has nothing but the compare profile or is empty;
// currentColorProfile covers that case, defaultColorProfile passes the null on.
KLVColorProfileManager::Profile KLVColorProfileManager::p_defaultColorProfileLocked() const {
    if (auto main = firstProfile(profiles_, [](const KLVForecastTableProfile& p) { return p.isMainProfile; })) return main;
    const auto found = std::find_if(profiles_.begin(), profiles_.end(), [&](const Profile& p) { return p && p != compare_; });
    return found == profiles_.end() ? nullptr : *found;
}

KLVColorProfileManager::Profile KLVColorProfileManager::defaultColorProfile() const {
    std::lock_guard lock(mutex_);
    return p_defaultColorProfileLocked();
}

KLVColorProfileManager::Profile KLVColorProfileManager::currentProfileNotCustom() const {
    const auto storedID = p_currentPredefinedProfileId();
    std::lock_guard lock(mutex_);
    // The check matters: two empty optionals compare equal, so without it a missing stored id
    // would match the first profile that has no id. An id no longer in the list falls through to
    // the marks.
    if (storedID) {
        if (auto stored = firstProfile(profiles_, [&](const KLVForecastTableProfile& p) { return p.colorProfileID == storedID; }))
            return stored;
    }
    if (auto marked = firstProfile(profiles_, [](const KLVForecastTableProfile& p) { return p.type == 1 && p.isDefaultProfile; }))
        return marked;
    return p_defaultColorProfileLocked();
}

KLVColorProfileManager::Profiles KLVColorProfileManager::profilesForSelect() const {
    std::lock_guard lock(mutex_);
    Profiles result;
    // Compares pointers, not ids. Adoption already leaves the compare profile out of profiles_, so
    // this test matters for one set through setCompareProfile.
    for (const auto& p : profiles_)
        if (p && p != compare_) result.push_back(p);
    return result;
}

bool KLVColorProfileManager::isCompareProfileSelected() const {
    std::lock_guard lock(mutex_);
    return compareSelected_;
}

bool KLVColorProfileManager::haveCustomProfiles() const {
    std::lock_guard lock(mutex_);
    return haveCustomProfiles_;
}

KLVColorProfileManager::Profile KLVColorProfileManager::compareProfile() const { return p_field(compare_); }

KLVColorProfileManager::Profile KLVColorProfileManager::ecmwfEnsProfile() const { return p_field(ecmwfEns_); }

KLVColorProfileManager::Profile KLVColorProfileManager::snowProfile() const { return p_field(snow_); }

KLVColorProfileManager::Profile KLVColorProfileManager::autoSelectedProfile() const { return p_field(autoSelected_); }

bool KLVColorProfileManager::compareDidShown() const { return p_storedBool(kCompareDidShownKey).value_or(false); }

KLVColorProfileManager::Profile KLVColorProfileManager::autoSelectedProfileForSpot(const KLVSpotViewModel& spot) const {
    const Profile snow = snowProfile();
    // Bit test: tags 6 gives 6 & 2 = 2 and goes on, tags 5 gives 0 and no profile is offered.
    if (!snow || (spot.tags & 2) == 0) return nullptr;
    // The key is built from the profile's name, so it must be formed exactly as in
    // p_setSwitchedUDKeyForAutoSelectedProfile; a renamed snow profile would be offered again.
    if (p_storedBool(kSwitchedAutoProfileKeyPrefix + lowerName(*snow)).value_or(false)) return nullptr;
    return snow;
}

// --- Changing --------------------------------------------------------------------------------------

void KLVColorProfileManager::setCurrentProfile(Profile profile) {
    if (!profile) return;
    if (profile->colorProfileID) p_store(kUsedProfileKeyPrefix + *profile->colorProfileID, true);
    // Only the vector is copied; the loop below moves the mark on the manager's own objects,
    // before the list is adopted. A profile without an id is matched by pointer alone.
    Profiles copy = colorProfiles();
    for (const auto& p : copy)
        if (p) p->isDefaultProfile = p == profile || (p->colorProfileID && p->colorProfileID == profile->colorProfileID);
    // This is also how the compare profile becomes selected: it is held outside the list, so it is
    // appended with its mark, and p_setColorProfiles turns that mark into compareSelected_.
    if (!listHolds(copy, profile)) {
        profile->isDefaultProfile = true;
        copy.push_back(profile);
    }
    setColorProfiles(std::move(copy));
}

void KLVColorProfileManager::setColorProfiles(Profiles profiles) {
    // Callers usually build their list from colorProfiles(), which lacks the compare and ensemble
    // profiles. Without adding them again here, p_setColorProfiles would find none and reset both
    // fields to null.
    Profiles copy = profiles;
    for (const Profile& special : {ecmwfEnsProfile(), compareProfile()})
        if (special && !listHolds(copy, special)) copy.push_back(special);
    // Must run before the adoption, which clears the cached current profile that this step may
    // give the mark back to. Passing true makes a different mark count as the user's own choice.
    p_handleAutoSelectedProfileInProfiles(profiles, true);
    p_setColorProfiles(copy);
    // Kept at once, so that an edit made offline survives a restart; the flag makes the next
    // start-up send it.
    storeColorProfiles();
    // Must be set before syncColorProfiles: on a manager still waiting for its first sync, that
    // call would otherwise load the backend's list over the edit.
    p_store(kSyncPendingKey, true);
    notifyAboutLocalProfilesChanges();
    syncColorProfiles();
}

void KLVColorProfileManager::setCompareProfileSelected(bool selected) {
    std::lock_guard lock(mutex_);
    // Changes the flag alone; it reaches the store and the backend with the next writing of the
    // list, as the mark on the compare profile.
    compareSelected_ = selected;
}

void KLVColorProfileManager::setCompareProfile(Profile profile) { p_setField(compare_, std::move(profile)); }

void KLVColorProfileManager::setEcmwfEnsProfile(Profile profile) { p_setField(ecmwfEns_, std::move(profile)); }

void KLVColorProfileManager::setSnowProfile(Profile profile) { p_setField(snow_, std::move(profile)); }

void KLVColorProfileManager::setAutoSelectedProfile(Profile profile) { p_setField(autoSelected_, std::move(profile)); }

void KLVColorProfileManager::setCurrentColorProfile(Profile profile) { p_setField(current_, std::move(profile)); }

void KLVColorProfileManager::declineAutoSelectionForSpot(const std::string&) {
    if (const Profile snow = snowProfile()) p_setSwitchedUDKeyForAutoSelectedProfile(snow);
}

void KLVColorProfileManager::notifyAboutChanges() {
    NotificationCenter::defaultCenter().postAsync(
        Notification{KLVColorProfileManagerDidUpdateNotification, {}, this, nullptr});
}

void KLVColorProfileManager::notifyAboutLocalProfilesChanges() {
    NotificationCenter::defaultCenter().postAsync(
        Notification{KLVColorProfileManagerDidUpdateLocalProfilesNotification, {}, this, nullptr});
}

// --- Backend ---------------------------------------------------------------------------------------

std::function<void(const std::optional<nlohmann::json>&)> KLVColorProfileManager::p_replyHandler(
    std::function<void(Profiles)> apply, const char* what) {
    // apply usually captures the manager, so the returned handler holds a weak reference to alive_
    // and tests it on the main queue just before the call. what is kept as a bare pointer and has
    // to outlive the request; a string literal does.
    std::weak_ptr<Alive> alive = alive_;
    return [alive, apply = std::move(apply), what](const std::optional<nlohmann::json>& response) {
        const nlohmann::json* list = response ? klvValueForKey(*response, "colorProfiles") : nullptr;
        if (!list || !list->is_array()) {
            KLVLogMessage(KlgLogLevel::error, "KLVColorProfileManager", nullptr, "Color profiles %@: the reply has no profile list", what);
            return;
        }
        // Parsing uses a static method and touches no field, so it can run on the reply queue. An
        // empty array is a valid list and is adopted like any other.
        Profiles parsed = p_profilesFromDicts(*list);
        MainQueue::shared().async([alive, apply, parsed = std::move(parsed)]() mutable {
            if (alive.lock()) apply(std::move(parsed));
        });
    };
}

void KLVColorProfileManager::loadColorProfiles() {
    // Recursive, because syncColorProfiles calls this method with the lock already held.
    std::lock_guard backend(backendLock_);
    // Drops a profile forced through setCurrentColorProfile as well as the cached one; the next
    // read works it out from the list.
    setCurrentColorProfile(nullptr);
    if (!dependencies_.backend) return;
    dependencies_.backend->getColorProfilesList(
        p_replyHandler([this](Profiles profiles) {
            p_adoptParsedProfiles(std::move(profiles));
            // A null value clears the flag: the list in memory is now the backend's, so no local
            // change is left to send.
            p_store(kSyncPendingKey, nullptr);
            notifyAboutChanges();
        }, "load"),
        [](const Error&) {});
}

void KLVColorProfileManager::syncColorProfiles() {
    std::lock_guard backend(backendLock_);
    // Returns before the waiting flag is touched, so without a backend the first sync is not used
    // up. With one, the exchange below clears the flag on the first call, whether that call loads
    // or sends.
    if (!dependencies_.backend) return;
    // The first sync of a manager whose start waited: with nothing to send, the backend's list.
    if (waitingForFirstSync_.exchange(false) && !p_storedBool(kSyncPendingKey).value_or(false)) {
        loadColorProfiles();
        return;
    }
    const auto text = colorProfilesJSONString();
    // A list that cannot be written as text is not sent, and the pending flag stays as it was.
    if (!text) return;
    const Profiles sent = colorProfiles();
    // Worked out before sending, because the reply replaces these profiles. A profile with no id,
    // or with one made locally, can come back with a different id, so observers have to read the
    // list again.
    const bool newProfiles = std::any_of(sent.begin(), sent.end(), [](const Profile& p) {
        return p && (!p->colorProfileID || p->isColorIDisLocal);
    });
    // The list travels as a single JSON string: building a json value from a std::string wraps the
    // text and does not parse it.
    dependencies_.backend->syncUserColorProfilesList(
        nlohmann::json(*text),
        p_replyHandler([this, newProfiles](Profiles profiles) {
            p_adoptParsedProfiles(std::move(profiles));
            // Reached only with a usable reply; after an error or a malformed reply the flag
            // remains, and the next start sends the list again.
            p_store(kSyncPendingKey, nullptr);
            if (newProfiles) notifyAboutChanges();
        }, "sync"),
        [](const Error& error) {
            KLVLogMessage(KlgLogLevel::error, "KLVColorProfileManager", nullptr, "Can't save profiles with error %@", error.description);
        });
}

Promise<KLVColorProfileManager::Profiles> KLVColorProfileManager::syncColorProfilesAfterOnboardingWithSelectSports(
    const std::vector<std::int64_t>& sportIDs) {
    if (!dependencies_.backend) return Promise<Profiles>::rejected(Error::make("KLVColorProfileManager", 1, "No backend"));
    const net::URLRequest request = KLVAPIRequestBuilder::sharedInstance()->requestForLoadColorProfilesForSportIDs(sportIDs);
    std::weak_ptr<Alive> alive = alive_;
    return dependencies_.backend->api()
        .asyncSendRequestParseKelvraError(request, true, kOnboardingPriority)
        .then([this, alive](const KLVAPIReply& reply) {
            // Checked here because this path does not use p_replyHandler. Both checks come before
            // this is used; a manager that is gone gives an empty list, not an error.
            const nlohmann::json* list = reply.object ? klvValueForKey(*reply.object, "colorProfiles") : nullptr;
            if (!list || !list->is_array())
                return Promise<Profiles>::rejected(
                    Error::make("KLVColorProfileManager", 2, "The reply has no colour profile list"));
            if (!alive.lock()) return Promise<Profiles>::resolved({});
            // Adopts and stores without posting a notification; the caller gets the new list
            // through the promise.
            parseAndSaveColorProfilesData(*list);
            return Promise<Profiles>::resolved(colorProfiles());
        });
}

void KLVColorProfileManager::didAuthStateChanged() { loadColorProfiles(); }

// --- Lower level -----------------------------------------------------------------------------------

void KLVColorProfileManager::loadStoredColorProfiles() {
    // The bundled list is used only when nothing is stored. Stored text that does not parse as an
    // array leaves the profiles as they are. Adopting the bundled list also stores it, so later
    // starts read it from the store.
    std::optional<std::string> text = p_storedString(kColorProfilesKey);
    if (!text) text = defaultColorProfilesJSONString();
    if (!text) return;
    const Result<Json> parsed = parseJson(*text);
    if (parsed && parsed.value().is_array()) parseAndSaveColorProfilesData(parsed.value());
}

std::optional<std::string> KLVColorProfileManager::defaultColorProfilesJSONString() {
    const std::filesystem::path path = Bundle::main().pathForResource("default_profiles.json");
    if (path.empty() || !std::filesystem::is_regular_file(path)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Keeps the order of the elements and adds no null entries, which p_adoptParsedProfiles relies on
// when it reads p->type unchecked.
KLVColorProfileManager::Profiles KLVColorProfileManager::p_profilesFromDicts(const nlohmann::json& profileDicts) {
    Profiles profiles;
    if (!profileDicts.is_array()) return profiles;
    for (const auto& dict : profileDicts)
        if (dict.is_object())
            if (auto profile = KLVForecastTableProfile::initWithDict(dict)) profiles.push_back(std::move(profile));
    return profiles;
}

void KLVColorProfileManager::parseAndSaveColorProfilesData(const nlohmann::json& profileDicts) {
    p_adoptParsedProfiles(p_profilesFromDicts(profileDicts));
}

void KLVColorProfileManager::p_adoptParsedProfiles(Profiles profiles) {
    {
        std::lock_guard lock(mutex_);
        // Once true, this stays true for the life of the manager, even if a later list has no
        // profile of type 2. Local edits do not pass through here.
        if (!haveCustomProfiles_)
            haveCustomProfiles_ = std::any_of(profiles.begin(), profiles.end(), [](const Profile& p) { return p->type == 2; });
    }
    // With false, a mark that differs from the automatic choice does not count as the user
    // switching away, since the list was not edited by hand. As in setColorProfiles, this precedes
    // the adoption.
    p_handleAutoSelectedProfileInProfiles(profiles, false);
    p_setColorProfiles(profiles);
    storeColorProfiles();
}

void KLVColorProfileManager::p_setColorProfiles(const Profiles& profiles) {
    // All four are looked up before the mark on the compare profile is cleared below; afterwards
    // the marked profile could no longer be found.
    const Profile marked = firstMarked(profiles);
    const Profile compare = firstProfile(profiles, [](const KLVForecastTableProfile& p) { return isCompareProfile(p); });
    const Profile ensemble = firstProfile(profiles, [](const KLVForecastTableProfile& p) { return isEcmwfEnsProfile(p); });
    const Profile snow = firstProfile(profiles, [](const KLVForecastTableProfile& p) { return isSnowProfile(p); });
    bool compareShown = false;
    {
        std::lock_guard lock(mutex_);
        // The selection of the compare profile is kept as compareSelected_ and not as a mark, so
        // the mark is moved into the flag. A list without a mark leaves the flag as it was, unless
        // the compare profile itself is missing.
        if (marked) {
            compareSelected_ = sameProfile(marked, compare);
            if (compareSelected_) {
                marked->isDefaultProfile = false;
                compareShown = true;
            }
        }
        if (!compare) compareSelected_ = false;
    }
    if (compareShown) p_store(kCompareDidShownKey, true);
    // Remembers the last ordinary choice for currentProfileNotCustom. If "12" of type 1 is marked
    // and then a profile of type 2, the stored id stays "12"; marking the compare or ensemble
    // profile does not replace it either.
    if (marked && marked->type != 2 && marked->colorProfileID && !sameProfile(marked, compare) &&
        !sameProfile(marked, ensemble))
        p_saveCurrentPredefinedProfileId(*marked->colorProfileID);

    // Equal copies of the two profiles are dropped too, not just the found objects. The snow
    // profile stays in the list, and snow_ merely points to it.
    Profiles kept;
    for (const auto& p : profiles)
        if (p && !sameProfile(p, ensemble) && !sameProfile(p, compare)) kept.push_back(p);
    std::lock_guard lock(mutex_);
    profiles_ = std::move(kept);
    compare_ = compare;
    ecmwfEns_ = ensemble;
    snow_ = snow;
    // Forces the next currentColorProfile to choose from the new list.
    current_ = nullptr;
}

void KLVColorProfileManager::p_handleAutoSelectedProfileInProfiles(const Profiles& profiles, bool setSwitchedIfNeeded) {
    const Profile autoSelected = autoSelectedProfile();
    // Without an automatic choice there is no mark to correct and nothing to decline.
    if (!autoSelected) return;
    const Profile marked = firstMarked(profiles);
    // Names are compared because a parsed list holds new objects. With "Snow" chosen
    // automatically, "Main" current and a list marking "snow", the mark moves to "Main". If no
    // profile has the previous name, the list is left without a mark and the default applies.
    if (marked && marked->name && autoSelected->name && lowerName(*marked) == lowerName(*autoSelected)) {
        // The list would make the automatic choice the user's own: the mark goes back to the
        // profile that was current before.
        marked->isDefaultProfile = false;
        const std::string previous = lowerName(*currentColorProfile());
        if (auto back = firstProfile(profiles, [&](const KLVForecastTableProfile& p) { return lowerName(p) == previous; }))
            back->isDefaultProfile = true;
    } else if (setSwitchedIfNeeded) {
        // The mark is elsewhere or absent after a local edit: the decline is stored under the
        // profile's name and the automatic choice ends.
        p_setSwitchedUDKeyForAutoSelectedProfile(autoSelected);
        setAutoSelectedProfile(nullptr);
    }
}

void KLVColorProfileManager::storeColorProfiles() {
    // An empty list does not overwrite the stored text, so the last list with profiles is the one
    // read at the next start.
    if (colorProfiles().empty()) return;
    if (auto text = colorProfilesJSONString()) p_store(kColorProfilesKey, *text);
}

nlohmann::json KLVColorProfileManager::colorProfilesArrayRepresentation() const {
    std::lock_guard lock(mutex_);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& p : profiles_)
        if (p) list.push_back(p->dictionaryRepresentation());
    // The compare profile is written only while selected, with its mark set just for the writing.
    // When the text is read back, p_setColorProfiles sees that mark and restores compareSelected_.
    if (compareSelected_ && compare_) {
        const bool wasMarked = compare_->isDefaultProfile;
        compare_->isDefaultProfile = true;
        list.push_back(compare_->dictionaryRepresentation());
        compare_->isDefaultProfile = wasMarked;
    }
    if (ecmwfEns_) list.push_back(ecmwfEns_->dictionaryRepresentation());
    return list;
}

std::optional<std::string> KLVColorProfileManager::colorProfilesJSONString() const {
    try {
        return colorProfilesArrayRepresentation().dump(2);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a text that is not UTF-8
    }
}

void KLVColorProfileManager::p_saveCurrentPredefinedProfileId(const std::string& profileID) {
    p_store(kCurrentProfilePredefinedKey, profileID);
}

std::optional<std::string> KLVColorProfileManager::p_currentPredefinedProfileId() const {
    return p_storedString(kCurrentProfilePredefinedKey);
}

void KLVColorProfileManager::p_setSwitchedUDKeyForAutoSelectedProfile(const Profile& profile) {
    p_store(kSwitchedAutoProfileKeyPrefix + lowerName(*profile), true);
}

void KLVColorProfileManager::adoptBuiltInProfilesIfEmpty() {
    // The built-in list is adopted in memory only: it is neither stored as the list nor flagged
    // for sending, so it cannot replace a stored or backend list.
    if (!colorProfiles().empty()) return;
    auto profiles = KLVForecastTableProfile::builtInProfiles();
    if (profiles.empty()) return;
    p_setColorProfiles(profiles);
    notifyAboutChanges();
}

KLVColorProfileManager::Profile KLVColorProfileManager::builtInDefaultProfile() {
    // Made once and shared by all callers, so a change through the returned pointer would show
    // everywhere. It is not part of profiles_.
    static const Profile profile = [] {
        auto p = std::make_shared<KLVForecastTableProfile>();
        p->isMainProfile = true;
        p->type = 1;
        p->setColorItems(KLVForecastTableProfile::defaultColorItems());
        return p;
    }();
    return profile;
}

bool KLVColorProfileManager::isCompareProfile(const KLVForecastTableProfile& p) {
    // Either id is enough whatever the type; the name counts only for type 2. If a list holds two
    // different matches, the first becomes compare_ and the other stays an ordinary profile.
    return hasID(p, "139021") || hasID(p, "385763") || (p.type == 2 && nameContains(p, "COMPARE"));
}

bool KLVColorProfileManager::isEcmwfEnsProfile(const KLVForecastTableProfile& p) {
    return hasID(p, "396557") || (p.type == 2 && nameContains(p, "EC-ENS"));
}

bool KLVColorProfileManager::isSnowProfile(const KLVForecastTableProfile& p) {
    // The whole name must match, in any case and for any type: "SNOW" does, "Snow 2" does not.
    return hasID(p, "155017") || (p.name && lowerName(p) == "snow");
}

// The argument is a reference to a member, and binding it reads nothing; the pointer is copied
// once the lock is held. Taking it by value would copy it before the lock.
KLVColorProfileManager::Profile KLVColorProfileManager::p_field(const Profile& field) const {
    std::lock_guard lock(mutex_);
    return field;
}

void KLVColorProfileManager::p_setField(Profile& field, Profile value) {
    std::lock_guard lock(mutex_);
    field = std::move(value);
}

// --- Store -----------------------------------------------------------------------------------------

std::optional<bool> KLVColorProfileManager::p_storedBool(const std::string& key) const {
    if (dependencies_.store) return dependencies_.store->boolValue(key);
    std::lock_guard lock(mutex_);
    // A value of another type is treated like a missing key, so callers need a single fallback.
    const auto found = memoryStore_->find(key);
    if (found == memoryStore_->end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

std::optional<std::string> KLVColorProfileManager::p_storedString(const std::string& key) const {
    if (dependencies_.store) return dependencies_.store->string(key, UserDefaults::kMaxTextBytes);  // a JSON list
    std::lock_guard lock(mutex_);
    const auto found = memoryStore_->find(key);
    if (found == memoryStore_->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

void KLVColorProfileManager::p_store(const std::string& key, const nlohmann::json& value) {
    if (dependencies_.store) {
        (void)dependencies_.store->setObject(key, value);
        return;
    }
    std::lock_guard lock(mutex_);
    // Null removes the key, so a later read finds nothing. This is how the sync-pending flag is
    // cleared.
    if (value.is_null()) memoryStore_->erase(key);
    else (*memoryStore_)[key] = value;
}

}  // namespace kelvra

/*
 * Keeps the current account record of the application and the log-in state derived from it. At
 * start the record comes from the stored JSON, or else a local user is made from an installation
 * id kept in the user defaults. The e-mail and Facebook flows raise a flag, ask the backend, and
 * on a reply with a user apply and store the record before the flag falls. The state is recomputed
 * from the flags and the record, and a change of it is posted as a notification. One mutex guards
 * the record, flags and state; it is released before observers, the backend or completions are
 * called.
 */
#include "app/accounts/klv_authentication_manager.h"

#include <array>
#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"

namespace kelvra {

namespace {

// A random UUID (RFC 4122 version 4) in upper-case text form; none when the random source fails.
std::optional<std::string> makeInstallationUUID() {
    std::array<unsigned char, 16> bytes{};
    // RAND_bytes answers 1 on success; with any other answer the bytes must not be used as an id.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    // The high half of byte 6 becomes the version digit 4 and the low half stays random: 0xAB
    // turns into 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 become the variant 10, so its first digit is 8, 9, A or B: 0xFF
    // turns into 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    // Two hex digits and the terminating zero that snprintf writes.
    char digits[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A dash goes before bytes 4, 6, 8 and 10. At two digits a byte they land at text
        // positions 8, 13, 18 and 23, the places isInstallationUUID checks.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// Whether a stored installation id has the form the ids are made in: a UUID in text form (hex
// digits of either case in groups of 8-4-4-4-12). Anything else would go on the wire as the user.
bool isInstallationUUID(const std::string& text) {
    // 32 hex digits and 4 dashes.
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // A dash position accepts nothing but a dash, any other position nothing but a hex digit.
        // The cast matters because isxdigit is undefined for negative values, which a plain char
        // above 0x7F can have.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// A copy of `value` fit for an info line: every "userID" member, at any depth, reads "<hidden>".
nlohmann::json withoutIdentity(nlohmann::json value) {
    // Works on its own copy, taken by value, so the caller's document keeps its ids. Objects and
    // arrays are walked recursively and other values come back as they are:
    // {"userData":{"userID":"7","a":1}} becomes {"userData":{"userID":"<hidden>","a":1}}.
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) member = key == "userID" ? nlohmann::json("<hidden>") : withoutIdentity(member);
    } else if (value.is_array()) {
        for (auto& element : value) element = withoutIdentity(element);
    }
    return value;
}

// The "errorType" the backend gave with a refusal; none for a failure without a reply.
std::string errorTypeOf(const Error& error) {
    // The reply is looked up in the error's userInfo under "serverError". The flows compare the
    // result with the refusals they know and report a general server error for the rest.
    const auto* reply = klvValueForKey(error.userInfo, "serverError");
    return reply ? stringValueSafe(klvValueForKey(*reply, "errorType")) : std::string();
}

// Until the application installs its backend: every request fails as a network failure would.
class UnconnectedAuthenticationBackend final : public KLVAuthenticationBackend {
public:
    void signIn(const std::string&, const std::string&, ResponseBlock, ErrorBlock failure) override { fail(failure); }
    void signUp(const std::string&, const std::string&, ResponseBlock, ErrorBlock failure) override { fail(failure); }
    void remindPassword(const std::string&, ResponseBlock, ErrorBlock failure) override { fail(failure); }
    void loginViaFacebook(const nlohmann::json&, ResponseBlock, ErrorBlock failure) override { fail(failure); }
    void synchronizeFavorites() override {}
    void clearAndSynchronizeFavorites() override {}
    void synchronizeNewSpots() override {}

private:
    // Posts the failure to the main queue instead of calling it inside the request, so the
    // caller's own step can end first. The block is copied into the task because the reference may
    // be gone by the time it runs.
    static void fail(const ErrorBlock& failure) {
        if (!failure) return;
        MainQueue::shared().async([failure] {
            failure(Error::make("KLVAppErrorDomain", 1000, "The backend is not connected"));
        });
    }
};

// A static inside a function is built on first use, and C++ makes that thread-safe, so the order
// of static initialisation between source files does not matter.
std::mutex& backendMutex() {
    static std::mutex m;
    return m;
}

// Hands out a reference to the shared slot; callers hold backendMutex() for as long as they use
// it.
std::shared_ptr<KLVAuthenticationBackend>& installedBackend() {
    static std::shared_ptr<KLVAuthenticationBackend> backend;
    return backend;
}

}  // namespace

// --- KLVAuthenticationBackend --------------------------------------------------------------------

std::shared_ptr<KLVAuthenticationBackend> KLVAuthenticationBackend::shared() {
    std::lock_guard lock(backendMutex());
    auto& backend = installedBackend();
    // The placeholder is made on first demand and stays in the slot until install() replaces it.
    if (!backend) backend = std::make_shared<UnconnectedAuthenticationBackend>();
    return backend;
}

void KLVAuthenticationBackend::install(std::shared_ptr<KLVAuthenticationBackend> backend) {
    std::lock_guard lock(backendMutex());
    // A caller that already got the earlier backend from shared() keeps it alive through its own
    // pointer. Installing null empties the slot, and the next shared() fills it with a new
    // placeholder.
    installedBackend() = std::move(backend);
}

// --- Start ---------------------------------------------------------------------------------------

KLVAuthenticationManager::KLVAuthenticationManager() : KLVAuthenticationManager(Environment{}) {}

// Settings are chosen from the member environment_, since the parameter has been moved from by
// then. Members are initialised in the order the class declares them, so environment_ must be
// declared before defaults_.
KLVAuthenticationManager::KLVAuthenticationManager(Environment environment)
    : environment_(std::move(environment)),
      defaults_(environment_.defaults ? *environment_.defaults : UserDefaults::standard()) {
    facebookFlag_ = false;
    // Has to run before userData() is read below, or a record still under the older key would be
    // missed and the user would start as a local one.
    migrationFromUserDataToJSONStorage();
    std::shared_ptr<KLVUser> user;
    if (const auto stored = userData()) user = KLVUser::initWithDict(*stored);
    // Reached both when nothing usable is stored and when no user could be made from the stored
    // record, so user_ is set in either case.
    if (!user) user = p_createUserFromInstalations();
    {
        std::lock_guard lock(mutex_);
        user_ = std::move(user);
    }
    updateStates();
}

// Moves a record from the older key to the JSON text setting. The older key is removed afterwards,
// so later starts return at the check and do not overwrite a newer record.
void KLVAuthenticationManager::migrationFromUserDataToJSONStorage() {
    const auto older = defaults_.object(kUserDataKey);
    if (!older) return;
    setUserData(*older);
    defaults_.remove(kUserDataKey);
}

// A local user carries the installation id as its user id. The call to installationID() takes
// mutex_, so callers must not hold it here.
std::shared_ptr<KLVUser> KLVAuthenticationManager::p_createUserFromInstalations() {
    auto user = std::make_shared<KLVUser>();
    user->userID = installationID();
    user->isLocalUser = true;
    return user;
}

// Answers the id from memory, then from the settings, and makes a new one as the last resort. The
// lock is held throughout, so two threads asking at once get the same id.
std::string KLVAuthenticationManager::installationID() {
    std::lock_guard lock(mutex_);
    if (installationID_) return *installationID_;
    // Asked separately from the text itself: a setting that exists but has the wrong form must be
    // told apart from none at all, as only the latter marks a first run.
    const bool stored = defaults_.contains(kInstallationIDKey);
    if (auto id = defaults_.string(kInstallationIDKey); id && isInstallationUUID(*id)) {
        installationID_ = std::move(id);
        return *installationID_;
    }
    if (stored) {
        // A damaged setting (the store itself drops what is no short text): the home is not new,
        // but its id is made again, since it goes on the wire as the user.
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "The stored %@ is no installation id; a new one is made",
                      kInstallationIDKey);
    } else {
        isFirstRun_ = true;
    }
    // The random source of OpenSSL does not fail on this platform; should it, the id is made of
    // zeroes rather than left empty.
    installationID_ = makeInstallationUUID().value_or("00000000-0000-4000-8000-000000000000");
    // Saved at once so that the next start finds the same id and does not count as a first run.
    defaults_.setString(kInstallationIDKey, *installationID_);
    return *installationID_;
}

// --- Record and state ----------------------------------------------------------------------------

std::shared_ptr<KLVUser> KLVAuthenticationManager::user() const {
    // The lock covers the pointer, not the fields of the record. Callers share that record, and
    // updateUserData() changes it in place.
    std::lock_guard lock(mutex_);
    return user_;
}

// Null is accepted and gives StateNone unless a flow is running. The inner scope releases the lock
// before updateStates() takes it again.
void KLVAuthenticationManager::setUser(std::shared_ptr<KLVUser> user) {
    {
        std::lock_guard lock(mutex_);
        user_ = std::move(user);
    }
    updateStates();
}

// Swaps the record without recomputing the state or notifying anyone; the state follows at the
// next updateStates(). Unlike setUser(), null is ignored.
void KLVAuthenticationManager::forcedUpdateUserBeforeSyncUser(std::shared_ptr<KLVUser> user) {
    if (!user) return;
    std::lock_guard lock(mutex_);
    user_ = std::move(user);
}

std::uint64_t KLVAuthenticationManager::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void KLVAuthenticationManager::setState(std::uint64_t state) {
    {
        std::lock_guard lock(mutex_);
        // Setting the same state again posts nothing, so updateStates() may be called freely after
        // any change.
        if (state_ == state) return;
        state_ = state;
    }
    // Posted after the lock is released, so that an observer can call state() or user() from its
    // handler without blocking on mutex_.
    NotificationCenter::defaultCenter().post(kAuthStateChangedNotification);
}

// Takes no lock itself: the caller must hold mutex_. A running flow outranks the record, so a
// registered user with emailFlag_ set still gives StateLoggingIn.
std::uint64_t KLVAuthenticationManager::p_computeState() const {
    if (emailFlag_ || facebookFlag_) return StateLoggingIn;
    if (user_ && user_->isRegistered) return StateRegistered;
    return StateNone;
}

// Computes under the lock and publishes outside it, because setState() locks mutex_ itself.
void KLVAuthenticationManager::updateStates() {
    std::uint64_t next;
    {
        std::lock_guard lock(mutex_);
        next = p_computeState();
    }
    setState(next);
}

// Shares emailFlag_ with the e-mail flow. While it is set to true here, new e-mail and Facebook
// log-ins return without starting.
void KLVAuthenticationManager::setLoggingIn(bool loggingIn) {
    {
        std::lock_guard lock(mutex_);
        emailFlag_ = loggingIn;
    }
    updateStates();
}

// The flag is raised by installationID() when no id was stored. A start with a stored user does
// not ask for the id, so it leaves the flag alone.
bool KLVAuthenticationManager::isFirstRun() const {
    std::lock_guard lock(mutex_);
    return isFirstRun_;
}

void KLVAuthenticationManager::setIsFirstRun(bool firstRun) {
    std::lock_guard lock(mutex_);
    isFirstRun_ = firstRun;
}

// The manager is held weakly: this gives null once its owner has let it go, and callers must
// check.
std::shared_ptr<KLVProfileManager> KLVAuthenticationManager::profileManager() const {
    std::lock_guard lock(mutex_);
    return profileManager_.lock();
}

void KLVAuthenticationManager::setProfileManager(std::weak_ptr<KLVProfileManager> manager) {
    std::lock_guard lock(mutex_);
    profileManager_ = std::move(manager);
}

// --- Storage -------------------------------------------------------------------------------------

void KLVAuthenticationManager::setUserData(const std::optional<nlohmann::json>& userData) {
    // No data means removing the setting, so a later userData() finds nothing and the next start
    // makes a local user.
    if (!userData) {
        defaults_.remove(kUserDataJSONKey);
        return;
    }
    std::string text;
    try {
        // dump() throws on text that is not valid UTF-8. The record stored before then stays in
        // place.
        text = userData->dump();
    } catch (const nlohmann::json::exception& e) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Failed to serialize user data: %@", e.what());
        return;
    }
    defaults_.setString(kUserDataJSONKey, std::move(text));
}

std::optional<nlohmann::json> KLVAuthenticationManager::userData() const {
    // The size limit is passed explicitly because a whole account record is kept as one text in
    // this setting.
    const auto text = defaults_.string(kUserDataJSONKey, UserDefaults::kMaxTextBytes);
    if (!text) return std::nullopt;
    auto parsed = parseJson(*text);
    // Only an object names a user; anything else counts as nothing stored.
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(parsed.value());
}

// Checks the types first, then changes the record, then notifies and stores, so a refused reply
// leaves memory and settings untouched. The state is not recomputed here; the log-in flows do that
// through p_endFlow().
void KLVAuthenticationManager::updateUserData(const nlohmann::json& userData) {
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Update userData %@", withoutIdentity(userData).dump());
    // A reply with values of the wrong types would clear the names and flags the record holds:
    // the record stays as it is.
    if (const auto mistyped = KLVUser::mistypedKeys(userData); !mistyped.empty()) {
        std::string keys;
        for (const auto& key : mistyped) keys += (keys.empty() ? "" : ", ") + key;
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Account reply not applied: wrong types for %@", keys);
        return;
    }
    bool wasLocal = false;
    std::shared_ptr<KLVUser> user;
    {
        std::lock_guard lock(mutex_);
        user = user_;
    }
    if (user) {
        // Read before the flag is cleared two lines below; otherwise the notification that a local
        // user became an account would not be posted.
        wasLocal = user->isLocalUser;
        // Updates the existing object, so those who got it from user() see the new values without
        // asking again.
        user->updateWithDict(userData);
        user->isLocalUser = false;
    } else {
        // Taken when there is no record at all, as in the moment within logout() between the old
        // user and the new local one. No notification is posted in this case, since wasLocal stays
        // false.
        user = KLVUser::initWithDict(userData);
        std::lock_guard lock(mutex_);
        user_ = user;
    }
    // Sent outside the lock, with the record in memory already updated. The stored copy follows on
    // the next line, so observers should read user() rather than userData().
    if (wasLocal) NotificationCenter::defaultCenter().post(kAuthStateCreateUserNotification);
    // Stores the document as it came, not the merged record; the constructor hands the same shape
    // to KLVUser::initWithDict at the next start.
    setUserData(userData);
}

// --- Flows ---------------------------------------------------------------------------------------

Error KLVAuthenticationManager::makeError(long code, const std::string& descriptionKey) {
    // The key serves both as the error's description and, under kDescriptionForUserKey, as the
    // text key meant for the user.
    auto error = Error::make(kErrorDomain, code, descriptionKey);
    error.userInfo[kDescriptionForUserKey] = descriptionKey;
    return error;
}

// Gives the inner "userData" object of a reply. A missing reply, a missing member and a member
// that is not an object all answer none, which p_finishLogin() treats as a server error.
std::optional<nlohmann::json> KLVAuthenticationManager::parseUserData(const std::optional<nlohmann::json>& response) {
    if (!response) return std::nullopt;
    const auto* user = klvValueForKey(*response, "userData");
    if (!user || !user->is_object()) return std::nullopt;
    return *user;
}

void KLVAuthenticationManager::completeLoginWithUserData(const std::optional<nlohmann::json>& userObject) {
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Did login with data %@",
                  userObject ? withoutIdentity(*userObject).dump() : std::string("(null)"));
    // parseUserData() took the object out of its wrapper. It is wrapped again so that
    // updateUserData() reads and stores the form of a full reply.
    if (userObject) updateUserData(nlohmann::json{{"userData", *userObject}});
    auto backend = p_backend();
    // Synchronising comes after the record is applied, so it starts with the new account in place.
    backend->synchronizeFavorites();
    backend->synchronizeNewSpots();
}

// Takes the flag by reference, either emailFlag_ or facebookFlag_, so both flows share one ending.
// The flag belongs to the manager, so the caller must keep the manager alive during the call.
void KLVAuthenticationManager::p_endFlow(bool& flag) {
    {
        std::lock_guard lock(mutex_);
        flag = false;
    }
    updateStates();
}

// Shared end of both log-in flows for a reply that arrived. True means a user was in it, and the
// e-mail flow logs its event on that answer.
bool KLVAuthenticationManager::p_finishLogin(bool& flag, const std::optional<nlohmann::json>& response,
                                             const Completion& completion) {
    const auto userObject = parseUserData(response);
    if (!userObject) {
        // A reply without a user would leave the screen believing in a log-in that did not
        // happen: it is a server error, and nothing changes.
        p_endFlow(flag);
        if (completion) completion(makeError(1000, "server_error_for_user"));
        return false;
    }
    // The record is applied while the flag is still up. For a registered user the state then goes
    // from StateLoggingIn straight to StateRegistered; clearing the flag first would pass through
    // StateNone when the user was local.
    completeLoginWithUserData(userObject);
    p_endFlow(flag);
    // Called last, so the screen finds the final state and may start another flow at once.
    if (completion) completion(std::nullopt);
    return true;
}

void KLVAuthenticationManager::signInWithEmail(const std::string& email, const std::string& password,
                                               Completion completion) {
    p_emailFlow(EmailFlow::signIn, email, password, std::move(completion));
}

void KLVAuthenticationManager::signUpWithEmail(const std::string& email, const std::string& password,
                                               Completion completion) {
    p_emailFlow(EmailFlow::signUp, email, password, std::move(completion));
}

void KLVAuthenticationManager::p_emailFlow(EmailFlow flow, const std::string& email, const std::string& password,
                                           Completion completion) {
    {
        std::lock_guard lock(mutex_);
        // Test and set happen under one lock, so two callers cannot both start. The one that comes
        // second is dropped without its completion being called.
        if (emailFlag_ || facebookFlag_) return;
        emailFlag_ = true;
    }
    updateStates();
    // The callbacks hold the manager weakly, so a pending request does not keep it alive; if it is
    // gone, they do nothing. The manager must be owned by a shared_ptr, or this pointer is empty
    // from the start and the flag is not cleared by a reply.
    std::weak_ptr<KLVAuthenticationManager> weak = weak_from_this();
    auto success = [weak, flow, completion](const std::optional<nlohmann::json>& response) {
        auto self = weak.lock();
        if (self && self->p_finishLogin(self->emailFlag_, response, completion)) {
            self->p_logEvent(flow == EmailFlow::signIn ? "log_in" : "sign_up");
        }
    };
    auto failure = [weak, flow, completion](const Error& error) {
        auto self = weak.lock();
        if (!self) return;
        const auto type = errorTypeOf(error);
        // Each flow recognises just its own refusal. A sign-up refused with
        // "emailAndOrPasswordIsWrong" therefore ends as "server_error_for_user", while
        // "emailAlreadyInUse" gives "email_already_in_use".
        const bool known = flow == EmailFlow::signIn ? type == "emailAndOrPasswordIsWrong" : type == "emailAlreadyInUse";
        const char* key = !known ? "server_error_for_user"
                          : flow == EmailFlow::signIn ? "wrong_email_password"
                                                      : "email_already_in_use";
        self->p_endFlow(self->emailFlag_);
        if (completion) completion(makeError(1000, key));
    };
    if (flow == EmailFlow::signIn) {
        p_backend()->signIn(email, password, std::move(success), std::move(failure));
    } else {
        p_backend()->signUp(email, password, std::move(success), std::move(failure));
    }
}

// Runs up to three steps: log-in at the network, loading the profile, registering it with the
// backend. facebookFlag_ stays set across all of them, so each way out must go through
// p_endFlow(), or later log-ins would be refused.
void KLVAuthenticationManager::loginWithFacebookFromController(ViewController* controller, Completion completion) {
    {
        std::lock_guard lock(mutex_);
        if (emailFlag_ || facebookFlag_) return;
        facebookFlag_ = true;
    }
    updateStates();
    std::weak_ptr<KLVAuthenticationManager> weak = weak_from_this();
    auto loadProfile = [weak, completion] {
        auto manager = weak.lock();
        if (!manager) return;
        manager->loadFacebookInfoCompletion(
            [weak, completion](const std::optional<nlohmann::json>& result, const std::optional<Error>& error) {
                auto self = weak.lock();
                if (!self) return;
                // A result counts even when an error comes with it. With neither, an empty object
                // goes to the backend, which then decides the outcome.
                if (error && !result) {
                    self->p_endFlow(self->facebookFlag_);
                    if (completion) completion(makeError(100, "cant_load_fb_info"));
                    return;
                }
                self->registerUserWithUserData(result.value_or(nlohmann::json::object()), completion);
            });
    };
    auto social = p_socialNetwork();
    // A token from an earlier log-in makes the permission dialog unnecessary; the flow goes
    // straight to the profile.
    if (social->currentAccessToken()) {
        loadProfile();
        return;
    }
    social->logInWithReadPermissions(
        {"public_profile", "email"}, controller,
        [weak, completion, loadProfile](const std::optional<SocialNetworkSDK::LoginResult>& result,
                                        const std::optional<Error>& error) {
            auto self = weak.lock();
            if (!self) return;
            // A cancelled dialog ends the flow just as an error does, with the same message key.
            if (error || !result || result->isCancelled) {
                self->p_endFlow(self->facebookFlag_);
                if (completion) completion(makeError(100, "facebook_login_error"));
                self->p_logEvent("log_in");
                return;
            }
            loadProfile();
        });
}

void KLVAuthenticationManager::loadFacebookInfoCompletion(
    std::function<void(const std::optional<nlohmann::json>& result, const std::optional<Error>& error)> completion) {
    p_socialNetwork()->startGraphRequest(kFacebookGraphPath, std::move(completion));
}

// Last step of the Facebook flow; expects facebookFlag_ to be set and clears it on either answer.
// Success goes through p_finishLogin(), as for e-mail.
void KLVAuthenticationManager::registerUserWithUserData(const nlohmann::json& facebookData, Completion completion) {
    std::weak_ptr<KLVAuthenticationManager> weak = weak_from_this();
    p_backend()->loginViaFacebook(
        facebookData,
        [weak, completion](const std::optional<nlohmann::json>& response) {
            if (auto self = weak.lock()) self->p_finishLogin(self->facebookFlag_, response, completion);
        },
        [weak, completion](const Error& error) {
            auto self = weak.lock();
            if (!self) return;
            const bool malformed = errorTypeOf(error) == "facebookDataIsMalformed";
            self->p_endFlow(self->facebookFlag_);
            if (completion) completion(makeError(1000, malformed ? "cant_register_fb_user" : "server_error_for_user"));
        });
}

// Touches neither flags nor state, so it can run beside a log-in. The callbacks capture just the
// completion and answer even if the manager is gone; the backend's error is passed on unchanged,
// not mapped to a text key.
void KLVAuthenticationManager::remindPassword(const std::string& email, Completion completion) {
    p_backend()->remindPassword(
        email, [completion](const std::optional<nlohmann::json>&) {
            if (completion) completion(std::nullopt);
        },
        [completion](const Error& error) {
            if (completion) completion(error);
        });
}

void KLVAuthenticationManager::logout() {
    // The stored record goes first, so a start after an interrupted log-out comes up with a local
    // user.
    setUserData(std::nullopt);
    {
        std::lock_guard lock(mutex_);
        user_.reset();
    }
    p_logEvent("logout");
    // Built outside the lock because installationID() takes mutex_. The id is the installation's
    // own, so logging out does not make a new one.
    auto local = p_createUserFromInstalations();
    {
        std::lock_guard lock(mutex_);
        user_ = std::move(local);
    }
    // Asked for once the local user is in place, so the favorites are not cleared under the old
    // account's record.
    p_backend()->clearAndSynchronizeFavorites();
    updateStates();
}

// --- Collaborators -------------------------------------------------------------------------------

void KLVAuthenticationManager::p_logEvent(const std::string& name) {
    if (environment_.logEvent) {
        environment_.logEvent(name);
    } else {
        KLVEventLogger::logger()->logEvent(name);
    }
}

std::shared_ptr<KLVAuthenticationBackend> KLVAuthenticationManager::p_backend() const {
    // Looked up on each call rather than kept from the constructor, so a backend installed after
    // the manager was made is used from the next request on. One given in the environment takes
    // precedence.
    return environment_.backend ? environment_.backend : KLVAuthenticationBackend::shared();
}

std::shared_ptr<SocialNetworkSDK> KLVAuthenticationManager::p_socialNetwork() const {
    return environment_.socialNetwork ? environment_.socialNetwork : SocialNetworkSDK::shared();
}

}  // namespace kelvra

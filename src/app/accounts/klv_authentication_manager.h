#pragma once
// The owner of the device's user record and of the installation identity, the e-mail and social
// network sign-in flows, and the manager that sends the user record to the backend.
//
// The record is kept in the user defaults as the JSON the backend sent ("userDataJSON"); before
// any account exists the device's user is a local record named by the installation id (a random
// UUID, upper case, "kInstallationIDKey"). The state (0 anonymous, 1 busy, 2 registered) is
// announced with "auth_state_changed" whenever it changes.
//
// Threads: the flows start and finish on the main thread (the backend's blocks and the social
// network's answers arrive there); `user` and `state` may be read from any thread. Observers run
// synchronously inside the posting call. The manager must be held by a shared_ptr for its flows
// to complete.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/accounts/klv_profile_manager.h"
#include "app/accounts/klv_user.h"
#include "platform/foundation/error.h"

namespace kelvra {

class SocialNetworkSDK;
class UserDefaults;
class ViewController;

// What the manager asks of the backend and of the favourites and spots above it. The application
// installs its own at start-up; until then every request fails with a server error.
class KLVAuthenticationBackend {
public:
    // The reply's "response" (none when it had none).
    using ResponseBlock = std::function<void(const std::optional<nlohmann::json>& response)>;
    using ErrorBlock = std::function<void(const Error& error)>;

    virtual ~KLVAuthenticationBackend() = default;

    // "signIn" / "signUp" with the form fields "email" and "password"; blocks on the main queue.
    virtual void signIn(const std::string& email, const std::string& password, ResponseBlock success,
                        ErrorBlock failure) = 0;
    virtual void signUp(const std::string& email, const std::string& password, ResponseBlock success,
                        ErrorBlock failure) = 0;
    // "remindPassword" with the query parameter "email"; blocks on the main queue.
    virtual void remindPassword(const std::string& email, ResponseBlock success, ErrorBlock failure) = 0;
    // "loginViaFacebook" with the form field "facebookData" (the profile's JSON text); blocks on
    // the main queue.
    virtual void loginViaFacebook(const nlohmann::json& facebookData, ResponseBlock success, ErrorBlock failure) = 0;
    // The favourites under the current identity; the same with an empty list sent.
    virtual void synchronizeFavorites() = 0;
    virtual void clearAndSynchronizeFavorites() = 0;
    // New spots and stations.
    virtual void synchronizeNewSpots() = 0;

    // The installed backend (a failing one until one is installed); nullptr restores that.
    static std::shared_ptr<KLVAuthenticationBackend> shared();
    static void install(std::shared_ptr<KLVAuthenticationBackend> backend);
};

class KLVAuthenticationManager : public std::enable_shared_from_this<KLVAuthenticationManager> {
public:
    enum State : std::uint64_t { StateNone = 0, StateLoggingIn = 1, StateRegistered = 2 };
    using Completion = std::function<void(const std::optional<Error>& error)>;

    static constexpr const char* kErrorDomain = "KLVErrorDomain";
    static constexpr const char* kDescriptionForUserKey = "descriptionForUser";
    static constexpr const char* kAuthStateChangedNotification = "auth_state_changed";
    static constexpr const char* kAuthStateCreateUserNotification = "kAuthStateCreateUser";
    static constexpr const char* kUserDataJSONKey = "userDataJSON";
    static constexpr const char* kUserDataKey = "userData";
    static constexpr const char* kInstallationIDKey = "kInstallationIDKey";
    static constexpr const char* kFacebookGraphPath =
        "me?fields=id,email,name,name_format,first_name,last_name,gender,locale,location,picture,age_range,currency,"
        "languages";

    // What the manager works with; each empty member takes the application's own.
    struct Environment {
        UserDefaults* defaults = nullptr;                      // the standard store
        std::shared_ptr<KLVAuthenticationBackend> backend;     // KLVAuthenticationBackend::shared()
        std::shared_ptr<SocialNetworkSDK> socialNetwork;       // SocialNetworkSDK::shared()
        std::function<void(const std::string& event)> logEvent;  // the analytics event logger
    };

    // Loads the stored record (or makes the local user) and computes the state.
    KLVAuthenticationManager();
    explicit KLVAuthenticationManager(Environment environment);
    virtual ~KLVAuthenticationManager() = default;
    KLVAuthenticationManager(const KLVAuthenticationManager&) = delete;
    KLVAuthenticationManager& operator=(const KLVAuthenticationManager&) = delete;

    std::shared_ptr<KLVUser> user() const;
    // Replaces the current record and recomputes the state.
    void setUser(std::shared_ptr<KLVUser> user);

    // 1 while a flow runs, else 2 for a registered record, else 0.
    std::uint64_t state() const;
    // Stores the state; a change posts "auth_state_changed" (no object).
    void setState(std::uint64_t state);
    void updateStates();
    // Marks an e-mail flow as running (or not) and recomputes the state.
    void setLoggingIn(bool loggingIn);

    // True when this process created the installation identifier.
    bool isFirstRun() const;
    void setIsFirstRun(bool firstRun);

    std::shared_ptr<KLVProfileManager> profileManager() const;
    void setProfileManager(std::weak_ptr<KLVProfileManager> manager);

    // --- Flows (main thread) -------------------------------------------------------------------
    // A flow started while another runs is dropped: its completion is never called. Errors carry
    // KLVErrorDomain and "descriptionForUser" (a localisation key).
    void signInWithEmail(const std::string& email, const std::string& password, Completion completion);
    void signUpWithEmail(const std::string& email, const std::string& password, Completion completion);
    // `controller` presents the social network's dialog; `completion` may be empty.
    void loginWithFacebookFromController(ViewController* controller, Completion completion);
    // The backend's error unchanged on failure.
    void remindPassword(const std::string& email, Completion completion);
    void logout();

    // Applies a server user JSON to the record and stores it unchanged.
    void updateUserData(const nlohmann::json& userData);
    // Makes `user` current at once: no storage, no notification, no state change.
    void forcedUpdateUserBeforeSyncUser(std::shared_ptr<KLVUser> user);
    std::string installationID();

    // --- Steps of the flows ----------------------------------------------------------------------
    void loadFacebookInfoCompletion(std::function<void(const std::optional<nlohmann::json>& result,
                                                       const std::optional<Error>& error)> completion);
    void registerUserWithUserData(const nlohmann::json& facebookData, Completion completion);
    // The object under "userData" of a reply's "response", when there is one.
    static std::optional<nlohmann::json> parseUserData(const std::optional<nlohmann::json>& response);
    void completeLoginWithUserData(const std::optional<nlohmann::json>& userObject);
    // Stores the user JSON under "userDataJSON"; none removes it.
    void setUserData(const std::optional<nlohmann::json>& userData);
    // The stored user JSON, when it is a readable object.
    std::optional<nlohmann::json> userData() const;
    void migrationFromUserDataToJSONStorage();
    std::shared_ptr<KLVUser> p_createUserFromInstalations();

    // An error of this manager: KLVErrorDomain, `code`, "descriptionForUser" = `descriptionKey`.
    static Error makeError(long code, const std::string& descriptionKey);

private:
    enum class EmailFlow { signIn, signUp };
    void p_emailFlow(EmailFlow flow, const std::string& email, const std::string& password, Completion completion);
    void p_endFlow(bool& flag);
    // Applies the user of a sign-in reply and ends the flow of `flag`; a reply without a user
    // ends it with a server error instead. Whether the log-in happened.
    bool p_finishLogin(bool& flag, const std::optional<nlohmann::json>& response, const Completion& completion);
    void p_logEvent(const std::string& name);
    std::shared_ptr<KLVAuthenticationBackend> p_backend() const;
    std::shared_ptr<SocialNetworkSDK> p_socialNetwork() const;
    std::uint64_t p_computeState() const;  // caller holds mutex_

    Environment environment_;
    UserDefaults& defaults_;
    mutable std::mutex mutex_;
    std::shared_ptr<KLVUser> user_;
    bool emailFlag_ = false;
    bool facebookFlag_ = false;
    bool isFirstRun_ = false;
    std::uint64_t state_ = StateNone;
    std::optional<std::string> installationID_;
    std::weak_ptr<KLVProfileManager> profileManager_;
};

}  // namespace kelvra

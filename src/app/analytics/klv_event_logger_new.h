#pragma once
// The backend event logger: events and user properties ("identities") recorded with the
// application's own backend.
//
// The backend client lives in a layer above this one, so identities and events leave through
// senders that the data layer installs (KLVInstallBackendHooks); until one is installed they are
// dropped with a debug line. Identity requests are sent once and never retried. A logger remembers
// the last value it sent for each name, by kind and user: setting an identity, or setting it once,
// to the value already sent sends nothing (adding always sends). A newly installed identity sender
// starts with nothing sent. Every member may be called from any
// thread; the delegate is told on the logging thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_analytics.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

class KLVEventLoggerNew;

class KLVEventLoggerNewDelegate {
public:
    virtual ~KLVEventLoggerNewDelegate() = default;
    virtual void eventLoggerDidLoggedEvent(KLVEventLoggerNew& logger, const std::string& eventName) = 0;
};

class KLVEventLoggerNew {
public:
    // Sends one identity: the backend operation, name and value.
    using IdentitySender =
        std::function<void(const std::string& operation, const std::string& name, const std::string& value)>;
    // Sends a dictionary of identities for the user `userID`; `done` (any thread, once) gets the
    // error of a failed request.
    using IdentitiesSender = std::function<void(const nlohmann::ordered_json& identities, const std::string& userID,
                                                std::function<void(std::optional<Error>)> done)>;
    // Queues one event for the batched upload: name, date and parameters (null when absent).
    using EventSink = std::function<void(const std::string& name, Date date, const nlohmann::json& params)>;

    // Set (the number 1) once the backend new-user event has been logged.
    static constexpr const char* kIsNewUserEventSentKey = "isNewUserEventSentKeyNew";

    static constexpr const char* kSetUserIdentityOperation = "analyticsSetUserIdentity";
    static constexpr const char* kSetUserIdentityOnceOperation = "analyticsSetUserIdentityOnce";
    static constexpr const char* kSetUserIdentityAddOperation = "analyticsSetUserIdentityAdd";

    // The shared logger, made once; it sends the default identities right after it is made.
    static std::shared_ptr<KLVEventLoggerNew> logger();
    static void setIdentitySender(IdentitySender sender);
    static void setIdentitiesSender(IdentitiesSender sender);
    static void setEventSink(EventSink sink);

    // `defaults` nullptr: the standard user defaults.
    explicit KLVEventLoggerNew(UserDefaults* defaults = nullptr) : defaults_(defaults) {}

    // The device's identities in one request: "language_code", "time_seconds_offset_from_gmt",
    // "platform" ("iOS"), "appVersion" and "number_of_launches"; then "install_date" once (the
    // current time in whole seconds, written "%f").
    void setDefaultUserIdentities();
    // Logs "setIdentities <dictionary>" at info level; sends the dictionary when it is present and
    // the session has a user id (otherwise nothing is sent, and nothing kept for later). The
    // outcome is logged: "SetIdentities: success" (debug) or "SetIdentities: <error>" (error).
    void setIdentities(const std::optional<nlohmann::ordered_json>& identities);

    // Identities: nothing without a name; an absent value is sent as the empty text. No outcome
    // is reported. `setIdentity` also writes an info line. `setIdentity` and `setIdentityOnce`
    // send nothing when this logger already sent that name with that value by the same kind.
    void setIdentity(const std::optional<std::string>& name, const std::optional<std::string>& value);
    void setIdentityOnce(const std::optional<std::string>& name, const std::optional<std::string>& value);
    void setIdentityAdd(const std::optional<std::string>& name, const std::optional<std::string>& value);

    // Typed variants: "%d", "%ld" and "%f" (single precision) of the value.
    void setIdentityInt(const std::optional<std::string>& name, int32_t value);
    void setIdentityOnceInt(const std::optional<std::string>& name, int32_t value);
    void setIdentityAddInt(const std::optional<std::string>& name, int32_t value);
    void setIdentityNSInt(const std::optional<std::string>& name, int64_t value);
    void setIdentityOnceNSInt(const std::optional<std::string>& name, int64_t value);
    void setIdentityAddNSInt(const std::optional<std::string>& name, int64_t value);
    void setIdentityFloat(const std::optional<std::string>& name, float value);
    void setIdentityOnceFloat(const std::optional<std::string>& name, float value);
    void setIdentityAddFloat(const std::optional<std::string>& name, float value);
    // A number object: "%f" of its single-precision value; an absent number as 0.
    void setIdentityNumber(const std::optional<std::string>& name, std::optional<double> value);
    void setIdentityOnceNumber(const std::optional<std::string>& name, std::optional<double> value);
    void setIdentityAddNumber(const std::optional<std::string>& name, std::optional<double> value);

    // Events: an info line, the event queued for upload (an absent name as the empty text), then
    // the delegate told, synchronously.
    void logEvent(const std::optional<std::string>& name);
    void logEvent(const std::optional<std::string>& name, const nlohmann::json& params);
    // The event's name and parameters; a null event logs nothing.
    void logEventObj(const KLVAnalyticsEventPtr& event);
    void logLaunch() { logEvent(std::string("launch")); }

    // The backend new-user event, once per installation and only within the first four launches:
    // the seven values as identities ("branch_tags", "branch_channel", "branch_campaign",
    // "branch_feature", "branch_creation_source", "device_resolution", "device_model"; absent ones
    // as empty texts), then the event "new_user" at once with "resolution" and "device_model"
    // (absent ones left out), then the flag stored.
    void logNewUserWithTags(const std::optional<std::string>& tags, const std::optional<std::string>& channel,
                            const std::optional<std::string>& campaign, const std::optional<std::string>& feature,
                            const std::optional<std::string>& creationSource,
                            const std::optional<std::string>& screenResolution,
                            const std::optional<std::string>& deviceType);

    void setDelegate(std::weak_ptr<KLVEventLoggerNewDelegate> delegate);

    static std::string formatInt(int32_t value);
    static std::string formatNSInt(int64_t value);
    static std::string formatFloat(float value);

private:
    UserDefaults& defaults() const { return defaults_ ? *defaults_ : UserDefaults::standard(); }

    // Sends the identity unless this logger already sent (operation, name) with that value.
    void p_sendChangedIdentity(const char* operation, const std::string& name, const std::string& value);

    UserDefaults* const defaults_;
    std::mutex sentMutex_;
    using IdentityKey = std::tuple<std::string, std::string, std::string>;  // operation, user id, name
    std::map<IdentityKey, std::string> sentIdentities_;
    std::uint64_t sentGeneration_ = 0;  // of the identity sender the map speaks of
    std::mutex delegateMutex_;
    std::weak_ptr<KLVEventLoggerNewDelegate> delegate_;
};

}  // namespace kelvra

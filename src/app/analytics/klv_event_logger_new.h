#pragma once
// The backend event logger: events and user properties ("identities") recorded with the
// application's own backend.
//
// The backend client lives in a layer above this one, so identities and events leave through
// senders that the data layer installs (KLVInstallBackendHooks); until one is installed they are
// dropped with a debug line. Every member may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/date.h"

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
    // Queues one event for the batched upload: name, date and parameters (null when absent).
    using EventSink = std::function<void(const std::string& name, Date date, const nlohmann::json& params)>;

    static constexpr const char* kSetUserIdentityOperation = "analyticsSetUserIdentity";
    static constexpr const char* kSetUserIdentityOnceOperation = "analyticsSetUserIdentityOnce";
    static constexpr const char* kSetUserIdentityAddOperation = "analyticsSetUserIdentityAdd";

    // The shared logger, made once.
    static std::shared_ptr<KLVEventLoggerNew> logger();
    static void setIdentitySender(IdentitySender sender);
    static void setEventSink(EventSink sink);

    // Identities: nothing without a name; an absent value is sent as the empty text. No outcome
    // is reported. `setIdentity` also writes an info line.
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

    // Events: an info line, the event queued for upload (an absent name as the empty text), then
    // the delegate told, synchronously.
    void logEvent(const std::optional<std::string>& name);
    void logEvent(const std::optional<std::string>& name, const nlohmann::json& params);
    void logLaunch() { logEvent(std::string("launch")); }

    void setDelegate(std::weak_ptr<KLVEventLoggerNewDelegate> delegate);

    static std::string formatInt(int32_t value);
    static std::string formatNSInt(int64_t value);
    static std::string formatFloat(float value);

private:
    std::mutex delegateMutex_;
    std::weak_ptr<KLVEventLoggerNewDelegate> delegate_;
};

}  // namespace kelvra

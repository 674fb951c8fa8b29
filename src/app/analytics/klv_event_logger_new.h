#pragma once
// The backend event logger: user properties ("identities") recorded with the application's own
// backend. For now it carries the once-only identity; events and the other identity kinds follow.
//
// The backend client lives in a layer above this one, so identities leave through a sender that
// the data layer installs (KLVInstallBackendHooks); until one is installed they are dropped with a
// debug line. Every member may be called from any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvra {

class KLVEventLoggerNew {
public:
    // Sends one identity: the backend operation ("analyticsSetUserIdentityOnce"), name and value.
    using IdentitySender =
        std::function<void(const std::string& operation, const std::string& name, const std::string& value)>;

    static constexpr const char* kSetUserIdentityOnceOperation = "analyticsSetUserIdentityOnce";

    // The shared logger, made once.
    static std::shared_ptr<KLVEventLoggerNew> logger();
    static void setIdentitySender(IdentitySender sender);

    // Records the identity once (the backend keeps the first value): nothing without a name; an
    // absent value is sent as the empty text. No outcome is reported.
    void setIdentityOnce(const std::optional<std::string>& name, const std::optional<std::string>& value);
};

}  // namespace kelvra

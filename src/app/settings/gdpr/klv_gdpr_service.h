#pragma once
// The consent to the privacy policy and the terms of use: whether the user accepted, whether the
// backend confirmed it, and whether the event that the request was shown has been delivered. The
// three flags live in user defaults; the acceptance is read once and then answered from memory.
//
// The acceptance is sent to the backend until the backend answers with "status" "success"; the
// "gdpr_shown_ios" event until it is delivered once. Replies arrive on the backend client's
// queue, where only the stored flags are written; the rest is main thread.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/error.h"

namespace kelvra {

class UserDefaults;

inline constexpr const char* KLVGDPRAcceptedKey = "KLVGDPRAcceptedKey";
inline constexpr const char* KLVGDPRSentToBackendKey = "KLVGDPRSentToBackendKey";
inline constexpr const char* KLVGDPRShownKey = "KLVGDPRShownKey";

class KLVGDPRServiceInterface {
public:
    virtual ~KLVGDPRServiceInterface() = default;
    virtual void sendGDPRAcceptedIfNeeded() = 0;
    virtual void sendGDPRShownIfNeeded() = 0;
    virtual bool gdprAccepted() = 0;
    virtual void setGdprAccepted(bool accepted) = 0;
};

class KLVGDPRService final : public KLVGDPRServiceInterface, public std::enable_shared_from_this<KLVGDPRService> {
public:
    using ReplyBlock = std::function<void(const std::optional<nlohmann::json>& reply)>;
    using ErrorBlock = std::function<void(const Error& error)>;
    // How the service reaches the backend; the shared service uses the application's client.
    struct Backend {
        std::function<void(const std::string& userID, ReplyBlock success, ErrorBlock error)> sendGDPRAccepted;
        std::function<void(const std::string& event, ReplyBlock success, ErrorBlock error)> logEvent;
        std::function<std::string()> userID;
    };

    KLVGDPRService(UserDefaults& defaults, Backend backend);
    // The one service, over the standard user defaults and the application's backend client.
    static std::shared_ptr<KLVGDPRService> sharedInstance();

    bool gdprAccepted() override;
    // Stores the value, then sends the acceptance when it is due.
    void setGdprAccepted(bool accepted) override;
    bool gdprSent() const;
    void setGdprSent(bool sent);

    void sendGDPRAcceptedIfNeeded() override;
    void sendGDPRShownIfNeeded() override;

private:
    UserDefaults& defaults_;
    Backend backend_;
    // -1: not read yet.
    std::atomic<int> accepted_{-1};
};

}  // namespace kelvra

/*
 * Keeps the user's consent in the user defaults, with a copy in memory, and reports to the backend
 * that the consent was given and that its screen was shown. Each report has a stored flag that is
 * set when a reply arrives, not when the request leaves, so a failed report goes out again on the
 * next call. Setting the consent starts its report by itself.
 */
#include "app/settings/gdpr/klv_gdpr_service.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_features.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

KLVGDPRService::KLVGDPRService(UserDefaults& defaults, Backend backend)
    : defaults_(defaults), backend_(std::move(backend)) {}

std::shared_ptr<KLVGDPRService> KLVGDPRService::sharedInstance() {
    // Built once, on first use. It has to live in a shared_ptr because the reply blocks rely on
    // weak_from_this.
    static const std::shared_ptr<KLVGDPRService> shared = [] {
        Backend backend;
        backend.sendGDPRAccepted = [](const std::string& userID, ReplyBlock success, ErrorBlock error) {
            KLVAPIFeatures::shared().sendGDPRAcceptedForUserID(userID, std::move(success), std::move(error));
        };
        backend.logEvent = [](const std::string& event, ReplyBlock success, ErrorBlock error) {
            KLVAPIFeatures::shared().analyticsLogEvent(event, std::nullopt, std::move(success), std::move(error));
        };
        // Asked at each sending, so a user who signs in later is reported under the right id.
        backend.userID = [] { return YQSession::session()->userID().value_or(std::string()); };
        return std::make_shared<KLVGDPRService>(UserDefaults::standard(), std::move(backend));
    }();
    return shared;
}

bool KLVGDPRService::gdprAccepted() {
    int cached = accepted_.load();
    // A negative value means the defaults have not been read yet. A missing entry counts as not
    // accepted and is cached as 0.
    if (cached < 0) {
        cached = defaults_.boolValue(KLVGDPRAcceptedKey).value_or(false) ? 1 : 0;
        accepted_.store(cached);
    }
    return cached == 1;
}

void KLVGDPRService::setGdprAccepted(bool accepted) {
    // The memory copy is set first, as the send below checks it through gdprAccepted(). With false
    // that check ends the send at once.
    accepted_.store(accepted ? 1 : 0);
    (void)defaults_.setBool(KLVGDPRAcceptedKey, accepted);
    sendGDPRAcceptedIfNeeded();
}

bool KLVGDPRService::gdprSent() const { return defaults_.boolValue(KLVGDPRSentToBackendKey).value_or(false); }

void KLVGDPRService::setGdprSent(bool sent) { (void)defaults_.setBool(KLVGDPRSentToBackendKey, sent); }

void KLVGDPRService::sendGDPRAcceptedIfNeeded() {
    if (!gdprAccepted() || gdprSent() || !backend_.sendGDPRAccepted) return;
    std::weak_ptr<KLVGDPRService> weak = weak_from_this();
    backend_.sendGDPRAccepted(
        backend_.userID ? backend_.userID() : std::string(),
        [weak](const std::optional<nlohmann::json>& reply) {
            auto self = weak.lock();
            if (!self || !reply || !reply->is_object()) return;
            const auto status = reply->find("status");
            // A reply such as {"status": "error"}, or one that is no object, leaves the flag
            // unset, so the next call tries again.
            if (status != reply->end() && stringValueSafe(*status) == "success") self->setGdprSent(true);
        },
        [](const Error& error) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[GDPR] Can' sent GDPRAccepted with error %@", error.description);
        });
}

void KLVGDPRService::sendGDPRShownIfNeeded() {
    if (defaults_.boolValue(KLVGDPRShownKey).value_or(false) || !backend_.logEvent) return;
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[GDPR] Sending event 'gdpr_shown_ios'");
    std::weak_ptr<KLVGDPRService> weak = weak_from_this();
    backend_.logEvent(
        "gdpr_shown_ios",
        [weak](const std::optional<nlohmann::json>&) {
            // Unlike the acceptance, any reply counts here, whatever it contains. An error leaves
            // the flag unset.
            if (auto self = weak.lock()) (void)self->defaults_.setBool(KLVGDPRShownKey, true);
        },
        [](const Error&) {});
}

}  // namespace kelvra

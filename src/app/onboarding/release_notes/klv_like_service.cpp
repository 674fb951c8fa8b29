/*
 * Sends a like for the app version to the backend and reads the number of likes back. Both
 * requests take their address from the request builder's instance configuration, go out through
 * one client and count as answered when the reply's "status" is "success". The like ends in the
 * log, while the count is handed to the caller's completion as text.
 */
#include "app/onboarding/release_notes/klv_like_service.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_request_builder.h"
#include "platform/foundation/bundle.h"

namespace kelvra {

namespace {

// The type is checked before the value is read, because nlohmann throws when a non-string is read
// as a string.
bool isSuccessEnvelope(const std::optional<nlohmann::json>& reply) {
    if (!reply || !reply->is_object()) return false;
    const auto status = reply->find("status");
    return status != reply->end() && status->is_string() && status->get<std::string>() == "success";
}

// "cntLikes" as text: a string as it is, a number written out; none for anything else.
std::optional<std::string> likesCountText(const nlohmann::json& response) {
    const auto count = response.find("cntLikes");
    if (count == response.end()) return std::nullopt;
    if (count->is_string()) return count->get<std::string>();
    // Writes the number as its JSON literal, so 12 becomes "12".
    if (count->is_number()) return count->dump();
    return std::nullopt;
}

}  // namespace

KLVLikeService& KLVLikeService::sharedInstance() {
    static KLVLikeService service;
    return service;
}

// The request builder is settled here once, but a null client stays null, and api() then looks up
// the shared one at each call.
KLVLikeService::KLVLikeService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder, std::shared_ptr<KLVAPI> api)
    : requestBuilder_(requestBuilder ? std::move(requestBuilder) : KLVAPIRequestBuilder::sharedInstance()),
      api_(std::move(api)) {}

KLVAPI& KLVLikeService::api() const { return api_ ? *api_ : KLVAPI::sharedApi(); }

// The base address is read anew at each call and must carry no query of its own, since "?method="
// is appended to it.
std::string KLVLikeService::likeVersionURL() const {
    return requestBuilder_->instanceConfig()->kelvraBaseURL() + "?method=likeAppVersion";
}

std::string KLVLikeService::getVersionLikesURL() const {
    return requestBuilder_->instanceConfig()->kelvraBaseURL() + "?method=getAppVersionLikes";
}

void KLVLikeService::increaseVersionLikesCount() {
    api().sendRequest(
        KLVAPIRequest(net::URLRequest(likeVersionURL())),
        [](const std::optional<nlohmann::json>& reply) {
            if (!isSuccessEnvelope(reply)) return;
            KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Successfully liked app version %@", Bundle::main().shortVersion());
        },
        [](const Error& error) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Failed to like app version with error %@", error.description);
        });
}

void KLVLikeService::getVersionLikesCountWithCompletion(CountCompletion completion) {
    // Both handlers need the one completion, and moving it into the first would leave the second
    // with none. They capture this pointer and not the service.
    auto shared = std::make_shared<CountCompletion>(std::move(completion));
    api().sendRequest(
        KLVAPIRequest(net::URLRequest(getVersionLikesURL())),
        [shared](const std::optional<nlohmann::json>& reply) {
            if (!isSuccessEnvelope(reply)) return;
            const auto response = reply->find("response");
            if (response == reply->end() || !response->is_object()) return;
            // A "response" without a usable "cntLikes" still completes, with neither count nor
            // error, so a missing error alone does not mean there is a count.
            if (*shared) (*shared)(likesCountText(*response), std::nullopt);
        },
        [shared](const Error& error) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Failed to obtain app version likes count with error %@",
                          error.description);
            if (*shared) (*shared)(std::nullopt, error);
        });
}

}  // namespace kelvra

#include "app/data/klv_api_errors.h"

#include "app/categories/localized_string.h"
#include "platform/foundation/format.h"
#include "platform/foundation/json_value.h"

namespace kelvra {

Error klvAPIErrorWithDescription(const std::optional<std::string>& description) {
    if (!description) return klvAPIUnknownError();
    return Error::make(kKLVAPIErrorDomain, kKLVAPIErrorCode, *description);
}

Error klvAPIUnknownError() {
    return Error::make(kKLVAPIErrorDomain, kKLVAPIErrorCode, YQLocalizedString::stringForKey("unknown_error"));
}

Error klvAPIEmptyReplyError() {
    return Error::make(kKLVAPIErrorDomain, kKLVAPIEmptyReplyErrorCode, YQLocalizedString::stringForKey("empty_reply_error"));
}

Error klvAPICancelError() { return Error::make(kKLVAPIErrorDomain, kKLVAPICancelErrorCode, "Cancelled"); }

Error klvHTTPStatusError(long statusCode) {
    return Error::make(kYQAPIErrorDomain, 1, stringWithFormat("Response code is: %ld", {statusCode}));
}

Error klvOperationCancelledError() {
    return Error::make(kYQApiOperationErrorDomain, kKLVCancelledCode, "Loading operation canceled");
}

Error klvAppServerError(const std::string& descriptionForUserKey, const std::optional<nlohmann::json>& serverError) {
    Error error = Error::make(KLVAppErrorDomain, kKLVAppServerErrorCode, descriptionForUserKey);
    error.userInfo["descriptionForUser"] = descriptionForUserKey;
    if (serverError) error.userInfo["serverError"] = *serverError;
    return error;
}

std::optional<Error> extractDefaultKelvraError(const nlohmann::json& reply) {
    if (!reply.is_object()) return klvAPIUnknownError();
    const auto status = reply.find("status");
    if (status != reply.end() && status->is_string() && status->get<std::string>() == "success") return std::nullopt;
    const auto description = reply.find("description");
    if (description != reply.end() && description->is_string())
        return klvAPIErrorWithDescription(description->get<std::string>());
    return klvAPIUnknownError();
}

KLVResultCheck klvCheckResult(const std::string& body) {
    KLVResultCheck check;
    auto parsed = parseJson(body);
    if (!parsed) {
        check.parseError = parsed.error();
        return check;
    }
    check.parsed = std::move(parsed.value());
    if (check.parsed->is_object()) {
        if (auto it = check.parsed->find("response"); it != check.parsed->end()) check.response = *it;
    }
    return check;
}

}  // namespace kelvra

#pragma once
// The error objects of the backend's wire contract, and the check of the reply envelope
// {"status", "response", "description"}.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"

namespace kelvra {

// Envelope failures, and loads given up by their caller.
inline constexpr const char* kKLVAPIErrorDomain = "KLVAPIErrorDomain";
inline constexpr long kKLVAPIErrorCode = 2147483647;
inline constexpr long kKLVAPICancelErrorCode = 100501;
// A reply with no body where JSON was expected (a 204 among them).
inline constexpr long kKLVAPIEmptyReplyErrorCode = 204;
// HTTP statuses of 400 and more on the older request operation.
inline constexpr const char* kYQAPIErrorDomain = "YQAPI";
// Cancelled operations.
inline constexpr const char* kYQApiOperationErrorDomain = "YQApiOperation";
inline constexpr long kKLVCancelledCode = -999;
// The application's general error domain; user info "descriptionForUser" holds a localisation key.
inline constexpr const char* KLVAppErrorDomain = "KLVAppErrorDomain";
inline constexpr long kKLVAppServerErrorCode = 1000;

// "KLVAPIErrorDomain" 2147483647 with `description`, or the unknown-error text when none is given.
Error klvAPIErrorWithDescription(const std::optional<std::string>& description);
// "KLVAPIErrorDomain" 2147483647 with the localised text of "unknown_error".
Error klvAPIUnknownError();
// "KLVAPIErrorDomain" 204 with the localised text of "empty_reply_error".
Error klvAPIEmptyReplyError();
// "KLVAPIErrorDomain" 100501 "Cancelled".
Error klvAPICancelError();
// "YQAPI" 1 "Response code is: <status>".
Error klvHTTPStatusError(long statusCode);
// "YQApiOperation" -999 "Loading operation canceled".
Error klvOperationCancelledError();
// `KLVAppErrorDomain` 1000 with "descriptionForUser" = `key`, and "serverError" = `serverError`
// when given.
Error klvAppServerError(const std::string& descriptionForUserKey,
                        const std::optional<nlohmann::json>& serverError = std::nullopt);

// Whether an error stands for a cancelled operation or transfer (code -999, whatever its domain):
// such an error never reaches a caller.
inline bool klvIsCancellation(const Error& error) { return error.code == kKLVCancelledCode; }

// The envelope check: none when `reply` is an object whose "status" is "success"; otherwise the
// error its "description" gives, or the unknown error (also for a reply that is no object).
std::optional<Error> extractDefaultKelvraError(const nlohmann::json& reply);

// The envelope check on a reply's text, without a tree: the JSON text of "response" when the reply
// is a well-formed object whose "status" is "success" and which has a "response". The "response"
// itself is passed over, not checked: a reader of it must check it and decline what it cannot
// read (the reply is then read as a tree, which decides). None for anything else (an error, a
// reply past the JSON bounds, a number or a nesting the fast road does not read): the reply then
// takes the tree road. The view stays valid until the next call on the same thread.
std::optional<std::string_view> klvSuccessResponseText(std::string_view body);

// The text between the fixed parts of a success reply of the backend's usual shape,
// `{"response": R, "status": "success"}` or `{"status": "success", "response": R}` (JSON
// whitespace between the tokens, and around R, which is left out), found without scanning R: a
// reply of megabytes costs a look at its two ends. R is the reply's "response" only when it is
// one well-formed JSON value, and the body is then well-formed too; a reader that takes R must
// have checked that. None for any other body (`klvSuccessResponseText` reads those). A view into
// `body`.
std::optional<std::string_view> klvUsualSuccessResponseText(std::string_view body);

// The result check of the older request methods: the reply's "response" when the body parsed as
// a JSON object that has the member (a JSON null counts); otherwise the parse error, or no error
// when the body parsed but has no "response".
struct KLVResultCheck {
    std::optional<nlohmann::json> response;  // set on success
    std::optional<nlohmann::json> parsed;    // the parsed body, when it parsed
    std::optional<Error> parseError;         // when the body is not JSON
    bool ok() const { return response.has_value(); }
};
KLVResultCheck klvCheckResult(const std::string& body);

}  // namespace kelvra

/*
 * Builds the client's error values and takes a reply's envelope apart, in three ways that trade
 * strictness for speed. klvUsualSuccessResponseText matches only the two ends of the body,
 * klvSuccessResponseText walks it with simdjson without building a tree, and klvCheckResult parses
 * it into a tree, on which extractDefaultKelvraError can then decide success or failure. The two
 * text readers answer none both for a failure reply and for a body they cannot handle, so none
 * never says which it was and the tree has to settle it.
 */
#include "app/data/klv_api_errors.h"

#include <cstring>
#include <vector>

#include <simdjson.h>

#include "app/categories/localized_string.h"
#include "platform/foundation/format.h"
#include "platform/foundation/json_value.h"

namespace kelvra {

// An empty description is still a description and is kept; only an absent one becomes the unknown
// error. Both share domain and code, so only the text tells them apart.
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

// The code is 1 for every status and the status lives only in the text: 404 gives "Response code
// is: 404".
Error klvHTTPStatusError(long statusCode) {
    return Error::make(kYQAPIErrorDomain, 1, stringWithFormat("Response code is: %ld", {statusCode}));
}

Error klvOperationCancelledError() {
    return Error::make(kYQApiOperationErrorDomain, kKLVCancelledCode, "Loading operation canceled");
}

// The key is stored twice, as the error's description and under "descriptionForUser".
// "serverError" is added only when given, so its absence from userInfo means that none was passed.
Error klvAppServerError(const std::string& descriptionForUserKey, const std::optional<nlohmann::json>& serverError) {
    Error error = Error::make(KLVAppErrorDomain, kKLVAppServerErrorCode, descriptionForUserKey);
    error.userInfo["descriptionForUser"] = descriptionForUserKey;
    if (serverError) error.userInfo["serverError"] = *serverError;
    return error;
}

// None means success. Only the exact string "success" counts, and it wins even when a description
// is present. {"status":"error","description":"No access"} gives an error reading "No access"; an
// empty object, or a description that is not a string, gives the unknown error. The is_string
// tests come first because get<std::string> throws on other types.
std::optional<Error> extractDefaultKelvraError(const nlohmann::json& reply) {
    if (!reply.is_object()) return klvAPIUnknownError();
    const auto status = reply.find("status");
    if (status != reply.end() && status->is_string() && status->get<std::string>() == "success") return std::nullopt;
    const auto description = reply.find("description");
    if (description != reply.end() && description->is_string())
        return klvAPIErrorWithDescription(description->get<std::string>());
    return klvAPIUnknownError();
}

namespace {

namespace od = simdjson::ondemand;

// The envelope's own members are shallow; a deeper one is left to the tree road.
constexpr int kEnvelopeDepth = 32;

// Reads every part of `value`, so that nothing malformed passes; false on any error.
bool wellFormed(od::value value, int depth) {
    od::json_type type;
    // The depth test bounds the recursion. The caller starts at 1, so values nested down to level
    // 32 pass and level 33 fails the whole read. The type is judged from the value's first
    // character alone, which is why each case below still reads the value itself.
    if (depth > kEnvelopeDepth || value.type().get(type) != simdjson::SUCCESS) return false;
    switch (type) {
        case od::json_type::object: {
            od::object object;
            if (value.get_object().get(object) != simdjson::SUCCESS) return false;
            for (auto field : object) {
                std::string_view key;
                od::value member;
                if (field.unescaped_key().get(key) != simdjson::SUCCESS || field.value().get(member) != simdjson::SUCCESS ||
                    !wellFormed(member, depth + 1)) {
                    return false;
                }
            }
            return true;
        }
        case od::json_type::array: {
            od::array array;
            if (value.get_array().get(array) != simdjson::SUCCESS) return false;
            for (auto element : array) {
                od::value member;
                if (element.get(member) != simdjson::SUCCESS || !wellFormed(member, depth + 1)) return false;
            }
            return true;
        }
        case od::json_type::string: {
            std::string_view text;
            return value.get_string().get(text) == simdjson::SUCCESS;
        }
        case od::json_type::number: {
            double number = 0;
            return value.get_double().get(number) == simdjson::SUCCESS;
        }
        case od::json_type::boolean: {
            bool flag = false;
            return value.get_bool().get(flag) == simdjson::SUCCESS;
        }
        case od::json_type::null: {
            bool null = false;
            // Both halves are needed: the call must succeed and must also report a real null, as a
            // token that merely starts with "n" reaches this case too.
            return value.is_null().get(null) == simdjson::SUCCESS && null;
        }
    }
    return false;
}

// The raw text of a value, passed over unread.
bool rawText(od::value value, std::string_view& raw) {
    od::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) return false;
    if (type == od::json_type::object) {
        od::object object;
        return value.get_object().get(object) == simdjson::SUCCESS && object.raw_json().get(raw) == simdjson::SUCCESS;
    }
    if (type == od::json_type::array) {
        od::array array;
        return value.get_array().get(array) == simdjson::SUCCESS && array.raw_json().get(raw) == simdjson::SUCCESS;
    }
    // A scalar's token is taken as it stands and may carry trailing whitespace. Like the skipped
    // objects and arrays, it is not validated here, so whoever reads the text must do that.
    raw = value.raw_json_token();
    return true;
}

}  // namespace

// The view returned points into this thread's padded copy, not into `body`. It holds only until
// the next call on the same thread, which overwrites or reallocates that buffer, so it must be
// used or copied before then.
std::optional<std::string_view> klvSuccessResponseText(std::string_view body) {
    if (body.size() > kMaxJsonBytes) return std::nullopt;
    // The bytes with the padding simdjson reads past their end, kept from reply to reply.
    thread_local std::vector<char> padded;
    // The buffer only grows, and it does so before the parser sees it; a resize after iterate
    // would leave the document and `response` dangling.
    if (padded.size() < body.size() + simdjson::SIMDJSON_PADDING) padded.resize(body.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(padded.data(), body.data(), body.size());
    std::memset(padded.data() + body.size(), 0, simdjson::SIMDJSON_PADDING);
    thread_local od::parser parser;
    od::document document;
    od::object root;
    if (parser.iterate(padded.data(), body.size(), padded.size()).get(document) != simdjson::SUCCESS ||
        document.get_object().get(root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    // A key given twice counts with its last value, as in the tree.
    bool success = false;
    std::optional<std::string_view> response;
    for (auto field : root) {
        std::string_view key;
        od::value value;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS || field.value().get(value) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        if (key == "response") {
            std::string_view raw;
            if (!rawText(value, raw)) return std::nullopt;
            response = raw;
            continue;
        }
        // A later status replaces an earlier one, so "success" followed by "error" ends as a
        // failure. A status that is not a string also clears the flag, then falls through to
        // wellFormed so that its content is still checked.
        if (key == "status") {
            od::json_type type;
            std::string_view status;
            if (value.type().get(type) != simdjson::SUCCESS) return std::nullopt;
            if (type == od::json_type::string) {
                if (value.get_string().get(status) != simdjson::SUCCESS) return std::nullopt;
                success = status == "success";
                continue;
            }
            success = false;
        }
        if (!wellFormed(value, 1)) return std::nullopt;
    }
    // Nothing may follow the reply object.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return std::nullopt;
    if (!success) return std::nullopt;
    return response;
}

namespace {

bool jsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Takes the tokens of `pattern` (separated by single spaces) from the front of `text`, with any
// JSON whitespace before each; false, with `text` as it was left, when one does not follow.
bool takeFront(std::string_view& text, std::string_view pattern) {
    while (!pattern.empty()) {
        const auto gap = pattern.find(' ');
        const std::string_view token = pattern.substr(0, gap);
        pattern = gap == std::string_view::npos ? std::string_view() : pattern.substr(gap + 1);
        while (!text.empty() && jsonSpace(text.front())) text.remove_prefix(1);
        if (text.substr(0, token.size()) != token) return false;
        text.remove_prefix(token.size());
    }
    return true;
}

// The same from the back: the tokens of `pattern` end `text`, with any JSON whitespace after each.
bool takeBack(std::string_view& text, std::string_view pattern) {
    while (!pattern.empty()) {
        const auto gap = pattern.rfind(' ');
        const std::string_view token = gap == std::string_view::npos ? pattern : pattern.substr(gap + 1);
        pattern = gap == std::string_view::npos ? std::string_view() : pattern.substr(0, gap);
        while (!text.empty() && jsonSpace(text.back())) text.remove_suffix(1);
        if (text.size() < token.size() || text.substr(text.size() - token.size()) != token) return false;
        text.remove_suffix(token.size());
    }
    return true;
}

}  // namespace

// Here the view points into `body` itself and lives as long as that does. Only the ends are
// matched, so {"response":1,"x":2,"status":"success"} yields 1,"x":2 as the text. The reader must
// therefore refuse anything that is not exactly one JSON value.
std::optional<std::string_view> klvUsualSuccessResponseText(std::string_view body) {
    if (body.size() > kMaxJsonBytes) return std::nullopt;
    // The two orders of the two members; the tokens of each part are separated by a space.
    static constexpr std::string_view shapes[][2] = {
        {R"({ "response" :)", R"(, "status" : "success" })"},
        {R"({ "status" : "success" , "response" :)", "}"},
    };
    for (const auto& [front, back] : shapes) {
        // Each shape starts again from the whole body because a failed take may already have
        // removed tokens. {"status":"success","response":[7]} loses its brace to the first shape
        // and then fails on "response"; the second shape strips the front and the last brace,
        // leaving [7].
        std::string_view response = body;
        if (!takeFront(response, front) || !takeBack(response, back)) continue;
        while (!response.empty() && jsonSpace(response.front())) response.remove_prefix(1);
        while (!response.empty() && jsonSpace(response.back())) response.remove_suffix(1);
        // Nothing between the two ends, as in {"response":,"status":"success"}, is not a value.
        if (response.empty()) return std::nullopt;
        return response;
    }
    return std::nullopt;
}

// A body that does not parse fills only parseError. One that parses but is not an object, such as
// [1], fills `parsed` and leaves `response` untouched. The status is not looked at here, so a
// `response` alone does not mean success.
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

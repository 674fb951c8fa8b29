#include "app/chat/klv_chat_query.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/data/klv_api_request_format.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

Error klvChat_errorWithCode(long code, const std::optional<std::string>& message) {
    return Error::make(kKLVChatErrorDomain, code, message.value_or(""));
}

bool klvChat_isChatsError(const Error& error) { return error.domain == kKLVChatErrorDomain; }

bool klvChat_isUnathorized(const Error& error) {
    return klvChat_isChatsError(error) && error.code == kKLVChatUnauthorizedCode;
}

bool klvChat_isRefusedForGood(const Error& error) {
    return klvChat_isChatsError(error) && (error.code == 413 || error.code == 422 || error.code == -1);
}

Error klvChat_invalidRequestError(const std::string& description) {
    return Error::make(kKLVChatErrorDomain, -1, description);
}

// --- KLVChatPrimitiveParser ------------------------------------------------------------------------

const KLVChatPrimitiveParser& KLVChatPrimitiveParser::parser() {
    static const KLVChatPrimitiveParser shared;
    return shared;
}

const nlohmann::json* KLVChatPrimitiveParser::dict(const nlohmann::json* json) const {
    return json && json->is_object() ? json : nullptr;
}

const nlohmann::json* KLVChatPrimitiveParser::array(const nlohmann::json* json) const {
    return json && json->is_array() ? json : nullptr;
}

std::optional<std::string> KLVChatPrimitiveParser::str(const nlohmann::json* json) const {
    if (!json) return std::nullopt;
    if (json->is_string()) return json->get<std::string>();
    if (json->is_number_integer()) return json->dump();
    if (json->is_number_float()) {
        const double value = json->get<double>();
        // Whole numbers read without a fraction ("123", not "123.0").
        if (std::isfinite(value) && value == static_cast<double>(saturatingInt64(value)))
            return std::to_string(saturatingInt64(value));
        return json->dump();
    }
    return std::nullopt;
}

std::optional<double> KLVChatPrimitiveParser::num(const nlohmann::json* json) const {
    if (!json) return std::nullopt;
    if (json->is_number()) return json->get<double>();
    // The platform's JSON reader gives booleans as numbers.
    if (json->is_boolean()) return json->get<bool>() ? 1.0 : 0.0;
    if (json->is_string()) {
        const double value = kelvra::doubleValue(std::string_view(json->get_ref<const std::string&>()));
        return std::isfinite(value) ? value : 0.0;
    }
    return std::nullopt;
}

std::optional<std::int64_t> KLVChatPrimitiveParser::integer(const nlohmann::json* json) const {
    if (json && json->is_number_integer()) return json->is_number_unsigned()
                                                      ? saturatingCast<std::int64_t>(json->get<double>())
                                                      : json->get<std::int64_t>();
    const auto value = num(json);
    if (!value) return std::nullopt;
    return saturatingInt64(*value);
}

const nlohmann::json* KLVChatPrimitiveParser::member(const nlohmann::json* json, const char* key) {
    if (!json || !json->is_object()) return nullptr;
    const auto it = json->find(key);
    return it == json->end() ? nullptr : &*it;
}

std::optional<Error> KLVChatWebQueryErrorParser::parseErrorFromBackendObject(const nlohmann::json& reply) const {
    const auto& p = KLVChatPrimitiveParser::parser();
    const auto code = p.integer(KLVChatPrimitiveParser::member(&reply, "code"));
    if (!code) return std::nullopt;
    return klvChat_errorWithCode(static_cast<long>(*code), p.str(KLVChatPrimitiveParser::member(&reply, "message")));
}

// --- KLVChatAPIBaseQuery ---------------------------------------------------------------------------

void KLVChatAPIBaseQuery::addThenBlock(ThenBlock block) {
    if (!block) return;
    promise_.then(MainQueue::shared(), [block = std::move(block)](const KLVChatResponseRef& r) { block(r); });
}

void KLVChatAPIBaseQuery::addCatchBlock(CatchBlock block) {
    if (!block) return;
    promise_.catchError(MainQueue::shared(), std::move(block));
}

Promise<KLVAPIReply> KLVChatAPIOverKLVAPI::asyncSendRequest(const net::URLRequest& request, float priority) {
    KLVAPI& api = api_ ? *api_ : KLVAPI::sharedApi();
    return api.asyncSendRequestParseToDictionary(KLVAPIRequest(request), true, priority);
}

Result<std::string> klvChat_pathSegment(const std::string& value) {
    if (value.empty() || value == "." || value == "..")
        return klvChat_invalidRequestError("Unusable id in a chat path");
    return KLVEscapedString(value);
}

}  // namespace kelvra

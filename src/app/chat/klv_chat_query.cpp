#include "app/chat/klv_chat_query.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api_request_format.h"
#include "app/data/klv_bounded_json.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/json_value.h"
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

Error klvChat_unreadablePageError() {
    Error error = Error::make(kKLVChatErrorDomain, 0, "No element of the messages page is a message");
    error.userInfo = nlohmann::json{{"descriptionForUser", "cant_parse_server_response"}};
    return error;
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

Result<std::optional<nlohmann::json>> klvChat_readReply(std::string_view text, std::size_t* droppedItems) {
    if (droppedItems) *droppedItems = 0;
    if (text.empty()) return std::optional<nlohmann::json>();
    auto read = klvParseJsonKeepingElements(text, kKLVChatMaxListItems);
    if (!read) return read.error();
    if (droppedItems) *droppedItems = read->droppedElements;
    return std::optional<nlohmann::json>(std::move(read->value));
}

Result<KLVAPIReply> KLVChatAPIOverKLVAPI::replyFromBody(std::string_view body, const std::string& requestDescription) {
    std::size_t dropped = 0;
    auto object = klvChat_readReply(body, &dropped);
    if (!object) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Chat reply is not JSON %@, for request %@",
                      object.error().description, requestDescription);
        return object.error();
    }
    if (dropped > 0)
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Chat reply lists hold more than %@ items: %@ items dropped, for request %@",
                      static_cast<long>(kKLVChatMaxListItems), static_cast<long>(dropped), requestDescription);
    KLVAPIReply reply;
    reply.object = std::move(*object);
    return reply;
}

Promise<KLVAPIReply> KLVChatAPIOverKLVAPI::asyncSendRequest(const net::URLRequest& request, float priority) {
    KLVAPI& api = api_ ? *api_ : KLVAPI::sharedApi();
    // The body comes unread and is read here, with the chat's bounds; a cancelled transfer cancels
    // the promise given back.
    return api.asyncSendRequestParseToDictionary(KLVAPIRequest(request), false, priority)
        .then(globalQueue(QualityOfService::Utility),
              [description = klv_redactedDescription(request)](const KLVAPIReply& raw) -> Promise<KLVAPIReply> {
                  auto reply = replyFromBody(std::string_view(reinterpret_cast<const char*>(raw.data.data()), raw.data.size()),
                                             description);
                  if (!reply) return Promise<KLVAPIReply>::rejected(reply.error());
                  reply->statusCode = raw.statusCode;
                  return Promise<KLVAPIReply>::resolved(std::move(*reply));
              });
}

Result<std::string> klvChat_pathSegment(const std::string& value) {
    if (value.empty() || value == "." || value == "..")
        return klvChat_invalidRequestError("Unusable id in a chat path");
    return KLVEscapedString(value);
}

}  // namespace kelvra

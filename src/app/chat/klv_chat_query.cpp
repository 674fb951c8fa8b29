#include "app/chat/klv_chat_query.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api_request_format.h"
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

namespace {

// Builds the tree of a reply from the reader's events, as the library's own builder does, but
// keeps at most kKLVChatMaxListItems elements of each array: an element past the bound is skipped
// where it starts, with everything inside it, and only counted.
class KLVChatBoundedReplyBuilder {
public:
    using Json = nlohmann::json;

    bool null() { return p_scalar(Json(nullptr)); }
    bool boolean(bool value) { return p_scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return p_scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return p_scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return p_scalar(Json(value)); }
    bool string(Json::string_t& value) { return p_scalar(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return p_scalar(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return p_start(Json::object()); }
    bool start_array(std::size_t) { return p_start(Json::array()); }
    bool end_object() { return p_end(); }
    bool end_array() { return p_end(); }
    bool key(Json::string_t& key) {
        if (skipping_ == 0) key_ = std::move(key);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        error_ = Error::make("kelvra.json", error.id, error.what());
        return false;
    }

    Json& root() { return root_; }
    std::size_t dropped() const { return dropped_; }
    const std::optional<Error>& error() const { return error_; }

private:
    // Puts a value in its place; none when it is an element past the bound.
    Json* p_place(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Open& parent = open_.back();
        if (parent.container->is_array()) {
            if (parent.elements++ >= kKLVChatMaxListItems) {
                ++dropped_;
                return nullptr;
            }
            parent.container->push_back(std::move(value));
            return &parent.container->back();
        }
        Json& slot = (*parent.container)[key_];
        slot = std::move(value);
        return &slot;
    }
    bool p_scalar(Json&& value) {
        if (skipping_ == 0) p_place(std::move(value));
        return true;
    }
    bool p_start(Json&& container) {
        if (++depth_ > kMaxJsonDepth) {
            error_ = Error::make("kelvra.json", kJsonTooLarge, "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
            return false;
        }
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        Json* placed = p_place(std::move(container));
        if (!placed) skipping_ = 1;
        else open_.push_back({placed, 0});
        return true;
    }
    bool p_end() {
        --depth_;
        if (skipping_ > 0) --skipping_;
        else open_.pop_back();
        return true;
    }

    // An open container that is kept (an array's later elements never move its open last one).
    struct Open {
        Json* container;
        std::size_t elements;
    };
    Json root_;
    std::vector<Open> open_;
    Json::string_t key_;
    std::size_t depth_ = 0;
    std::size_t skipping_ = 0;  // levels open inside a skipped element
    std::size_t dropped_ = 0;
    std::optional<Error> error_;
};

}  // namespace

Result<std::optional<nlohmann::json>> klvChat_readReply(std::string_view text, std::size_t* droppedItems) {
    if (droppedItems) *droppedItems = 0;
    if (text.empty()) return std::optional<nlohmann::json>();
    if (text.size() > kMaxJsonBytes)
        return Error::make("kelvra.json", kJsonTooLarge, "JSON text of " + std::to_string(text.size()) + " bytes is too long");
    KLVChatBoundedReplyBuilder builder;
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) {
        if (builder.error()) return *builder.error();
        return Error::make("kelvra.json", 101, "invalid JSON");
    }
    if (droppedItems) *droppedItems = builder.dropped();
    return std::optional<nlohmann::json>(std::move(builder.root()));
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

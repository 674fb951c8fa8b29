#include "app/chat/klv_chat_socket_service.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/chat/klv_chat_parsers.h"
#include "app/data/klv_services_config.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/json_value.h"
#include "platform/net/url_session.h"
#include "platform/net/websocket_transport.h"

namespace kelvra {

namespace {

constexpr KlgLogLevel kSocketLogDebug = KlgLogLevel::debug;
constexpr KlgLogLevel kSocketLogInfo = KlgLogLevel::info;
constexpr KlgLogLevel kSocketLogError = KlgLogLevel::error;

// The shape of an event's payload for the log: its kind and size, never its contents (they name
// users and quote their texts).
std::string socketPayloadShape(const nlohmann::json& payload) {
    if (payload.is_object()) return "(object of " + std::to_string(payload.size()) + " members)";
    if (payload.is_array()) return "(array of " + std::to_string(payload.size()) + " items)";
    if (payload.is_string()) return "(text of " + std::to_string(payload.get_ref<const std::string&>().size()) + " bytes)";
    return std::string("(") + payload.type_name() + ")";
}

const nlohmann::json* socketPayloadData(const nlohmann::json& payload) {
    const auto* data = KLVChatPrimitiveParser::member(&payload, "data");
    return KLVChatPrimitiveParser::parser().dict(data);
}

}  // namespace

// ---- Parser

std::optional<KLVChatMessagesBatch> KLVChatSocketParser::parseNewMessageResponse(const nlohmann::json& payload) const {
    const auto* data = socketPayloadData(payload);
    if (!data) return std::nullopt;
    const auto& primitive = KLVChatPrimitiveParser::parser();
    const auto& messageParser = KLVChatMessageParser::defaultParser();
    KLVChatMessagesBatchBuilder builder;
    if (const auto* object = primitive.dict(KLVChatPrimitiveParser::member(data, "message"))) {
        auto message = messageParser.messageFromBackendObject(*object);
        builder.addMessage(message);
        if (message && message->replyId) {
            if (const auto* reply = primitive.dict(KLVChatPrimitiveParser::member(data, "reply")))
                builder.addRefMessage(messageParser.messageFromBackendObject(*reply));
        }
    }
    if (const auto* additional = primitive.array(KLVChatPrimitiveParser::member(data, "additional"))) {
        std::size_t read = 0;
        for (const auto& element : *additional) {
            if (read++ == kKLVChatMaxListItems) {
                KLVLogMessage(kSocketLogError, __func__, nullptr, "New message names more than %@ users: %@ dropped",
                              static_cast<long>(kKLVChatMaxListItems), static_cast<long>(additional->size() - kKLVChatMaxListItems));
                break;
            }
            if (element.is_object()) builder.addRefUsers(KLVChatUserParser::defaultParser().userFromBackendObject(element));
        }
    }
    return builder.take();
}

std::optional<KLVChatUser> KLVChatSocketParser::parseUserTypingResponse(const nlohmann::json& payload) const {
    const auto* data = socketPayloadData(payload);
    if (!data) return std::nullopt;
    return KLVChatUserParser::defaultParser().userFromBackendObject(*data);
}

// ---- Options

KLVChatSocketAuthSender klvChat_urlSessionAuthSender() {
    return [](net::URLRequest request, std::function<void(net::PusherAuthReply)> completion) {
        // The reply is a small JSON document: nothing beyond what the parser would read is taken.
        request.maximumBodyBytes = static_cast<std::int64_t>(kMaxJsonBytes);
        auto task = net::URLSession::shared().dataTask(
            std::move(request), MainQueue::shared(), [completion = std::move(completion)](Result<net::URLSessionResponse> result) {
                net::PusherAuthReply reply;
                if (result) {
                    reply.statusCode = result->response.statusCode;
                    reply.body = net::stringFromData(result->data);
                } else {
                    reply.error = result.error();
                }
                completion(std::move(reply));
            });
        task->resume();
    };
}

KLVChatSocketService::Options KLVChatSocketService::defaultOptions() {
    Options options;
    options.transport = net::makeWebSocketTransport();
    options.key = KLVServicesConfig::value("chatSocketKey");
    if (const char* url = std::getenv("KELVRA_CHAT_SOCKET_URL"); url && *url) options.baseURL = url;
    options.authSender = klvChat_urlSessionAuthSender();
    return options;
}

// ---- Service

std::shared_ptr<KLVChatSocketService> KLVChatSocketService::create(std::shared_ptr<KLVChatSocketAuthI> socketAuthorizer,
                                                                   std::string host, int port, Options options) {
    auto service = std::make_shared<KLVChatSocketService>(Key{}, socketAuthorizer, std::move(host), port, std::move(options));
    if (socketAuthorizer) socketAuthorizer->addTarget(service);
    return service;
}

KLVChatSocketService::KLVChatSocketService(Key, std::shared_ptr<KLVChatSocketAuthI> socketAuthorizer, std::string host,
                                           int port, Options options)
    : socketAuthorizer_(std::move(socketAuthorizer)), host_(std::move(host)), port_(port), options_(std::move(options)) {}

int KLVChatSocketService::subscriptionCount(const std::string& chatId) const {
    auto it = channels_.find(chatId);
    return it == channels_.end() ? 0 : it->second.subscriptions;
}

std::vector<std::string> KLVChatSocketService::presentUserIDs(const std::string& chatId) const {
    std::vector<std::string> ids;
    auto it = channels_.find(chatId);
    if (it == channels_.end() || !it->second.channel) return ids;
    for (const auto& [id, info] : it->second.channel->members()) ids.push_back(id);
    return ids;
}

net::PusherClient& KLVChatSocketService::p_pusher() {
    if (!pusher_) {
        net::PusherOptions options;
        options.key = options_.key;
        options.host = host_;
        options.port = port_;
        options.encrypted = true;
        options.baseURL = options_.baseURL;
        options.autoReconnect = true;
        options.activityTimeout = kActivityTimeout;
        std::weak_ptr<KLVChatSocketService> weak = weak_from_this();
        options.authorizer = [weak](const std::string& socketId, const std::string& channelName,
                                    std::function<void(net::PusherAuthReply)> completion) {
            auto self = weak.lock();
            if (!self || !self->socketAuthorizer_ || !self->options_.authSender) {
                completion(net::PusherAuthReply{0, "", Error::make(kKLVChatErrorDomain, -1, "No authoriser")});
                return;
            }
            self->p_authorize({socketId, channelName, std::move(completion)});
        };
        pusher_ = net::PusherClient::create(std::move(options), options_.transport);
        pusher_->setDelegate(weak);
        pusher_->connect();
    }
    return *pusher_;
}

bool KLVChatSocketService::p_tokenReady() const {
    return socketAuthorizer_ && !socketAuthorizer_->isUpdating() && socketAuthorizer_->isExistsTokens();
}

void KLVChatSocketService::p_authorize(WaitingAuthorization authorization) {
    // Sent now it would carry no token, or one the request on its way replaces: the server refuses
    // it (401) and the renewal that follows voids the token the sign-in brings.
    if (!p_tokenReady()) {
        // A channel left and subscribed again meanwhile asks once more: the newer asking stands.
        std::erase_if(waitingAuthorizations_, [&](const WaitingAuthorization& waiting) {
            return waiting.socketId == authorization.socketId && waiting.channelName == authorization.channelName;
        });
        waitingAuthorizations_.push_back(std::move(authorization));
        return;
    }
    options_.authSender(socketAuthorizer_->requestForSocketID(authorization.socketId, authorization.channelName),
                        std::move(authorization.completion));
}

void KLVChatSocketService::p_sendWaitingAuthorizations() {
    if (!p_tokenReady()) return;
    auto waiting = std::move(waitingAuthorizations_);
    waitingAuthorizations_.clear();
    for (auto& authorization : waiting) {
        // Only for the connection and the channels that still are: the client ignores any other answer.
        if (!pusher_ || pusher_->socketId() != authorization.socketId || !pusher_->channel(authorization.channelName))
            continue;
        p_authorize(std::move(authorization));
    }
}

void KLVChatSocketService::subscribeForChat(const std::optional<std::string>& chatId) {
    if (!chatId) return;
    auto it = channels_.find(*chatId);
    if (it != channels_.end()) {
        ++it->second.subscriptions;
        KLVLogMessage(kSocketLogDebug, __func__, nullptr, "Subscribe to %@", *chatId);
        if (!it->second.channel->subscribed()) p_subscribe(*chatId, false);
        return;
    }
    channels_[*chatId].subscriptions = 1;
    p_subscribe(*chatId, true);
}

void KLVChatSocketService::p_subscribe(const std::string& chatId, bool log) {
    if (log) KLVLogMessage(kSocketLogDebug, __func__, nullptr, "Subscribe to %@", chatId);
    auto& entry = channels_[chatId];
    if (entry.channel && entry.channel->subscribed()) return;
    auto channel = p_pusher().subscribe(channelName(chatId));
    // The client hands back the channel it holds; handlers are bound once per channel object.
    if (channel != entry.channel) {
        p_bind(chatId, *channel);
        entry.channel = channel;
    }
}

void KLVChatSocketService::p_bind(const std::string& chatId, net::PusherChannel& channel) {
    std::weak_ptr<KLVChatSocketService> weak = weak_from_this();
    // Payloads name users: only their shape is logged, at debug level.
    auto on = [&](const char* event, const char* logFormat, auto handle) {
        channel.bind(event, [weak, logFormat, handle](const net::PusherEvent& e) {
            auto self = weak.lock();
            if (!self) return;
            KLVLogMessage(kSocketLogDebug, __func__, nullptr, logFormat, socketPayloadShape(*e.data));
            handle(*self, *e.data);
        });
    };
    on("new_message", "new_message %@", [chatId](KLVChatSocketService& self, const nlohmann::json& payload) {
        if (auto batch = self.parser_.parseNewMessageResponse(payload))
            self.delegate_.forEach([&](KLVChatSocketDelegate& d) { d.socketServiceNewMessages(self, *batch, chatId); });
    });
    on("client-user_typing", "user_typing %@", [chatId](KLVChatSocketService& self, const nlohmann::json& payload) {
        if (auto user = self.parser_.parseUserTypingResponse(payload))
            self.delegate_.forEach([&](KLVChatSocketDelegate& d) { d.socketServiceUserIsTyping(self, *user, chatId); });
    });
}

void KLVChatSocketService::unsubscribeFromChat(const std::optional<std::string>& chatId) {
    if (!chatId) return;
    KLVLogMessage(kSocketLogDebug, __func__, nullptr, "Unsubscribe from %@", *chatId);
    auto it = channels_.find(*chatId);
    if (it == channels_.end()) return;
    if (--it->second.subscriptions > 0) return;
    if (it->second.channel) {
        it->second.channel->unbindAll();
        // The channel is dropped from the client too, so that a later room subscribes afresh.
        if (pusher_) pusher_->unsubscribe(it->second.channel->name());
    }
    channels_.erase(it);
    p_scheduleStopCheck();
}

void KLVChatSocketService::p_scheduleStopCheck() {
    if (!channels_.empty()) return;
    KLVLogMessage(kSocketLogInfo, __func__, nullptr, "Schedule disconnection from socket after %lf sec", kDisconnectDelay);
    if (stopCheck_) stopCheck_->invalidate();
    std::weak_ptr<KLVChatSocketService> weak = weak_from_this();
    stopCheck_ = dispatchAfter(kDisconnectDelay, MainQueue::shared(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->stopCheck_.reset();
        if (!self->channels_.empty() || !self->pusher_) return;
        KLVLogMessage(kSocketLogInfo, __func__, nullptr, "Disconnect from socket");
        auto pusher = std::move(self->pusher_);
        pusher->disconnect();
    });
}

void KLVChatSocketService::sendUserIsTyping(const std::optional<KLVChatUser>& user, const std::optional<std::string>& chatId) {
    if (!chatId) return;
    auto it = channels_.find(*chatId);
    if (it == channels_.end() || !it->second.channel) return;
    nlohmann::ordered_json object = user ? KLVChatUserParser::defaultParser().backendObjectFromUser(*user)
                                         : nlohmann::ordered_json{{"id", nullptr},
                                                                  {"external_id", nullptr},
                                                                  {"name", nullptr},
                                                                  {"avatar_url", nullptr}};
    nlohmann::ordered_json wrapped = {{"data", std::move(object)}};
    it->second.channel->trigger("client-user_typing", wrapped.dump());
}

void KLVChatSocketService::authServiceDidUpdateToken(KLVAuthService&) {
    p_sendWaitingAuthorizations();
    std::vector<std::string> ids;
    for (const auto& [chatId, entry] : channels_) ids.push_back(chatId);
    for (const auto& chatId : ids) p_subscribe(chatId, false);
}

void KLVChatSocketService::debugLog(const std::string& message) {
    KLVLogMessage(kSocketLogDebug, __func__, nullptr, "%@", message);
}

void KLVChatSocketService::changedConnectionState(net::PusherConnectionState from, net::PusherConnectionState to) {
    KLVLogMessage(kSocketLogDebug, __func__, nullptr, "Did chage socket's connecton from %i to %i", static_cast<int>(from),
                  static_cast<int>(to));
    const unsigned state = to == net::PusherConnectionState::connected ? 1 : 0;
    if (state == connectionState_) return;
    const unsigned old = connectionState_;
    connectionState_ = state;
    delegate_.forEach([&](KLVChatSocketDelegate& d) { d.socketServiceChangedState(*this, old, state); });
}

void KLVChatSocketService::failedToSubscribeToChannel(const std::string& name, long statusCode, const std::string& data,
                                                      const std::optional<Error>& error) {
    // The authoriser's reply carries the channel's user data: its size only.
    KLVLogMessage(kSocketLogError, __func__, nullptr, "Can't subscribe to channel, name %@, response %@, data %@, error %@",
                  name, static_cast<std::int64_t>(statusCode),
                  data.empty() ? std::string("(null)") : "(" + std::to_string(data.size()) + " bytes)",
                  error ? error->description : std::string("(null)"));
    if (error) return;
    const auto reply = parseJson(data);
    if (!reply) return;
    const auto chatError = errorParser_.parseErrorFromBackendObject(*reply);
    if (chatError && klvChat_isUnathorized(*chatError) && socketAuthorizer_) socketAuthorizer_->updateTokenWithRefreshToken();
}

}  // namespace kelvra

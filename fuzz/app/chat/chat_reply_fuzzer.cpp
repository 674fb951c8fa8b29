// Any bytes as the body of a reply of the chat server and as the payload of a real-time "new_message", read as
// the program reads them, into the message list of an open room: the reply answers a room's request
// for its newest page through the chat REST executor (401 and its retries included) and the room
// loader; the payload comes as the text of an event on the room's channel, through the real-time
// client and the real-time service. No crash, and every message listed is one the list can show.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/chat/klv_chat_executor.h"
#include "app/chat/klv_chat_messages_collection.h"
#include "app/chat/klv_chat_room_loader.h"
#include "app/chat/klv_chat_socket_service.h"
#include "fuzz_input.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/pusher_client.h"

// Named, not anonymous: the replay program compiles every target in one unit.
namespace kelvra::chat_reply_fuzz {

constexpr const char* kChatId = "7";

// The chat server: every request is answered with the input, read as the chat's transport reads
// a body (with its bounds on size, nesting and list lengths).
class InputServer final : public KLVChatAPIInterface {
public:
    Promise<KLVAPIReply> asyncSendRequest(const net::URLRequest&, float) override {
        auto reply = KLVChatAPIOverKLVAPI::replyFromBody(body, "fuzz");
        if (!reply) return Promise<KLVAPIReply>::rejected(reply.error());
        return Promise<KLVAPIReply>::resolved(std::move(*reply));
    }
    std::string body;
};

// Tokens stored and no sign-in on its way: requests and channel authorisations go out at once.
class SignedIn final : public KLVChatSocketAuthI {
public:
    void updateTokenWithRefreshToken() override {}
    void addTarget(const std::shared_ptr<KLVAuthServiceDelegate>&) override {}
    void removeTarget(const KLVAuthServiceDelegate*) override {}
    bool isUpdating() const override { return false; }
    bool isExistsTokens() const override { return true; }
    void mutateURLRequest(net::URLRequest& request) const override { request.setValue("Bearer t", "Authorization"); }
    net::URLRequest requestForSocketID(const std::string&, const std::string&) const override {
        return net::URLRequest("https://chat.test/broadcasting/auth");
    }
};

class SilentSocket final : public net::WebSocketConnection {
public:
    void send(const std::string&) override {}
    void close() override {}
};

class HeldTransport final : public net::WebSocketTransport {
public:
    std::shared_ptr<net::WebSocketConnection> open(const std::string&, net::WebSocketHandlers h) override {
        handlers = std::move(h);
        return std::make_shared<SilentSocket>();
    }
    net::WebSocketHandlers handlers;
};

// What a room does with the channel's messages.
class Room final : public KLVChatSocketDelegate {
public:
    explicit Room(std::shared_ptr<KLVChatMessagesCollection> messages) : list(std::move(messages)) {}
    void socketServiceNewMessages(KLVChatSocketService&, const KLVChatMessagesBatch& batch, const std::string& chatId) override {
        if (chatId == kChatId) list->addMessagesBatch(batch);
    }
    std::shared_ptr<KLVChatMessagesCollection> list;
};

// The executor's worker threads live for the process.
struct Chat {
    std::shared_ptr<InputServer> server = std::make_shared<InputServer>();
    std::shared_ptr<SignedIn> auth = std::make_shared<SignedIn>();
    std::shared_ptr<KLVChatWebQueryExecutor> executor =
        KLVChatWebQueryExecutor::create(nullptr, "https://chat.test/api/v1", server, auth);
};

void deliverNewMessage(const std::string& payload, const std::shared_ptr<Room>& room, const std::shared_ptr<KLVChatSocketAuthI>& auth) {
    auto transport = std::make_shared<HeldTransport>();
    KLVChatSocketService::Options options;
    options.transport = transport;
    options.key = "k";
    options.baseURL = "ws://127.0.0.1:6001";
    options.authSender = [](const net::URLRequest&, std::function<void(net::PusherAuthReply)> completion) {
        completion({200, R"({"auth":"k:sig","channel_data":"{\"user_id\":\"5\"}"})", std::nullopt});
    };
    auto service = KLVChatSocketService::create(auth, "chat.test", 443, options);
    service->addTarget(room);
    service->subscribeForChat(kChatId);
    const std::string channel = KLVChatSocketService::channelName(kChatId);
    transport->handlers.onOpen();
    transport->handlers.onText(R"({"event":"pusher:connection_established","data":"{\"socket_id\":\"1.1\"}"})");
    transport->handlers.onText(nlohmann::json{{"event", "pusher_internal:subscription_succeeded"}, {"channel", channel}}.dump());
    // The event's data is text; bytes that are no UTF-8 arrive replaced, as a text frame carries them.
    const nlohmann::json frame = {{"event", "new_message"}, {"channel", channel}, {"data", payload}};
    transport->handlers.onText(frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (const auto& client = service->currentClient()) client->disconnect();
}

}  // namespace kelvra::chat_reply_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvra;
    using namespace kelvra::chat_reply_fuzz;
    static Chat* chat = new Chat();
    const std::string input(kelvra::fuzz::inputText(data, size));
    auto list = std::make_shared<KLVChatMessagesCollection>(std::make_shared<KLVChatMessagesCache>(),
                                                            std::make_shared<KLVChatUsersCache>());

    chat->server->body = input;
    auto loader = std::make_shared<KLVChatRoomLoader>(kChatId, chat->executor, list);
    if (auto page = loader->loadPrevPage()) {
        if (!RunLoop::runUntil([&] { return !loader->loadingPrevPage(); }, 30)) __builtin_trap();
    }

    deliverNewMessage(input, std::make_shared<Room>(list), chat->auth);

    // What the room's screen reads of every message.
    for (const auto& message : list->messages()) {
        if (!message) __builtin_trap();
        (void)message->reply();
        (void)message->author();
        (void)klvChat_messageKey(*message);
    }
    (void)RunLoop::runPending();
    return 0;
}

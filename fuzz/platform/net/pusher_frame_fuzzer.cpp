// Any bytes as a frame of the real-time server, after the handshake and while a chat channel is
// subscribed: the client ignores what it cannot read, never crashes, and an event reaches the
// channel only with data of bounded depth.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "platform/net/pusher_client.h"

namespace {

class SilentSocket final : public kelvra::net::WebSocketConnection {
public:
    void send(const std::string&) override {}
    void close() override {}
};

class HeldTransport final : public kelvra::net::WebSocketTransport {
public:
    std::shared_ptr<kelvra::net::WebSocketConnection> open(const std::string&, kelvra::net::WebSocketHandlers h) override {
        handlers = std::move(h);
        return std::make_shared<SilentSocket>();
    }
    kelvra::net::WebSocketHandlers handlers;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto transport = std::make_shared<HeldTransport>();
    kelvra::net::PusherOptions options;
    options.key = "k";
    auto client = kelvra::net::PusherClient::create(options, transport);
    auto channel = client->subscribe("public-chat.7");
    channel->bind("new_message", [](const kelvra::net::PusherEvent& event) {
        // Reading the whole value walks every level of it.
        (void)event.data->dump();
    });
    transport->handlers.onOpen();
    transport->handlers.onText(R"({"event":"pusher:connection_established","data":"{\"socket_id\":\"1.1\"}"})");
    transport->handlers.onText(R"({"event":"pusher_internal:subscription_succeeded","channel":"public-chat.7"})");
    transport->handlers.onText(std::string(kelvra::fuzz::inputText(data, size)));
    client->disconnect();
    return 0;
}

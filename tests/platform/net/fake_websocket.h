#pragma once
// A WebSocket transport that opens nothing: the test plays the server, opening, answering and
// dropping each socket by hand (or through `answer`, which the transport runs for each new socket),
// and reads the frames the client sent.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/net/pusher_client.h"

namespace kelvra::nettest {

class FakeWebSocket final : public net::WebSocketConnection {
public:
    FakeWebSocket(std::string address, net::WebSocketHandlers callbacks) : url(std::move(address)), handlers(std::move(callbacks)) {}
    void send(const std::string& text) override { sent.push_back(nlohmann::json::parse(text)); }
    void close() override { closed = true; }

    // The server's side.
    void open() { handlers.onOpen(); }
    void receive(const nlohmann::json& frame) { handlers.onText(frame.dump()); }
    // Opens and answers the handshake with `socketId`.
    void establish(const std::string& socketId = "1.1") {
        open();
        receive({{"event", "pusher:connection_established"},
                 {"data", nlohmann::json{{"socket_id", socketId}, {"activity_timeout", 120}}.dump()}});
    }
    void subscriptionSucceeded(const std::string& channel) {
        receive({{"event", "pusher_internal:subscription_succeeded"}, {"channel", channel}, {"data", "{}"}});
    }
    void drop() { handlers.onClose(Error::make("test", 1, "dropped")); }

    // The frames sent with that event name.
    std::vector<nlohmann::json> sentEvents(const std::string& event) const {
        std::vector<nlohmann::json> found;
        for (const auto& f : sent)
            if (f.value("event", "") == event) found.push_back(f);
        return found;
    }

    std::string url;
    net::WebSocketHandlers handlers;
    std::vector<nlohmann::json> sent;
    bool closed = false;
};

class FakeWebSocketTransport final : public net::WebSocketTransport {
public:
    std::shared_ptr<net::WebSocketConnection> open(const std::string& url, net::WebSocketHandlers handlers) override {
        sockets.push_back(std::make_shared<FakeWebSocket>(url, std::move(handlers)));
        openedAt.push_back(Clock::current().monotonic());
        if (answer) {
            // As a server would: once the client has its socket, on the main queue.
            MainQueue::shared().async([answer = answer, socket = std::weak_ptr<FakeWebSocket>(sockets.back())] {
                if (auto s = socket.lock(); s && !s->closed) answer(*s);
            });
        }
        return sockets.back();
    }
    FakeWebSocket& last() { return *sockets.back(); }
    // The server's answer to every socket opened (none: the test answers by hand).
    std::function<void(FakeWebSocket&)> answer;
    std::vector<std::shared_ptr<FakeWebSocket>> sockets;
    std::vector<double> openedAt;  // the monotonic clock at each open
};

}  // namespace kelvra::nettest

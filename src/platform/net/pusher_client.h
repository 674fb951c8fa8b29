#pragma once
// A Pusher Channels client (protocol 7) over a text WebSocket.
//
// The protocol is a state machine: it is fed the socket's events (open, text frame, close) and
// ticks of the foundation clock, and answers with frames to send and notices to its delegate.
// It never blocks and never reads the system time: the activity check runs from a repeating
// timer on the main queue while a socket is open, and back-off waits are `dispatchAfter` blocks,
// so a test with a virtual clock drives every timed path by advancing the clock.
//
//   connect:   open "<base>/app/<key>?protocol=7&client=kelvra-cpp&version=1.0"; the server's
//              "pusher:connection_established" brings the socket id and the connected state.
//   subscribe: public channels at once; "private-" and "presence-" channels after the authoriser
//              answered with "auth" (and, for presence, "channel_data").
//   activity:  after `activityTimeout` seconds without a frame (the smaller of ours and the
//              server's) send "pusher:ping"; without any frame within `pongTimeout` after it the
//              socket is dropped and, with automatic reconnection, opened again.
//   errors:    "pusher:error" codes 4000-4099 close for good, 4100-4199 reconnect after the back-off,
//              4200-4299 reconnect at once the first time and after 1, 2, 4 ... seconds (at most
//              `maxReconnectGap`) while no channel subscription succeeds in between (a server
//              that refuses every connection so is not asked again and again); others are logged.
//   reconnect: back-off of 1, 2, 4 ... seconds (at most `maxReconnectGap`), also for 4100-4199;
//              the series starts again only after a connection held for 30 s, so a server that
//              takes each connection and then refuses or drops it is not asked every second. On the
//              new connection every channel still held is subscribed again.
//
// Threads: the client is used on the main thread; transports deliver their events there.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/error.h"
#include "platform/foundation/timer.h"

namespace kelvra::net {

// ---- The socket underneath

// Events of one socket, delivered on the main queue, in order; after `onClose` nothing follows.
struct WebSocketHandlers {
    std::function<void()> onOpen;
    std::function<void(const std::string& text)> onText;
    // The socket closed or failed to open; the error says why (none for a clean close).
    std::function<void(const std::optional<Error>& error)> onClose;
};

class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;
    // Queues a text frame; ignored once the socket is closing.
    virtual void send(const std::string& text) = 0;
    // Closes the socket; no handler is called afterwards.
    virtual void close() = 0;
};

class WebSocketTransport {
public:
    virtual ~WebSocketTransport() = default;
    // Starts opening `url` ("ws://" or "wss://"); the handlers report how it goes.
    virtual std::shared_ptr<WebSocketConnection> open(const std::string& url, WebSocketHandlers handlers) = 0;
};

// ---- The client

enum class PusherConnectionState { connecting = 0, connected = 1, disconnecting = 2, disconnected = 3, reconnecting = 4 };
const char* toString(PusherConnectionState state);

// What the authoriser of a private or presence channel answered.
struct PusherAuthReply {
    long statusCode = 0;           // 0 when no reply came
    std::string body;              // the reply's bytes as text
    std::optional<Error> error;    // the transfer failed
};
using PusherAuthorizer = std::function<void(const std::string& socketId, const std::string& channelName,
                                            std::function<void(PusherAuthReply)> completion)>;

struct PusherOptions {
    std::string key;
    std::string host;
    int port = 443;
    bool encrypted = true;
    // Replaces scheme, host and port: "ws://127.0.0.1:6001" or "wss://host:port".
    std::string baseURL;
    PusherAuthorizer authorizer;
    bool autoReconnect = true;
    double activityTimeout = 10.0;
    double pongTimeout = 30.0;
    double maxReconnectGap = 30.0;
    // The socket's URL for these options.
    std::string socketURL() const;
};

// An event as it reaches a bound callback: "data" parsed when it is JSON text, else as sent.
struct PusherEvent {
    std::string eventName;
    std::string channelName;
    std::shared_ptr<const nlohmann::json> data;  // never null (a JSON null when absent)
    std::optional<std::string> userId;           // "user_id" of a client event
};

class PusherClient;

class PusherChannel {
public:
    using Callback = std::function<void(const PusherEvent& event)>;

    const std::string& name() const { return name_; }
    bool subscribed() const { return subscribed_; }
    bool needsAuthorization() const;

    // The id for `unbind`.
    std::uint64_t bind(const std::string& eventName, Callback callback);
    void unbind(const std::string& eventName, std::uint64_t callbackId);
    void unbindAll();
    std::size_t boundCount() const { return bindings_.size(); }

    // A client event ("client-" prefix): sent at once when subscribed, otherwise when the
    // subscription succeeds. Other names are refused (false).
    bool trigger(const std::string& eventName, const std::string& text);

    // A presence channel's members while subscribed, by user id, with their user info (a JSON
    // null without one): the subscription's list, then each member added or removed.
    using Members = std::map<std::string, std::shared_ptr<const nlohmann::json>>;
    const Members& members() const { return members_; }

    struct Key {};
    PusherChannel(Key, std::string name, PusherClient& client) : name_(std::move(name)), client_(&client) {}

private:
    friend class PusherClient;
    struct Binding {
        std::uint64_t id;
        std::string eventName;
        Callback callback;
    };
    void dispatch(const PusherEvent& event) const;
    // Follows "pusher_internal:subscription_succeeded", "pusher_internal:member_added" and
    // "pusher_internal:member_removed"; false for any other event.
    bool updateMembers(const std::string& eventName, const nlohmann::json& data);

    std::string name_;
    PusherClient* client_;
    bool subscribed_ = false;
    bool subscribing_ = false;
    std::vector<Binding> bindings_;
    std::vector<std::pair<std::string, std::string>> unsent_;
    Members members_;
    std::uint64_t nextId_ = 1;
};

class PusherDelegate {
public:
    virtual ~PusherDelegate() = default;
    virtual void debugLog(const std::string& message) { (void)message; }
    virtual void changedConnectionState(PusherConnectionState from, PusherConnectionState to) { (void)from, (void)to; }
    virtual void subscribedToChannel(const std::string& name) { (void)name; }
    // `statusCode` and `data` are those of the authoriser's reply (0 and empty without one).
    virtual void failedToSubscribeToChannel(const std::string& name, long statusCode, const std::string& data,
                                            const std::optional<Error>& error) {
        (void)name, (void)statusCode, (void)data, (void)error;
    }
    // A "pusher:error" frame.
    virtual void receivedError(std::optional<long> code, const std::string& message) { (void)code, (void)message; }
};

class PusherClient : public std::enable_shared_from_this<PusherClient> {
public:
    static std::shared_ptr<PusherClient> create(PusherOptions options, std::shared_ptr<WebSocketTransport> transport);
    ~PusherClient();

    void setDelegate(std::weak_ptr<PusherDelegate> delegate) { delegate_ = std::move(delegate); }
    const PusherOptions& options() const { return options_; }
    PusherConnectionState connectionState() const { return state_; }
    const std::optional<std::string>& socketId() const { return socketId_; }

    // Opens the socket unless one is open or opening.
    void connect();
    // Closes the socket for good (no reconnection); the channels stay for a later `connect`.
    void disconnect();

    // The channel of that name, made and subscribed when not yet held; a held channel that is
    // not subscribed is asked for again.
    std::shared_ptr<PusherChannel> subscribe(const std::string& channelName);
    void unsubscribe(const std::string& channelName);
    std::shared_ptr<PusherChannel> channel(const std::string& channelName) const;

    // Checks the activity and pong deadlines now (the timer calls it every second).
    void tick();

    struct Key {};
    PusherClient(Key, PusherOptions options, std::shared_ptr<WebSocketTransport> transport);

private:
    friend class PusherChannel;
    void p_open();
    void p_onOpen(std::uint64_t generation);
    void p_onText(std::uint64_t generation, const std::string& text);
    void p_onClose(std::uint64_t generation, const std::optional<Error>& error);
    void p_dropSocket();
    void p_scheduleReconnect(double delay);
    void p_setState(PusherConnectionState state);
    void p_subscribe(PusherChannel& channel);
    void p_authorized(const std::string& channelName, const std::string& socketId, const PusherAuthReply& reply);
    void p_send(const std::string& event, const nlohmann::json& data, const std::string* channel = nullptr);
    void p_sendClientEvent(const std::string& channel, const std::string& event, const std::string& text);
    void p_handleError(const nlohmann::json& data);
    void p_log(const std::string& message) const;
    std::shared_ptr<PusherDelegate> p_delegate() const { return delegate_.lock(); }

    PusherOptions options_;
    std::shared_ptr<WebSocketTransport> transport_;
    std::weak_ptr<PusherDelegate> delegate_;
    PusherConnectionState state_ = PusherConnectionState::disconnected;
    std::shared_ptr<WebSocketConnection> socket_;
    std::uint64_t generation_ = 0;  // tells the current socket's events from a dropped one's
    std::optional<std::string> socketId_;
    std::map<std::string, std::shared_ptr<PusherChannel>> channels_;
    std::shared_ptr<Timer> ticker_;
    std::shared_ptr<Timer> reconnectTimer_;
    int reconnectAttempts_ = 0;  // since a connection last held
    std::optional<double> connectedAt_;  // the current connection's handshake
    // 4200-4299 reconnects since a connection last held: one whose subscription succeeded at least
    // kSteadyConnectionSeconds before the server asked again.
    int errorReconnects_ = 0;
    std::optional<double> subscribedAt_;  // on the current connection
    bool wantsConnection_ = false;
    double activityTimeout_ = 10.0;
    double lastFrameAt_ = 0;
    std::optional<double> pingSentAt_;
};

}  // namespace kelvra::net

/*
 * Keeps one Pusher connection over a WebSocket transport and restores it, with its channels, after
 * a drop. The socket's frames arrive in p_onText, which completes the handshake, subscribes the
 * known channels and passes events to their bindings. A generation number, raised at each open and
 * drop, silences the handlers of older sockets. Closes, pong timeouts and server errors that end
 * the connection go through p_dropSocket, which clears what belongs to it before a reconnect is
 * scheduled. Nothing here locks and the timers run on the main queue, so calls and transport
 * events belong there too.
 */
#include "platform/net/pusher_client.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/json_value.h"

namespace kelvra::net {

namespace {

// Seconds between looks at the timeouts, so a due ping or a missing pong is noticed up to about
// this much late.
constexpr double kPusherTickInterval = 1.0;
// How long a connection (or, for a server's request to reconnect, its subscription) stays up
// before it counts as one that held: the next drop starts the back-off again rather than being
// one more of a series.
constexpr double kSteadyConnectionSeconds = 30.0;

// Monotonic, so that setting the wall clock neither fires nor delays a timeout.
double pusherNow() { return Clock::current().monotonic(); }

// "data" of a frame: JSON text is parsed (within the bounds of every outside document), anything
// else is kept as it came.
nlohmann::json pusherFrameData(const nlohmann::json& frame) {
    // A missing field gives null. The string "{\"a\":1}" becomes an object, while text that does
    // not parse stays a string.
    auto it = frame.find("data");
    if (it == frame.end()) return nullptr;
    if (it->is_string()) {
        auto parsed = parseJson(it->get_ref<const std::string&>());
        if (parsed) return std::move(*parsed);
    }
    return *it;
}

// None for a non-object, a missing key or a value that is not a string, so callers can pass
// whatever the server sent.
std::optional<std::string> pusherText(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

const char* toString(PusherConnectionState state) {
    switch (state) {
        case PusherConnectionState::connecting: return "connecting";
        case PusherConnectionState::connected: return "connected";
        case PusherConnectionState::disconnecting: return "disconnecting";
        case PusherConnectionState::disconnected: return "disconnected";
        case PusherConnectionState::reconnecting: return "reconnecting";
    }
    return "unknown";
}

std::string PusherOptions::socketURL() const {
    std::string base = baseURL;
    // A given baseURL wins over encrypted, host and port.
    if (base.empty()) base = std::string(encrypted ? "wss://" : "ws://") + host + ":" + std::to_string(port);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/app/" + key + "?protocol=7&client=kelvra-cpp&version=1.0";
}

// ---- Channel

bool PusherChannel::needsAuthorization() const {
    return name_.starts_with("private-") || name_.starts_with("presence-");
}

// The returned id is needed to unbind. Ids count up within one channel and are not reused.
std::uint64_t PusherChannel::bind(const std::string& eventName, Callback callback) {
    const auto id = nextId_++;
    bindings_.push_back({id, eventName, std::move(callback)});
    return id;
}

void PusherChannel::unbind(const std::string& eventName, std::uint64_t callbackId) {
    // Both must match: the right id under another event name removes nothing.
    std::erase_if(bindings_, [&](const Binding& b) { return b.id == callbackId && b.eventName == eventName; });
}

void PusherChannel::unbindAll() { bindings_.clear(); }

// False only for a name without the "client-" prefix. True means sent or queued, not that the
// server has it.
bool PusherChannel::trigger(const std::string& eventName, const std::string& text) {
    if (!eventName.starts_with("client-")) return false;
    if (subscribed_ && client_) {
        client_->p_sendClientEvent(name_, eventName, text);
    } else {
        // Held until the subscription succeeds; p_onText then sends the queue in the order it was
        // filled.
        unsent_.emplace_back(eventName, text);
    }
    return true;
}

void PusherChannel::dispatch(const PusherEvent& event) const {
    // A callback may unbind (itself or others): run over a copy.
    const auto bindings = bindings_;
    // Because of the copy, a binding removed by an earlier callback still gets this event, and one
    // added meanwhile does not.
    for (const auto& b : bindings)
        if (b.eventName == event.eventName && b.callback) b.callback(event);
}

// Applies the member events to members_ and returns whether the event was one of them, even when
// its data was unusable.
bool PusherChannel::updateMembers(const std::string& eventName, const nlohmann::json& data) {
    auto info = [](const nlohmann::json& value) { return std::make_shared<const nlohmann::json>(value); };
    if (eventName == "pusher_internal:subscription_succeeded") {
        // The success event carries the full list, so members of an earlier subscription must not
        // remain.
        members_.clear();
        const auto presence = data.is_object() ? data.find("presence") : data.end();
        if (presence == data.end() || !presence->is_object()) return true;
        if (auto hash = presence->find("hash"); hash != presence->end() && hash->is_object()) {
            for (const auto& [id, value] : hash->items()) members_[id] = info(value);
        }
        if (auto ids = presence->find("ids"); ids != presence->end() && ids->is_array()) {
            for (const auto& id : *ids) {
                // Adds ids that the hash did not describe, with null info. With hash {"7": {...}}
                // and ids ["7", "8"], 7 keeps its info and 8 gets null.
                if (id.is_string() && !members_.count(id.get<std::string>())) members_[id.get<std::string>()] = info(nullptr);
            }
        }
        return true;
    }
    const bool added = eventName == "pusher_internal:member_added";
    if (!added && eventName != "pusher_internal:member_removed") return false;
    const auto id = pusherText(data, "user_id");
    if (!id) return true;
    if (added) {
        // Safe to search without a type check: finding user_id above proves that data is an
        // object.
        const auto it = data.find("user_info");
        members_[*id] = info(it != data.end() ? *it : nlohmann::json());
    } else {
        members_.erase(*id);
    }
    return true;
}

// ---- Client

std::shared_ptr<PusherClient> PusherClient::create(PusherOptions options, std::shared_ptr<WebSocketTransport> transport) {
    return std::make_shared<PusherClient>(Key{}, std::move(options), std::move(transport));
}

PusherClient::PusherClient(Key, PusherOptions options, std::shared_ptr<WebSocketTransport> transport)
    : options_(std::move(options)), transport_(std::move(transport)), activityTimeout_(options_.activityTimeout) {}

// Channels are shared with callers and may outlive the client, so their pointer back to it is
// cleared; a trigger on them then only queues.
PusherClient::~PusherClient() {
    if (ticker_) ticker_->invalidate();
    if (reconnectTimer_) reconnectTimer_->invalidate();
    if (socket_) socket_->close();
    for (auto& [name, channel] : channels_) channel->client_ = nullptr;
}

void PusherClient::p_log(const std::string& message) const {
    if (auto d = p_delegate()) d->debugLog(message);
}

// The new state is stored before the delegate is told, so a delegate that asks or calls back sees
// it. Setting the current state again reports nothing.
void PusherClient::p_setState(PusherConnectionState state) {
    if (state == state_) return;
    const auto old = state_;
    state_ = state;
    if (auto d = p_delegate()) d->changedConnectionState(old, state);
}

// Safe to repeat: with a socket present or a reconnect timer running it only records the wish, and
// the attempt already under way goes on.
void PusherClient::connect() {
    wantsConnection_ = true;
    if (socket_ || state_ == PusherConnectionState::reconnecting) return;
    p_setState(PusherConnectionState::connecting);
    p_open();
}

void PusherClient::p_open() {
    if (reconnectTimer_) {
        reconnectTimer_->invalidate();
        reconnectTimer_.reset();
    }
    // The handlers keep this number, and p_onOpen, p_onText and p_onClose compare it with the
    // current one to ignore events of a socket since replaced.
    const auto generation = ++generation_;
    // Weak, so that the transport's handlers do not keep the client alive.
    std::weak_ptr<PusherClient> weak = weak_from_this();
    WebSocketHandlers handlers;
    handlers.onOpen = [weak, generation] {
        if (auto self = weak.lock()) self->p_onOpen(generation);
    };
    handlers.onText = [weak, generation](const std::string& text) {
        if (auto self = weak.lock()) self->p_onText(generation, text);
    };
    handlers.onClose = [weak, generation](const std::optional<Error>& error) {
        if (auto self = weak.lock()) self->p_onClose(generation, error);
    };
    p_log("Opening socket");
    socket_ = transport_ ? transport_->open(options_.socketURL(), std::move(handlers)) : nullptr;
    // A transport that gives no socket counts as a closed connection, so the same back-off
    // applies.
    if (!socket_) p_onClose(generation, Error::make("kelvra.pusher", 1, "No transport"));
}

// The wish is withdrawn first, so that nothing called along the way schedules a reconnect. The
// channels stay and are subscribed again after the next connect.
void PusherClient::disconnect() {
    wantsConnection_ = false;
    if (reconnectTimer_) {
        reconnectTimer_->invalidate();
        reconnectTimer_.reset();
    }
    if (socket_) {
        p_setState(PusherConnectionState::disconnecting);
        p_dropSocket();
    }
    p_setState(PusherConnectionState::disconnected);
}

// Clears what belongs to one connection but keeps the channels, their bindings and their unsent
// events. It sets no state; the caller decides what comes next.
void PusherClient::p_dropSocket() {
    // A server that takes the connection and then refuses or drops it at once is not a connection
    // that works: only one that held starts the back-off again.
    if (connectedAt_ && pusherNow() - *connectedAt_ >= kSteadyConnectionSeconds) reconnectAttempts_ = 0;
    connectedAt_.reset();
    // Raised before the close, so that a close event the socket reports in response is not taken
    // for a new drop.
    ++generation_;  // the old socket's late events are ignored
    if (socket_) socket_->close();
    socket_.reset();
    socketId_.reset();
    pingSentAt_.reset();
    subscribedAt_.reset();
    if (ticker_) {
        ticker_->invalidate();
        ticker_.reset();
    }
    // Without this p_subscribe would take the channels for subscribed on the next connection and
    // send nothing.
    for (auto& [name, channel] : channels_) {
        channel->subscribed_ = false;
        channel->subscribing_ = false;
        channel->members_.clear();
    }
}

// The state stays reconnecting while the new socket opens, until the handshake makes it connected.
void PusherClient::p_scheduleReconnect(double delay) {
    p_setState(PusherConnectionState::reconnecting);
    std::weak_ptr<PusherClient> weak = weak_from_this();
    reconnectTimer_ = dispatchAfter(delay, MainQueue::shared(), [weak] {
        auto self = weak.lock();
        // Things may have changed during the wait: the client may be gone, disconnected, or
        // already have a socket.
        if (!self || !self->wantsConnection_ || self->socket_) return;
        self->reconnectTimer_.reset();
        self->p_open();
    });
}

void PusherClient::p_onOpen(std::uint64_t generation) {
    if (generation != generation_) return;
    p_log("Socket opened");
    // Gives the activity timeout a starting point before any frame has arrived.
    lastFrameAt_ = pusherNow();
    std::weak_ptr<PusherClient> weak = weak_from_this();
    ticker_ = Timer::scheduled(kPusherTickInterval, true, MainQueue::shared(), [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

void PusherClient::p_onClose(std::uint64_t generation, const std::optional<Error>& error) {
    if (generation != generation_) return;
    p_log("Socket closed" + (error ? ": " + error->description : std::string()));
    // Comes before the delay is computed, since it sets reconnectAttempts_ back to 0 after a
    // connection that held.
    p_dropSocket();
    if (wantsConnection_ && options_.autoReconnect) {
        // Waits 1, 2, 4, 8 s and so on, up to maxReconnectGap. Limiting the exponent to 16 keeps
        // the power at 65536 or less however long the series gets.
        const double delay = std::min(options_.maxReconnectGap, std::pow(2.0, std::min(reconnectAttempts_, 16)));
        ++reconnectAttempts_;
        p_scheduleReconnect(delay);
    } else {
        p_setState(PusherConnectionState::disconnected);
    }
}

// Handles one frame. Unreadable ones are logged and dropped without closing the connection.
void PusherClient::p_onText(std::uint64_t generation, const std::string& text) {
    if (generation != generation_) return;
    lastFrameAt_ = pusherNow();
    // Any frame proves that the connection lives, not just a pong, so a waiting ping is settled
    // even before the text is parsed.
    pingSentAt_.reset();
    auto parsed = parseJson(text);
    if (!parsed) {
        p_log("Unreadable frame ignored: " + parsed.error().description);
        return;
    }
    const auto frame = std::move(*parsed);
    const auto eventName = pusherText(frame, "event");
    if (!eventName) {
        p_log("Unreadable frame ignored");
        return;
    }
    const auto data = pusherFrameData(frame);
    if (*eventName == "pusher:connection_established") {
        const auto socketId = pusherText(data, "socket_id");
        if (!socketId) {
            p_log("Connection established without a socket id");
            return;
        }
        // Needed before the subscriptions below: p_subscribe does nothing without it, and
        // authorisation is tied to it.
        socketId_ = socketId;
        activityTimeout_ = options_.activityTimeout;
        // The server can only shorten the timeout: with 120 s configured, its 30 gives 30 and its
        // 300 leaves 120. Zero, negative or non-numeric values are ignored.
        if (auto it = data.find("activity_timeout"); it != data.end() && it->is_number() && it->get<double>() > 0)
            activityTimeout_ = std::min(activityTimeout_, it->get<double>());
        // Set at the handshake and not at socket open, so a socket that never gets this far cannot
        // reset the back-off.
        connectedAt_ = pusherNow();
        p_setState(PusherConnectionState::connected);
        // A callback may change the map: subscribe over a copy.
        const auto channels = channels_;
        for (const auto& [name, channel] : channels) p_subscribe(*channel);
    } else if (*eventName == "pusher:ping") {
        p_send("pusher:pong", nlohmann::json::object());
    } else if (*eventName == "pusher:pong") {
        // The deadline was reset above.
    } else if (*eventName == "pusher:error") {
        p_handleError(data);
    } else if (*eventName == "pusher_internal:subscription_succeeded") {
        const auto name = pusherText(frame, "channel");
        auto it = name ? channels_.find(*name) : channels_.end();
        // The channel was unsubscribed before the answer came.
        if (it == channels_.end()) return;
        auto channel = it->second;
        // Only the first success of a connection sets the time, so later subscriptions do not
        // restart the steady period.
        if (!subscribedAt_) subscribedAt_ = pusherNow();
        channel->subscribed_ = true;
        channel->subscribing_ = false;
        channel->updateMembers(*eventName, data);
        // Taken out before sending, so each event goes once. subscribed_ is already true, so a
        // trigger from here on is sent directly.
        auto unsent = std::move(channel->unsent_);
        channel->unsent_.clear();
        for (const auto& [event, body] : unsent) p_sendClientEvent(channel->name_, event, body);
        if (auto d = p_delegate()) d->subscribedToChannel(channel->name_);
    } else {
        const auto name = pusherText(frame, "channel");
        auto it = name ? channels_.find(*name) : channels_.end();
        if (it == channels_.end()) return;
        PusherEvent event{*eventName, *name, std::make_shared<const nlohmann::json>(data), pusherText(frame, "user_id")};
        auto channel = it->second;
        // Members are updated before the callbacks run, so a callback for a member event sees the
        // new list. For other events this changes nothing.
        channel->updateMembers(*eventName, data);
        channel->dispatch(event);
    }
}

// Reports the error to the delegate, then acts by code range: 4000-4099 gives up, 4100-4199
// reconnects with back-off, 4200-4299 reconnects at once the first time. Other codes, or none,
// leave the connection as it is.
void PusherClient::p_handleError(const nlohmann::json& data) {
    std::optional<long> code;
    if (auto it = data.is_object() ? data.find("code") : data.end(); it != data.end() && it->is_number_integer())
        code = it->get<long>();
    const auto message = pusherText(data, "message").value_or("");
    p_log("pusher:error " + (code ? std::to_string(*code) : std::string("(no code)")) + " " + message);
    if (auto d = p_delegate()) d->receivedError(code, message);
    if (!code) return;
    if (*code >= 4000 && *code < 4100) {
        // The server will not take this connection however often it is tried.
        wantsConnection_ = false;
        p_dropSocket();
        p_setState(PusherConnectionState::disconnected);
    } else if (*code >= 4100 && *code < 4300) {
        // A server that takes the subscription and asks again at once is not a connection that
        // works: only one that held for a while starts the count of 4200-4299 reconnects again.
        const bool held = subscribedAt_ && pusherNow() - *subscribedAt_ >= kSteadyConnectionSeconds;
        // Must follow the line above: dropping the socket clears subscribedAt_.
        p_dropSocket();
        // The delegate told above may have called disconnect, so the wish is looked at again.
        if (!wantsConnection_ || !options_.autoReconnect) {
            p_setState(PusherConnectionState::disconnected);
            return;
        }
        double delay = 0;
        if (*code < 4200) {
            // The same series and counter as in p_onClose, so drops and these errors lengthen one
            // shared wait.
            delay = std::min(options_.maxReconnectGap, std::pow(2.0, std::min(reconnectAttempts_, 16)));
            ++reconnectAttempts_;
        } else {
            if (held) errorReconnects_ = 0;
            // A separate count: the first request waits 0 s, the following ones 1, 2, 4 s and so
            // on up to maxReconnectGap, until a subscription has held for the steady period.
            if (errorReconnects_ > 0)
                delay = std::min(options_.maxReconnectGap, std::pow(2.0, std::min(errorReconnects_ - 1, 16)));
            ++errorReconnects_;
        }
        p_scheduleReconnect(delay);
    }
}

// Runs on each timer beat. After activityTimeout_ seconds of silence it sends a ping, then allows
// pongTimeout seconds for any frame to arrive.
void PusherClient::tick() {
    if (!socket_ || state_ != PusherConnectionState::connected) return;
    const double now = pusherNow();
    if (pingSentAt_) {
        if (now - *pingSentAt_ >= options_.pongTimeout) {
            p_log("No pong in time: reconnecting");
            // Handled as if the socket had closed. Passing the current generation makes p_onClose
            // accept it, and that drops the socket and plans the reconnect.
            p_onClose(generation_, Error::make("kelvra.pusher", 2, "Pong timed out"));
        }
        // One ping at a time: sending another would move the deadline forward.
        return;
    }
    if (now - lastFrameAt_ >= activityTimeout_) {
        pingSentAt_ = now;
        p_send("pusher:ping", nlohmann::json::object());
    }
}

std::shared_ptr<PusherChannel> PusherClient::channel(const std::string& channelName) const {
    auto it = channels_.find(channelName);
    return it == channels_.end() ? nullptr : it->second;
}

// Returns the existing channel for a known name, with its bindings. It also connects if no
// connection is wanted yet.
std::shared_ptr<PusherChannel> PusherClient::subscribe(const std::string& channelName) {
    auto& slot = channels_[channelName];
    if (!slot) slot = std::make_shared<PusherChannel>(PusherChannel::Key{}, channelName, *this);
    auto channel = slot;
    // While a connection is still being made nothing is sent here; the handshake subscribes every
    // channel in the map.
    if (state_ == PusherConnectionState::connected) {
        p_subscribe(*channel);
    } else if (!wantsConnection_) {
        connect();
    }
    return channel;
}

void PusherClient::unsubscribe(const std::string& channelName) {
    auto it = channels_.find(channelName);
    if (it == channels_.end()) return;
    auto channel = it->second;
    channels_.erase(it);
    // The caller may keep the channel; with no client, its trigger queues instead of sending for a
    // channel the server has dropped.
    channel->client_ = nullptr;
    channel->members_.clear();
    // Also sent while the subscription is unanswered, since the server may be about to accept it.
    // An authorisation reply still to come finds no channel and is ignored.
    if (state_ == PusherConnectionState::connected && (channel->subscribed_ || channel->subscribing_))
        p_send("pusher:unsubscribe", {{"channel", channelName}});
}

void PusherClient::p_subscribe(PusherChannel& channel) {
    // Makes repeated calls harmless: a channel already subscribed or waiting for an answer is not
    // asked for twice.
    if (channel.subscribed_ || channel.subscribing_ || !socketId_) return;
    channel.subscribing_ = true;
    if (!channel.needsAuthorization()) {
        p_send("pusher:subscribe", {{"channel", channel.name_}});
        return;
    }
    if (!options_.authorizer) {
        // Cleared so that a later subscribe call can try again; left set, it would block the
        // channel until the next drop.
        channel.subscribing_ = false;
        if (auto d = p_delegate())
            d->failedToSubscribeToChannel(channel.name_, 0, "", Error::make("kelvra.pusher", 3, "No authoriser"));
        return;
    }
    std::weak_ptr<PusherClient> weak = weak_from_this();
    // Copies, because the answer may come after the channel or the connection is gone;
    // p_authorized looks the channel up again by name.
    const std::string name = channel.name_;
    const std::string socketId = *socketId_;
    options_.authorizer(socketId, name, [weak, name, socketId](PusherAuthReply reply) {
        if (auto self = weak.lock()) self->p_authorized(name, socketId, reply);
    });
}

void PusherClient::p_authorized(const std::string& channelName, const std::string& socketId, const PusherAuthReply& reply) {
    auto channel = this->channel(channelName);
    // The channel went away, or the answer belongs to an earlier connection.
    if (!channel || socketId_ != socketId) return;
    std::optional<std::string> auth;
    std::optional<std::string> channelData;
    // Only status 200 with a JSON body holding a string "auth" counts; anything else ends as a
    // failed subscription reported to the delegate.
    if (!reply.error && reply.statusCode == 200) {
        if (const auto body = parseJson(reply.body)) {
            auth = pusherText(*body, "auth");
            channelData = pusherText(*body, "channel_data");
        }
    }
    if (!auth) {
        // As with a missing authoriser, this frees the channel for another attempt. No retry is
        // made here.
        channel->subscribing_ = false;
        if (auto d = p_delegate()) d->failedToSubscribeToChannel(channelName, reply.statusCode, reply.body, reply.error);
        return;
    }
    nlohmann::json data = {{"channel", channelName}, {"auth", *auth}};
    // Passed on as the string it came as: the signature covers that exact text, so it must not be
    // parsed and written again.
    if (channelData) data["channel_data"] = *channelData;
    p_send("pusher:subscribe", data);
}

// Without a socket the frame is dropped, not queued. The channel name is a field of its own only
// for client events; subscribe and unsubscribe carry it inside data.
void PusherClient::p_send(const std::string& event, const nlohmann::json& data, const std::string* channel) {
    if (!socket_) return;
    nlohmann::json frame = {{"event", event}, {"data", data}};
    if (channel) frame["channel"] = *channel;
    socket_->send(frame.dump());
}

void PusherClient::p_sendClientEvent(const std::string& channel, const std::string& event, const std::string& text) {
    // The text becomes a JSON string and is not parsed, so JSON passed to trigger travels as
    // escaped text.
    p_send(event, text, &channel);
}

}  // namespace kelvra::net

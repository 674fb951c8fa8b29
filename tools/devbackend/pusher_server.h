#pragma once
// The development backend's real-time server: the Pusher Channels protocol (7) over WebSocket on a
// second loopback port. Presence and private subscriptions must carry the signature that
// "/chat/broadcasting/auth" hands out (HMAC-SHA256 of "socket_id:channel[:channel_data]" with the
// server's secret); the chat's sends are broadcast as "new_message"; client events ("client-")
// are relayed to the channel's other sockets with the sender's "user_id".
//
// With `tls` it serves wss with a certificate made at start, signed by a test authority written to
// `caFile` (the client trusts it only when told to through KELVRA_EXTRA_CA_FILE).
//
// Threads: the sockets run on one thread of their own; every member may be called from any thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kelvra::devbackend {

class PusherServer {
public:
    struct Options {
        std::string key;     // the application key of resources/config/services.json ("chatSocketKey")
        std::string secret;  // the signing secret (the backend's own)
        bool tls = false;
        std::filesystem::path caFile;  // where the test authority goes (with tls)
        int port = 0;                  // 0: any free port
    };

    explicit PusherServer(Options options);
    ~PusherServer();
    PusherServer(const PusherServer&) = delete;
    PusherServer& operator=(const PusherServer&) = delete;

    // Binds 127.0.0.1 and starts serving on a thread; the port, or 0 when binding failed.
    int start();
    void stop();
    int port() const;

    // "key:hex(HMAC-SHA256(secret, socketId:channel[:channelData]))".
    std::string sign(const std::string& socketId, const std::string& channel, const std::string& channelData) const;
    // Sends the event to every socket subscribed to the channel; `data` goes as JSON text.
    void broadcast(const std::string& channel, const std::string& event, const nlohmann::json& data);
    // Fault: closes every socket at once (no close handshake).
    void dropAll();

    // The server of the running backend (none when it serves no real-time port).
    static PusherServer* current();
    static void setCurrent(PusherServer* server);
    // The key clients use: KELVRA_CHAT_SOCKET_KEY, else "chatSocketKey" of services.json.
    static std::string configuredKey();
    static constexpr const char* kSecret = "devbackend-pusher-secret";

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace kelvra::devbackend

#pragma once
// The program's WebSocket transport: ws:// and wss:// (TLS with the peer's certificate checked
// against the system's authorities and the host name, SNI sent). Every socket runs on a thread of
// its own; its events are posted to the main queue.
//
// KELVRA_EXTRA_CA_FILE names a PEM file of further authorities to trust (the development
// backend's test authority); unset, only the system's are trusted.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/net/pusher_client.h"

namespace kelvra::net {

// The largest message a socket takes: a chat event carries one message of a few kilobytes; a
// larger message closes the socket with an error (and the client reconnects).
inline constexpr std::size_t kMaxWebSocketMessageBytes = 1024 * 1024;

struct WebSocketTransportOptions {
    // Further authorities to trust; none: KELVRA_EXTRA_CA_FILE when set.
    std::optional<std::filesystem::path> extraCAFile;
    std::size_t maxMessageBytes = kMaxWebSocketMessageBytes;
};

std::shared_ptr<WebSocketTransport> makeWebSocketTransport(WebSocketTransportOptions options = {});

}  // namespace kelvra::net

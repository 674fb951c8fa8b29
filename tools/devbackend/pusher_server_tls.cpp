// The real-time server's wss sockets: the TLS handshake, then the socket served over the TLS stream.

#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "devbackend/pusher_socket.h"

namespace kelvra::devbackend {

using TlsWebSocket = websocket::stream<ssl::stream<tcp::socket>, false>;

asio::awaitable<void> PusherServer::Impl::serveTls(tcp::socket socket, std::shared_ptr<Peer> peer) {
    TlsWebSocket ws(std::move(socket), *tlsContext);
    co_await ws.next_layer().async_handshake(ssl::stream_base::server, use_awaitable);
    co_await serve(ws, peer);
}

}  // namespace kelvra::devbackend

// The real-time server's wss sockets: the TLS handshake, then the socket served over the TLS stream.

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "devbackend/pusher_socket.h"

namespace kelvra::devbackend {

asio::awaitable<void> PusherServer::Impl::serveTls(tcp::socket socket, std::shared_ptr<Peer> peer) {
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(beast::tcp_stream(std::move(socket)), *tlsContext);
    co_await ws.next_layer().async_handshake(ssl::stream_base::server, use_awaitable);
    co_await serve(ws, peer);
}

}  // namespace kelvra::devbackend

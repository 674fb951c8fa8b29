// The WebSocket transport's wss:// road: the TLS context (the system's authorities, the extra ones,
// the host name checked), SNI and the TLS handshake, then the socket's session over the TLS stream.

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/net/websocket_socket.h"

namespace kelvra::net::websocket_socket {

namespace ssl = asio::ssl;

asio::awaitable<void> BeastWebSocket::runTls(tcp::resolver::results_type endpoints) {
    ssl::context context(ssl::context::tls_client);
    context.set_default_verify_paths();
    const char* env = std::getenv("KELVRA_EXTRA_CA_FILE");
    auto extra = extraCA_ ? extraCA_ : (env && *env ? std::optional<std::filesystem::path>(env) : std::nullopt);
    if (extra) context.load_verify_file(extra->string());
    context.set_verify_mode(ssl::verify_peer);
    context.set_verify_callback(ssl::host_name_verification(url_.host));
    WebSocketStream<ssl::stream<tcp::socket>> ws(ioc_, context);
    // SNI (names only, never address literals): the server learns which host's certificate to
    // present.
    beast::error_code notAddress;
    asio::ip::make_address(url_.host, notAddress);
    if (notAddress && !SSL_set_tlsext_host_name(ws.next_layer().native_handle(), url_.host.c_str()))
        throw beast::system_error(beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
    armConnectDeadline(ws.next_layer().next_layer());
    co_await asio::async_connect(ws.next_layer().next_layer(), endpoints, use_awaitable);
    co_await ws.next_layer().async_handshake(ssl::stream_base::client, use_awaitable);
    disarmConnectDeadline();
    co_await session(ws);
}

}  // namespace kelvra::net::websocket_socket

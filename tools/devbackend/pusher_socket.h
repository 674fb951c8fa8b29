#pragma once
// The real-time server's sockets, for its two units only (pusher_server.cpp, and
// pusher_server_tls.cpp for wss): Beast's stream and the coroutines that serve a socket, compiled
// once for a plain connection and once for a TLS one, each in its unit.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json_fwd.hpp>

#include "devbackend/pusher_server.h"

namespace kelvra::devbackend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

// A socket's stream, of the fewest layers Beast can serve: the connection's own socket (the server
// sets no timeouts), Asio's TLS stream over it for wss (pusher_server_tls.cpp), and
// permessage-deflate never accepted (the Pusher frames are small). Each layer's operations are
// instantiated again for every operation of the layer above, so every layer left out shortens the
// compile of the coroutines below.
using PlainWebSocket = websocket::stream<tcp::socket, false>;

struct PusherServer::Impl : std::enable_shared_from_this<PusherServer::Impl> {
    struct Peer {
        std::string socketId;
        std::deque<std::string> outbox;
        asio::steady_timer wake;
        std::function<void()> drop;  // closes the lowest layer
        std::map<std::string, std::optional<std::string>> channels;  // name -> presence user id
        bool closing = false;
        explicit Peer(asio::io_context& ioc) : wake(ioc) {}
        void push(std::string text) {
            outbox.push_back(std::move(text));
            wake.cancel();
        }
    };

    Options options;
    asio::io_context ioc;
    std::optional<tcp::acceptor> acceptor;
    std::optional<ssl::context> tlsContext;
    std::thread thread;
    std::atomic<int> port{0};
    std::set<std::shared_ptr<Peer>> peers;  // socket thread only
    std::uint64_t nextSocket = 1;

    bool authorised(const Peer& peer, const std::string& channel, const nlohmann::json& data, std::string& channelData) const;

    void sendToChannel(const std::string& channel, const std::string& text, const Peer* except) {
        for (const auto& peer : peers)
            if (peer.get() != except && peer->channels.contains(channel)) peer->push(text);
    }

    // A frame of the Pusher protocol from the socket's text.
    void handle(Peer& peer, const std::string& text);
    // The socket's first frame: its id, or the error of an unknown application key.
    void greet(Peer& peer, bool known);

    template <class Stream>
    asio::awaitable<void> serve(Stream& ws, std::shared_ptr<Peer> peer) {
        std::string target;
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> request;
        co_await beast::http::async_read(ws.next_layer(), buffer, request, use_awaitable);
        target = std::string(request.target());
        co_await ws.async_accept(request, use_awaitable);
        ws.text(true);
        peers.insert(peer);
        struct Leave {
            Impl& impl;
            std::shared_ptr<Peer> peer;
            ~Leave() {
                impl.peers.erase(peer);
                peer->closing = true;
                peer->wake.cancel();
            }
        } leave{*this, peer};
        // The writer holds the stream until it clears `drop`.
        peer->drop = [&ws] {
            beast::error_code ignored;
            beast::get_lowest_layer(ws).close(ignored);
        };
        asio::co_spawn(ioc, writer(ws, peer), asio::detached);
        const bool known = target.starts_with("/app/" + options.key + "?") && target.find("protocol=7") != std::string::npos;
        greet(*peer, known);
        beast::flat_buffer incoming;
        for (; known;) {
            beast::error_code failed;
            co_await ws.async_read(incoming, asio::redirect_error(use_awaitable, failed));
            if (failed) break;
            handle(*peer, beast::buffers_to_string(incoming.data()));
            incoming.consume(incoming.size());
        }
        // The writer may still hold the stream: wait for it (it ends once `closing` is seen).
        peer->closing = true;
        peer->wake.cancel();
        while (peer->drop) {
            asio::steady_timer pause(ioc, std::chrono::milliseconds(5));
            co_await pause.async_wait(use_awaitable);
        }
    }

    template <class Stream>
    asio::awaitable<void> writer(Stream& ws, std::shared_ptr<Peer> peer) {
        for (;;) {
            while (!peer->outbox.empty()) {
                const std::string text = std::move(peer->outbox.front());
                peer->outbox.pop_front();
                beast::error_code failed;
                co_await ws.async_write(asio::buffer(text), asio::redirect_error(use_awaitable, failed));
                if (failed) break;
            }
            if (peer->closing) break;
            peer->wake.expires_at(asio::steady_timer::time_point::max());
            beast::error_code woken;
            co_await peer->wake.async_wait(asio::redirect_error(use_awaitable, woken));
        }
        if (peers.contains(peer)) {
            // Closing from our side (a refused application key).
            beast::error_code ignored;
            co_await ws.async_close(websocket::close_code::policy_error, asio::redirect_error(use_awaitable, ignored));
        }
        peer->drop = nullptr;
    }

    asio::awaitable<void> connection(tcp::socket socket);
    // wss: the TLS handshake over the connection, then `serve`.
    asio::awaitable<void> serveTls(tcp::socket socket, std::shared_ptr<Peer> peer);
    asio::awaitable<void> accept();
};

}  // namespace kelvra::devbackend

#pragma once
// The WebSocket transport's socket, for its two units only (websocket_transport.cpp, and
// websocket_transport_tls.cpp for wss://): Beast's stream and the socket's coroutines, compiled
// once for a plain connection and once for a TLS one, each in its unit.

#include <atomic>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/foundation/dispatch.h"
#include "platform/net/pusher_client.h"

namespace kelvra::net::websocket_socket {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

// The socket's stream, of the fewest layers Beast can serve: the connection's own socket (the
// connect's deadline is a timer of the socket's, the handshake's and the session's timeouts are
// the WebSocket stream's own), Asio's TLS stream over it for wss:// (websocket_transport_tls.cpp),
// and permessage-deflate never offered (the events are a few small messages a minute). Each layer's
// operations are instantiated again for every operation of the layer above, so every layer left out
// shortens the compile of the coroutines below.
template <class NextLayer>
using WebSocketStream = websocket::stream<NextLayer, false>;

struct WebSocketURL {
    bool tls = false;
    std::string host;
    std::string port;
    std::string target;
};

Error webSocketError(const std::string& description);

class BeastWebSocket final : public WebSocketConnection, public std::enable_shared_from_this<BeastWebSocket> {
public:
    BeastWebSocket(WebSocketURL url, WebSocketHandlers handlers, std::optional<std::filesystem::path> extraCA,
                   std::size_t maxMessageBytes)
        : url_(std::move(url)),
          handlers_(std::move(handlers)),
          extraCA_(std::move(extraCA)),
          maxMessageBytes_(maxMessageBytes),
          wake_(ioc_) {}

    void start();

    // Any thread: the socket's loop returns at once, whatever it was waiting for.
    void stop() { ioc_.stop(); }

    void send(const std::string& text) override {
        if (closed_) return;
        asio::post(ioc_, [self = shared_from_this(), text] {
            self->outbox_.push_back(text);
            self->wake_.cancel();
        });
    }

    void close() override {
        if (closed_.exchange(true)) return;
        asio::post(ioc_, [self = shared_from_this()] {
            self->closing_ = true;
            self->wake_.cancel();
        });
    }

private:
    template <class F>
    void deliver(F&& f) {
        MainQueue::shared().async([self = shared_from_this(), f = std::forward<F>(f)]() mutable {
            if (!self->closed_) f(*self);
        });
    }

    void deliverClose(std::optional<Error> error) {
        deliver([error](BeastWebSocket& s) {
            s.closed_ = true;
            if (s.handlers_.onClose) s.handlers_.onClose(error);
        });
    }

    asio::awaitable<void> run();

    // The connection (and for wss:// the TLS handshake) must be made within 30 s: past it the
    // socket is closed, and the open fails with Beast's timeout error.
    void armConnectDeadline(tcp::socket& socket) {
        connecting_ = &socket;
        connectDeadline_.expires_after(std::chrono::seconds(30));
        connectDeadline_.async_wait([this](const beast::error_code& error) {
            if (error || !connecting_) return;
            connectTimedOut_ = true;
            beast::error_code ignored;
            connecting_->close(ignored);
        });
    }
    void disarmConnectDeadline() {
        connecting_ = nullptr;
        connectDeadline_.cancel();
    }
    // wss://: the TLS handshake over the connection, then the session.
    asio::awaitable<void> runTls(tcp::resolver::results_type endpoints);

    template <class Stream>
    asio::awaitable<void> session(Stream& ws) {
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        ws.read_message_max(maxMessageBytes_);
        co_await ws.async_handshake(url_.host + ":" + url_.port, url_.target, use_awaitable);
        ws.text(true);
        deliver([](BeastWebSocket& s) {
            if (s.handlers_.onOpen) s.handlers_.onOpen();
        });
        // The writer runs beside the reader; the reader's end (close or failure) stops it.
        asio::co_spawn(ioc_, writer(ws), asio::detached);
        co_await reader(ws);
        readerDone_ = true;
        wake_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).close(ignored);  // ends a write in flight
        // The stream lives in this frame: wait for the writer to let go of it.
        while (!writerDone_) {
            writerFinished_.expires_at(asio::steady_timer::time_point::max());
            co_await writerFinished_.async_wait(asio::redirect_error(use_awaitable, ignored));
        }
    }

    template <class Stream>
    asio::awaitable<void> reader(Stream& ws) {
        beast::flat_buffer buffer;
        try {
            for (;;) {
                co_await ws.async_read(buffer, use_awaitable);
                std::string text = beast::buffers_to_string(buffer.data());
                buffer.consume(buffer.size());
                deliver([text = std::move(text)](BeastWebSocket& s) {
                    if (s.handlers_.onText) s.handlers_.onText(text);
                });
            }
        } catch (const beast::system_error& e) {
            if (e.code() == websocket::error::closed) deliverClose(std::nullopt);
            else deliverClose(webSocketError(e.code().message()));
        }
    }

    template <class Stream>
    asio::awaitable<void> writer(Stream& ws) {
        struct Done {
            BeastWebSocket& s;
            ~Done() {
                s.writerDone_ = true;
                s.writerFinished_.cancel();
            }
        } done{*this};
        for (;;) {
            if (readerDone_) co_return;
            while (!outbox_.empty() && !closing_) {
                const std::string text = std::move(outbox_.front());
                outbox_.pop_front();
                beast::error_code failed;
                co_await ws.async_write(asio::buffer(text), asio::redirect_error(use_awaitable, failed));
                if (failed) {
                    // The reader hears of it and reports the close.
                    beast::get_lowest_layer(ws).close(failed);
                    co_return;
                }
            }
            if (closing_) {
                beast::error_code ignored;
                co_await ws.async_close(websocket::close_code::normal,
                                        asio::redirect_error(use_awaitable, ignored));
                co_return;
            }
            wake_.expires_at(asio::steady_timer::time_point::max());
            beast::error_code woken;
            co_await wake_.async_wait(asio::redirect_error(use_awaitable, woken));
        }
    }

    WebSocketURL url_;
    WebSocketHandlers handlers_;
    std::optional<std::filesystem::path> extraCA_;
    const std::size_t maxMessageBytes_;
    asio::io_context ioc_;
    asio::steady_timer wake_;
    std::deque<std::string> outbox_;  // socket thread only
    bool closing_ = false;            // socket thread only
    bool readerDone_ = false;         // socket thread only
    bool writerDone_ = false;         // socket thread only
    asio::steady_timer writerFinished_{ioc_};
    asio::steady_timer connectDeadline_{ioc_};
    tcp::socket* connecting_ = nullptr;  // socket thread only: the socket the deadline closes
    bool connectTimedOut_ = false;       // socket thread only
    std::atomic<bool> closed_{false};
};

}  // namespace kelvra::net::websocket_socket

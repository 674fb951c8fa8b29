// The WebSocket transport on Boost.Beast: one thread and I/O context per socket, written as Asio
// coroutines (open, then a reader and a writer loop); events are posted to the main queue. Socket
// threads are joined, never left running: a finished one when the next socket starts, the others
// at the process's end, before OpenSSL's exit handler frees what a TLS socket may still be using.

#include "platform/net/websocket_transport.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/foundation/dispatch.h"

namespace kelvra::net {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

constexpr const char* kWebSocketErrorDomain = "kelvra.websocket";

struct WebSocketURL {
    bool tls = false;
    std::string host;
    std::string port;
    std::string target;
};

std::optional<WebSocketURL> parseWebSocketURL(const std::string& url) {
    WebSocketURL parsed;
    std::string rest;
    if (url.starts_with("wss://")) {
        parsed.tls = true;
        rest = url.substr(6);
    } else if (url.starts_with("ws://")) {
        rest = url.substr(5);
    } else {
        return std::nullopt;
    }
    const auto slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    parsed.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (parsed.target.front() == '?') parsed.target.insert(0, "/");
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        parsed.port = authority.substr(colon + 1);
        authority.resize(colon);
    } else {
        parsed.port = parsed.tls ? "443" : "80";
    }
    if (authority.size() > 1 && authority.front() == '[' && authority.back() == ']')
        authority = authority.substr(1, authority.size() - 2);
    if (authority.empty() || parsed.port.empty()) return std::nullopt;
    parsed.host = authority;
    return parsed;
}

Error webSocketError(const std::string& description) { return Error::make(kWebSocketErrorDomain, 1, description); }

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

    asio::awaitable<void> run() {
        try {
            tcp::resolver resolver(ioc_);
            const auto endpoints = co_await resolver.async_resolve(url_.host, url_.port, use_awaitable);
            if (url_.tls) {
                ssl::context context(ssl::context::tls_client);
                context.set_default_verify_paths();
                const char* env = std::getenv("KELVRA_EXTRA_CA_FILE");
                auto extra = extraCA_ ? extraCA_ : (env && *env ? std::optional<std::filesystem::path>(env) : std::nullopt);
                if (extra) context.load_verify_file(extra->string());
                context.set_verify_mode(ssl::verify_peer);
                context.set_verify_callback(ssl::host_name_verification(url_.host));
                websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(ioc_, context);
                // SNI (names only, never address literals): the server learns which host's
                // certificate to present.
                beast::error_code notAddress;
                asio::ip::make_address(url_.host, notAddress);
                if (notAddress && !SSL_set_tlsext_host_name(ws.next_layer().native_handle(), url_.host.c_str()))
                    throw beast::system_error(beast::error_code(static_cast<int>(::ERR_get_error()),
                                                                asio::error::get_ssl_category()));
                beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(30));
                co_await beast::get_lowest_layer(ws).async_connect(endpoints, use_awaitable);
                co_await ws.next_layer().async_handshake(ssl::stream_base::client, use_awaitable);
                co_await session(ws);
            } else {
                websocket::stream<beast::tcp_stream> ws(ioc_);
                beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(30));
                co_await beast::get_lowest_layer(ws).async_connect(endpoints, use_awaitable);
                co_await session(ws);
            }
        } catch (const std::exception& e) {
            deliverClose(webSocketError(e.what()));
        }
    }

    template <class Stream>
    asio::awaitable<void> session(Stream& ws) {
        beast::get_lowest_layer(ws).expires_never();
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
        beast::get_lowest_layer(ws).socket().close(ignored);  // ends a write in flight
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
                    beast::get_lowest_layer(ws).socket().close(failed);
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
    std::atomic<bool> closed_{false};
};

// The threads of the process's sockets.
class SocketThreads {
public:
    static SocketThreads& shared() {
        static SocketThreads* threads = [] {
            // OpenSSL registers its exit handler when first initialised; ours, registered after it,
            // runs before it.
            OPENSSL_init_ssl(0, nullptr);
            auto* created = new SocketThreads();  // lives until the process ends, like the handler
            std::atexit([] { shared().stopAll(); });
            return created;
        }();
        return *threads;
    }

    void run(const std::shared_ptr<BeastWebSocket>& socket, std::function<void()> loop) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::vector<std::thread> finished;
        std::lock_guard lock(mutex_);
        if (stopped_) return;  // the process is ending: the socket never opens
        std::erase_if(entries_, [&](Entry& e) {
            if (!*e.done) return false;
            finished.push_back(std::move(e.thread));
            return true;
        });
        for (auto& thread : finished) thread.join();  // their loops have returned
        entries_.push_back(Entry{std::thread([loop = std::move(loop), done]() mutable {
                                     pthread_setname_np(pthread_self(), "kelvra-socket");
                                     loop();
                                     loop = nullptr;  // lets go of the socket on its own thread
                                     *done = true;
                                 }),
                                 socket, done});
    }

private:
    struct Entry {
        std::thread thread;
        std::weak_ptr<BeastWebSocket> socket;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void stopAll() {
        if (::getpid() != owner_) return;  // a forked child: the threads are its parent's
        std::vector<Entry> entries;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            entries.swap(entries_);
        }
        for (auto& e : entries) {
            if (auto socket = e.socket.lock()) socket->stop();
            if (e.thread.get_id() == std::this_thread::get_id()) e.thread.detach();  // exit() from a socket's own handler
            else e.thread.join();
        }
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
    bool stopped_ = false;
    const pid_t owner_ = ::getpid();
};

void BeastWebSocket::start() {
    auto self = shared_from_this();
    SocketThreads::shared().run(self, [self]() mutable {
        asio::co_spawn(self->ioc_, self->run(), asio::detached);
        self->ioc_.run();
    });
}

class BeastWebSocketTransport final : public WebSocketTransport {
public:
    explicit BeastWebSocketTransport(WebSocketTransportOptions options) : options_(std::move(options)) {}

    std::shared_ptr<WebSocketConnection> open(const std::string& url, WebSocketHandlers handlers) override {
        auto parsed = parseWebSocketURL(url);
        if (!parsed) {
            // Reported like any failure to open, on the main queue.
            auto onClose = handlers.onClose;
            MainQueue::shared().async([onClose] {
                if (onClose) onClose(webSocketError("Not a WebSocket URL"));
            });
            return nullptr;
        }
        auto socket = std::make_shared<BeastWebSocket>(std::move(*parsed), std::move(handlers), options_.extraCAFile,
                                                       options_.maxMessageBytes);
        socket->start();
        return socket;
    }

private:
    WebSocketTransportOptions options_;
};

}  // namespace

std::shared_ptr<WebSocketTransport> makeWebSocketTransport(WebSocketTransportOptions options) {
    return std::make_shared<BeastWebSocketTransport>(std::move(options));
}

}  // namespace kelvra::net

// The WebSocket transport on Boost.Beast: one thread and I/O context per socket, written as Asio
// coroutines (open, then a reader and a writer loop); events are posted to the main queue. Socket
// threads are joined, never left running: a finished one when the next socket starts, the others
// at the process's end, before OpenSSL's exit handler frees what a TLS socket may still be using.

#include "platform/net/websocket_transport.h"

#include <cstdlib>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <openssl/ssl.h>

#include "platform/net/websocket_socket.h"

namespace kelvra::net {

namespace websocket_socket {

Error webSocketError(const std::string& description) { return Error::make("kelvra.websocket", 1, description); }

asio::awaitable<void> BeastWebSocket::run() {
    try {
        tcp::resolver resolver(ioc_);
        auto endpoints = co_await resolver.async_resolve(url_.host, url_.port, use_awaitable);
        if (url_.tls) {
            co_await runTls(std::move(endpoints));
        } else {
            WebSocketStream<tcp::socket> ws(ioc_);
            armConnectDeadline(ws.next_layer());
            co_await asio::async_connect(ws.next_layer(), endpoints, use_awaitable);
            disarmConnectDeadline();
            co_await session(ws);
        }
    } catch (const std::exception& e) {
        disarmConnectDeadline();
        deliverClose(webSocketError(connectTimedOut_ ? beast::error_code(beast::error::timeout).message() : e.what()));
    }
}

}  // namespace websocket_socket

namespace {

using namespace websocket_socket;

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

}  // namespace

void websocket_socket::BeastWebSocket::start() {
    auto self = shared_from_this();
    SocketThreads::shared().run(self, [self]() mutable {
        asio::co_spawn(self->ioc_, self->run(), asio::detached);
        self->ioc_.run();
    });
}

namespace {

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

// The network layer's threads (the transfer loop, one thread per WebSocket) must not outlive the
// process's exit handlers: one still inside a connection while OpenSSL's handler frees its state
// crashes the program on its way out.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/net/url_session.h"
#include "platform/net/websocket_transport.h"
#include "platform/store/shared_library.h"

namespace kelvra::net {
namespace {

// The transfer loop and socket threads of this process, each written to standard error.
int networkThreads() {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "kelvra-transfer" && name != "kelvra-socket") continue;
        std::fprintf(stderr, "still running: %s\n", name.c_str());
        ++n;
    }
    return n;
}

// A loopback port whose connections are accepted and never answered.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }

    int port() const { return port_; }

    // Waits for `count` connections (a guard against hangs, not a timer); false when fewer came.
    bool accept(int count) {
        for (int i = 0; i < count; ++i) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1) return false;
            ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);  // kept open, never read
        }
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// In a fresh process: a transfer and two sockets (one plain, one TLS) wait on a server that never
// answers when exit() is called; a handler registered before any of them ran (so it runs after
// theirs) counts the threads still alive.
void exitWithTransfersInFlight() {
    std::atexit([] { std::_Exit(networkThreads() == 0 ? 0 : 3); });
    static SilentServer server;
    const std::string authority = "127.0.0.1:" + std::to_string(server.port());
    URLSession::shared().dataTask(URLRequest("http://" + authority + "/never"))->resume();
    auto transport = makeWebSocketTransport();
    static auto plain = transport->open("ws://" + authority + "/app", {});
    static auto tls = transport->open("wss://" + authority + "/app", {});
    if (!server.accept(3)) std::_Exit(4);
    std::exit(0);
}

TEST(NetworkThreadsAtExitTest, NoTransferOrSocketThreadOutlivesTheExitHandlers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts with no network thread
    EXPECT_EXIT(exitWithTransfersInFlight(), ::testing::ExitedWithCode(0), "");
}

// In a fresh process: exit() right after the first request, while the transfer thread is still
// starting (loading curl, mostly), or on a system without libcurl, where it never starts curl; the
// handler registered first counts the threads still alive.
void exitWhileTheTransferThreadStarts(bool withoutCurl) {
    if (withoutCurl) SharedLibrary::substituteForTesting("libcurl.so.4", "libkelvra-absent.so.4");
    std::atexit([] { std::_Exit(networkThreads() == 0 ? 0 : 3); });
    URLSession::shared().dataTask(URLRequest("http://127.0.0.1:9/never"))->resume();
    std::exit(0);
}

TEST(NetworkThreadsAtExitTest, NoTransferThreadOutlivesAnExitWhileItStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool withoutCurl : {false, true}) {
        SCOPED_TRACE(withoutCurl ? "without libcurl" : "with libcurl");
        EXPECT_EXIT(exitWhileTheTransferThreadStarts(withoutCurl), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace kelvra::net

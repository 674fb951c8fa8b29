#pragma once
// An HTTP server inside the test process, on a free port of 127.0.0.1, for tests of the network
// layer that need replies the development backend does not give (slow bodies, stalls, ranges).
//
//     kelvra::testing::LoopbackServer server;
//     server.http().Get("/hello", [](const httplib::Request&, httplib::Response& res) {...});
//     server.start();
//     URLRequest request(server.url("/hello"));
//
// Register handlers before `start`. Every connection gets a thread of a pool made at start
// (`threads` of them), so handlers may block (on a testing::Gate) without starving the others.
// The destructor stops the server and waits for its threads.

#include <httplib.h>

#include <string>
#include <thread>

namespace kelvra::testing {

class LoopbackServer {
public:
    explicit LoopbackServer(int threads = 48);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& http() { return server_; }
    // Binds and starts listening; returns when requests are answered. Throws std::runtime_error
    // when no port can be bound.
    void start();
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path = "/") const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
};

}  // namespace kelvra::testing

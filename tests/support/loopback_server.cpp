#include "loopback_server.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "loopback_servers_end.h"

namespace kelvra::testing {
namespace {

// The servers running now. Never destroyed: servers of static storage leave it as the process ends.
struct Running {
    std::mutex mutex;
    std::vector<LoopbackServer*> servers;
};

Running& running() {
    static auto* const servers = new Running;
    return *servers;
}

}  // namespace

LoopbackServer::LoopbackServer(int threads) {
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // One request per connection: a connection kept open would hold `stop` for the keep-alive
    // time-out.
    server_.set_keep_alive_max_count(1);
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server: cannot bind a port on 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Guard against a hang only; the server is up within microseconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (!server_.is_running()) throw std::runtime_error("loopback server: did not start");
    std::lock_guard lock(running().mutex);
    running().servers.push_back(this);
}

void LoopbackServer::stop() {
    {
        std::lock_guard lock(running().mutex);
        auto& servers = running().servers;
        servers.erase(std::remove(servers.begin(), servers.end(), this), servers.end());
    }
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

void stopEveryLoopbackServer() {
    std::vector<LoopbackServer*> servers;
    {
        std::lock_guard lock(running().mutex);
        servers = running().servers;
    }
    for (LoopbackServer* server : servers) server->stop();
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace kelvra::testing

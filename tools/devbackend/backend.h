#pragma once
// The development backend: an HTTP server on 127.0.0.1 that speaks the backend's wire contract
// with generated fixture data. A test peer for the demo and the integration tests, never part of
// the application.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "devbackend/fixtures.h"
#include "devbackend/registry.h"
#include "devbackend/weather.h"

namespace kelvra::devbackend {

struct Options {
    int port = 0;  // 0: any free port
    std::uint64_t seed = 1;
    std::optional<std::filesystem::path> dataDir;  // where client writes are kept; memory only when unset
    std::optional<double> now;                     // a fixed "now" (seconds since 1970) for forecasts
    bool quiet = false;                            // no request log on stderr
};

class Backend {
public:
    explicit Backend(Options options);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Binds 127.0.0.1 on the configured port; returns the port bound, or -1.
    int bind();
    // Serves until stop(); false when serving failed.
    bool run();
    // Stops serving; requests that are waiting on a delay fault end at once. Any thread.
    void stop();
    bool stopping() const;
    // Waits, unless the backend stops first; false when it stopped.
    bool waitFor(std::chrono::milliseconds duration);

    const Options& options() const { return options_; }
    // Seconds since 1970: the fixed time of the options, else the real time.
    double now() const;
    const Fixtures& fixtures() const { return fixtures_; }
    const WeatherModel& weather() const { return weather_; }
    const Registry& registry() const { return registry_; }

    // State of a family (a store of what clients wrote, say): one T per backend, made with
    // T(Backend&) on first use. Thread-safe to obtain; T guards its own contents.
    template <typename T>
    T& state() {
        std::lock_guard lock(stateMutex_);
        auto& slot = states_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>(*this);
        return *static_cast<T*>(slot.get());
    }

    // A file below the data directory; nothing when there is none.
    std::optional<std::filesystem::path> dataFile(const std::string& name) const;

    // The requests seen so far (the newest 1000), for tests that check what a client sent.
    nlohmann::json journal() const;
    // How many requests arrived since the journal was last cleared, those it no longer holds
    // included: a reader that counts can tell whether the journal kept them all.
    std::uint64_t journalReceived() const;
    void clearJournal();

    void log(const std::string& line) const;

private:
    void installRoutes();
    void serve(const RouteHandler& handler, const httplib::Request& req, httplib::Response& res);
    void answerRpc(const httplib::Request& req, httplib::Response& res);
    void record(const httplib::Request& req);
    void endClientConnections() const;

    Options options_;
    Fixtures fixtures_;
    WeatherModel weather_;
    Registry registry_;
    httplib::Server server_;
    int port_ = -1;

    mutable std::mutex stopMutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;

    std::mutex stateMutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;

    mutable std::mutex journalMutex_;
    std::deque<nlohmann::json> journal_;
    std::uint64_t journalReceived_ = 0;
};

}  // namespace kelvra::devbackend

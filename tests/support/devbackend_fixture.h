#pragma once
// Starts the development backend (tools/devbackend) as a child process on a free loopback port for
// a test, and stops it when the object goes away.
//
//     kelvra::testing::DevBackendProcess backend;          // seed 1, nothing kept on disk
//     httplib::Client client(backend.host(), backend.port());
//     ... or hand backend.baseURL() to the code under test as KELVRA_BACKEND_URL.
//
// The program is found at $KELVRA_BINARY_DIR/bin/devbackend when that is set, else where the build put it (every
// test), else where this build put it. Test support depends on the devbackend target, so building
// any test builds it too. Construction throws std::runtime_error when the backend cannot start.
// The backend is told to end when the thread that started it ends (and so when the test process
// dies), so start it from the test's own thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json_fwd.hpp>

namespace kelvra::testing {

struct DevBackendOptions {
    std::uint64_t seed = 1;
    std::optional<std::filesystem::path> dataDir;  // --data; nothing kept when unset
    std::optional<double> now;                     // --now: a fixed current time for forecasts
    bool quiet = true;                             // no request log in the test's output
    std::vector<std::string> extraArguments;
};

class DevBackendProcess {
public:
    DevBackendProcess() : DevBackendProcess(DevBackendOptions{}) {}
    explicit DevBackendProcess(const DevBackendOptions& options);
    ~DevBackendProcess();
    DevBackendProcess(const DevBackendProcess&) = delete;
    DevBackendProcess& operator=(const DevBackendProcess&) = delete;

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT", without a trailing slash.
    std::string baseURL() const;
    // The real-time server: "ws://127.0.0.1:PORT" ("wss://" with --tls); the second line it printed.
    const std::string& socketURL() const { return socketURL_; }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }

    // Asks it to stop (SIGTERM) and waits for it (killing it after 10 s). Returns its exit
    // status, 0 after a clean stop, or 128 + the signal that ended it. Later calls return the same.
    int stop();

    static std::filesystem::path executable();

    // The entries of its request journal (path, params, headers, body), in arrival order; `path`
    // and `method` (the RPC method) filter when given. Empty when the journal cannot be read.
    std::vector<nlohmann::json> receivedRequests(const std::string& path = {}, const std::string& method = {}) const;
    // The "params" of the requests it received for one RPC method, in arrival order.
    std::vector<nlohmann::json> receivedParams(const std::string& method) const;
    // Empties the request journal.
    void clearReceivedRequests() const;
    // How many requests arrived since the journal was last cleared (more than it holds once it
    // overflowed); -1 when the journal cannot be read.
    std::int64_t receivedRequestCount() const;

private:
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    std::string socketURL_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

// A test program's backend: started before its first test with KELVRA_BACKEND_URL pointing at it,
// stopped after its last. Each file whose tests need it asks for it; the program gets one:
//     [[maybe_unused]] auto* const env = programDevBackend();
class DevBackendEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override { backend_.reset(); }
    // The running backend of the program (only between SetUp and TearDown).
    static DevBackendProcess& backend();

private:
    std::unique_ptr<DevBackendProcess> backend_;
};

// Registers the program's DevBackendEnvironment the first time it is asked for; answers it.
DevBackendEnvironment* programDevBackend();

}  // namespace kelvra::testing

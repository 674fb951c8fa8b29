/*
 * Runs the backend as a forked child whose first two lines of standard output, read through a
 * pipe, give the port and the socket address. The constructor returns only once both are known,
 * and `stop`, which the destructor also calls, ends the child and keeps its exit status. The
 * journal methods query the child over HTTP, and the reading ones answer a failed request with an
 * empty list or -1. The environment class keeps one such process for a whole test program and
 * publishes its addresses in environment variables.
 */
#include "devbackend_fixture.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace kelvra::testing {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(10);

// Gives the shortest digits that read back as the same double, whatever the locale, so 0.5 becomes
// "0.5".
std::string formatNumber(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

// Reads the next line of the pipe, waiting at most until the deadline.
std::string readFirstLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("devbackend did not print its port in time");
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char c;
        // One byte at a time: a larger read could take part of the next line, which the following
        // call would then miss.
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("devbackend ended before printing its port");
        if (c == '\n') return line;
        line += c;
    }
}

}  // namespace

std::filesystem::path DevBackendProcess::executable() {
    if (const char* dir = std::getenv("KELVRA_BINARY_DIR"); dir && *dir)
        return std::filesystem::path(dir) / "bin" / "devbackend";
#ifdef KELVRA_DEVBACKEND_PATH
    return KELVRA_DEVBACKEND_PATH;
#else
    return "devbackend";
#endif
}

DevBackendProcess::DevBackendProcess(const DevBackendOptions& options) {
    const std::string program = executable().string();
    if (access(program.c_str(), X_OK) != 0) throw std::runtime_error("devbackend not found at " + program);

    std::vector<std::string> args = {program, "--port", "0", "--seed", std::to_string(options.seed)};
    if (options.dataDir) args.insert(args.end(), {"--data", options.dataDir->string()});
    if (options.now) args.insert(args.end(), {"--now", formatNumber(*options.now)});
    if (options.quiet) args.push_back("--quiet");
    args.insert(args.end(), options.extraArguments.begin(), options.extraArguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Taken before the fork so the child can tell whether its parent has already gone: a death
    // before prctl takes effect sends no signal, and only the getppid check catches it.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        // Only async-signal-safe calls until exec. The backend goes when the test process does,
        // even when the test crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        // The copy does not inherit O_CLOEXEC, so standard output survives the exec while both
        // original pipe ends close.
        dup2(out[1], STDOUT_FILENO);
        // Signals blocked by the test's threads must not stay blocked in the backend.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held a write end, a backend that died early would never show up as end of
    // file, and the read would last until its deadline.
    close(out[1]);
    pid_ = child;
    try {
        const std::string line = readFirstLine(out[0]);
        socketURL_ = readFirstLine(out[0]);
        close(out[0]);
        // The port is the line's last word.
        const auto space = line.find_last_of(' ');
        const std::string word = space == std::string::npos ? line : line.substr(space + 1);
        int port = 0;
        // The whole word has to be the number: "8080" passes, while "8080/" stops short of the end
        // and is refused.
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), port);
        if (ec != std::errc() || end != word.data() + word.size() || port <= 0 || port > 65535)
            throw std::runtime_error("devbackend printed no port: " + line);
        port_ = port;
    } catch (...) {
        close(out[0]);
        // A constructor that throws runs no destructor, so the child is ended and reaped here;
        // pid_ was set before the try for this.
        stop();
        throw;
    }
}

DevBackendProcess::~DevBackendProcess() { stop(); }

std::string DevBackendProcess::baseURL() const { return "http://" + host_ + ":" + std::to_string(port_); }

// Sends SIGTERM, polls a process descriptor because waitpid has no time limit, and reaps the child
// last. Until that reaping the pid cannot be reused, so both signals reach the right process.
int DevBackendProcess::stop() {
    if (pid_ <= 0) return exitStatus_;
    // Wait on a descriptor of the process, which becomes readable when it ends.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    kill(pid_, SIGTERM);
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) kill(pid_, SIGKILL);  // did not stop in time
            break;
        }
        close(pidfd);
    }
    int status = 0;
    pid_t done;
    while ((done = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    // Marks the child as reaped: later calls return the stored status, and no signal goes to a pid
    // that may by then belong to another process.
    pid_ = -1;
    if (done < 0)
        exitStatus_ = -1;
    else if (WIFEXITED(status))
        exitStatus_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitStatus_ = 128 + WTERMSIG(status);
    return exitStatus_;
}

namespace {
DevBackendProcess* gEnvironmentBackend = nullptr;
}  // namespace

void DevBackendEnvironment::SetUp() {
    backend_ = std::make_unique<DevBackendProcess>();
    gEnvironmentBackend = backend_.get();
    ::setenv("KELVRA_BACKEND_URL", backend_->baseURL().c_str(), 1);
    ::setenv("KELVRA_CHAT_SOCKET_URL", backend_->socketURL().c_str(), 1);
}

std::vector<nlohmann::json> DevBackendProcess::receivedRequests(const std::string& path,
                                                                const std::string& method) const {
    httplib::Client client(host_, port_);
    client.set_read_timeout(10, 0);
    std::vector<nlohmann::json> found;
    auto result = client.Get("/_devbackend/requests");
    if (!result) return found;
    // Parsing without exceptions gives a discarded value for bad JSON, which is no object and so
    // ends in the empty result.
    const auto journal = nlohmann::json::parse(result->body, nullptr, false);
    if (!journal.is_object() || !journal.contains("requests")) return found;
    for (const auto& request : journal["requests"]) {
        if (!path.empty() && request.value("path", "") != path) continue;
        const auto params = request.value("params", nlohmann::json::object());
        if (!method.empty() && !(params.is_object() && params.value("method", "") == method)) continue;
        found.push_back(request);
    }
    return found;
}

std::vector<nlohmann::json> DevBackendProcess::receivedParams(const std::string& method) const {
    std::vector<nlohmann::json> params;
    // A non-empty method lets through only entries whose "params" is an object, which the
    // unchecked lookup relies on.
    for (const auto& request : receivedRequests({}, method)) params.push_back(request["params"]);
    return params;
}

std::int64_t DevBackendProcess::receivedRequestCount() const {
    httplib::Client client(host_, port_);
    client.set_read_timeout(10, 0);
    auto result = client.Get("/_devbackend/requests");
    if (!result) return -1;
    const auto journal = nlohmann::json::parse(result->body, nullptr, false);
    // A negative or fractional count is refused too, so -1 can only mean an unreadable journal.
    if (!journal.is_object() || !journal.contains("received") || !journal["received"].is_number_unsigned()) return -1;
    return journal["received"].get<std::int64_t>();
}

void DevBackendProcess::clearReceivedRequests() const {
    httplib::Client client(host_, port_);
    client.set_read_timeout(10, 0);
    client.Delete("/_devbackend/requests");
}

DevBackendProcess& DevBackendEnvironment::backend() { return *gEnvironmentBackend; }

DevBackendEnvironment* programDevBackend() {
    // googletest takes ownership of a registered environment and deletes it, so nothing here does;
    // the static makes later calls return the same one rather than register a second.
    static auto* const environment =
        static_cast<DevBackendEnvironment*>(::testing::AddGlobalTestEnvironment(new DevBackendEnvironment));
    return environment;
}

}  // namespace kelvra::testing

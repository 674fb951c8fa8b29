// A data task with the JSON bound against a loopback server that would send 2 GB: how long the
// session takes to give up, and the receiving process's peak memory (counter maxRSS_MiB), which
// stays a few MiB above the bound however long the reply would be. Without the bound the same
// reply took a process past 2 GB.

#include <cstdint>
#include <cstdlib>
#include <future>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "platform/foundation/json_value.h"
#include "platform/net/url_session.h"

namespace {

using namespace kelvra;

constexpr std::uint64_t kReplyBytes = 2'000'000'000;

double maxResidentMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Answers /length and /chunked with kReplyBytes of 'x', announced or in chunks. It runs in a child
// process, so that the peak memory measured is the receiver's alone.
class HugeReplyServer {
public:
    HugeReplyServer() {
        int fds[2];
        if (::pipe(fds) != 0) std::abort();
        child_ = ::fork();
        if (child_ == 0) {
            ::close(fds[0]);
            serve(fds[1]);
            std::_Exit(0);
        }
        ::close(fds[1]);
        if (::read(fds[0], &port_, sizeof port_) != static_cast<ssize_t>(sizeof port_)) std::abort();
        ::close(fds[0]);
    }
    ~HugeReplyServer() {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    static void serve(int portFd) {
        static const std::string piece(64 << 10, 'x');
        auto write = [](std::uint64_t offset, httplib::DataSink& sink) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), kReplyBytes - offset));
            return sink.write(piece.data(), n);
        };
        httplib::Server server;
        server.Get("/length", [write](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kReplyBytes, "application/json",
                                     [write](std::size_t offset, std::size_t, httplib::DataSink& sink) { return write(offset, sink); });
        });
        server.Get("/chunked", [write](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [write](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= kReplyBytes) {
                    sink.done();
                    return true;
                }
                return write(offset, sink);
            });
        });
        int port = server.bind_to_any_port("127.0.0.1");
        // Bound and listening: a connection waits in the backlog until the loop accepts it.
        if (::write(portFd, &port, sizeof port) != static_cast<ssize_t>(sizeof port)) std::_Exit(1);
        ::close(portFd);
        server.listen_after_bind();
    }

    pid_t child_ = -1;
    int port_ = 0;
};

void BM_HugeReplyWithJsonBound(benchmark::State& state, const char* path) {
    HugeReplyServer server;
    auto session = net::URLSession::create(net::URLSessionConfiguration::defaultConfiguration());
    long code = 0;
    for (auto _ : state) {
        net::URLRequest request(server.url(path));
        request.maximumBodyBytes = static_cast<std::int64_t>(kMaxJsonBytes);
        std::promise<long> done;
        session->dataTask(request, [&](Result<net::URLSessionResponse> reply) {
                   done.set_value(reply.ok() ? 0 : reply.error().code);
               })
            ->resume();
        code = done.get_future().get();
    }
    state.counters["error"] = static_cast<double>(code);
    state.counters["maxRSS_MiB"] = maxResidentMiB();
}

BENCHMARK_CAPTURE(BM_HugeReplyWithJsonBound, announced, "/length")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HugeReplyWithJsonBound, chunked, "/chunked")->Unit(benchmark::kMillisecond);

}  // namespace

// A data task with the JSON bound against a loopback server that would send 2 GB: how long the
// session takes to give up, and the process's peak memory meanwhile (which stays a few MiB above
// the bound however long the reply would be).

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/resource.h>

#include <cstdint>
#include <future>
#include <string>
#include <thread>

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

// Answers /length and /chunked with kReplyBytes of 'x', announced or in chunks.
class HugeReplyServer {
public:
    HugeReplyServer() {
        static const std::string piece(64 << 10, 'x');
        auto write = [](std::uint64_t offset, httplib::DataSink& sink) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), kReplyBytes - offset));
            return sink.write(piece.data(), n);
        };
        server_.Get("/length", [write](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kReplyBytes, "application/json",
                                     [write](std::size_t offset, std::size_t, httplib::DataSink& sink) { return write(offset, sink); });
        });
        server_.Get("/chunked", [write](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [write](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= kReplyBytes) {
                    sink.done();
                    return true;
                }
                return write(offset, sink);
            });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Bound and listening already: a connection waits in the backlog until the thread accepts it.
    }
    ~HugeReplyServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    std::thread thread_;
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

// devbackend: the development backend on 127.0.0.1.
//
//   devbackend [--port N] [--seed N] [--data DIR] [--now SECONDS] [--quiet]
//
// The first line on standard output is the port it listens on (its last word, for scripts).
// SIGTERM or SIGINT stops it cleanly, with exit status 0.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "devbackend/backend.h"

namespace {

const char* const kUsage =
    "usage: devbackend [--port N] [--seed N] [--data DIR] [--now SECONDS] [--quiet]\n"
    "  --port N        port on 127.0.0.1 (0, the default: any free port; printed on the first line)\n"
    "  --seed N        seed of the fixture data (default 1)\n"
    "  --data DIR      keep what clients write in DIR\n"
    "  --now SECONDS   a fixed current time (seconds since 1970) for forecasts\n"
    "  --quiet         no request log on stderr\n";

template <typename T>
bool parseNumber(const char* text, T& value) {
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return *text && ec == std::errc() && ptr == end;
}

int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "devbackend: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    kelvra::devbackend::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--port" && hasValue) {
            if (!parseNumber(argv[++i], options.port) || options.port < 0 || options.port > 65535)
                return usage("--port takes a number from 0 to 65535");
        } else if (arg == "--seed" && hasValue) {
            if (!parseNumber(argv[++i], options.seed)) return usage("--seed takes a whole number");
        } else if (arg == "--data" && hasValue) {
            options.dataDir = std::filesystem::path(argv[++i]);
        } else if (arg == "--now" && hasValue) {
            double now = 0;
            if (!parseNumber(argv[++i], now) || !std::isfinite(now)) return usage("--now takes seconds since 1970");
            options.now = now;
        } else {
            return usage(("unknown or incomplete option: " + arg).c_str());
        }
    }

    // Stop signals are taken by one thread (every thread made later inherits the mask); a peer
    // that hangs up mid-reply must not end the process.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    kelvra::devbackend::Backend backend(options);
    const int port = backend.bind();
    if (port <= 0) {
        std::fprintf(stderr, "devbackend: cannot listen on 127.0.0.1 port %d\n", options.port);
        return 1;
    }
    std::printf("%d\n", port);
    std::fflush(stdout);
    std::fprintf(stderr, "devbackend: listening on http://127.0.0.1:%d (seed %llu)\n", port,
                 static_cast<unsigned long long>(options.seed));

    std::atomic<bool> signalled{false};
    std::thread signalThread([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        signalled = true;
        backend.stop();
    });
    const bool served = backend.run();
    if (!signalled) kill(getpid(), SIGTERM);  // wakes the signal thread
    signalThread.join();
    std::fprintf(stderr, "devbackend: stopped\n");
    return served || signalled ? 0 : 1;
}

// devbackend: the development backend on 127.0.0.1.
//
//   devbackend [--port N] [--seed N] [--data DIR] [--now SECONDS] [--quiet] [--tls] [--tls-ca FILE]
//
// The first line on standard output is the port it listens on (its last word, for scripts); the
// second is the URL of the real-time (WebSocket) server on a port of its own.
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
#include "devbackend/pusher_server.h"

namespace {

const char* const kUsage =
    "usage: devbackend [--port N] [--seed N] [--data DIR] [--now SECONDS] [--quiet] [--tls] [--tls-ca FILE]\n"
    "  --port N        port on 127.0.0.1 (0, the default: any free port; printed on the first line)\n"
    "  --seed N        seed of the fixture data (default 1)\n"
    "  --data DIR      keep what clients write in DIR\n"
    "  --now SECONDS   a fixed current time (seconds since 1970) for forecasts\n"
    "  --quiet         no request log on stderr\n"
    "  --tls           the real-time server speaks wss, with a certificate made at start\n"
    "  --tls-ca FILE   where the authority of that certificate goes (default devbackend-ca.pem in\n"
    "                  the data directory, else in the current one)\n";

// The whole text has to be the number. from_chars skips no leading space and takes no plus sign,
// and ptr must reach the end, so "", "+5" and "80x" all fail. "80x" still leaves 80 in value, so a
// caller must not use value after false.
template <typename T>
bool parseNumber(const char* text, T& value) {
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return *text && ec == std::errc() && ptr == end;
}

// Returns the exit status for a bad command line, so that main can print the reason and leave in
// one statement. A null problem prints the usage text alone.
int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "devbackend: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    kelvra::devbackend::Options options;
    kelvra::devbackend::PusherServer::Options pusherOptions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches none of the branches below and ends
        // in the final else: "devbackend --port" is reported as incomplete.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--tls") {
            pusherOptions.tls = true;
        } else if (arg == "--tls-ca" && hasValue) {
            pusherOptions.caFile = argv[++i];
        } else if (arg == "--port" && hasValue) {
            // The range check is separate because parsing alone accepts "-1" and "70000".
            if (!parseNumber(argv[++i], options.port) || options.port < 0 || options.port > 65535)
                return usage("--port takes a number from 0 to 65535");
        } else if (arg == "--seed" && hasValue) {
            if (!parseNumber(argv[++i], options.seed)) return usage("--seed takes a whole number");
        } else if (arg == "--data" && hasValue) {
            options.dataDir = std::filesystem::path(argv[++i]);
        } else if (arg == "--now" && hasValue) {
            double now = 0;
            // from_chars also reads "inf" and "nan" into a double, and neither is a usable time.
            if (!parseNumber(argv[++i], now) || !std::isfinite(now)) return usage("--now takes seconds since 1970");
            options.now = now;
        } else {
            return usage(("unknown or incomplete option: " + arg).c_str());
        }
    }

    // Stop signals are taken by one thread (every thread made later inherits the mask); a peer
    // that hangs up mid-reply must not end the process.
    sigset_t stopSignals;
    // The mask has to be in place before the backend and the real-time server can start threads. A
    // blocked signal stays pending, so one that arrives during startup is still there when the
    // signal thread reaches sigwait.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    kelvra::devbackend::Backend backend(options);
    // Binding comes before serving so that the port is known, and can be printed, before run()
    // blocks.
    const int port = backend.bind();
    if (port <= 0) {
        std::fprintf(stderr, "devbackend: cannot listen on 127.0.0.1 port %d\n", options.port);
        return 1;
    }
    pusherOptions.key = kelvra::devbackend::PusherServer::configuredKey();
    pusherOptions.secret = kelvra::devbackend::PusherServer::kSecret;
    // Chosen after the whole command line is read, since --data may follow --tls. With "--data d"
    // the file is d/devbackend-ca.pem.
    if (pusherOptions.tls && pusherOptions.caFile.empty())
        pusherOptions.caFile = options.dataDir ? *options.dataDir / "devbackend-ca.pem" : "devbackend-ca.pem";
    kelvra::devbackend::PusherServer pusher(pusherOptions);
    const int socketPort = pusher.start();
    if (socketPort <= 0) {
        std::fprintf(stderr, "devbackend: cannot start the real-time server\n");
        return 1;
    }
    // This hands out the address of a local object, so it is cleared again below before pusher
    // goes out of scope.
    kelvra::devbackend::PusherServer::setCurrent(&pusher);
    std::printf("%d\n%s://127.0.0.1:%d\n", port, pusherOptions.tls ? "wss" : "ws", socketPort);
    // Standard output into a pipe is buffered in full; without the flush a script waiting for the
    // port line would get nothing while the server runs.
    std::fflush(stdout);
    if (pusherOptions.tls)
        std::fprintf(stderr, "devbackend: test authority of the real-time server in %s\n", pusherOptions.caFile.c_str());
    std::fprintf(stderr, "devbackend: listening on http://127.0.0.1:%d (seed %llu)\n", port,
                 static_cast<unsigned long long>(options.seed));

    std::atomic<bool> signalled{false};
    std::thread signalThread([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // Set before stop(), so that main already sees it when run() returns because of this
        // thread.
        signalled = true;
        backend.stop();
    });
    const bool served = backend.run();
    // When run() ends by itself, the thread is still in sigwait and join() would wait forever.
    // SIGTERM is blocked in this process, so it is handed to sigwait instead of ending the
    // program.
    if (!signalled) kill(getpid(), SIGTERM);  // wakes the signal thread
    signalThread.join();
    kelvra::devbackend::PusherServer::setCurrent(nullptr);
    pusher.stop();
    std::fprintf(stderr, "devbackend: stopped\n");
    return served || signalled ? 0 : 1;
}

// From process start to the first rendered frame of the home screen: the program's own start
// path (kelvrapro's host, the application delegate's launch, the root window, the first layout and
// drawing) is run headless against the development backend, draws its window once
// (--exit-after-first-frame) and ends. The home has passed its first run (KELVRA_FIRST_RUN_DONE=1),
// so the frame is the home screen's, not the tutorial's. The first start of a data folder seeds its
// databases; the benchmark measures later starts, as a person starting the program again sees
// them. Beside it, in the same run, a bare Qt start (bare_qt_start: the same application object,
// one frame drawn by QPainter): the speed guard's "start-up to first home frame p95 / bare Qt
// start p95". Each reports "p95_ms", the 95th percentile of its starts' wall times.
//
// The program reports when its phases ended (on the system's monotonic clock, which this process
// shares); the counters give them in milliseconds per start: load (exec to the host's start),
// toolkit (the GUI application), startup (the start-up steps and the root window) and frame
// (laying out and drawing the first frame).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "devbackend_fixture.h"
#include "temp_dir.h"

namespace {

struct StartPhases {
    double load = 0, toolkit = 0, startup = 0, frame = 0;
};

struct StartRun {
    int status = -1;
    double seconds = 0;
    std::optional<StartPhases> phases;
};

// The nearest-rank 95th percentile, in milliseconds of the seconds given.
double p95Milliseconds(std::vector<double> seconds) {
    if (seconds.empty()) return 0;
    std::sort(seconds.begin(), seconds.end());
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(seconds.size())));
    return seconds[std::clamp<std::size_t>(rank, 1, seconds.size()) - 1] * 1000;
}

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The phase line of --exit-after-first-frame, relative to when the process was started.
std::optional<StartPhases> parsePhases(const std::string& output, double started) {
    const auto at = output.find("kelvrapro: start-up phases");
    if (at == std::string::npos) return std::nullopt;
    double host = 0, launch = 0, window = 0, drawn = 0;
    if (std::sscanf(output.c_str() + at, "kelvrapro: start-up phases: host %lf launch %lf window %lf drawn %lf", &host,
                    &launch, &window, &drawn) != 4) {
        return std::nullopt;
    }
    return StartPhases{(host - started) * 1000, (launch - host) * 1000, (window - launch) * 1000, (drawn - window) * 1000};
}

StartRun startOnce(const std::filesystem::path& home, const std::string& backendURL) {
    StartRun run;
    int out[2];
    if (::pipe(out) != 0) return run;
    const double started = monotonicSeconds();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("KELVRA_HOME", home.c_str(), 1);
        ::setenv("KELVRA_BACKEND_URL", backendURL.c_str(), 1);
        ::setenv("KELVRA_FIRST_RUN_DONE", "1", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
        ::execl(KELVRAPRO_PATH, KELVRAPRO_PATH, "--exit-after-first-frame", "--no-single-instance",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.seconds = monotonicSeconds() - started;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.phases = parsePhases(output, started);
    return run;
}

void BM_StartToHomeFrame(benchmark::State& state) {
    kelvra::testing::DevBackendProcess backend;
    kelvra::testing::TempDir home;
    if (startOnce(home.path(), backend.baseURL()).status != 0) {
        state.SkipWithError("kelvrapro did not start");
        return;
    }
    StartPhases total;
    std::vector<double> starts;
    for (auto _ : state) {
        const StartRun run = startOnce(home.path(), backend.baseURL());
        if (run.status != 0 || !run.phases) {
            state.SkipWithError(run.status != 0 ? "kelvrapro failed" : "kelvrapro reported no start-up phases");
            return;
        }
        state.SetIterationTime(run.seconds);
        starts.push_back(run.seconds);
        total.load += run.phases->load;
        total.toolkit += run.phases->toolkit;
        total.startup += run.phases->startup;
        total.frame += run.phases->frame;
    }
    const auto perStart = benchmark::Counter::kAvgIterations;
    state.counters["load_ms"] = benchmark::Counter(total.load, perStart);
    state.counters["toolkit_ms"] = benchmark::Counter(total.toolkit, perStart);
    state.counters["startup_ms"] = benchmark::Counter(total.startup, perStart);
    state.counters["frame_ms"] = benchmark::Counter(total.frame, perStart);
    state.counters["p95_ms"] = p95Milliseconds(std::move(starts));
}
BENCHMARK(BM_StartToHomeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Runs a program to its end with its output thrown away (headless, on the offscreen platform);
// the wall time from its start, or nothing when it failed.
std::optional<double> timedQuietRun(const char* path, const char* argument) {
    const double started = monotonicSeconds();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
        if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
        ::execl(path, path, argument, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return monotonicSeconds() - started;
}

// The reference: a bare Qt start to its one frame and its end.
void BM_BareQtStart(benchmark::State& state) {
    std::vector<double> starts;
    for (auto _ : state) {
        const auto seconds = timedQuietRun(BARE_QT_START_PATH, nullptr);
        if (!seconds) {
            state.SkipWithError("bare_qt_start failed");
            return;
        }
        starts.push_back(*seconds);
        state.SetIterationTime(*seconds);
    }
    state.counters["p95_ms"] = p95Milliseconds(std::move(starts));
}
BENCHMARK(BM_BareQtStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// `kelvrapro --help`: loading the program and printing its usage.
void BM_Help(benchmark::State& state) {
    for (auto _ : state) {
        const auto seconds = timedQuietRun(KELVRAPRO_PATH, "--help");
        if (!seconds) {
            state.SkipWithError("kelvrapro --help failed");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}
BENCHMARK(BM_Help)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

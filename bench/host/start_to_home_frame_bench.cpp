// From process start to the first rendered frame of the home screen: kelvrapro is started
// headless against the development backend, draws its window once (--exit-after-first-frame)
// and ends. The first run of a data folder seeds its databases; the benchmark measures later
// starts, as a person starting the program again sees them.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "devbackend_fixture.h"
#include "temp_dir.h"

namespace {

int startOnce(const std::filesystem::path& home, const std::string& backendURL) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("KELVRA_HOME", home.c_str(), 1);
        ::setenv("KELVRA_BACKEND_URL", backendURL.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
        ::execl(KELVRAPRO_PATH, KELVRAPRO_PATH, "--exit-after-first-frame", "--no-single-instance",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_StartToHomeFrame(benchmark::State& state) {
    kelvra::testing::DevBackendProcess backend;
    kelvra::testing::TempDir home;
    if (startOnce(home.path(), backend.baseURL()) != 0) {
        state.SkipWithError("kelvrapro did not start");
        return;
    }
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const int status = startOnce(home.path(), backend.baseURL());
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("kelvrapro failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}
BENCHMARK(BM_StartToHomeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

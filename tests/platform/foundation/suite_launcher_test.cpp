// The suite launcher that CTest runs every suite through: a suite forked by the program's suite
// server ends, reports and sees its world as the program run by itself would, each in a data
// folder of its own, and a launcher that is ended takes its suite with it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace kelvra::testing {
namespace {

#ifdef KELVRA_TEST_LAUNCHER_PATH

constexpr const char* kModeVariable = "KELVRA_LAUNCHED_SUITE_MODE";

// The suite the tests below launch: it writes what it sees, then ends as its mode says.
TEST(LaunchedSuite, Run) {
    const char* mode = std::getenv(kModeVariable);
    if (!mode) GTEST_SKIP() << "run by SuiteLauncher";
    std::printf("pid=%d ppid=%d cwd=%s home=%s\n", static_cast<int>(::getpid()), static_cast<int>(::getppid()),
                std::filesystem::current_path().c_str(), std::getenv("KELVRA_HOME"));
    std::fflush(stdout);
    const std::string what = mode;
    if (what == "fail") ADD_FAILURE() << "the failing suite";
    if (what == "abort") {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        std::abort();
    }
    if (what == "stay") {
        for (;;) ::pause();  // until killed
    }
}

struct Launched {
    pid_t launcher = -1;
    int output = -1;  // the launcher's standard output, read to its end by finish()
    std::string text;
    int status = -1;

    // Reads the output up to the end of the suite's report line.
    std::string reportLine() {
        char c;
        while ((text.find("pid=") == std::string::npos || text.back() != '\n') && ::read(output, &c, 1) == 1) text += c;
        return text;
    }
    void finish() {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(output, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        ::close(output);
        ::waitpid(launcher, &status, 0);
    }
};

// Runs this program's LaunchedSuite through the launcher, in `directory`, in `mode`.
Launched launch(const std::string& mode, const std::filesystem::path& directory) {
    int pipe[2];
    EXPECT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    Launched launched;
    launched.launcher = ::fork();
    if (launched.launcher == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::setenv(kModeVariable, mode.c_str(), 1);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        const char* argv[] = {KELVRA_TEST_LAUNCHER_PATH, program.c_str(), "--gtest_filter=LaunchedSuite.Run", nullptr};
        ::execv(KELVRA_TEST_LAUNCHER_PATH, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipe[1]);
    launched.output = pipe[0];
    return launched;
}

// The value of `key=` in the suite's report line.
std::string field(const std::string& text, const std::string& key) {
    const auto at = text.find(key + "=");
    if (at == std::string::npos) return {};
    const auto end = text.find_first_of(" \n", at);
    return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

TEST(SuiteLauncher, ASuiteEndsAndReportsAsTheProgramWouldInAFolderOfItsOwn) {
    TempDir folder;
    struct Case {
        const char* mode;
        bool signalled;
        int code;  // exit status, or signal
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"pass", false, 0, "[  PASSED  ] 1 test."},
        {"fail", false, 1, "the failing suite"},
        {"abort", true, SIGABRT, "pid="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto run = launch(c.mode, folder.path());
        run.finish();
        EXPECT_NE(run.text.find(c.shown), std::string::npos) << run.text;
        EXPECT_EQ(WIFSIGNALED(run.status), c.signalled) << run.status;
        EXPECT_EQ(c.signalled ? WTERMSIG(run.status) : WEXITSTATUS(run.status), c.code) << run.text;
        EXPECT_EQ(field(run.text, "cwd"), folder.path().string());
    }

    // Two runs in the same world go to the same server, which forks each (the launcher did not
    // become the program); each has a data folder of its own.
    auto first = launch("pass", folder.path());
    first.finish();
    auto second = launch("pass", folder.path());
    second.finish();
    EXPECT_NE(field(first.text, "pid"), std::to_string(first.launcher));
    EXPECT_EQ(field(first.text, "ppid"), field(second.text, "ppid"));
    EXPECT_NE(field(first.text, "ppid"), std::to_string(::getpid()));
    EXPECT_FALSE(field(first.text, "home").empty());
    EXPECT_NE(field(first.text, "home"), field(second.text, "home"));
}

TEST(SuiteLauncher, AnEndedLauncherTakesItsSuiteWithIt) {
    TempDir folder;
    auto run = launch("stay", folder.path());
    const pid_t suite = std::atoi(field(run.reportLine(), "pid").c_str());
    ASSERT_GT(suite, 0) << run.text;
    ASSERT_NE(suite, run.launcher) << "served by the program's server";
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, suite, 0));
    ASSERT_GE(ended, 0);
    ::kill(run.launcher, SIGKILL);
    pollfd watch{ended, POLLIN, 0};
    const bool gone = ::poll(&watch, 1, 20'000) == 1;
    ::close(ended);
    if (!gone) ::kill(suite, SIGKILL);
    EXPECT_TRUE(gone) << "the suite still ran 20 s after its launcher was killed";
    run.finish();
    EXPECT_TRUE(WIFSIGNALED(run.status));
}

#endif

}  // namespace
}  // namespace kelvra::testing

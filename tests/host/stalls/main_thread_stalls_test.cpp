// kelvrapro started headless against the development backend with its stall log on, on the real
// clock: once a screen's first frame is drawn, no main-queue task may hold the main thread for 50 ms
// or more. The walk: the home, a spot, the map, the search screen with a text typed, the add-report
// form. Each screen's longest task after its first frame is printed, so a run also reports how close
// it came. The program's own start (before the first frame) is not judged here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "devbackend_fixture.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

#ifdef KELVRAPRO_PATH

constexpr double kLongestAllowedMilliseconds = 50;

struct Stall {
    std::string name;
    double milliseconds = 0;
};

// The tasks the stall log wrote after the "first frame drawn" line (none when there is no such line).
std::vector<Stall> stallsAfterFirstFrame(const std::filesystem::path& errorLog) {
    std::ifstream in(errorLog);
    static const std::regex line("main-queue task (.*) took ([0-9.]+) ms");
    std::vector<Stall> stalls;
    bool drawn = false;
    for (std::string text; std::getline(in, text);) {
        if (text.find("kelvrapro: first frame drawn") != std::string::npos) {
            drawn = true;
            continue;
        }
        std::smatch match;
        if (drawn && std::regex_search(text, match, line)) stalls.push_back({match[1], std::stod(match[2])});
    }
    return stalls;
}

// Runs kelvrapro headless with `args` and its stall log on; returns its exit status.
int runWithStallLog(const std::vector<std::string>& args, const std::filesystem::path& home,
                    const std::string& backendURL, const std::filesystem::path& errorLog) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("KELVRA_HOME", home.c_str(), 1);
        ::setenv("KELVRA_BACKEND_URL", backendURL.c_str(), 1);
        ::setenv("KELVRA_FIRST_RUN_DONE", "1", 1);
        ::setenv("KELVRA_MAIN_STALL_LOG", "1", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int fd = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) ::dup2(fd, 2);
        std::vector<char*> argv{const_cast<char*>(KELVRAPRO_PATH), const_cast<char*>("--no-single-instance")};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KELVRAPRO_PATH, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(MainThreadStalls, NoTaskHoldsADrawnScreenFor50Milliseconds) {
    struct Screen {
        const char* name;
        std::vector<std::string> args;  // after --screenshot FILE
    };
    const std::vector<Screen> walk = {
        {"home", {}},
        {"spot", {"kelvraapp://open?action=openSpot&spotID=1"}},
        {"map", {"kelvraapp://open?action=map&lat=36.01&lon=-5.60&zoom=9"}},
        {"search typing", {"--catalogue", "search:kite"}},
        {"add-report form", {"--catalogue", "add-report"}},
    };
    testing::DevBackendProcess backend;
    testing::TempDir dir{"kelvra-stalls"};
    for (const Screen& screen : walk) {
        SCOPED_TRACE(screen.name);
        const auto home = dir.path() / (std::string(screen.name) + "-home");
        std::filesystem::create_directories(home);
        const auto errorLog = dir.path() / (std::string(screen.name) + ".log");
        std::vector<std::string> args = {"--screenshot", (dir.path() / "screen.png").string()};
        args.insert(args.end(), screen.args.begin(), screen.args.end());
        ASSERT_EQ(runWithStallLog(args, home, backend.baseURL(), errorLog), 0);
        const auto stalls = stallsAfterFirstFrame(errorLog);
        std::optional<Stall> longest;
        for (const Stall& stall : stalls) {
            if (!longest || stall.milliseconds > longest->milliseconds) longest = stall;
            EXPECT_LT(stall.milliseconds, kLongestAllowedMilliseconds) << stall.name;
        }
        std::printf("[ stalls   ] %s: longest main-queue task after the first frame: %s\n", screen.name,
                    longest ? (std::to_string(longest->milliseconds) + " ms, " + longest->name).c_str()
                            : "none over 16 ms");
    }
}

#endif

}  // namespace
}  // namespace kelvra

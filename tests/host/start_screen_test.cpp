// kelvrapro started headless against the development backend: it shows the side-menu container
// with the home screen, and `--screenshot FILE URL` opens the link before writing the window. A
// second start goes to the instance that is already running: its link opens there, and without
// one the running window comes to the front.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include <QImage>

#include "devbackend_fixture.h"
#include "host/instance_channel.h"
#include "screens.h"
#include "temp_dir.h"

namespace kelvra::host {
namespace {

#ifdef KELVRAPRO_PATH

// How a started kelvrapro runs: headless, or as a windowed instance (the display-less "minimal"
// platform) whose single-instance channel lives in the runtime folder (none: XDG_RUNTIME_DIR
// unset; a headless start uses it too when `sameRuntime`), its standard error going to `errorLog`
// when one is given, in `workDir` when one is given.
struct Launch {
    bool windowed = false;
    std::optional<std::filesystem::path> runtimeDir;
    std::optional<std::filesystem::path> errorLog;
    std::optional<std::filesystem::path> workDir;
    bool sameRuntime = false;
};

// Starts kelvrapro with `args`, its data in `home`, against `backendURL`.
pid_t startProgram(const std::vector<std::string>& args, const std::filesystem::path& home, const std::string& backendURL,
                   const Launch& launch = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("KELVRA_HOME", home.c_str(), 1);
        ::setenv("KELVRA_BACKEND_URL", backendURL.c_str(), 1);
        if (launch.windowed || launch.sameRuntime) {
            if (launch.runtimeDir) {
                ::setenv("XDG_RUNTIME_DIR", launch.runtimeDir->c_str(), 1);
            } else {
                ::unsetenv("XDG_RUNTIME_DIR");
            }
        }
        if (launch.windowed) {
            ::setenv("QT_QPA_PLATFORM", "minimal", 1);
            ::setenv("DISPLAY", ":kelvra-test", 1);
        } else {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);  // no display, whatever DISPLAY says
        }
        if (launch.workDir && ::chdir(launch.workDir->c_str()) != 0) ::_exit(126);
        if (launch.errorLog) {
            const int fd = ::open(launch.errorLog->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) ::dup2(fd, 2);
        }
        std::vector<char*> argv{const_cast<char*>(KELVRAPRO_PATH)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KELVRAPRO_PATH, argv.data());
        ::_exit(127);
    }
    return pid;
}

int waitForProgram(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a start that should hand over and end; one that stays (a second window) is ended after
// 10 s and answers -1.
int runHandingOver(const std::vector<std::string>& args, const std::filesystem::path& home, const std::string& backendURL,
                   const Launch& launch) {
    const pid_t pid = startProgram(args, home, backendURL, launch);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs kelvrapro with `args`, its data in `home`, against `backendURL`; returns its exit status.
int runProgram(const std::vector<std::string>& args, const std::filesystem::path& home, const std::string& backendURL,
               const Launch& launch = {}) {
    return waitForProgram(startProgram(args, home, backendURL, launch));
}

// Polls `done` every 100 ms for up to `seconds`.
bool eventually(const std::function<bool()>& done, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An installation that has run before and closed its first-run tutorial, which would otherwise
// cover every screen these tests look at.
class StartScreen : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(home / "user_defaults.json") << R"({"KLVTutorialDidCloseKey": true})";
    }

    kelvra::testing::DevBackendProcess backend;
    kelvra::testing::TempDir home;
};

// The same installation after its first start, which stored the synchronised spots and stations
// and wrote the window to "first.png". The suite starts it once, against a backend of its own;
// each test then runs in a copy of its data folder, so that what one test opens never shows in
// another's.
class AfterTheFirstStart : public ::testing::Test {
protected:
    struct FirstStart {
        kelvra::testing::DevBackendProcess backend;
        kelvra::testing::TempDir home;
        int status = -1;
    };

    static void SetUpTestSuite() {
        first = new FirstStart;
        std::ofstream(first->home / "user_defaults.json") << R"({"KLVTutorialDidCloseKey": true})";
        first->status =
            runProgram({"--screenshot", (first->home / "first.png").string()}, first->home.path(), first->backend.baseURL());
    }
    static void TearDownTestSuite() {
        delete first;
        first = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(first->status, 0) << "the first start";
        std::filesystem::copy(first->home.path(), home.path(), std::filesystem::copy_options::recursive);
    }

    static std::string backendURL() { return first->backend.baseURL(); }

    static inline FirstStart* first = nullptr;
    kelvra::testing::TempDir home;
};

TEST_F(AfterTheFirstStart, ShowsTheHomeScreenInTheSideMenuContainer) {
    const auto png = readFile(home / "first.png");
    QImage image;
    ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(image.size(), QSize(750, 1624));
    // The home screen's dark background, not an empty white window.
    EXPECT_LT(qGray(image.pixel(375, 1200)), 128);
    kelvra::testing::saveScreen("start.png", png);
}

// Screens that never settle (the map's wind animation, a load tried again every few seconds)
// still have their picture written within 20 s.
TEST_F(StartScreen, APictureOfAScreenThatNeverSettlesIsWrittenWithin20Seconds) {
    // A bound on the real clock holds only on a machine that is not busy with other tests: the
    // suite runs this one alone (host.unsettled_screenshot_within_20s, which sets the variable).
    if (std::getenv("KELVRA_TIMED_ALONE") == nullptr) GTEST_SKIP() << "runs alone as host.unsettled_screenshot_within_20s";
    const std::vector<std::vector<std::string>> starts = {
        {"kelvraapp://open?action=map"},
        {"--catalogue", "add-report:from-home-map"},
    };
    for (const auto& start : starts) {
        const auto out = home / "unsettled.png";
        std::filesystem::remove(out);
        std::vector<std::string> args = {"--no-single-instance", "--screenshot", out.string()};
        args.insert(args.end(), start.begin(), start.end());
        const auto began = std::chrono::steady_clock::now();
        const pid_t pid = startProgram(args, home.path(), backend.baseURL());
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() - began < std::chrono::seconds(60)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (seconds >= 60) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        EXPECT_LT(seconds, 20.0) << start.back();
        EXPECT_TRUE(std::filesystem::exists(out)) << start.back();
    }
}

TEST_F(AfterTheFirstStart, OpensALinkBeforeWritingTheWindow) {
    const auto plain = home / "first.png";
    const auto linked = home / "spot.png";
    ASSERT_EQ(runProgram({"--screenshot", linked.string(), "kelvraapp://open?action=openSpot&spotID=42"}, home.path(),
                         backendURL()),
              0);
    const auto png = readFile(linked);
    EXPECT_NE(png, readFile(plain)) << "the spot screen was pushed over the home screen";
    kelvra::testing::saveScreen("start-open-spot.png", png);
}

TEST_F(AfterTheFirstStart, ASpotShortcutOpensTheWholeSpotScreen) {
    // The shortcut opens a spot that the first start stored.
    const auto linked = home / "link.png";
    const auto shortcut = home / "shortcut.png";
    ASSERT_EQ(runProgram({"--screenshot", linked.string(), "kelvraapp://open?action=openSpot&spotID=1"}, home.path(),
                         backendURL()),
              0);
    ASSERT_EQ(runProgram({"--screenshot", shortcut.string(), "--activity",
                          R"({"activityType":"com.kelvrapro.desktop.spotShortcut","userInfo":{"spotID":"1"}})"},
                         home.path(), backendURL()),
              0);
    QImage spot, forecast;
    const auto png = readFile(shortcut);
    const auto linkPng = readFile(linked);
    ASSERT_TRUE(spot.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    ASSERT_TRUE(forecast.loadFromData(linkPng.data(), static_cast<int>(linkPng.size()), "PNG"));
    // The middle dot of the more button at the right of the bar: only the spot screen has it; the
    // link pushed the forecast module's screen alone. Both show the forecast below.
    EXPECT_GT(qGray(spot.pixel(700, 131)), 160);
    EXPECT_LT(qGray(forecast.pixel(700, 131)), 128);
    kelvra::testing::saveScreen("spot.png", png);
    kelvra::testing::saveScreen("spot-link.png", linkPng);
}

// The share of the window's middle band that the station chart's filled average line covers
// (blue well above red); the screen's background and its banner have none of it.
double chartFillShare(const QImage& image) {
    int filled = 0, samples = 0;
    for (int y = 400; y < 1400; y += 10) {
        for (int x = 0; x < image.width(); x += 10, ++samples) {
            const QRgb p = image.pixel(x, y);
            if (qBlue(p) - qRed(p) > 80) ++filled;
        }
    }
    return samples ? static_cast<double>(filled) / samples : 0;
}

TEST_F(AfterTheFirstStart, AStationLinkShowsItsChartAndOneWithoutReadingsSaysSo) {
    // The links show the names and zones of the stations that the first start stored.
    const auto readings = home / "station.png";
    const auto none = home / "silent.png";
    ASSERT_EQ(runProgram({"--screenshot", readings.string(), "kelvraapp://open?action=openMeteoStation&meteoID=1"},
                         home.path(), backendURL()),
              0);
    ASSERT_EQ(runProgram({"--screenshot", none.string(), "kelvraapp://open?action=openMeteoStation&meteoID=3"},
                         home.path(), backendURL()),
              0);
    const auto png = readFile(readings);
    const auto nonePng = readFile(none);
    QImage station, silent;
    ASSERT_TRUE(station.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    ASSERT_TRUE(silent.loadFromData(nonePng.data(), static_cast<int>(nonePng.size()), "PNG"));
    // How much the fill covers follows the backend's weather of the hour (light wind fills a fifth
    // of the band); a drawn chart covers well over a twentieth, a missing one none.
    EXPECT_GT(chartFillShare(station), 0.05) << "the 24 hours of station 1 fill the chart";
    EXPECT_LT(chartFillShare(silent), 0.01) << "station 3 sends no readings: no chart, the no-data banner";
    kelvra::testing::saveScreen("station.png", png);
}

// Whether an instance listens at `socket` (a socket left by one that was killed does not count).
bool listensAt(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socket.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One window per user, whether the session has a runtime folder or not (then the channel lives in
// "/tmp/runtime-UID", the folder the program takes as its runtime folder).
TEST_F(StartScreen, ASecondStartGoesToTheRunningInstance) {
    const auto runtime = home / "run";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    for (const std::optional<std::filesystem::path>& runtimeDir : {std::optional(runtime), std::optional<std::filesystem::path>()}) {
        SCOPED_TRACE(runtimeDir ? "XDG_RUNTIME_DIR set" : "XDG_RUNTIME_DIR unset");
        const auto socket = instanceSocketPath(runtimeDir ? runtimeDir->c_str() : nullptr, ::getuid());
        if (!runtimeDir && listensAt(socket)) {
            GTEST_SKIP() << "another kelvrapro of this user runs without a runtime folder";
        }
        // Each round starts from a data folder of its own: one that the other round filled would
        // already hold spot 1's forecast, and its screen would then open without asking for it.
        const auto data = home / (runtimeDir ? "data-runtime" : "data-no-runtime");
        std::filesystem::create_directories(data);
        std::filesystem::copy_file(home / "user_defaults.json", data / "user_defaults.json");
        const auto log = home / "first.log";
        // With none running, a start opens its window and listens.
        const pid_t instance = startProgram({}, data, backend.baseURL(), Launch{true, runtimeDir, log});
        struct Stop {
            pid_t pid;
            ~Stop() {
                ::kill(pid, SIGTERM);
                waitForProgram(pid);
            }
        } stop{instance};
        ASSERT_TRUE(eventually([&] { return listensAt(socket); })) << socket;

        // A plain second start brings the first to the front and ends.
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(runHandingOver({}, data, backend.baseURL(), Launch{true, runtimeDir}), 0);
        RecordProperty("plain_second_start_ms",
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()));
        EXPECT_TRUE(eventually([&] { return readText(log).find("kelvrapro: activated by another start") != std::string::npos; }));

        // A link goes there too: the forecast of spot 1 is asked for only once its screen is open.
        httplib::Client client(backend.host(), backend.port());
        client.Delete("/_devbackend/requests");
        auto askedForSpotForecast = [&](const std::string& spotID) {
            auto answer = client.Get("/_devbackend/requests");
            return answer && answer->status == 200 &&
                   answer->body.find(R"(\"spot_id\":\")" + spotID + R"(\")") != std::string::npos;
        };
        EXPECT_FALSE(askedForSpotForecast("1"));
        EXPECT_EQ(runHandingOver({"kelvraapp://open?action=openSpot&spotID=1"}, data, backend.baseURL(),
                                 Launch{true, runtimeDir}),
                  0);
        EXPECT_TRUE(eventually([&] { return askedForSpotForecast("1"); }));

        // So does one started without a display: it renders nothing of its own, writes nothing in
        // its working folder and leaves the running window's socket in place.
        const auto workDir = home / "elsewhere";
        std::filesystem::create_directories(workDir);
        EXPECT_EQ(runHandingOver({"kelvraapp://open?action=openSpot&spotID=2"}, data, backend.baseURL(),
                                 Launch{false, runtimeDir, std::nullopt, workDir, true}),
                  0);
        EXPECT_TRUE(eventually([&] { return askedForSpotForecast("2"); }));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(workDir)) {
            ADD_FAILURE() << "written in the working folder: " << entry.path();
        }
        EXPECT_TRUE(listensAt(socket));
        EXPECT_EQ(::waitpid(instance, nullptr, WNOHANG), 0) << "the running instance is still there";
    }
}

#endif

}  // namespace
}  // namespace kelvra::host

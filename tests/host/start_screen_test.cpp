// kelvrapro started headless against the development backend: it shows the side-menu container
// with the home screen, and `--screenshot FILE URL` opens the link before writing the window.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <QImage>

#include "devbackend_fixture.h"
#include "screens.h"
#include "temp_dir.h"

namespace kelvra::host {
namespace {

#ifdef KELVRAPRO_PATH

// Runs kelvrapro with `args`, its data in `home`, against `backendURL`; returns its exit status.
int runProgram(const std::vector<std::string>& args, const std::filesystem::path& home, const std::string& backendURL) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("KELVRA_HOME", home.c_str(), 1);
        ::setenv("KELVRA_BACKEND_URL", backendURL.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char*> argv{const_cast<char*>(KELVRAPRO_PATH)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KELVRAPRO_PATH, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StartScreen : public ::testing::Test {
protected:
    kelvra::testing::DevBackendProcess backend;
    kelvra::testing::TempDir home;
};

TEST_F(StartScreen, ShowsTheHomeScreenInTheSideMenuContainer) {
    const auto out = home / "start.png";
    ASSERT_EQ(runProgram({"--screenshot", out.string()}, home.path(), backend.baseURL()), 0);
    const auto png = readFile(out);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(image.size(), QSize(750, 1624));
    // The home screen's dark background, not an empty white window.
    EXPECT_LT(qGray(image.pixel(375, 1200)), 128);
    kelvra::testing::saveScreen("start.png", png);
}

TEST_F(StartScreen, OpensALinkBeforeWritingTheWindow) {
    const auto plain = home / "plain.png";
    const auto linked = home / "spot.png";
    ASSERT_EQ(runProgram({"--screenshot", plain.string()}, home.path(), backend.baseURL()), 0);
    ASSERT_EQ(runProgram({"--screenshot", linked.string(), "kelvraapp://open?action=openSpot&spotID=42"}, home.path(),
                         backend.baseURL()),
              0);
    const auto png = readFile(linked);
    EXPECT_NE(png, readFile(plain)) << "the spot screen was pushed over the home screen";
    kelvra::testing::saveScreen("start-open-spot.png", png);
}

#endif

}  // namespace
}  // namespace kelvra::host

/*
 * Checks where the program looks for its files: the writable data directory, chosen from
 * environment values, and the read-only resources directory, chosen from an override or a list of
 * candidates. The choosing functions take their inputs as arguments, so precedence is tested
 * without touching the environment. The tests that need real directories work inside a temporary
 * one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/foundation/build_info.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

TEST(Paths, DataDirectoryFollowsKelvraHomeThenXdgThenHome) {
    struct Case {
        const char* kelvraHome;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A null pointer stands for an unset variable, and an empty KELVRA_HOME is treated the same
    // way. That variable names the directory itself, while the other two get the application's own
    // subdirectory added.
    const Case cases[] = {
        {"/srv/k", "/x", "/home/u", "/srv/k"},
        {"", "/x", "/home/u", "/x/kelvrapro"},
        {nullptr, "relative/x", "/home/u", "/home/u/.local/share/kelvrapro"},  // XDG wants absolute
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/kelvrapro"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Paths::resolveDataDirectory(c.kelvraHome, c.xdg, c.home), std::filesystem::path(c.expected))
            << (c.kelvraHome ? c.kelvraHome : "null") << " " << (c.xdg ? c.xdg : "null");
    }
}

TEST(Paths, DirectoriesAreMadeBelowTheDataDirectory) {
    testing::TempDir home;
    // Changes the environment of the whole process, so it is unset again at the end to keep later
    // tests from using a deleted directory.
    setenv("KELVRA_HOME", (home.path() / "data").c_str(), 1);
    EXPECT_EQ(Paths::dataDirectory(), home.path() / "data");
    // Asking for each of these directories is what creates it; the test makes none of them itself.
    for (const auto& dir : {Paths::documentsDirectory(), Paths::cachesDirectory(), Paths::temporaryDirectory()}) {
        EXPECT_EQ(dir.parent_path(), home.path() / "data");
        EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
    }
    EXPECT_GT(Paths::freeBytes(home.path()).value_or(0), 0u);
    // A failed query gives no value, which keeps it distinct from a full disk with 0 bytes free.
    EXPECT_FALSE(Paths::freeBytes(home.path() / "missing" / "deeper").has_value());
    unsetenv("KELVRA_HOME");
}

TEST(Bundle, ResourcesComeFromTheOverrideOrTheFirstExistingCandidate) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "installed");
    const std::vector<std::filesystem::path> candidates{dir / "next-to-binary", dir / "installed", dir / "source"};
    // The override wins over an existing candidate, and the test never creates it.
    EXPECT_EQ(Bundle::resolveResourcesDirectory("/opt/res", candidates), "/opt/res");
    EXPECT_EQ(Bundle::resolveResourcesDirectory(nullptr, candidates), dir / "installed");
    // An empty override counts as none, and when no candidate exists the result is still a path
    // from the list, not an empty one.
    EXPECT_EQ(Bundle::resolveResourcesDirectory("", {dir / "none"}), dir / "none");

    // The temporary stream closes at the end of the statement, so the file is complete before the
    // lookups.
    std::ofstream(dir / "installed" / "app_config.json") << "{}";
    Bundle bundle("1.0.0", "1", "id", dir / "installed");
    EXPECT_EQ(bundle.pathForResource("app_config.json"), dir / "installed" / "app_config.json");
    EXPECT_TRUE(bundle.pathForResource("missing.json").empty());
    // This path leads to a file that exists; it is refused for its form, since a resource name may
    // not climb out of the directory. The full path below is refused likewise.
    EXPECT_TRUE(bundle.pathForResource("../installed/app_config.json").empty());
    EXPECT_TRUE(bundle.pathForResource(dir / "installed" / "app_config.json").empty());
}

TEST(Bundle, MainBundleCarriesTheBuildVersion) {
    const auto& main = Bundle::main();
    EXPECT_EQ(main.shortVersion(), build::kVersion);
    EXPECT_FALSE(main.build().empty());
    EXPECT_FALSE(main.identifier().empty());
    EXPECT_FALSE(main.resourcesDirectory().empty());
}

}  // namespace
}  // namespace kelvra

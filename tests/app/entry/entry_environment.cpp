// The program's data goes to a folder of this test process, and the backend address to a closed
// loopback port, before anything reads them. The folder goes when the process ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {
struct EntryTestHome {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kelvra-entry-test-" + std::to_string(::getpid()));

    EntryTestHome() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        ::setenv("KELVRA_HOME", path.c_str(), 1);
        ::setenv("KELVRA_BACKEND_URL", "http://127.0.0.1:9", 1);
    }
    ~EntryTestHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
const EntryTestHome entryTestHome;
}  // namespace

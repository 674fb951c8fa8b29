// The program's data goes to a folder of this test process, and the backend address to a closed
// loopback port, before anything reads them.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {
const bool environmentSet = [] {
    const auto home = std::filesystem::temp_directory_path() / ("kelvra-entry-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    ::setenv("KELVRA_HOME", home.c_str(), 1);
    ::setenv("KELVRA_BACKEND_URL", "http://127.0.0.1:9", 1);
    return true;
}();
}  // namespace

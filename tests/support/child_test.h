#pragma once
// A test that needs a program to die mid-way (killed, as a user's program may be) runs a copy of
// its own test program as a child, limited to one test that plays the dying program:
//
//     const pid_t child = kelvra::testing::startChildTest("DownloadChild.Run", {"CHILD_URL=" + url}, dir / "child.log");
//     ... ::kill(child, SIGKILL); ::waitpid(child, &status, 0);
//
// The child gets this process's environment plus `environment` ("NAME=value"), writes its standard
// output to `log`, and is killed when the thread that started it ends.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvra::testing {

// The child's pid, or -1 when it could not be started.
pid_t startChildTest(const std::string& filter, const std::vector<std::string>& environment,
                     const std::filesystem::path& log);

}  // namespace kelvra::testing

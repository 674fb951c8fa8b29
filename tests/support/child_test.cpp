/*
 * Forks a copy of the running test binary, found through /proc/self/exe, and execs it with a
 * filter naming the test to run. The strings and pointer arrays are built before the fork, so the
 * child makes only system calls until the exec.
 */
#include "child_test.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

extern char** environ;

namespace kelvra::testing {

pid_t startChildTest(const std::string& filter, const std::vector<std::string>& environment,
                     const std::filesystem::path& log) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    // Filled once env is complete, since growing env could move the strings these pointers refer
    // to.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string only = "--gtest_filter=" + filter;
    char* argv[] = {exe.data(), only.data(), nullptr};
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (out >= 0) ::dup2(out, STDOUT_FILENO);
        ::execve(exe.c_str(), argv, envp.data());
        ::_exit(127);
    }
    if (out >= 0) ::close(out);
    return pid;
}

}  // namespace kelvra::testing

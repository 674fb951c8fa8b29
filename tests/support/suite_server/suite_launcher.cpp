// kelvra_test_launcher PROGRAM ARGS...: runs a test program's suite as if PROGRAM ARGS ran, for
// CTest, which starts one process per suite. Loading a test program (the toolkit and some eighty
// libraries) costs far more than most suites take, so the program loads once per test run and
// forks a process per suite: the launcher finds the program's suite server (one per program file,
// working directory, environment and test run), starts it when there is none, hands it its
// standard streams, arguments and environment, and exits as the suite's process did (with its
// status, or by its signal). The suite's process starts from the program as it stood before main
// ran, so it sees what a process of its own would. When the server cannot be reached or cannot
// fork, the launcher runs the program itself.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "suite_wire.h"

extern char** environ;

namespace {

using kelvra::testing::suites::kSuiteServerVariable;

std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ULL;
    return hash;
}

// The abstract socket address of the server for this program file, folder, environment and run.
sockaddr_un serverAddress(const struct stat& program, const std::string& directory, const std::vector<std::string>& environment,
                          socklen_t& length) {
    std::uint64_t hash = 14695981039346656037ULL;
    const long long identity[] = {static_cast<long long>(program.st_dev), static_cast<long long>(program.st_ino),
                                  static_cast<long long>(program.st_mtim.tv_sec), program.st_mtim.tv_nsec,
                                  static_cast<long long>(program.st_size), static_cast<long long>(::getppid())};
    hash = fnv1a(hash, identity, sizeof identity);
    hash = fnv1a(hash, directory.c_str(), directory.size() + 1);
    for (const auto& variable : environment) hash = fnv1a(hash, variable.c_str(), variable.size() + 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int written = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "kelvra-suites-%u-%016llx",
                                      static_cast<unsigned>(::getuid()), static_cast<unsigned long long>(hash));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(written));
    return address;
}

// A connection to a server of this user at `address`, or -1.
int connectTo(const sockaddr_un& address, socklen_t length) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Starts the server on the listening socket `listener`, detached from this process and from the
// test run's output (the run waits for its output to close), to end with this launcher's parent.
void startServer(const char* program, int listener) {
    const std::string value = "3 " + std::to_string(::getppid());
    const pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid == 0) {
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        // The socket becomes fd 3, inherited; everything else is closed or /dev/null.
        const int moved = ::fcntl(listener, F_DUPFD_CLOEXEC, 10);
        if (moved < 0 || ::dup2(moved, 3) != 3 || ::fcntl(3, F_SETFD, 0) != 0) ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0) ::_exit(127);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        ::close_range(4, ~0U, 0);
        ::setenv(kSuiteServerVariable, value.c_str(), 1);
        char* const argv[] = {const_cast<char*>(program), nullptr};
        ::execv(program, argv);
        ::_exit(127);
    }
    ::waitpid(pid, nullptr, 0);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readInt(int fd, std::int32_t& value) {
    return kelvra::testing::suites::readAll(fd, reinterpret_cast<char*>(&value), sizeof value);
}

// Sends the request; false when the server took none of it.
bool sendRequest(int fd, const std::string& body) {
    kelvra::testing::suites::StreamsMessage opening;
    opening.size = static_cast<std::uint32_t>(body.size());
    msghdr& message = opening.message;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(3 * sizeof(int));
    const int streams[3] = {0, 1, 2};
    std::memcpy(CMSG_DATA(header), streams, sizeof streams);
    ssize_t sent;
    do {
        sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof opening.size) && writeAll(fd, body.data(), body.size());
}

// Runs the suite through the program's server; false when it did not start there.
bool runThroughServer(const char* program, const std::vector<std::string>& arguments, int& status) {
    struct stat file {};
    if (::stat(program, &file) != 0) return false;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return false;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    socklen_t length = 0;
    const sockaddr_un address = serverAddress(file, cwd, environment, length);

    int fd = connectTo(address, length);
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // None listens: this launcher binds the address and hands the socket to a new server, so that
        // the connection below waits in its backlog. Another launcher may be a step ahead (the
        // address is taken): its server listens a moment later.
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0) return false;
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0 && ::listen(listener, 128) == 0) {
            startServer(program, listener);
            ::close(listener);
            fd = connectTo(address, length);
            break;
        }
        ::close(listener);
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
        fd = connectTo(address, length);
    }
    if (fd < 0) return false;

    std::int32_t pid = 0;
    if (!sendRequest(fd, kelvra::testing::suites::encodeRequest(cwd, arguments, environment)) || !readInt(fd, pid)) {
        ::close(fd);
        return false;
    }
    std::int32_t result = 0;
    if (!readInt(fd, result)) {
        std::fprintf(stderr, "kelvra_test_launcher: the suite server of %s ended while the suite ran (pid %d)\n", program,
                     static_cast<int>(pid));
        result = 1 << 8;  // exited with 1
    }
    ::close(fd);
    status = result;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvra_test_launcher PROGRAM [ARGS...]\n");
        return 2;
    }
    std::vector<std::string> arguments(argv + 1, argv + argc);
    int status = 0;
    if (runThroughServer(argv[1], arguments, status)) {
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) {
            // End as the suite did, so that the run reports the same crash.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            ::signal(WTERMSIG(status), SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, WTERMSIG(status));
            ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
            ::raise(WTERMSIG(status));
            return 128 + WTERMSIG(status);
        }
        return 1;
    }
    ::execv(argv[1], argv + 1);
    std::fprintf(stderr, "kelvra_test_launcher: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}

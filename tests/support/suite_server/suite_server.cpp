#include "suite_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "suite_wire.h"

extern char** environ;

namespace kelvra::testing {
namespace {

using suites::kSuiteServerVariable;

// An idle server (no suite running, none asked for) ends after this long.
constexpr int kIdleMilliseconds = 30'000;

int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// What the program's static initialisers did to the environment it was started with: a process
// of its own started with the request's environment would have done the same.
std::vector<std::string> environmentSetBeforeMain() {
    std::ifstream in("/proc/self/environ", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::set<std::string> started;
    for (std::size_t at = 0; at < text.size();) {
        auto end = text.find('\0', at);
        if (end == std::string::npos) end = text.size();
        started.emplace(text, at, end - at);
        at = end + 1;
    }
    std::vector<std::string> set;
    for (char** e = environ; *e; ++e) {
        if (!started.count(*e)) set.emplace_back(*e);
    }
    return set;
}

// Whether what ran before main left this process as a fresh one would be at main: one thread, and
// no descriptor open but the standard streams and the server's socket. A thread would be missing
// from every forked process and an open file or socket shared by all of them: such a program's
// suites run in processes of their own.
bool forkable(int listener) {
    std::error_code error;
    std::size_t threads = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        (void)entry;
        ++threads;
    }
    if (error || threads != 1) return false;
    const int listing = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* fds = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!fds) return false;
    bool clean = true;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != listener && fd != listing) clean = false;
    }
    ::closedir(fds);
    return clean;
}

void putVariable(const std::string& variable) {
    const auto equals = variable.find('=');
    if (equals == std::string::npos || equals == 0) return;
    ::setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
}

// Reads a request from `fd`: the launcher's standard streams into `streams` (owned by the caller
// when true is returned) and the request itself.
bool receiveRequest(int fd, int (&streams)[3], suites::Request& request) {
    suites::StreamsMessage opening;
    msghdr& message = opening.message;
    const std::uint32_t& size = opening.size;
    ssize_t got;
    do {
        got = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    } while (got < 0 && errno == EINTR);
    const cmsghdr* header = got > 0 ? CMSG_FIRSTHDR(&message) : nullptr;
    if (!header || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS ||
        header->cmsg_len != CMSG_LEN(3 * sizeof(int))) {
        return false;  // a descriptor passed in a message of another shape is closed with the process's exit
    }
    std::memcpy(streams, CMSG_DATA(header), sizeof streams);
    std::string body(size, '\0');
    if (got != static_cast<ssize_t>(sizeof size) || (message.msg_flags & MSG_CTRUNC) || size > (16u << 20) ||
        !suites::readAll(fd, body.data(), body.size()) || !suites::decodeRequest(body, request)) {
        for (const int stream : streams) ::close(stream);
        return false;
    }
    return true;
}

struct Running {
    pid_t pid;
    int exited;  // pidfd, readable once the process ended
    int client;
};

void sendInt(int fd, std::int32_t value) {
    (void)::send(fd, &value, sizeof value, MSG_NOSIGNAL);
}

// In the forked process: takes the request's streams, folder, environment and arguments.
void becomeSuite(const suites::Request& request, const int (&streams)[3], const std::vector<std::string>& setBeforeMain,
                 int& argc, char**& argv) {
    ::setpgid(0, 0);  // the server ends the whole group when the launcher goes
    for (int fd = 0; fd < 3; ++fd) {
        if (::dup2(streams[fd], fd) < 0) ::_exit(127);
    }
    for (const int stream : streams) {
        if (stream > 2) ::close(stream);
    }
    if (::chdir(request.directory.c_str()) != 0) {
        std::fprintf(stderr, "suite server: cannot enter %s: %s\n", request.directory.c_str(), std::strerror(errno));
        ::_exit(127);
    }
    ::clearenv();
    for (const auto& variable : request.environment) putVariable(variable);
    for (const auto& variable : setBeforeMain) putVariable(variable);
    // The arguments live as long as the process.
    auto* kept = new std::vector<std::string>(request.arguments);
    auto* pointers = new std::vector<char*>;
    for (auto& argument : *kept) pointers->push_back(argument.data());
    pointers->push_back(nullptr);
    argc = static_cast<int>(kept->size());
    argv = pointers->data();
}

}  // namespace

void serveSuitesIfAsked(int& argc, char**& argv) {
    const char* asked = std::getenv(kSuiteServerVariable);
    if (!asked) return;
    int listener = -1;
    long owner = 0;
    if (std::sscanf(asked, "%d %ld", &listener, &owner) != 2 || listener < 0) {
        std::fprintf(stderr, "suite server: %s is not \"FD PID\"\n", kSuiteServerVariable);
        std::exit(2);
    }
    ::unsetenv(kSuiteServerVariable);
    const std::vector<std::string> setBeforeMain = environmentSetBeforeMain();
    ::fcntl(listener, F_SETFD, FD_CLOEXEC);
    const bool serving = forkable(listener);
    // The server ends with the test run that started it.
    const int ownerEnded = owner > 1 ? pidfdOpen(static_cast<pid_t>(owner)) : -1;

    std::vector<Running> running;
    for (;;) {
        std::vector<pollfd> watched{{listener, POLLIN, 0}, {ownerEnded, POLLIN, 0}};
        for (const auto& suite : running) {
            watched.push_back({suite.exited, POLLIN, 0});
            watched.push_back({suite.client, POLLIN, 0});  // readable only at its end: the launcher went
        }
        const int ready = ::poll(watched.data(), watched.size(), running.empty() ? kIdleMilliseconds : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || watched[1].revents) {
            for (const auto& suite : running) ::kill(-suite.pid, SIGKILL);
            ::_exit(0);
        }
        for (std::size_t i = 0; i < running.size();) {
            const auto& exited = watched[2 + 2 * i];
            const auto& client = watched[3 + 2 * i];
            if (exited.revents) {
                int status = 0;
                while (::waitpid(running[i].pid, &status, 0) < 0 && errno == EINTR) {
                }
                sendInt(running[i].client, status);
                ::close(running[i].client);
                ::close(running[i].exited);
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
                watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(2 + 2 * i), watched.begin() + static_cast<std::ptrdiff_t>(4 + 2 * i));
                continue;
            }
            if (client.revents) {
                // The launcher was ended (the run's time limit): so is its suite, with what it started.
                ::kill(-running[i].pid, SIGKILL);
                ::kill(running[i].pid, SIGKILL);
            }
            ++i;
        }
        if (!watched[0].revents) continue;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        if (!serving) {
            ::close(connection);  // the launcher runs the program itself
            continue;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        const timeval patience{5, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        int streams[3] = {-1, -1, -1};
        suites::Request request;
        if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid() ||
            !receiveRequest(connection, streams, request)) {
            ::close(connection);
            continue;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(listener);
            if (ownerEnded >= 0) ::close(ownerEnded);
            for (const auto& suite : running) {
                ::close(suite.exited);
                ::close(suite.client);
            }
            ::close(connection);
            becomeSuite(request, streams, setBeforeMain, argc, argv);
            return;
        }
        for (const int stream : streams) ::close(stream);
        const int exited = pid > 0 ? pidfdOpen(pid) : -1;
        if (exited < 0) {
            // Without a way to wait for it, the suite does not run here: the launcher runs it.
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            ::close(connection);
            continue;
        }
        sendInt(connection, pid);
        running.push_back({pid, exited, connection});
    }
}

}  // namespace kelvra::testing

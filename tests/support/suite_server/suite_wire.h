#pragma once
// What the suite launcher and a test program's suite server say to each other over a local socket.
//
// The launcher starts the server (the test program itself, with kSuiteServerVariable set to
// "FD PID": the listening socket it inherits, and the process whose end ends the server) and then
// asks it for each suite. A request is one message that carries the launcher's standard input,
// output and error (as SCM_RIGHTS) and a 32-bit length, followed by that many bytes: strings each
// ended by a NUL, the working directory, the number of arguments in decimal, the arguments, then
// the environment ("NAME=value") to the end. The server answers with the suite process's pid once
// it runs and then with its wait status, each a 32-bit int; it closes the connection without an
// answer when it cannot run the suite, and the launcher then runs the program itself.

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvra::testing::suites {

inline constexpr const char* kSuiteServerVariable = "KELVRA_SUITE_SERVER";

// The message that opens a request: the request's length, with room for the three streams.
struct StreamsMessage {
    std::uint32_t size = 0;
    iovec part{&size, sizeof size};
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
    msghdr message{};

    StreamsMessage() {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    StreamsMessage(const StreamsMessage&) = delete;
    StreamsMessage& operator=(const StreamsMessage&) = delete;
};

// Reads exactly `size` bytes; false at the end of the stream or on an error.
inline bool readAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The body of a request (everything after the length).
inline std::string encodeRequest(const std::string& directory, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment) {
    std::string body;
    const auto put = [&body](const std::string& text) {
        body += text;
        body += '\0';
    };
    put(directory);
    put(std::to_string(arguments.size()));
    for (const auto& argument : arguments) put(argument);
    for (const auto& variable : environment) put(variable);
    return body;
}

struct Request {
    std::string directory;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

// False when the body is not a request (a count that is no number or exceeds what follows).
inline bool decodeRequest(const std::string& body, Request& request) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < body.size();) {
        const auto end = body.find('\0', at);
        if (end == std::string::npos) return false;
        parts.emplace_back(body, at, end - at);
        at = end + 1;
    }
    if (parts.size() < 2 || parts[1].empty() || parts[1].size() > 6) return false;
    std::size_t count = 0;
    for (const char c : parts[1]) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    if (count == 0 || parts.size() < 2 + count) return false;
    request.directory = parts[0];
    request.arguments.assign(parts.begin() + 2, parts.begin() + 2 + static_cast<std::ptrdiff_t>(count));
    request.environment.assign(parts.begin() + 2 + static_cast<std::ptrdiff_t>(count), parts.end());
    return true;
}

}  // namespace kelvra::testing::suites

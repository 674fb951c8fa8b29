/*
 * Parses a request's fault text into a FaultPlan and carries out faults on the reply or its
 * connection. faultSpec fetches the text, parseFaults yields a plan or an error message, and
 * applyResponseFaults alters a completed response. The delay and reset fields are not read by
 * applyResponseFaults; resetConnection is a separate step that finds the request's socket among
 * the process's open descriptors. It relies on Linux's /proc and dup3.
 */
#include "devbackend/faults.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>

namespace kelvra::devbackend {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The whole text must be one number within lo and hi: "12x" fails because parsing stops before the
// end, and a value too large for int fails through the error code.
std::optional<int> wholeNumber(std::string_view text, int lo, int hi) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Address and port of a socket's end, for IPv4 and IPv6.
bool endpoint(int fd, bool peer, std::string& address, int& port) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto* addr = reinterpret_cast<sockaddr*>(&storage);
    // Fails for descriptors that are not sockets and, when asking for the peer, for sockets
    // without a connection, which lets resetConnection try every descriptor.
    if ((peer ? getpeername(fd, addr, &length) : getsockname(fd, addr, &length)) != 0) return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    address = text;
    return true;
}

}  // namespace

// Stops at the first bad item and returns its message instead of a plan. "delay=200,
// status:503,truncate" gives a 200 ms delay, status 503 and a truncated body; empty items are
// skipped, and a repeated delay or status takes the last value.
std::variant<FaultPlan, std::string> parseFaults(std::string_view spec) {
    FaultPlan plan;
    while (!spec.empty()) {
        const auto comma = spec.find(',');
        const std::string_view item = trim(spec.substr(0, comma));
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
        if (item.empty()) continue;
        // Either "=" or ":" may separate name and value. Flags must come without one, so
        // "truncate=1" ends as an unknown fault.
        const auto equals = item.find_first_of("=:");
        const std::string_view name = trim(item.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : trim(item.substr(equals + 1));
        if (name == "delay" && equals != std::string_view::npos) {
            plan.delayMs = wholeNumber(value, 0, 60000);
            // Tests whether a number was parsed, not its value, so "delay=0" is accepted.
            if (!plan.delayMs) return "Bad fault delay: " + std::string(value);
        } else if (name == "status" && equals != std::string_view::npos) {
            plan.status = wholeNumber(value, 100, 599);
            if (!plan.status) return "Bad fault status: " + std::string(value);
        } else if (name == "truncate" && equals == std::string_view::npos) {
            plan.truncate = true;
        } else if (name == "malformed" && equals == std::string_view::npos) {
            plan.malformed = true;
        } else if (name == "reset" && equals == std::string_view::npos) {
            plan.reset = true;
        } else {
            return "Unknown fault: " + std::string(item);
        }
    }
    return plan;
}

std::string faultSpec(const httplib::Request& req) {
    std::string spec = req.get_header_value(kFaultHeader);
    // The query parameter counts only when the header is absent or empty.
    if (spec.empty()) spec = req.get_param_value(kFaultParameter);
    return spec;
}

// The order matters: malforming must come before truncation, which moves the body into a provider
// and leaves res.body empty. With both set, the malformed text is what gets cut.
void applyResponseFaults(const FaultPlan& plan, httplib::Response& res) {
    if (plan.status) res.status = *plan.status;
    if (plan.malformed) {
        // Cut anywhere, a JSON document never closes; '<' can follow no JSON token outside a
        // string, and inside one the string is left open.
        res.body = res.body.substr(0, res.body.size() / 2) + "<<malformed>>";
    }
    if (plan.truncate) {
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        std::string contentType = res.get_header_value("Content-Type");
        if (contentType.empty()) contentType = "application/json";
        res.headers.erase("Content-Type");  // set again with the provider
        // At least one byte is announced so that an empty body also ends short. A body of 101
        // bytes announces 101 and sends 50; an empty one announces 1 and sends none.
        const std::size_t announced = std::max<std::size_t>(body->size(), 1);
        const std::size_t sent = body->size() / 2;
        res.set_content_provider(announced, contentType,
                                 [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset < sent) sink.write(body->data() + offset, sent - offset);
                                     return false;  // stop here: the server closes the connection
                                 });
    }
}

bool resetConnection(const httplib::Request& req) {
    std::error_code ec;
    // If the directory cannot be opened, the error code keeps this from throwing and the loop has
    // no entries, so the result is false.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        const std::string name = entry.path().filename().string();
        if (!wholeNumber(name, 0, 1 << 30)) continue;
        fd = *wholeNumber(name, 0, 1 << 30);
        std::string peerAddress, localAddress;
        int peerPort = -1, localPort = -1;
        if (!endpoint(fd, true, peerAddress, peerPort) || !endpoint(fd, false, localAddress, localPort)) continue;
        // The peer's address and port identify the client's connection; the address is compared as
        // text, so both sides must write it alike.
        if (peerPort != req.remote_port || peerAddress != req.remote_addr) continue;
        // The local port narrows the match further, but only when the request carries one.
        if (req.local_port > 0 && localPort != req.local_port) continue;
        // Linger with a zero timeout makes the close send a reset. The descriptor is then
        // replaced, in one step, by an unconnected socket: the connection closes now, and the
        // number stays taken until the server closes it itself.
        const linger abort{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        const int stand_in = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (stand_in < 0) return false;
        const bool replaced = dup3(stand_in, fd, O_CLOEXEC) == fd;
        // dup3 gave fd its own reference to the new socket, so closing this extra number leaves fd
        // open.
        close(stand_in);
        return replaced;
    }
    return false;
}

}  // namespace kelvra::devbackend

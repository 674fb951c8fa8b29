/*
 * Passes requests between processes of one user over a Unix socket, one JSON message per
 * connection. The sender connects, writes the text, closes its writing side and waits for a
 * receipt. The server's thread accepts, checks the peer's user, reads to the end of the stream,
 * parses, sends the receipt and then calls the handler. Ownership of the socket path rests on a
 * file lock that is taken before the path is replaced and let go after the path is removed.
 */
#include "host/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/json_value.h"

namespace kelvra::host {

namespace {

// Milliseconds a single poll waits: for the next piece of a message on the server, for the receipt
// on the sender.
constexpr int kReadTimeoutMs = 2000;

Error channelError(const std::string& description) { return Error::make("kelvra.instance", 1, description); }

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The terminating zero must fit as well: with Linux's 108 bytes of `sun_path` the longest path
    // has 107.
    if (text.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// A folder on the socket's way: made with mode 0700, or accepted when it is ours and closed to
// others (`closedMask`: the rights others must not have).
Result<void> prepareFolder(const std::filesystem::path& folder, mode_t closedMask) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return channelError("cannot make " + folder.string() + ": " + std::strerror(errno));
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link to a folder is refused too.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return channelError(folder.string() + " is not a folder");
    }
    // Mode 0755 passes a mask of 022 (nothing is left of it) but fails one of 077 (055 is left).
    if (info.st_uid != ::getuid() || (info.st_mode & closedMask) != 0) {
        return channelError(folder.string() + " belongs to another user or is open to others");
    }
    return {};
}

int connectTo(const std::filesystem::path& path) {
    sockaddr_un address{};
    if (!fillAddress(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // send may take only part of the text, so the loop goes on from `done`. MSG_NOSIGNAL turns
        // a peer that has gone into an error return instead of a SIGPIPE that could end the
        // process.
        const auto n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string encodeInstanceMessage(const InstanceMessage& message) {
    nlohmann::json j;
    switch (message.kind) {
        case InstanceMessage::Kind::URL: j = {{"kind", "url"}, {"url", message.url}}; break;
        case InstanceMessage::Kind::Push: j = {{"kind", "push"}, {"payload", message.payload}}; break;
        case InstanceMessage::Kind::Activity: j = {{"kind", "activity"}, {"activity", message.payload}}; break;
        case InstanceMessage::Kind::Activate: j = {{"kind", "activate"}}; break;
    }
    // Bytes that are not valid UTF-8 become replacement characters; the default handler would
    // throw instead.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<InstanceMessage> parseInstanceMessage(std::string_view text) {
    if (text.size() > kMaxInstanceMessageBytes) return channelError("message too long");
    auto parsed = parseJson(text);
    if (!parsed || !parsed->is_object()) return channelError("message is not a JSON object");
    const Json& j = *parsed;
    auto kind = j.find("kind");
    if (kind == j.end() || !kind->is_string()) return channelError("message without a kind");
    InstanceMessage message;
    const auto name = kind->get<std::string>();
    if (name == "activate") {
        message.kind = InstanceMessage::Kind::Activate;
        return message;
    }
    if (name == "url") {
        auto url = j.find("url");
        if (url == j.end() || !url->is_string()) return channelError("url message without a URL");
        message.kind = InstanceMessage::Kind::URL;
        message.url = url->get<std::string>();
        if (message.url.empty() || message.url.size() > kMaxInstanceURLBytes) return channelError("bad URL length");
        // As unsigned char, the bytes of non-ASCII UTF-8 text stay at 0x80 and above; as signed
        // values they would be negative and count as control characters.
        for (unsigned char c : message.url) {
            if (c < 0x20 || c == 0x7f) return channelError("URL with control characters");
        }
        return message;
    }
    // Push and activity share the steps below and differ in the name of the field; null marks an
    // unknown kind.
    const char* field = name == "push" ? "payload" : name == "activity" ? "activity" : nullptr;
    if (!field) return channelError("unknown message kind");
    auto payload = j.find(field);
    if (payload == j.end() || !payload->is_object()) return channelError("message without an object");
    message.kind = name == "push" ? InstanceMessage::Kind::Push : InstanceMessage::Kind::Activity;
    message.payload = *payload;
    return message;
}

std::filesystem::path instanceSocketPath(const char* runtimeDirectory, unsigned uid) {
    // With no runtime folder and uid 1000 the result is /tmp/runtime-1000/kelvrapro/instance.sock.
    const std::filesystem::path runtime = runtimeDirectory && *runtimeDirectory
                                              ? std::filesystem::path(runtimeDirectory)
                                              : std::filesystem::path("/tmp") / ("runtime-" + std::to_string(uid));
    return runtime / "kelvrapro" / "instance.sock";
}

std::filesystem::path defaultInstanceSocketPath() {
    static const std::filesystem::path path = instanceSocketPath(std::getenv("XDG_RUNTIME_DIR"), ::getuid());
    return path;
}

Result<std::unique_ptr<InstanceServer>> InstanceServer::listen(const std::filesystem::path& socketPath,
                                                               Handler handler) {
    // mkdir makes one level at a time, so the runtime folder comes before the program's own.
    // Others may read the upper one, but have no rights at all on the lower one.
    const auto folder = socketPath.parent_path();
    if (auto runtime = prepareFolder(folder.parent_path(), 022); !runtime) return runtime.error();
    if (auto prepared = prepareFolder(folder, 077); !prepared) return prepared.error();
    sockaddr_un address{};
    if (!fillAddress(socketPath, address)) return channelError("socket path too long");
    // The lock decides which instance owns the socket; it goes with the process however it ends.
    const auto lockPath = folder / "instance.lock";
    // O_CLOEXEC keeps the lock from living on in a program this process starts, and O_NOFOLLOW
    // refuses a symbolic link in the lock file's place.
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) return channelError("cannot open " + lockPath.string() + ": " + std::strerror(errno));
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);
        return channelError("another instance is running");
    }
    if (const int other = connectTo(socketPath); other >= 0) {
        // A listener without the lock (an older program): its socket is left alone.
        ::close(other);
        ::close(lockFd);
        return channelError("another instance is running");
    }
    ::unlink(socketPath.c_str());  // a stale socket of an instance that ended
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ::close(lockFd);
        return channelError(std::string("socket: ") + std::strerror(errno));
    }
    // bind creates the socket file with 0777 less the umask: 0777 & ~0177 is 0600. The umask
    // belongs to the whole process, so it is put back right after.
    const mode_t old = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::umask(old);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        // Copied before the closes below, which may change errno.
        const std::string reason = std::strerror(errno);
        ::close(fd);
        ::close(lockFd);
        return channelError("cannot listen at " + socketPath.string() + ": " + reason);
    }
    // The pipe lets the destructor wake the thread's poll, which waits without a time limit.
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        ::close(fd);
        ::unlink(socketPath.c_str());
        ::close(lockFd);
        return channelError("pipe failed");
    }
    return std::unique_ptr<InstanceServer>(
        new InstanceServer(fd, lockFd, wake[0], wake[1], socketPath, std::move(handler)));
}

InstanceServer::InstanceServer(int fd, int lockFd, int wakeRead, int wakeWrite, std::filesystem::path path,
                               Handler handler)
    : fd_(fd),
      lockFd_(lockFd),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite),
      path_(std::move(path)),
      handler_(std::move(handler)) {
    // Started in the body, when the members that run() reads are already set.
    thread_ = std::thread([this] { run(); });
}

// The byte wakes run(), and the join waits for a message in progress, its handler included; only
// then may the descriptors close. This must not run on the channel's own thread, which cannot join
// itself.
InstanceServer::~InstanceServer() {
    const char byte = 1;
    (void)!::write(wakeWrite_, &byte, 1);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
    ::unlink(path_.c_str());  // still ours: the lock is held until here
    ::close(lockFd_);
}

void InstanceServer::run() {
    while (true) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        serve(client);
        ::close(client);
    }
}

void InstanceServer::serve(int client) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    // The user id comes from the kernel, not from anything the sender writes.
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) return;
    std::string text;
    char buffer[4096];
    // The limit is checked before each read, so the text can grow to 65536 + 4096 = 69632 bytes at
    // most; parseInstanceMessage() then refuses what is over the limit.
    while (text.size() <= kMaxInstanceMessageBytes) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, kReadTimeoutMs) <= 0) return;  // too slow: dropped
        const auto n = ::recv(client, buffer, sizeof(buffer), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    auto message = parseInstanceMessage(text);
    // A bad message gets no receipt: the sender sees the connection close and returns false.
    if (!message) return;
    // Sent before the handler runs, so the receipt says that the message was accepted, not that it
    // was carried out.
    writeAll(client, "ok\n");
    if (handler_) handler_(*message);
}

bool sendToRunningInstance(const std::filesystem::path& socketPath, const InstanceMessage& message) {
    const int fd = connectTo(socketPath);
    if (fd < 0) return false;
    const bool sent = writeAll(fd, encodeInstanceMessage(message));
    ::shutdown(fd, SHUT_WR);
    // Wait for the receipt, so that the sender ends only once the instance has the message.
    char reply[8];
    pollfd p{fd, POLLIN, 0};
    bool acknowledged = false;
    // Any byte counts as the receipt; a connection closed without one gives 0 and leaves this
    // false.
    if (sent && ::poll(&p, 1, kReadTimeoutMs) > 0) acknowledged = ::recv(fd, reply, sizeof(reply), 0) > 0;
    ::close(fd);
    return acknowledged;
}

}  // namespace kelvra::host

#pragma once
// The single-instance channel: the first interactive kelvrapro of a user listens on a local
// socket in "$XDG_RUNTIME_DIR/kelvrapro/" (the folder mode 0700, the socket 0600); a later
// `kelvrapro URL`, `--push FILE.json` or `--activity JSON` hands its request to it and ends, and a
// plain later `kelvrapro` asks it to come to the front ("activate"): one window per user.
//
// The listening instance holds an exclusive lock on "instance.lock" beside the socket for its whole
// life; only the holder of that lock removes or replaces the socket, so no start ever removes a
// socket that another process listens on.
//
// Everything that arrives is untrusted: a connection from another user is refused (peer
// credentials), a message is one JSON object of at most 64 KiB read within 2 s, and only the
// four known kinds with values of the right types are accepted; anything else is dropped.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"

namespace kelvra::host {

struct InstanceMessage {
    enum class Kind { URL, Push, Activity, Activate };
    Kind kind = Kind::URL;
    std::string url;                                      // Kind::URL
    nlohmann::json payload = nlohmann::json::object();    // Kind::Push, Kind::Activity: an object
};

inline constexpr std::size_t kMaxInstanceMessageBytes = 64 * 1024;
inline constexpr std::size_t kMaxInstanceURLBytes = 8 * 1024;

// {"kind": "url", "url": TEXT} / {"kind": "push", "payload": OBJECT} / {"kind": "activity",
// "activity": OBJECT} / {"kind": "activate"}.
std::string encodeInstanceMessage(const InstanceMessage& message);
Result<InstanceMessage> parseInstanceMessage(std::string_view text);

// "RUNTIME/kelvrapro/instance.sock" with RUNTIME the runtime folder `runtimeDirectory` names, or
// "/tmp/runtime-UID" when it is null or empty: the folder the program itself takes as its runtime
// folder when the session has none, so a start that looks before that choice and one that looks
// after it find the same socket.
std::filesystem::path instanceSocketPath(const char* runtimeDirectory, unsigned uid);
// The socket of this user: decided on the first call from the environment (call it before Qt
// starts) and the same for the rest of the process.
std::filesystem::path defaultInstanceSocketPath();

class InstanceServer {
public:
    using Handler = std::function<void(const InstanceMessage& message)>;

    // Listens at `socketPath` (its folder made with mode 0700, or refused when it exists with
    // another owner or wider rights; the runtime folder above it is made with mode 0700 when
    // missing, and refused when another user owns it or others may write to it). Fails, leaving the
    // socket as it is, when another instance holds the lock or listens there. `handler` runs on the
    // channel's own thread.
    static Result<std::unique_ptr<InstanceServer>> listen(const std::filesystem::path& socketPath, Handler handler);
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

private:
    InstanceServer(int fd, int lockFd, int wakeRead, int wakeWrite, std::filesystem::path path, Handler handler);
    void run();
    void serve(int client);

    int fd_;
    int lockFd_;  // the exclusive lock on "instance.lock", held while listening
    int wakeRead_;
    int wakeWrite_;
    std::filesystem::path path_;
    Handler handler_;
    std::thread thread_;
};

// Sends `message` to the instance listening at `socketPath`; false when none listens.
bool sendToRunningInstance(const std::filesystem::path& socketPath, const InstanceMessage& message);

}  // namespace kelvra::host

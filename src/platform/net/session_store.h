#pragma once
// What a named URL session keeps on disk about its unfinished download tasks: one JSON file,
// "tasks.json", in the session's storage directory, rewritten whole (temporary file, then rename)
// on every change, so that a reader finds the state before or after a change, never a mixture.
// The partial body of task N lives beside it as "N.part".

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/net/url_request.h"

namespace kelvra::net {

struct StoredDownload {
    std::uint64_t identifier = 0;
    std::string taskDescription;
    URLRequest request;
    float priority = 0.5f;
    // What the server said of the body, to guard a resumed transfer (If-Range).
    std::string entityTag;
    std::string lastModified;

    friend bool operator==(const StoredDownload&, const StoredDownload&) = default;
};

class SessionStore {
public:
    explicit SessionStore(std::filesystem::path directory);

    // Reads the file; a missing or unreadable file reads as no tasks (and is logged).
    void load();
    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path partialFile(std::uint64_t identifier) const;

    std::map<std::uint64_t, StoredDownload> downloads() const;
    // A new task identifier, above every identifier stored or handed out before.
    std::uint64_t nextIdentifier();

    Result<void> put(const StoredDownload& download);
    Result<void> remove(std::uint64_t identifier);
    // Updates the validators of a stored task (nothing when it is not stored).
    Result<void> setValidators(std::uint64_t identifier, const std::string& entityTag,
                               const std::string& lastModified);
    Result<void> setTaskDescription(std::uint64_t identifier, const std::string& description);

private:
    Result<void> saveLocked();

    std::filesystem::path directory_;
    mutable std::mutex mutex_;
    std::map<std::uint64_t, StoredDownload> downloads_;
    std::uint64_t next_ = 1;
};

}  // namespace kelvra::net

#pragma once
// The secret store: tokens and other credentials, kept apart from the user defaults in a file that
// only the user can read ("secrets.json" in the data directory, mode 0600).
//
// Every change is written through at once as the whole store: a temporary file created with mode
// 0600 next to the store, flushed (fsync) and renamed over it, so the file holds either the state
// before or the state after a change. A file that cannot be read as a JSON object of texts counts as
// an empty store. Values are never written to any log, not even in errors: an error names the file
// and the system's reason only. Every member may be called from any thread.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace kelvra {

class SecretStore {
public:
    // The program's store in the data directory (see Paths), opened on first use.
    static SecretStore& standard();

    explicit SecretStore(std::filesystem::path file);
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;

    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> string(const std::string& key) const;
    // The value changes in memory at once; the result tells whether it reached the disk.
    Result<void> setString(const std::string& key, std::string value);
    // Removing an absent key writes nothing.
    Result<void> remove(const std::string& key);

private:
    Result<void> writeLocked();

    const std::filesystem::path file_;
    mutable std::mutex mutex_;  // guards values_ and the writes
    std::map<std::string, std::string> values_;
};

}  // namespace kelvra

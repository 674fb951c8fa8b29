#pragma once
// The remote key-value store: values written under a key (and an optional secret), kept per user.
// With a data directory the store lives in "kvs.json" there and survives restarts.

#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kelvra::devbackend {

class Backend;

class KeyValueStore {
public:
    explicit KeyValueStore(Backend& backend);

    std::optional<std::string> read(const std::string& user, const std::string& key, const std::string& secret) const;
    void write(const std::string& user, const std::string& key, const std::string& secret, const std::string& value);

private:
    void save() const;

    Backend& backend_;
    mutable std::mutex mutex_;
    nlohmann::json values_;  // user -> key -> secret -> value
};

}  // namespace kelvra::devbackend

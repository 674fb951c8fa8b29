/*
 * Keeps key and value strings in a map that the constructor fills from a JSON file, so lookups
 * read memory alone. A change updates the map under the mutex and, still holding it, rewrites the
 * whole file through writeLocked, so writes follow the order of the changes.
 */
#include "platform/foundation/secret_store.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/foundation/atomic_file.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/paths.h"

namespace kelvra {

namespace {

constexpr const char* kSecretStoreFileName = "secrets.json";

}  // namespace

SecretStore& SecretStore::standard() {
    static SecretStore store(Paths::dataDirectory() / kSecretStoreFileName);
    return store;
}

SecretStore::SecretStore(std::filesystem::path file) : file_(std::move(file)) {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = parseJson(text.str());
    if (!parsed || !parsed->is_object()) return;
    // A member that is not a string is skipped, so the next write drops it from the file.
    for (const auto& [key, value] : parsed->items())
        if (value.is_string()) values_[key] = value.get<std::string>();
}

std::optional<std::string> SecretStore::string(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

Result<void> SecretStore::setString(const std::string& key, std::string value) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return {};
    values_[key] = std::move(value);
    return writeLocked();
}

Result<void> SecretStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) == 0) return {};
    return writeLocked();
}

// The caller must hold mutex_; locking it again here would deadlock, as std::mutex is not
// recursive.
Result<void> SecretStore::writeLocked() {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : values_) object[key] = value;
    // Invalid UTF-8 is written as U+FFFD, where the default handler would make dump throw; the map
    // keeps the original bytes.
    return writeFileAtomically(file_, object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                               S_IRUSR | S_IWUSR, "kelvra.secrets");
}

}  // namespace kelvra

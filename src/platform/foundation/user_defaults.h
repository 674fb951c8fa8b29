#pragma once
// User defaults: the program's small preferences, kept in one JSON file.
//
// Every change is written through at once: the whole store, as compact JSON, goes to a temporary
// file next to the store, is flushed to disk (fsync) and renamed over it, so the file always holds
// either the state before or the state after a change, even when the process dies mid-write. Typed reads answer
// nothing (std::nullopt) for a key that is absent or holds another kind of value: absent is not 0.
// Every member may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"

namespace kelvra {

class UserDefaults {
public:
    using Json = nlohmann::json;

    // The program's store: "user_defaults.json" in the data directory (see Paths), opened on first
    // use.
    static UserDefaults& standard();

    // Opens the store kept in `file`. A missing file is an empty store; so is one that cannot be
    // read as a JSON object (or is larger or deeper than parseJson accepts): that file is kept as
    // "<file>.unreadable-<date>" (Paths::setAside) and one error line goes to the diagnostic log.
    explicit UserDefaults(std::filesystem::path file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::filesystem::path& file() const { return file_; }

    bool contains(const std::string& key) const;
    // The stored JSON value as it stands.
    std::optional<Json> object(const std::string& key) const;
    // Numbers of any kind (and booleans) convert, saturating; fractions are cut towards zero.
    std::optional<std::int64_t> integer(const std::string& key) const;
    std::optional<std::uint64_t> unsignedInteger(const std::string& key) const;
    std::optional<float> floatValue(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    // A boolean, or a number (non-zero is true).
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    // A date set with setDate (or a plain number of seconds since 1970).
    std::optional<Date> date(const std::string& key) const;
    std::optional<Json> dictionary(const std::string& key) const;
    std::optional<Json> array(const std::string& key) const;
    // Every key and its stored value.
    Json dictionaryRepresentation() const;

    // Each setter changes the value at once and then writes the store; the result tells whether
    // the write reached the disk (the value stays set in memory either way).
    Result<void> setInteger(const std::string& key, std::int64_t value);
    Result<void> setUnsignedInteger(const std::string& key, std::uint64_t value);
    Result<void> setFloat(const std::string& key, float value);
    Result<void> setDouble(const std::string& key, double value);
    Result<void> setBool(const std::string& key, bool value);
    Result<void> setString(const std::string& key, std::string value);
    Result<void> setDate(const std::string& key, Date value);
    // `value` must be a JSON object / array; anything else is refused with an error.
    Result<void> setDictionary(const std::string& key, Json value);
    Result<void> setArray(const std::string& key, Json value);
    // Any JSON value; null removes the key.
    Result<void> setObject(const std::string& key, Json value);
    Result<void> remove(const std::string& key);

    // The encoding of a date in the file: {"$date": seconds since 1970}.
    static Json encodeDate(Date date);

private:
    Result<void> change(const std::string& key, std::optional<Json> value);
    Result<void> writeThrough(const std::string& text, std::uint64_t generation);

    const std::filesystem::path file_;
    mutable std::mutex mutex_;  // guards values_ and generation_
    Json values_ = Json::object();
    std::uint64_t generation_ = 0;
    std::mutex writeMutex_;  // one write at a time; guards written_
    std::uint64_t written_ = 0;
};

}  // namespace kelvra

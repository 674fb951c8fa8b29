#pragma once
// User defaults: the program's small preferences, kept in one JSON file.
//
// Every change is written through at once: the whole store, as compact JSON, goes to a temporary
// file next to the store, is flushed to disk (fsync) and renamed over it, so the file always holds
// either the state before or the state after a change, even when the process dies mid-write. Typed reads answer
// nothing (std::nullopt) for a key that is absent: absent is not 0.
//
// A stored value of the wrong shape is dropped when a typed accessor reads it: a value of another
// JSON type than the accessor reads (a text where a number is expected, an object where a text
// is, a null), or a text longer than the read allows. It is removed from the store (written
// through) with one error line in the diagnostic log naming the key and what is wrong, never the
// value, and the read answers nothing, as for an absent key; so a damaged setting costs its
// default once instead of breaking every use of it. `object`, `contains` and
// `dictionaryRepresentation` read values as they stand and drop nothing.
//
// Every member may be called from any thread.

#include <cstddef>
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

    // The longest text `string` reads unless its caller allows more: ids, versions, tokens and
    // other short settings.
    static constexpr std::size_t kMaxShortStringBytes = 4 * 1024;
    // A bound for texts that hold a record (a JSON document kept as text).
    static constexpr std::size_t kMaxTextBytes = 1024 * 1024;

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
    // A text of at most `maxBytes` bytes (a longer one is dropped).
    std::optional<std::string> string(const std::string& key, std::size_t maxBytes = kMaxShortStringBytes) const;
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
    // The stored value of `key` when `accepts` takes it; otherwise the value is dropped and none
    // returned. `accepts` answers an empty text for a good value, else what is wrong with it.
    template <class Check>
    std::optional<Json> typed(const std::string& key, Check&& accepts) const;
    // Removes `key` if it still holds `seen`, with the line naming the key and `why`.
    void drop(const std::string& key, const Json& seen, const std::string& why) const;
    Result<void> change(const std::string& key, std::optional<Json> value);
    std::string dumpLocked() const;  // under mutex_
    Result<void> writeThrough(const std::string& text, std::uint64_t generation) const;

    const std::filesystem::path file_;
    // Mutable: a read drops a malformed value, which is a change of the store.
    mutable std::mutex mutex_;  // guards values_ and generation_
    mutable Json values_ = Json::object();
    mutable std::uint64_t generation_ = 0;
    mutable std::mutex writeMutex_;  // one write at a time; guards written_
    mutable std::uint64_t written_ = 0;
};

}  // namespace kelvra

/*
 * Keeps key-value settings as one JSON object in memory and writes the whole object to a file
 * after each change. Typed getters go through typed, which checks the stored value and has drop
 * delete one of the wrong kind; setters go through change. Both paths take a text snapshot and a
 * generation number under mutex_, then hand them to writeThrough, which does the disk work under
 * writeMutex_. The generation numbers keep an older snapshot from overwriting a newer one when
 * threads finish out of order.
 */
#include "platform/foundation/user_defaults.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/foundation/atomic_file.h"
#include "platform/foundation/diagnostic_log.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/paths.h"

namespace kelvra {
namespace {

constexpr const char* kDomain = "kelvra.defaults";
// Marks a stored date: an object with this single member, holding the seconds.
constexpr const char* kDateKey = "$date";

}  // namespace

// Allocated once and never destroyed, so it stays usable by code that runs during process exit.
UserDefaults& UserDefaults::standard() {
    static auto* defaults = new UserDefaults(Paths::dataDirectory() / "user_defaults.json");
    return *defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone counts as existing and
    // takes the failure path below instead of passing for a new store.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) return;  // a new store
    // Gathers each way loading can fail into one Result, so that they all end in the same step of
    // setting the file aside.
    auto loaded = [&]() -> Result<Json> {
        const auto size = std::filesystem::file_size(file_, ec);
        if (ec) return Error::make(kDomain, ec.value(), "cannot read: " + ec.message());
        // Checked before reading, so an oversized file is not pulled into memory.
        if (size > kMaxJsonBytes) return Error::make(kDomain, EFBIG, "file of " + std::to_string(size) + " bytes");
        std::ifstream in(file_, std::ios::binary);
        if (!in) return Error::make(kDomain, EACCES, "cannot open the file");
        std::ostringstream text;
        text << in.rdbuf();
        auto parsed = parseJson(text.str());
        // The getters and setters look up keys in values_, so an array or a bare number at the top
        // level is refused even though it is valid JSON.
        if (parsed.ok() && !parsed->is_object()) return Error::make(kDomain, EINVAL, "not a JSON object");
        return parsed;
    }();
    if (loaded.ok()) {
        values_ = std::move(*loaded);
        return;
    }
    // Start empty, and keep the old file for whoever wants to look at it: the next change would
    // replace it.
    const auto aside = Paths::setAside(file_);
    diagnosticLog(DiagnosticLevel::error, "Unreadable user defaults " + file_.string() + " (" +
                                              loaded.error().description + ") kept as " +
                                              (aside ? aside->string() : std::string("nothing: cannot rename")) +
                                              "; starting with empty user defaults");
}

UserDefaults::Json UserDefaults::encodeDate(Date date) { return Json{{kDateKey, date.seconds}}; }

bool UserDefaults::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

// Returns a copy, which stays valid after the lock is released and other threads change the store.
std::optional<UserDefaults::Json> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (const Json* v = jsonMember(values_, key)) return *v;
    return std::nullopt;
}

namespace {

const char* typeName(const UserDefaults::Json& v) {
    switch (v.type()) {
        case UserDefaults::Json::value_t::null: return "null";
        case UserDefaults::Json::value_t::object: return "an object";
        case UserDefaults::Json::value_t::array: return "an array";
        case UserDefaults::Json::value_t::string: return "a text";
        case UserDefaults::Json::value_t::boolean: return "a boolean";
        case UserDefaults::Json::value_t::binary: return "binary data";
        case UserDefaults::Json::value_t::discarded: return "nothing";
        default: return "a number";
    }
}

// What is wrong with a value that should be a number or a boolean; empty when nothing is.
std::string checkNumber(const UserDefaults::Json& v) {
    // Booleans pass too, because the integer, floating-point and boolean getters share this check.
    return v.is_number() || v.is_boolean() ? std::string() : std::string(typeName(v)) + " where a number is expected";
}

// Accepts a bare number or the form encodeDate writes. The size test refuses an object with
// further members, such as {"$date": 5, "x": 1}, which is a dictionary and not a date.
std::string checkDate(const UserDefaults::Json& v) {
    if (v.is_number()) return {};
    if (const auto* s = jsonMember(v, kDateKey); s && s->is_number() && v.size() == 1) return {};
    return std::string(typeName(v)) + " where a date is expected";
}

}  // namespace

// The check returns an empty text for a good value and otherwise the reason for refusing it. A
// refused value is removed from the store, not just hidden, so reading a key with the wrong getter
// deletes it.
template <class Check>
std::optional<UserDefaults::Json> UserDefaults::typed(const std::string& key, Check&& accepts) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    const std::string wrong = accepts(*v);
    if (wrong.empty()) return v;
    drop(key, *v, wrong);
    return std::nullopt;
}

// Called without a lock, on a copy read earlier; the value is erased only if it still equals that
// copy.
void UserDefaults::drop(const std::string& key, const Json& seen, const std::string& why) const {
    std::string text;
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        // Another thread may have set a good value since, or dropped this one already.
        const auto it = values_.find(key);
        if (it == values_.end() || *it != seen) return;
        values_.erase(it);
        text = dumpLocked();
        generation = ++generation_;
    }
    // Logged and written after mutex_ is released. If the write fails, the value is still gone
    // from memory, and the next successful write carries the removal to disk.
    diagnosticLog(DiagnosticLevel::error, "User defaults: dropped the stored value of \"" + key + "\" (" + why +
                                              "); it reads as not set");
    (void)writeThrough(text, generation);
}

std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const {
    auto v = typed(key, checkNumber);
    return v ? jsonInt64(*v) : std::nullopt;
}

std::optional<std::uint64_t> UserDefaults::unsignedInteger(const std::string& key) const {
    auto v = typed(key, checkNumber);
    return v ? jsonUInt64(*v) : std::nullopt;
}

// setFloat widens to double without loss, so narrowing here gives back the exact float that was
// set.
std::optional<float> UserDefaults::floatValue(const std::string& key) const {
    auto d = doubleValue(key);
    return d ? std::optional<float>(static_cast<float>(*d)) : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const std::string& key) const {
    auto v = typed(key, checkNumber);
    return v ? jsonDouble(*v) : std::nullopt;
}

std::optional<bool> UserDefaults::boolValue(const std::string& key) const {
    auto v = typed(key, checkNumber);
    return v ? jsonBool(*v) : std::nullopt;
}

// The limit counts bytes, not characters, and a text over it is dropped like one of the wrong
// type: with maxBytes 4, "abcde" is removed from the store.
std::optional<std::string> UserDefaults::string(const std::string& key, std::size_t maxBytes) const {
    auto v = typed(key, [maxBytes](const Json& j) {
        if (!j.is_string()) return std::string(typeName(j)) + " where a text is expected";
        const auto size = j.get_ref<const std::string&>().size();
        if (size > maxBytes) {
            return "a text of " + std::to_string(size) + " bytes, longer than the " + std::to_string(maxBytes) + " allowed";
        }
        return std::string();
    });
    return v ? jsonString(*v) : std::nullopt;
}

std::optional<Date> UserDefaults::date(const std::string& key) const {
    auto v = typed(key, checkDate);
    if (!v) return std::nullopt;
    if (v->is_number()) return Date(v->get<double>());
    // The member cannot be null here: checkDate let the value through, and it is not a bare
    // number.
    return Date(jsonMember(*v, kDateKey)->get<double>());
}

// A stored date is an object as well, so this returns its wrapper rather than dropping it.
std::optional<UserDefaults::Json> UserDefaults::dictionary(const std::string& key) const {
    return typed(key, [](const Json& j) {
        return j.is_object() ? std::string() : std::string(typeName(j)) + " where a dictionary is expected";
    });
}

std::optional<UserDefaults::Json> UserDefaults::array(const std::string& key) const {
    return typed(key, [](const Json& j) {
        return j.is_array() ? std::string() : std::string(typeName(j)) + " where an array is expected";
    });
}

UserDefaults::Json UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

Result<void> UserDefaults::setInteger(const std::string& key, std::int64_t value) { return change(key, Json(value)); }
Result<void> UserDefaults::setUnsignedInteger(const std::string& key, std::uint64_t value) {
    return change(key, Json(value));
}
Result<void> UserDefaults::setFloat(const std::string& key, float value) {
    return setDouble(key, static_cast<double>(value));
}
Result<void> UserDefaults::setDouble(const std::string& key, double value) {
    // JSON has no NaN or infinity; such a value would be written as null and read back as absent.
    if (!std::isfinite(value)) return Error::make(kDomain, EINVAL, "not a finite number: " + key);
    return change(key, Json(value));
}
Result<void> UserDefaults::setBool(const std::string& key, bool value) { return change(key, Json(value)); }
Result<void> UserDefaults::setString(const std::string& key, std::string value) {
    return change(key, Json(std::move(value)));
}
Result<void> UserDefaults::setDate(const std::string& key, Date value) {
    if (!std::isfinite(value.seconds)) return Error::make(kDomain, EINVAL, "not a finite date: " + key);
    return change(key, encodeDate(value));
}
Result<void> UserDefaults::setDictionary(const std::string& key, Json value) {
    if (!value.is_object()) return Error::make(kDomain, EINVAL, "not a dictionary: " + key);
    return change(key, std::move(value));
}
Result<void> UserDefaults::setArray(const std::string& key, Json value) {
    if (!value.is_array()) return Error::make(kDomain, EINVAL, "not an array: " + key);
    return change(key, std::move(value));
}
// Null means removal, so this setter does not store a top-level null.
Result<void> UserDefaults::setObject(const std::string& key, Json value) {
    if (value.is_null()) return remove(key);
    return change(key, std::move(value));
}
Result<void> UserDefaults::remove(const std::string& key) { return change(key, std::nullopt); }

// Updates memory and then the file; an empty value removes the key. A failed write is reported to
// the caller, but the new value stays in memory and getters already see it. scoped_lock takes both
// mutexes without risk of deadlock, and both are released before writeThrough locks writeMutex_
// again.
Result<void> UserDefaults::change(const std::string& key, std::optional<Json> value) {
    std::string text;
    std::uint64_t generation;
    {
        // written_ is read under the write lock: an unchanged value needs no write only while the
        // file holds every change made so far.
        std::scoped_lock lock(writeMutex_, mutex_);
        const auto existing = values_.find(key);
        // The types are compared as well because the JSON library treats 1 and 1.0 as equal;
        // without that, setting 1.0 over a stored integer 1 would be skipped. Removing an absent
        // key counts as unchanged.
        const bool unchanged = value ? existing != values_.end() && existing->type() == value->type() && *existing == *value
                                       : existing == values_.end();
        // After a failed write, written_ may be 6 while generation_ is 7; setting the same value
        // again then goes on and retries the write.
        if (unchanged && written_ == generation_) return {};  // already on disk
        if (value) {
            values_[key] = std::move(*value);
        } else {
            values_.erase(key);
        }
        // Taken under the same lock as the new generation, so a higher number always stands for a
        // later state of the whole store.
        text = dumpLocked();
        generation = ++generation_;
    }
    return writeThrough(text, generation);
}

std::string UserDefaults::dumpLocked() const {
    // Compact, and with replacement characters for invalid UTF-8, so a bad text never makes the
    // store unwritable.
    return values_.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Must be called without mutex_ held, so that readers do not wait for the disk.
Result<void> UserDefaults::writeThrough(const std::string& text, std::uint64_t generation) const {
    std::lock_guard lock(writeMutex_);
    // If the snapshots 4 and 5 race and 5 is written first, 4 returns success without writing,
    // since 5 already contains its change.
    if (generation <= written_) return {};  // a later state is already on disk
    // On failure written_ stays as it was, which leaves the store marked as not yet saved. The
    // mode lets only the file's owner read and write it.
    if (auto written = writeFileAtomically(file_, text, 0600, kDomain); !written) return written;
    written_ = generation;
    return {};
}

}  // namespace kelvra

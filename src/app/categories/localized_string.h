#pragma once
// Localised texts by key with a report of missing translations, A/B text variants, and the MD5
// digest of a text.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

class YQLocalizedString {
public:
    YQLocalizedString() = delete;

    // The translation of `key` in the main table; without one, the key itself, and an error entry
    // "Unrecognized localized key: '<key>'" in the log. A translation equal to its key counts as
    // missing.
    static std::string stringForKey(std::string_view key);
    // The translation of the variant key "<key>__ab<index>" when there is one (nothing logged);
    // else stringForKey(key).
    static std::string stringForKeyAbIndex(std::string_view key, std::int32_t abIndex);

    // Where the error entries go: standard error unless the application's log (or a test)
    // installs a sink; nullptr restores standard error. Thread-safe.
    static void setErrorLogSink(std::function<void(const std::string& message)> sink);

    static std::optional<std::string> p_stringOrNilForKey(std::string_view key);
    static std::string p_stringOrNilForKeyOrErrorToLog(std::string_view key);
};

// The MD5 digest of the text's UTF-8 bytes up to the first zero byte, as 32 lower-case
// hexadecimal digits.
std::string MD5(std::string_view text);

}  // namespace kelvra

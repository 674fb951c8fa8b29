/*
 * Parses JSON text into a Result and reads single values as optional C++ types. parseJson checks
 * the length, then the nesting with a plain scan, and only then hands the text to nlohmann::json,
 * whose exceptions it turns into Error values. The integer readers choose by the stored kind and
 * saturate, so a number out of range gives the nearest limit instead of wrapping.
 */
#include "platform/foundation/json_value.h"

#include <cmath>
#include <exception>
#include <string>

#include "platform/foundation/numeric.h"
#include <limits>

namespace kelvra {

namespace {

// The deepest nesting of arrays and objects in `text` (brackets inside strings do not count),
// reading no further than one level beyond `limit`.
std::size_t jsonNestingDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string and expose its brackets to the count.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    // Stops at limit + 1, which is enough for the caller to refuse the text.
                    if (deepest > limit) return deepest;
                }
                break;
            case ']':
            case '}':
                // The text is not validated yet: a stray closing bracket must not wrap the
                // unsigned depth. The parser reports it later.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

}  // namespace

Result<Json> parseJson(std::string_view text) {
    if (text.size() > kMaxJsonBytes) {
        return Error::make("kelvra.json", kJsonTooLarge,
                           "JSON text of " + std::to_string(text.size()) + " bytes is too long");
    }
    // Done before parsing, so a document that is too deep is refused before any tree is built.
    if (jsonNestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        return Error::make("kelvra.json", kJsonTooLarge,
                           "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    // The library reports a syntax error, a number out of range and more as exceptions of its own;
    // each becomes an Error (a document is parsed once, with exceptions, to keep their position).
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        // Keeps the library's own error id as the code. This handler must stay ahead of the next,
        // because Json::exception derives from std::exception.
        return Error::make("kelvra.json", e.id, e.what());
    } catch (const std::exception& e) {
        return Error::make("kelvra.json", 101, std::string("invalid JSON: ") + e.what());
    }
}

namespace {

// NaN has no integer value; everything else saturates.
std::optional<std::int64_t> toInt64(double value) {
    if (std::isnan(value)) return std::nullopt;
    return saturatingCast<std::int64_t>(value);
}

std::optional<std::uint64_t> toUInt64(double value) {
    if (std::isnan(value)) return std::nullopt;
    return saturatingCast<std::uint64_t>(value);
}

}  // namespace

std::optional<std::int64_t> jsonInt64(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer: return value.get<std::int64_t>();
        case Json::value_t::number_unsigned: {
            // The parser stores non-negative integers as unsigned, so a plain 3 comes through here
            // too; 18446744073709551615 gives 9223372036854775807.
            const auto u = value.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(u);
        }
        case Json::value_t::number_float: return toInt64(value.get<double>());
        case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
        // Text is not converted: the string "42" gives nothing.
        default: return std::nullopt;
    }
}

std::optional<std::uint64_t> jsonUInt64(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_unsigned: return value.get<std::uint64_t>();
        case Json::value_t::number_integer: {
            const auto i = value.get<std::int64_t>();
            // A negative number saturates at the lower limit: -5 gives 0.
            return i < 0 ? 0 : static_cast<std::uint64_t>(i);
        }
        case Json::value_t::number_float: return toUInt64(value.get<double>());
        case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
        default: return std::nullopt;
    }
}

std::optional<double> jsonDouble(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<bool> jsonBool(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    // A large unsigned value may turn negative in this read but never becomes 0, so the test holds
    // for both kinds.
    if (value.is_number_integer()) return value.get<std::int64_t>() != 0;  // signed and unsigned
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // NaN compares unequal to 0 and would count as true without the first test.
        return !std::isnan(d) && d != 0;
    }
    return std::nullopt;
}

std::optional<std::string> jsonString(const Json& value) {
    // Asks for the kind first because get<std::string>() throws on any other.
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

// The pointer leads into `object` and lasts only as long as that member does. A member holding
// null gives a valid pointer to a null value, not nullptr.
const Json* jsonMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace kelvra

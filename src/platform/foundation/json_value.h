#pragma once
// Reading JSON without exceptions: parsing into a Result, and typed reads of a value that answer
// nothing (std::nullopt) when the value is missing, null or of another kind.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"

namespace kelvra {

using Json = nlohmann::json;

// Bounds of every document read from outside (replies, links, files): nesting deeper than
// kMaxJsonDepth arrays and objects, or a text longer than kMaxJsonBytes, is refused unread.
inline constexpr std::size_t kMaxJsonDepth = 256;
inline constexpr std::size_t kMaxJsonBytes = 8 * 1024 * 1024;

// Parses `text`; never throws. A syntax error gives an Error of domain "kelvra.json" with the
// position; so does a number beyond the range of a double, a document nested deeper than
// kMaxJsonDepth and a text longer than kMaxJsonBytes (code kJsonTooLarge for the last two).
inline constexpr long kJsonTooLarge = 501;
Result<Json> parseJson(std::string_view text);


// Numbers of any kind (and booleans as 0/1) read as the asked type; fractions are cut towards zero.
std::optional<std::int64_t> jsonInt64(const Json& value);
std::optional<std::uint64_t> jsonUInt64(const Json& value);
std::optional<double> jsonDouble(const Json& value);
// A boolean, or a number (non-zero is true).
std::optional<bool> jsonBool(const Json& value);
std::optional<std::string> jsonString(const Json& value);

// The member `key` of an object; nullptr when `object` is no object or has no such member.
const Json* jsonMember(const Json& object, std::string_view key);

}  // namespace kelvra

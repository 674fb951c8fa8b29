#pragma once
// Percent escapes in URLs and query strings.

#include <string>
#include <string_view>

namespace kelvra {

// Decodes every "%XX" (two hexadecimal digits) into its byte; a "%" not followed by two
// hexadecimal digits stays as written, and "+" stays a plus sign.
std::string percentDecoded(std::string_view text);
// Escapes every byte but the unreserved letters, digits, "-", ".", "_" and "~" (and "@" with
// `keepAt`) as "%XX", upper-case.
std::string percentEncoded(std::string_view text, bool keepAt = false);

}  // namespace kelvra

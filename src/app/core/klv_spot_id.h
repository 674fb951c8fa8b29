#pragma once
// Spot ids as they come from outside the program: links, user activities and push payloads.
//
// A spot id is a whole number written in decimal digits only, from 1 to 2147483647 (the range of
// a stored spot's number); leading zeros are allowed ("007" is spot 7). Anything else is no spot
// id at all and is refused whole, never read by a numeric prefix: "12abc", "1' OR '1'='1", "+5",
// " 5", "5.0", "-1", "0" and "99999999999999999999" name no spot. Any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvra {

std::optional<std::int32_t> KLVSpotIDFromText(std::string_view text);

// The same; a refusal leaves one info line "Ignored WHAT: KEY is not a whole number". The line
// names the key, never the refused text, which may be anything a sender put there.
std::optional<std::int32_t> KLVSpotIDFromText(std::string_view text, std::string_view what, std::string_view key);

}  // namespace kelvra

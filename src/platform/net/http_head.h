#pragma once
// Reading a reply's head as the transfer hands it over, one line at a time, and the values of it
// that steer a resumed download.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/net/url_request.h"

namespace kelvra::net {

// Takes one head line into `headers`: a status line ("HTTP/...") starts a new reply (after a
// redirect or a 100 Continue) and empties them; "Name: value" adds a field, its value trimmed of
// blanks and of the line's end; anything else is ignored.
void readReplyHeadLine(std::string_view line, HTTPHeaders& headers);

// A decimal count, blanks and a line end around it allowed; none for anything else or a negative.
std::optional<std::int64_t> parseHeadInt64(std::string_view text);

// "bytes 100-199/1000" -> (100, 1000); "bytes */1000" -> (-1, 1000); an unknown total is -1.
std::optional<std::pair<std::int64_t, std::int64_t>> parseContentRange(std::string_view text);

}  // namespace kelvra::net

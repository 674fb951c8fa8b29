/*
 * Reads the pieces of an HTTP reply head: header lines gathered one by one, non-negative integers
 * and Content-Range values. Malformed numbers and ranges come back as nothing, while a line
 * without a colon is skipped.
 */
#include "platform/net/http_head.h"

#include <charconv>

namespace kelvra::net {

void readReplyHeadLine(std::string_view line, HTTPHeaders& headers) {
    // A status line starts a new reply, so after a redirect or an interim 100 reply only the last
    // reply's headers remain.
    if (line.substr(0, 5) == "HTTP/") {
        headers = HTTPHeaders();
        return;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    headers.addValue(value, name);
}

std::optional<std::int64_t> parseHeadInt64(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12a", an empty text, a negative number and one beyond 64
    // bits all give nothing.
    if (ec != std::errc() || ptr != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<std::pair<std::int64_t, std::int64_t>> parseContentRange(std::string_view text) {
    if (text.substr(0, 6) != "bytes ") return std::nullopt;
    text.remove_prefix(6);
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto total = parseHeadInt64(text.substr(slash + 1));
    const auto range = text.substr(0, slash);
    if (range == "*") {
        if (!total) return std::nullopt;
        return std::make_pair(std::int64_t{-1}, *total);
    }
    const auto dash = range.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto start = parseHeadInt64(range.substr(0, dash));
    if (!start) return std::nullopt;
    return std::make_pair(*start, total.value_or(-1));
}

}  // namespace kelvra::net

/*
 * Implements the header list of requests and replies, and the short text forms of both for
 * streams. Fields sit in a plain vector searched from end to end with headerNameEquals, which
 * keeps their order. New text enters through addValue, which setValue also uses, so the cut at a
 * line break happens in one place.
 */
#include "platform/net/url_request.h"

#include <algorithm>
#include <ostream>

namespace kelvra::net {

namespace {
std::string_view firstLine(std::string_view text) {
    auto end = text.find_first_of("\r\n");
    return end == std::string_view::npos ? text : text.substr(0, end);
}
}  // namespace

bool headerNameEquals(std::string_view a, std::string_view b) {
    // The four-iterator form of std::equal also compares lengths, so "Accept" does not match
    // "Accept-Language". Only A to Z are folded, independent of the locale.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Removing first means that a replaced field moves to the end of the list.
void HTTPHeaders::setValue(std::string_view value, std::string_view name) {
    remove(name);
    addValue(value, name);
}

void HTTPHeaders::addValue(std::string_view value, std::string_view name) {
    name = firstLine(name);
    // A name that is empty, or starts with a line break, adds nothing.
    if (name.empty()) return;
    // Joined to the last field of the same name, so that one name keeps one place.
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
        if (headerNameEquals(it->first, name)) {
            it->second += ", ";
            // Adding "br" to a field holding "gzip" leaves one field, "gzip, br".
            it->second += firstLine(value);
            return;
        }
    }
    fields_.emplace_back(std::string(name), std::string(firstLine(value)));
}

void HTTPHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& f) { return headerNameEquals(f.first, name); });
}

std::optional<std::string> HTTPHeaders::value(std::string_view name) const {
    for (const auto& [n, v] : fields_) {
        if (headerNameEquals(n, name)) return v;
    }
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, const URLRequest& request) {
    os << request.httpMethod << ' ' << request.url;
    // Prints the size only, so body contents stay out of the output.
    if (!request.httpBody.empty()) os << " (" << request.httpBody.size() << " bytes)";
    return os;
}

std::ostream& operator<<(std::ostream& os, const HTTPURLResponse& response) {
    return os << response.statusCode << ' ' << response.url;
}

}  // namespace kelvra::net

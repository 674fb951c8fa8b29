// Any bytes as a reply's head, fed line by line as the transfer hands it over: the fields that
// come out hold no line break, and the values a resumed download reads from them are sane.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "platform/net/http_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view head = kelvra::fuzz::inputText(data, size);
    kelvra::net::HTTPHeaders headers;
    while (!head.empty()) {
        const auto end = head.find('\n');
        const auto line = head.substr(0, end == std::string_view::npos ? head.size() : end + 1);
        kelvra::net::readReplyHeadLine(line, headers);
        head.remove_prefix(line.size());
    }
    for (const auto& [name, value] : headers.fields()) {
        if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            __builtin_trap();
    }
    if (const auto range = headers.value("Content-Range")) {
        const auto parsed = kelvra::net::parseContentRange(*range);
        if (parsed && (parsed->first < -1 || parsed->second < -1)) __builtin_trap();
    }
    if (const auto length = headers.value("Content-Length")) {
        const auto parsed = kelvra::net::parseHeadInt64(*length);
        if (parsed && *parsed < 0) __builtin_trap();
    }
    return 0;
}

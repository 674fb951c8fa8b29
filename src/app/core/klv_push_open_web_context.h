#pragma once
// What "EventShouldOpenWeb" carries: the page to open and the title of its screen. An empty url
// means none: the root container then opens nothing.

#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

inline constexpr const char* kEventShouldOpenWeb = "EventShouldOpenWeb";

struct KLVPushOpenWebContext {
    std::string url;
    std::string title;

    // A context from untrusted values: the URL is kept only when it is a web address ("http://"
    // or "https://" with a host, scheme in any case); anything else (another scheme, no scheme,
    // no text) gives a context without URL.
    static KLVPushOpenWebContext withURL(const std::optional<std::string>& url, const std::optional<std::string>& title) {
        KLVPushOpenWebContext context;
        if (url && isWebURL(*url)) context.url = *url;
        if (title) context.title = *title;
        return context;
    }

    static bool isWebURL(std::string_view url) {
        const auto colon = url.find("://");
        if (colon == std::string_view::npos) return false;
        std::string scheme(url.substr(0, colon));
        for (auto& c : scheme) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (scheme != "http" && scheme != "https") return false;
        const auto host = url.substr(colon + 3);
        if (host.empty() || host.front() == '/') return false;
        for (char c : url) {
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;  // blanks and control characters
        }
        return true;
    }
};

}  // namespace kelvra

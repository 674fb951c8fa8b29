#pragma once
// A web link: the page's address (absent when the address was missing or no URL), the title the
// page is shown with, and whether to open it in the system browser instead of the in-app page.

#include <optional>
#include <string>

namespace kelvra {

struct KlvWebLink {
    KlvWebLink() = default;
    KlvWebLink(std::optional<std::string> url_, std::optional<std::string> title_, bool forceBrowser_)
        : url(std::move(url_)), title(std::move(title_)), forceBrowser(forceBrowser_) {}

    std::optional<std::string> url;
    std::optional<std::string> title;
    bool forceBrowser = false;
};

}  // namespace kelvra

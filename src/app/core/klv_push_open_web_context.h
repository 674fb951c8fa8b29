#pragma once
// What "EventShouldOpenWeb" carries: the page to open and the title of its screen.

#include <string>

namespace kelvra {

inline constexpr const char* kEventShouldOpenWeb = "EventShouldOpenWeb";

struct KLVPushOpenWebContext {
    std::string url;
    std::string title;
};

}  // namespace kelvra

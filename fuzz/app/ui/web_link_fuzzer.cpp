// Any bytes as a navigation inside the in-app web page: the link, the page it starts from and the
// page shown, one a line. The link policy must decide without a crash, whatever the schemes and
// hosts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "fuzz_input.h"

namespace {

std::string nextLine(std::string_view& rest) {
    const auto end = rest.find('\n');
    std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view rest = kelvra::fuzz::inputText(data + 1, size - 1);
    kelvra::WebNavigationAction action;
    action.request.url = nextLine(rest);
    action.sourceURL = nextLine(rest);
    const std::string pageURL = nextLine(rest);
    action.hasTargetFrame = (data[0] & 1) != 0;
    action.navigationType = (data[0] & 2) != 0 ? kelvra::WebNavigationType::LinkActivated : kelvra::WebNavigationType::Other;
    static const auto trusted = kelvra::WebViewViewController::trustedHosts();
    (void)kelvra::WebViewViewController::decisionForNavigation(action, pageURL, (data[0] & 4) != 0, trusted);
    return 0;
}

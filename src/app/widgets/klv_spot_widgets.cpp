#include "app/widgets/klv_spot_widgets.h"

#include <algorithm>
#include <cctype>

namespace kelvra {

bool KLVIsWebPageURL(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return false;
    const std::string rest = url.substr(colon + 1);
    return rest.size() > 2 && rest.compare(0, 2, "//") == 0;
}

}  // namespace kelvra

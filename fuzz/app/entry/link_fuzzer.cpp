// Any bytes as a link handed to the program: the deep-link parameters (with percent decoding),
// the in-app link and the deep-link routing must end without a crash or a sanitizer report,
// whatever the scheme, escapes or encoding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/entry/klv_deep_link_handler.h"
#include "app/reports/klv_weather_report_sharing_service.h"
#include "app/root/klv_app_link.h"
#include "fuzz_input.h"
#include "platform/foundation/percent_encoding.h"
#include "platform/services/app_sdks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool home = [] {
        ::setenv("KELVRA_HOME", kelvra::fuzz::freshScratchFolder("link-home").c_str(), 1);
        return true;
    }();
    (void)home;
    const std::string url(kelvra::fuzz::inputText(data, size));
    (void)kelvra::percentDecoded(url);
    (void)kelvra::percentEncoded(url);
    (void)kelvra::KLVAppLink::fromURLString(url).urlString();
    // As the attribution package sees it, with the scheme in front when the input has none.
    auto params = kelvra::DeepLinkAttributionSDK::parametersFromURL(url);
    if (!params) params = kelvra::DeepLinkAttributionSDK::parametersFromURL("kelvraapp://open?" + url);
    if (!params) return 0;
    (void)kelvra::KLVWeatherReportSharingService::sharedInstance().extractSharingParametersFromLinkParameters(*params);
    kelvra::KLVDeepLinkHandler handler({});
    handler.handleDeepLinkParameters(*params);
    return 0;
}

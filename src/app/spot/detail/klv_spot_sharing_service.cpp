/*
 * Turns a spot or a weather station into deep-link content and asks the attribution SDK for a
 * short link to it. The two share methods differ in the content they build; both then go through
 * p_shortLink, which returns a pending promise and settles it from the SDK's answer. The session,
 * the site hosts, the translations and the clock are read before the work moves to the background
 * queue, so the queued block works on finished content.
 */
#include "app/spot/detail/klv_spot_sharing_service.h"

#include <algorithm>
#include <cmath>

#include "app/core/yq_session.h"
#include "app/data/klv_api_errors.h"
#include "app/data/klv_services_config.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/percent_encoding.h"

namespace kelvra {

namespace {

std::string sharingText(std::string_view key) { return LocalizedStrings::shared()->text(key).value_or(""); }

// A translated format with "%s" read as "%@", filled with the name through the typed helper.
std::string sharingDescription(std::string_view key, const std::string& name) {
    // Placeholders are converted before the name goes in, so a name that itself contains "%s" is
    // not altered. "Wind at %s" becomes "Wind at %@"; the search then resumes two characters on,
    // past the text just written.
    std::string format = sharingText(key);
    for (std::size_t at = format.find("%s"); at != std::string::npos; at = format.find("%s", at + 2)) {
        format.replace(at, 2, "%@");
    }
    return stringWithFormat(format, {FormatArg(name)});
}

// A short link string that can stand as a URL: a scheme, then no spaces or control characters.
bool sharingLinkIsURL(const std::string& link) {
    const auto colon = link.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == link.size()) return false;
    const bool schemeOk = std::all_of(link.begin(), link.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.';
    });
    return schemeOk && std::none_of(link.begin(), link.end(), [](char c) {
               // As a signed char, a byte from 0x80 up would be negative and count as a control
               // character; unsigned, the bytes of UTF-8 letters pass.
               const auto u = static_cast<unsigned char>(c);
               return u <= 0x20 || u == 0x7f;
           });
}

}  // namespace

std::shared_ptr<KLVSpotSharingService> KLVSpotSharingService::sharedInstance() {
    static const auto service = std::make_shared<KLVSpotSharingService>();
    return service;
}

DeepLinkProperties KLVSpotSharingService::linkProperties() { return DeepLinkProperties{"ios_share", "share"}; }

void KLVSpotSharingService::p_addSharer(DeepLinkContent& content) const {
    Sharer sharer;
    // A provider, when given, replaces the session altogether, even if it returns neither value.
    // With no provider and no session both fields stay empty and no sharer metadata is added.
    if (sharer_) {
        sharer = sharer_();
    } else if (auto session = YQSession::session()) {
        sharer = Sharer{session->userID(), session->chatNickname()};
    }
    if (sharer.userID) content.addMetadata("userId", *sharer.userID);
    if (sharer.chatNickname && !sharer.chatNickname->empty()) content.addMetadata("userName", *sharer.chatNickname);
}

DeepLinkContent KLVSpotSharingService::contentForSpot(const KLVSpotViewModel& spot) const {
    const std::string site = "http://" + KLVServicesConfig::value("makerSiteHost");
    // The encoded form is for the web addresses; the canonical identifier and "spotID" take the ID
    // as it is.
    const std::string id = percentEncoded(spot.ID);
    DeepLinkContent content;
    content.canonicalIdentifier = "spot/" + spot.ID;
    content.title = sharingText("branch_share_spot_title");
    content.contentDescription = sharingDescription("branch_share_spot_description_s", spot.name);
    const double now = Clock::current().now();
    // A clock reading that is not finite has no digits to print, so it is replaced by 0 and the
    // address ends in "ts=0".
    content.imageURL = site + "/forecastImagePNG/spot/" + id + "?ts=" +
                       stringWithFormat("%.0f", {FormatArg(std::isfinite(now) ? now : 0.0)});
    content.addMetadata("action", "openSpot");
    content.addMetadata("spotID", spot.ID);
    content.addMetadata("$desktop_url", site + "/forecast/spot/" + id + "/" + percentEncoded(spot.name));
    p_addSharer(content);
    return content;
}

DeepLinkContent KLVSpotSharingService::contentForMeteostation(const KLVSpotViewModel& station) const {
    DeepLinkContent content;
    content.canonicalIdentifier = "meteostation/" + station.ID;
    content.title = sharingText("branch_share_spot_title");
    content.contentDescription = sharingDescription("branch_share_meteostation_description__s", station.name);
    content.addMetadata("action", "openMeteoStation");
    content.addMetadata("meteoID", station.ID);
    content.addMetadata("$desktop_url", "https://" + KLVServicesConfig::value("makerStationsSiteHost") +
                                            "/meteostations/" + percentEncoded(station.ID));
    p_addSharer(content);
    return content;
}

Promise<std::string> KLVSpotSharingService::shareSpot(const KLVSpotViewModel& spot) {
    return p_shortLink(contentForSpot(spot));
}

Promise<std::string> KLVSpotSharingService::shareMeteostation(const KLVSpotViewModel& station) {
    return p_shortLink(contentForMeteostation(station));
}

Promise<std::string> KLVSpotSharingService::p_shortLink(DeepLinkContent content) const {
    Promise<std::string> link;
    // The SDK is picked here and captured together with the content, so the block does not touch
    // this service and can run after it is gone.
    auto sdk = sdk_ ? sdk_ : DeepLinkAttributionSDK::shared();
    globalQueue(QualityOfService::Background).async([sdk, content = std::move(content), link] {
        sdk->getShortURL(content, linkProperties(),
                         [link](const std::optional<std::string>& url, const std::optional<Error>& error) {
                             // A link string decides the outcome even if an error came with it: it
                             // fulfils the promise when it passes the check and rejects it
                             // otherwise. With neither link nor error, the unknown error keeps the
                             // promise from staying pending.
                             if (url) {
                                 if (sharingLinkIsURL(*url)) {
                                     link.fulfill(*url);
                                 } else {
                                     link.reject(klvAPIUnknownError());
                                 }
                                 return;
                             }
                             link.reject(error ? *error : klvAPIUnknownError());
                         });
    });
    return link;
}

}  // namespace kelvra

#pragma once
// Makes the short link that the user shares for a spot or a weather station, through the deep-link
// attribution service. The shared content carries:
//
//                        spot                                    weather station
//   canonical id         "spot/<ID>"                             "meteostation/<ID>"
//   title                "branch_share_spot_title"               the same
//   description          "branch_share_spot_description_s"       "branch_share_meteostation_description__s"
//                        with the name ("%s" counts as "%@")     the same
//   image                http://<makerSiteHost>/forecastImagePNG/spot/<ID>?ts=<now, whole seconds>
//                                                                none
//   "action"             "openSpot"                              "openMeteoStation"
//   id                   "spotID"                                "meteoID"
//   "$desktop_url"       http://<makerSiteHost>/forecast/spot/<ID>/<name>
//                                                                https://<makerStationsSiteHost>/meteostations/<ID>
//   "userId"             the session's user id (when there is one)
//   "userName"           the session's chat nickname, only when not empty
// with the link channel "ios_share" and feature "share". Ids and names are percent-encoded in the
// web paths; "ts" reads the foundation's clock.
//
// The content is built on the caller's thread; the short-link request starts on a background
// queue, and the promise settles on whatever thread the attribution service answers on: with the
// link, with the service's error, or with klvAPIUnknownError for a link string that is not a URL.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/promise.h"
#include "platform/services/app_sdks.h"

namespace kelvra {

class KLVSpotSharingService {
public:
    // The sharer's user id and chat nickname.
    struct Sharer {
        std::optional<std::string> userID;
        std::optional<std::string> chatNickname;
    };
    using SharerProvider = std::function<Sharer()>;

    virtual ~KLVSpotSharingService() = default;
    // Made once, on first use, over the shared attribution service and session.
    static std::shared_ptr<KLVSpotSharingService> sharedInstance();
    // `sdk` none: the shared one at each share; `sharer` empty: the shared session.
    explicit KLVSpotSharingService(std::shared_ptr<DeepLinkAttributionSDK> sdk = nullptr, SharerProvider sharer = {})
        : sdk_(std::move(sdk)), sharer_(std::move(sharer)) {}

    virtual Promise<std::string> shareSpot(const KLVSpotViewModel& spot);
    // A station by its spot view model (ID and name).
    virtual Promise<std::string> shareMeteostation(const KLVSpotViewModel& station);

    // The shared content as described above (caller's thread).
    DeepLinkContent contentForSpot(const KLVSpotViewModel& spot) const;
    DeepLinkContent contentForMeteostation(const KLVSpotViewModel& station) const;
    static DeepLinkProperties linkProperties();

private:
    Promise<std::string> p_shortLink(DeepLinkContent content) const;
    void p_addSharer(DeepLinkContent& content) const;

    const std::shared_ptr<DeepLinkAttributionSDK> sdk_;
    const SharerProvider sharer_;
};

}  // namespace kelvra

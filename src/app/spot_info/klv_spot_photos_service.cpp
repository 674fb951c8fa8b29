/*
 * Fetches a spot's photo list from the backend and turns the JSON reply into checked photo
 * addresses. The service wraps the spot id in a query and runs it on an executor with a memory
 * cache; the query supplies the web request, the cache keys and the parsing of the reply. Parsing
 * has two stages: the envelope is opened when the data is parsed, the photos are picked out when
 * spotPhotos is first called.
 */
#include "app/spot_info/klv_spot_photos_service.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/kqs_executors.h"
#include "app/data/kws_request.h"
#include "app/data/kws_web_service.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

namespace {

// The member `key` of `object` as a usable photo address.
std::optional<std::string> photoURLAt(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return KlvSpotPhotoURLFromString(it->get_ref<const std::string&>());
}

std::vector<KlvSpotPhoto> photosOfResponse(const nlohmann::json& response) {
    std::vector<KlvSpotPhoto> photos;
    if (!response.is_object()) return photos;
    auto images = response.find("images");
    if (images == response.end() || !images->is_array()) return photos;
    // One entry that is not an object voids the whole list, so [{...}, 5] gives no photos, while
    // an object without a usable preview is merely skipped below.
    if (!std::all_of(images->begin(), images->end(), [](const nlohmann::json& image) { return image.is_object(); })) {
        return photos;
    }
    for (const auto& image : *images) {
        auto preview = photoURLAt(image, "preview_url");
        if (!preview) continue;
        photos.emplace_back(std::move(*preview), photoURLAt(image, "original_url"));
    }
    return photos;
}

}  // namespace

std::optional<std::string> KlvSpotPhotoURLFromString(const std::string& text) {
    const auto colon = text.find("://");
    if (colon == std::string::npos) return std::nullopt;
    std::string scheme = text.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const std::size_t hostStart = colon + 3;
    const std::size_t hostEnd = text.find_first_of("/?#", hostStart);
    if (hostEnd == hostStart || hostStart >= text.size()) return std::nullopt;
    const bool clean = std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\';
    });
    if (!clean) return std::nullopt;
    return text;
}

nlohmann::json KlvSpotPhoto::json() const {
    nlohmann::json out = {{"previewUrl", previewUrl}};
    if (originalUrl) out["originalUrl"] = *originalUrl;
    return out;
}

KlvSpotPhotosJson::KlvSpotPhotosJson(nlohmann::json json)
    : json_(std::make_unique<const nlohmann::json>(std::move(json))) {}

KlvSpotPhotosJson::~KlvSpotPhotosJson() = default;

const std::vector<KlvSpotPhoto>& KlvSpotPhotosJson::spotPhotos() const {
    // call_once lets several threads ask at the same time: one parses, the others wait, and the
    // vector does not change afterwards. The returned reference lives as long as this object.
    std::call_once(parsed_, [this] { lazySpotPhotos_ = photosOfResponse(*json_); });
    return lazySpotPhotos_;
}

KwsRequestRef KlvSpotPhotoQuery::request() const {
    if (spotID.empty()) return nullptr;
    auto rpc = std::make_shared<KwsKelvraAPIRequest>(KLVAPIInstanceConfig::defaultConfig()->kelvraBaseURL(),
                                                     "getSpotPhotos", KwsParams{{"spot_id", spotID}});
    return std::make_shared<KwsRequestInjectKelvraParams>(std::move(rpc));
}

Result<KqsObjectRef> KlvSpotPhotoQuery::parseResponse(const net::Data& data) const {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    return KqsObjectRef(std::make_shared<const KlvSpotPhotosJson>(std::move(*response)));
}

// The id is part of the key so that spots do not share a cached reply; saveKeys returns the same
// list, so a reply is looked up under the key it was stored with.
std::vector<std::string> KlvSpotPhotoQuery::loadKeys() const { return {"/spotPhotos" + spotID}; }

std::shared_ptr<KlvSpotPhotosSerivce> KlvSpotPhotosSerivce::shared() {
    static const auto service = std::make_shared<KlvSpotPhotosSerivce>();
    return service;
}

KlvSpotPhotosSerivce::KlvSpotPhotosSerivce(std::shared_ptr<KwsWebService> webService)
    : executor_(KqsMakeMemoryCachedWebExecutor(std::move(webService))) {}

void KlvSpotPhotosSerivce::loadSpotPhotosForSpotIDWithSpotID(const std::string& spotID, CompletionBlock completionBlock,
                                                             ErrorBlock errorBlock) {
    auto query = std::make_shared<const KlvSpotPhotoQuery>(spotID);
    KqsExecute(*executor_, query, MainQueue::shared())
        .then(MainQueue::shared(),
              [completionBlock](const std::shared_ptr<const KlvSpotPhotosJson>& reply) {
                  // A static list gives the empty case a reference that outlives the call; a null
                  // reply counts as no photos, not as an error.
                  static const std::vector<KlvSpotPhoto> none;
                  if (completionBlock) completionBlock(reply ? reply->spotPhotos() : none);
              })
        .catchError(MainQueue::shared(), [errorBlock](const Error& error) {
            if (errorBlock) errorBlock(error);
        });
}

}  // namespace kelvra

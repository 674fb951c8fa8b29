/*
 * Answers a request for a spot's attributes from a persistent cache or, on a miss, from the
 * backend. The service hands each load to a queue, where spotInfoLoad asks the cache half first; a
 * non-null storage ends the load there, even an empty one. Otherwise the API half sends the
 * request, and its answer passes through a wrapper that saves it under the same identifier or
 * coordinate and then calls the caller's block. Cache writes are queued separately, so reading and
 * writing an entry can happen on different threads.
 */
#include "app/spot_info/model/klv_spot_info_service.h"

#include <bit>
#include <cstdint>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_persistent_cache.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/json_value.h"

namespace kelvra {

namespace {

// Shared by the service's loads and the cache service's writes. A queue that was passed in is held
// as a plain pointer, so it must outlive its holder.
DispatchQueue& spotInfoQueue(DispatchQueue* queue) {
    return queue ? *queue : globalQueue(QualityOfService::Background);
}

}  // namespace

// --- API service -------------------------------------------------------------------------------

KLVSpotInfoAPIService::KLVSpotInfoAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder,
                                             std::shared_ptr<KLVAPI> api)
    : requestBuilder_(std::move(requestBuilder)), api_(std::move(api)) {}

void KLVSpotInfoAPIService::loadSpotInfoForSpotID(const std::string& spotID, KLVSpotInfoSuccessBlock success,
                                                  KLVSpotInfoErrorBlock failure) {
    p_loadSpotInfoWithRequest(requestBuilder_->loadSpotInfoForSpotID(spotID), std::move(success), std::move(failure));
}

void KLVSpotInfoAPIService::loadSpotInfoForCoordinate(KLVCoordinate2D coordinate, KLVSpotInfoSuccessBlock success,
                                                      KLVSpotInfoErrorBlock failure) {
    p_loadSpotInfoWithRequest(requestBuilder_->loadSpotInfoForCoordinate(coordinate.latitude, coordinate.longitude),
                              std::move(success), std::move(failure));
}

void KLVSpotInfoAPIService::p_loadSpotInfoWithRequest(const net::URLRequest& request, KLVSpotInfoSuccessBlock success,
                                                      KLVSpotInfoErrorBlock failure) {
    // The pending request does not keep this object alive. weak_from_this needs an owning
    // shared_ptr; without one the lock below fails and the answer is null.
    std::weak_ptr<KLVSpotInfoAPIService> weakSelf = weak_from_this();
    api_->sendRequestWithParsingError(
        KLVAPIRequest(request),
        [weakSelf, success = std::move(success)](const std::optional<nlohmann::json>& response) {
            const auto self = weakSelf.lock();
            const KLVSpotAttributesStoragePtr spotInfo = self ? self->p_parseSpotInfoFromResponse(response) : nullptr;
            // Runs even when the service is gone or the response has no usable attributes; the
            // caller then gets null instead of waiting for an answer that never comes.
            if (success) success(spotInfo);
        },
        [failure = std::move(failure)](const Error& error) {
            if (failure) failure(error);
        });
}

KLVSpotAttributesStoragePtr KLVSpotInfoAPIService::p_parseSpotInfoFromResponse(
    const std::optional<nlohmann::json>& response) const {
    if (!response) return nullptr;
    const nlohmann::json* attributes = jsonMember(*response, "attributes");
    // Null means there was no array at all; an empty array still gives a storage, only without
    // attributes.
    if (!attributes || !attributes->is_array()) return nullptr;
    return spotInfoParser_.spotInfoFromBackedArray(*attributes);
}

// --- Cache service -----------------------------------------------------------------------------

KLVSpotInfoCacheService::KLVSpotInfoCacheService(std::shared_ptr<KLVPersistentCacheInterface> cache,
                                                 DispatchQueue* queue)
    : cache_(cache ? std::move(cache) : std::make_shared<KLVPersistentCache>()), queue_(queue) {}

std::optional<std::string> KLVSpotInfoCacheService::keyForSpotID(const std::string& spotID) {
    // Without a key p_spotInfoForKey reports a miss and p_saveSpotInfo does nothing, so an empty
    // identifier never shares an entry.
    if (spotID.empty()) return std::nullopt;
    return "spot_info-v2-" + spotID;
}

std::string KLVSpotInfoCacheService::keyForCoordinate(KLVCoordinate2D coordinate) {
    // The bit pattern makes the match exact: coordinates that differ in the last bit, or 0.0 and
    // -0.0, have separate entries. Latitude 1.0 and longitude -1.0 give
    // "spot_info-v2-4607182418800017408--4616189618054758400", the second dash being the sign.
    return "spot_info-v2-" + std::to_string(std::bit_cast<std::int64_t>(coordinate.latitude)) + "-" +
           std::to_string(std::bit_cast<std::int64_t>(coordinate.longitude));
}

KLVSpotAttributesStoragePtr KLVSpotInfoCacheService::spotInfoForSpotID(const std::string& spotID) {
    return p_spotInfoForKey(keyForSpotID(spotID));
}

KLVSpotAttributesStoragePtr KLVSpotInfoCacheService::spotInfoForCoordinate(KLVCoordinate2D coordinate) {
    return p_spotInfoForKey(keyForCoordinate(coordinate));
}

void KLVSpotInfoCacheService::saveSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo, const std::string& spotID) {
    p_saveSpotInfo(spotInfo, keyForSpotID(spotID));
}

void KLVSpotInfoCacheService::saveSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo, KLVCoordinate2D coordinate) {
    p_saveSpotInfo(spotInfo, keyForCoordinate(coordinate));
}

KLVSpotAttributesStoragePtr KLVSpotInfoCacheService::p_spotInfoForKey(const std::optional<std::string>& key) {
    if (!key) return nullptr;
    const auto data = cache_->dataForKey(*key);
    if (!data) return nullptr;
    // The view borrows the bytes of data, which stays in scope through the parse; the size is
    // passed because a blob has no terminator.
    auto parsed = parseJson(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (!parsed) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "%@", parsed.error().description);
        // A null JSON value is no object, so the parser returns an empty storage, not a null
        // pointer, and spotInfoLoad takes it as a hit.
        return parser_.spotInfoFromDictionary(nlohmann::json());
    }
    return parser_.spotInfoFromDictionary(parsed.value());
}

void KLVSpotInfoCacheService::p_saveSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo,
                                             const std::optional<std::string>& key) {
    if (!key) return;
    // Everything the write needs is captured by value and this is not, so the write can finish
    // after the cache service is gone. The storage is immutable, so it can be shared with the
    // queue without a lock. Until the block has run, a read of the same key can still miss.
    spotInfoQueue(queue_).async([cache = cache_, parser = parser_, spotInfo, key = *key] {
        const std::string text = parser.dictionaryFromSpotInfo(spotInfo.get()).dump();
        cache->saveData(store::Blob(text.begin(), text.end()), key, kLifetime);
    });
}

// --- Service -----------------------------------------------------------------------------------

KLVSpotInfoService::KLVSpotInfoService()
    : KLVSpotInfoService(std::make_shared<KLVSpotInfoAPIService>(KLVAPIRequestBuilder::sharedInstance(),
                                                                 KLVAPI::sharedApi().shared_from_this()),
                         std::make_shared<KLVSpotInfoCacheService>()) {}

KLVSpotInfoService::KLVSpotInfoService(std::shared_ptr<KLVSpotInfoAPIServiceInterface> apiService,
                                       std::shared_ptr<KLVSpotInfoCacheServiceInterface> cacheService,
                                       DispatchQueue* queue)
    : apiService_(std::move(apiService)), cacheService_(std::move(cacheService)), queue_(queue) {}

const std::shared_ptr<KLVSpotInfoService>& KLVSpotInfoService::sharedInstance() {
    // Initialisation of a local static is thread-safe, so concurrent first calls get the same
    // instance.
    static const auto shared = std::make_shared<KLVSpotInfoService>();
    return shared;
}

namespace {

// Cache first, on the background queue; on a miss the backend, whose answer is cached before the
// caller hears of it. `Key` is an identifier or a coordinate.
template <typename Key>
void spotInfoLoad(DispatchQueue& queue, std::shared_ptr<KLVSpotInfoAPIServiceInterface> api,
                  std::shared_ptr<KLVSpotInfoCacheServiceInterface> cache, Key key, KLVSpotInfoSuccessBlock success,
                  KLVSpotInfoErrorBlock failure) {
    // The block owns both halves, so a load already queued still runs if the KLVSpotInfoService is
    // released. It is mutable because the callbacks are moved out of the captures further down.
    queue.async([api = std::move(api), cache = std::move(cache), key = std::move(key), success = std::move(success),
                 failure = std::move(failure)]() mutable {
        KLVSpotAttributesStoragePtr cached;
        // The branch is chosen at compile time, as each lookup accepts just one of the two key
        // types.
        if constexpr (std::is_same_v<Key, std::string>) {
            cached = cache->spotInfoForSpotID(key);
        } else {
            cached = cache->spotInfoForCoordinate(key);
        }
        if (cached) {
            if (success) success(cached);
            return;
        }
        // cache and key are copied, not moved, since key is still needed for the call below. The
        // wrapper runs after this block has ended, so it must own what it uses.
        auto saveThenAnswer = [cache, key, success = std::move(success)](const KLVSpotAttributesStoragePtr& spotInfo) {
            // A null answer is saved too, as the empty form. The first caller then gets null,
            // while a later load that hits this entry gets an empty storage.
            cache->saveSpotInfo(spotInfo, key);
            if (success) success(spotInfo);
        };
        if constexpr (std::is_same_v<Key, std::string>) {
            // failure goes through unwrapped: an error is not cached, so the next load asks the
            // backend again.
            api->loadSpotInfoForSpotID(key, std::move(saveThenAnswer), std::move(failure));
        } else {
            api->loadSpotInfoForCoordinate(key, std::move(saveThenAnswer), std::move(failure));
        }
    });
}

}  // namespace

void KLVSpotInfoService::loadSpotInfoForSpotID(const std::string& spotID, KLVSpotInfoSuccessBlock success,
                                               KLVSpotInfoErrorBlock failure) {
    // The halves are passed as shared_ptr copies, and the queue is looked up anew for each load.
    // Loads of the same spot are not merged: two that both miss send two requests.
    spotInfoLoad(spotInfoQueue(queue_), apiService_, cacheService_, spotID, std::move(success), std::move(failure));
}

void KLVSpotInfoService::loadSpotInfoForCoordinate(KLVCoordinate2D coordinate, KLVSpotInfoSuccessBlock success,
                                                   KLVSpotInfoErrorBlock failure) {
    // Same path as for an identifier, with the coordinate as Key, which selects the coordinate
    // lookup, request and save overload.
    spotInfoLoad(spotInfoQueue(queue_), apiService_, cacheService_, coordinate, std::move(success),
                 std::move(failure));
}

}  // namespace kelvra

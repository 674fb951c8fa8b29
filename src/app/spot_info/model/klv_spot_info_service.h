#pragma once
// Loads the attributes of one spot, by its identifier or by a coordinate: from a persistent cache
// entry at most an hour old, otherwise from the backend ("getSpotAttributes"), whose answer is
// then cached.
//
// The loads return at once. A cache hit answers on a background queue; a backend answer arrives on
// the backend client's completion thread. Callers hop to the main thread themselves.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/search/model/klv_spot_view_model.h"
#include "app/spot_info/model/klv_spot_info_parser.h"
#include "platform/foundation/error.h"

namespace kelvra {

class DispatchQueue;
class KLVAPI;
class KLVAPIRequestBuilder;
class KLVPersistentCacheInterface;
namespace net {
struct URLRequest;
}

// The storage may be null: the backend had no "attributes" array.
using KLVSpotInfoSuccessBlock = std::function<void(const KLVSpotAttributesStoragePtr& spotInfo)>;
using KLVSpotInfoErrorBlock = std::function<void(const Error& error)>;

class KLVSpotInfoServiceInterface {
public:
    virtual ~KLVSpotInfoServiceInterface() = default;
    virtual void loadSpotInfoForSpotID(const std::string& spotID, KLVSpotInfoSuccessBlock success,
                                       KLVSpotInfoErrorBlock failure) = 0;
    virtual void loadSpotInfoForCoordinate(KLVCoordinate2D coordinate, KLVSpotInfoSuccessBlock success,
                                           KLVSpotInfoErrorBlock failure) = 0;
};

// The backend half: the same two loads, without the cache.
class KLVSpotInfoAPIServiceInterface : public KLVSpotInfoServiceInterface {};

class KLVSpotInfoCacheServiceInterface {
public:
    virtual ~KLVSpotInfoCacheServiceInterface() = default;
    // Synchronous, on the caller's thread; null on a miss or an expired entry.
    virtual KLVSpotAttributesStoragePtr spotInfoForSpotID(const std::string& spotID) = 0;
    virtual KLVSpotAttributesStoragePtr spotInfoForCoordinate(KLVCoordinate2D coordinate) = 0;
    // The write happens later on a background queue. A null storage is saved as the empty form.
    virtual void saveSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo, const std::string& spotID) = 0;
    virtual void saveSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo, KLVCoordinate2D coordinate) = 0;
};

// Sends the request through the backend client and parses the envelope's "response".
class KLVSpotInfoAPIService final : public KLVSpotInfoAPIServiceInterface,
                                    public std::enable_shared_from_this<KLVSpotInfoAPIService> {
public:
    KLVSpotInfoAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder, std::shared_ptr<KLVAPI> api);

    void loadSpotInfoForSpotID(const std::string& spotID, KLVSpotInfoSuccessBlock success,
                               KLVSpotInfoErrorBlock failure) override;
    void loadSpotInfoForCoordinate(KLVCoordinate2D coordinate, KLVSpotInfoSuccessBlock success,
                                   KLVSpotInfoErrorBlock failure) override;

    // The storage of "response"."attributes" when that is an array; otherwise null.
    KLVSpotAttributesStoragePtr p_parseSpotInfoFromResponse(const std::optional<nlohmann::json>& response) const;

private:
    void p_loadSpotInfoWithRequest(const net::URLRequest& request, KLVSpotInfoSuccessBlock success,
                                   KLVSpotInfoErrorBlock failure);

    std::shared_ptr<KLVAPIRequestBuilder> requestBuilder_;
    std::shared_ptr<KLVAPI> api_;
    KLVSpotInfoParser spotInfoParser_;
};

// Entries "spot_info-v2-<id>" and "spot_info-v2-<lat bits>-<lon bits>" holding the compact form as
// JSON text, for 3600 s.
class KLVSpotInfoCacheService final : public KLVSpotInfoCacheServiceInterface {
public:
    static constexpr std::uint64_t kLifetime = 3600;

    // `cache` null: a new KLVPersistentCache (which sweeps expired entries). `queue` null: the
    // global background queue (writes).
    explicit KLVSpotInfoCacheService(std::shared_ptr<KLVPersistentCacheInterface> cache = nullptr,
                                     DispatchQueue* queue = nullptr);

    // None for an empty identifier.
    static std::optional<std::string> keyForSpotID(const std::string& spotID);
    // Each coordinate as the signed decimal of its IEEE 754 bit pattern.
    static std::string keyForCoordinate(KLVCoordinate2D coordinate);

    KLVSpotAttributesStoragePtr spotInfoForSpotID(const std::string& spotID) override;
    KLVSpotAttributesStoragePtr spotInfoForCoordinate(KLVCoordinate2D coordinate) override;
    void saveSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo, const std::string& spotID) override;
    void saveSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo, KLVCoordinate2D coordinate) override;

private:
    KLVSpotAttributesStoragePtr p_spotInfoForKey(const std::optional<std::string>& key);
    void p_saveSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo, const std::optional<std::string>& key);

    std::shared_ptr<KLVPersistentCacheInterface> cache_;
    DispatchQueue* queue_;
    KLVSpotInfoParser parser_;
};

class KLVSpotInfoService final : public KLVSpotInfoServiceInterface {
public:
    // The shared request builder and backend client, and a new cache service.
    KLVSpotInfoService();
    // `queue` null: the global background queue (cache reads).
    KLVSpotInfoService(std::shared_ptr<KLVSpotInfoAPIServiceInterface> apiService,
                       std::shared_ptr<KLVSpotInfoCacheServiceInterface> cacheService, DispatchQueue* queue = nullptr);

    // Made once, for the life of the process.
    static const std::shared_ptr<KLVSpotInfoService>& sharedInstance();

    void loadSpotInfoForSpotID(const std::string& spotID, KLVSpotInfoSuccessBlock success,
                               KLVSpotInfoErrorBlock failure) override;
    void loadSpotInfoForCoordinate(KLVCoordinate2D coordinate, KLVSpotInfoSuccessBlock success,
                                   KLVSpotInfoErrorBlock failure) override;

private:
    std::shared_ptr<KLVSpotInfoAPIServiceInterface> apiService_;
    std::shared_ptr<KLVSpotInfoCacheServiceInterface> cacheService_;
    DispatchQueue* queue_;
};

}  // namespace kelvra

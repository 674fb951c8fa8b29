#pragma once
// The offers search filter and the shared offers service: the one entry to the business-offers
// service for every screen. Searches are cached in memory per filter and page, within bounds (the
// oldest pages go first); counts, the offers of a user, uploads and view counts go straight to the
// offers client.
//
// Threads: callers call in on the main thread. A search answered from the cache calls back at
// once on the calling thread, before returning; every answer from the network is handed on the
// main queue. The cache is locked; the service may be used from any thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/offers/klv_special_offer.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"
#include "platform/foundation/promise.h"

namespace kelvra {

struct KLVPagination;

class KLVSpecialOfferFilter {
public:
    using Codes = std::optional<std::vector<std::string>>;

    // None or an empty list of codes: no restriction.
    KLVSpecialOfferFilter(KLVCoordinate2D coordinate, double radiusKM, Codes businessTypes, Codes businessSports)
        : coordinate_(coordinate),
          radiusKM_(radiusKM),
          businessTypes_(std::move(businessTypes)),
          businessSports_(std::move(businessSports)) {}
    // Radius 50 km, no business types, no sports.
    static KLVSpecialOfferFilter defaultFilterForCoordinate(KLVCoordinate2D coordinate) {
        return {coordinate, 50, std::nullopt, std::nullopt};
    }

    KLVCoordinate2D coordinate() const { return coordinate_; }
    double radiusKM() const { return radiusKM_; }
    const Codes& businessTypes() const { return businessTypes_; }
    const Codes& businessSports() const { return businessSports_; }

private:
    KLVCoordinate2D coordinate_;
    double radiusKM_;
    Codes businessTypes_;
    Codes businessSports_;
};

// The blocks of the offers operations, shared by the service and the offers client.
struct KLVSpecialOfferBlocks {
    using Offers = std::optional<std::vector<KLVSpecialOffer>>;
    using Paging = std::optional<KLVSpecialOfferResponse>;
    using ListSuccess = std::function<void(const Offers& offers, const Paging& response)>;
    using CountSuccess = std::function<void(std::uint64_t count)>;
    using OfferSuccess = std::function<void(const std::optional<KLVSpecialOffer>& offer)>;
    using Success = std::function<void()>;
    using Failure = std::function<void(const Error& error)>;
};

class KLVSpecialOfferServiceInterface : public KLVSpecialOfferBlocks {
public:
    virtual ~KLVSpecialOfferServiceInterface() = default;
    // The number of offers the filter finds: fulfilled with the count, or rejected with the
    // request's error.
    virtual Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter) = 0;

    // The operations below fail with "KLVSpecialOfferService" 0 unless a service implements them.
    // `pagination` none: no paging parameters.
    virtual void loadSpecialOffersForFilter(const KLVSpecialOfferFilter& filter,
                                            const std::optional<KLVPagination>& pagination, ListSuccess success,
                                            Failure failure);
    virtual void loadSpecialOffersByUserID(const std::string& userID, ListSuccess success, Failure failure);
    virtual void loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter, CountSuccess success,
                                                 Failure failure);
    virtual void uploadSpecialOffer(const KLVSpecialOffer& offer, OfferSuccess success, Failure failure);
    virtual void incrementViewCountForOfferID(const std::string& offerID, Success success, Failure failure);
};

class KLVSpecialOfferAPIServiceInterface;

class KLVSpecialOfferService final : public KLVSpecialOfferServiceInterface {
public:
    // The search cache keeps at most this many pages and this many offers in all; a page stored
    // beyond either drops the pages stored longest ago.
    static constexpr std::size_t kMaxCachedPages = 50;
    static constexpr std::size_t kMaxCachedOffers = 10000;

    // `apiService` none: the offers client over the shared backend client.
    explicit KLVSpecialOfferService(std::shared_ptr<KLVSpecialOfferAPIServiceInterface> apiService = nullptr);
    // The one instance, made on first use.
    static const std::shared_ptr<KLVSpecialOfferService>& sharedInstance();

    Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter) override;
    // A cached list answers at once; otherwise the reply's list and paging record are cached (each
    // when present) and handed on. A failure caches nothing.
    void loadSpecialOffersForFilter(const KLVSpecialOfferFilter& filter, const std::optional<KLVPagination>& pagination,
                                    ListSuccess success, Failure failure) override;
    void loadSpecialOffersByUserID(const std::string& userID, ListSuccess success, Failure failure) override;
    void loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter, CountSuccess success,
                                         Failure failure) override;
    // A successful upload empties the search cache before its success block runs, so that a list
    // starting over sees the stored offer.
    void uploadSpecialOffer(const KLVSpecialOffer& offer, OfferSuccess success, Failure failure) override;
    void incrementViewCountForOfferID(const std::string& offerID, Success success, Failure failure) override;

    // Latitude, longitude and radius (six decimals), the sorted sport codes, the sorted business
    // type codes (none and an empty list differ), page index and size (0 and 0 without paging).
    static std::string p_keyForFilter(const KLVSpecialOfferFilter& filter, const std::optional<KLVPagination>& pagination);

    const std::shared_ptr<KLVSpecialOfferAPIServiceInterface>& apiService() const { return apiService_; }

private:
    struct CacheEntry {
        std::vector<KLVSpecialOffer> offers;
        Paging response;
    };
    // Shared with the pending answers, which may outlive the service.
    struct Cache {
        std::mutex mutex;
        std::unordered_map<std::string, CacheEntry> entries;
        // The keys, stored longest ago first.
        std::deque<std::string> order;
        std::size_t offers = 0;

        // Under the lock.
        void store(const std::string& key, CacheEntry entry);
        void clear();
    };

    std::shared_ptr<KLVSpecialOfferAPIServiceInterface> apiService_;
    std::shared_ptr<Cache> apiCache_ = std::make_shared<Cache>();
};

}  // namespace kelvra

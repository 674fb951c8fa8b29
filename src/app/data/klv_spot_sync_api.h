#pragma once
// The requests and replies of the spot and station synchronisation: "getUserSpots" and
// "getPublicSpots" (paged) and "getMeteostations", their parser and the record a reply becomes.
//
// Replies (inside the envelope's "response"):
//   spots     {"spots": [spot objects], "pages": number of pages, "timestamp": seconds since 1970}
//   stations  {"meteostations": [station objects], "modificationTimestamp": seconds since 1970}
// A missing list reads as an empty page, missing "pages" as 0 (no next page), a missing
// timestamp as 1970-01-01. A list keeps at most kMaxObjectsPerReply objects: the service reads the
// body with its lists bounded (nothing is built for the rest, whose number is logged once for the
// reply) and the parser takes no more of a tree either.
//
// Threads: the success and error blocks run on the backend client's delivery thread (a background
// thread), never on the main thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_spot_data_source.h"  // klv_spotSyncUndefinedError
#include "app/data/klv_web_request.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"

namespace kelvra {

// One reply: the backend objects of a page (spots) or of the whole reply (stations), the page to
// fetch next (offset = page index, limit 1; none after the last page) and the backend's
// synchronisation time.
class KLVSpotSyncAPIResponse {
public:
    KLVSpotSyncAPIResponse(std::vector<nlohmann::json> backendSpots, std::optional<KLVPagination> nextPage,
                           Date syncDate)
        : backendSpots_(std::move(backendSpots)), nextPage_(nextPage), syncDate_(syncDate) {}

    const std::vector<nlohmann::json>& backendSpots() const { return backendSpots_; }
    const std::optional<KLVPagination>& nextPage() const { return nextPage_; }
    Date syncDate() const { return syncDate_; }

private:
    const std::vector<nlohmann::json> backendSpots_;
    const std::optional<KLVPagination> nextPage_;
    const Date syncDate_;
};

class KLVSpotSyncParser {
public:
    // Well above the largest real reply (the stations all come in one reply, spots in pages of
    // about a hundred; the development backend's pages go up to 100000).
    static constexpr std::size_t kMaxObjectsPerReply = 250000;

    // A record when `reply` is an object whose "response" is an object; the next page is the page
    // asked for plus one while that is below "pages".
    std::optional<KLVSpotSyncAPIResponse> parseSpotsWebResponse(const std::optional<nlohmann::json>& reply,
                                                                const KLVPagination& currentPagination) const;
    // The same for stations, which never have a next page.
    std::optional<KLVSpotSyncAPIResponse> parseMeteostationsWebResponse(
        const std::optional<nlohmann::json>& reply) const;
};

class KLVSpotSyncAPIServiceInterface {
public:
    using SuccessBlock = std::function<void(const KLVSpotSyncAPIResponse& response)>;
    using ErrorBlock = std::function<void(const Error& error)>;

    virtual ~KLVSpotSyncAPIServiceInterface() = default;

    virtual void loadPublicSpotsWithLastSyncDate(const std::optional<Date>& lastSyncDate,
                                                 const KLVPagination& pagination, SuccessBlock success,
                                                 ErrorBlock error) = 0;
    virtual void loadPrivateSpotsForUserID(const std::optional<std::string>& userID,
                                           const std::optional<Date>& lastSyncDate, const KLVPagination& pagination,
                                           SuccessBlock success, ErrorBlock error) = 0;
    virtual void loadMeteostationsWithLastSyncDate(const std::optional<Date>& lastSyncDate, SuccessBlock success,
                                                   ErrorBlock error) = 0;
};

// Sends through KLVAPI at priority 0.3; a reply the parser cannot read gives the
// synchronisation error, a failed request the client's error.
class KLVSpotSyncAPIService final : public KLVSpotSyncAPIServiceInterface {
public:
    static constexpr float kPriority = 0.3f;

    KLVSpotSyncAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder, std::shared_ptr<KLVAPI> api)
        : requestBuilder_(std::move(requestBuilder)), api_(std::move(api)) {}

    const std::shared_ptr<KLVAPIRequestBuilder>& requestBuilder() const { return requestBuilder_; }
    const std::shared_ptr<KLVAPI>& api() const { return api_; }
    const KLVSpotSyncParser& parser() const { return parser_; }

    void loadPublicSpotsWithLastSyncDate(const std::optional<Date>& lastSyncDate, const KLVPagination& pagination,
                                         SuccessBlock success, ErrorBlock error) override;
    void loadPrivateSpotsForUserID(const std::optional<std::string>& userID, const std::optional<Date>& lastSyncDate,
                                   const KLVPagination& pagination, SuccessBlock success, ErrorBlock error) override;
    void loadMeteostationsWithLastSyncDate(const std::optional<Date>& lastSyncDate, SuccessBlock success,
                                           ErrorBlock error) override;

    // The reply's JSON from its unread body, every list cut at kMaxObjectsPerReply; none for an
    // empty body, an error for a body that is no JSON.
    static Result<std::optional<nlohmann::json>> p_readBody(const net::Data& body);

private:
    // Sends with the body unread and hands its JSON on (errors to `error`).
    void p_send(const net::URLRequest& request, std::function<void(const std::optional<nlohmann::json>&)> read,
                ErrorBlock error);
    void p_loadSpotsWithRequest(const net::URLRequest& request, const KLVPagination& pagination, SuccessBlock success,
                                ErrorBlock error);

    const std::shared_ptr<KLVAPIRequestBuilder> requestBuilder_;
    const std::shared_ptr<KLVAPI> api_;
    const KLVSpotSyncParser parser_{};
};

}  // namespace kelvra

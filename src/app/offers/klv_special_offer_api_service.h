#pragma once
// The client of the business-offers service: a small REST interface under one base address with
// HTTP Basic authorisation. The request builder makes the URL requests; the client sends them
// through the backend client's transport and reads the JSON replies into offers, paging records
// and counts. A reply outside 200-299 is an error carrying the status code and the body's
// "message". Holds no mutable state; any thread may call it. Its blocks run on the transport's
// background queue.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/offers/klv_special_offer_service.h"
#include "platform/net/url_request.h"

namespace kelvra {

struct KLVAPIReply;
struct KLVPagination;

class KLVSpecialOfferAPIServiceInterface : public KLVSpecialOfferBlocks {
public:
    virtual ~KLVSpecialOfferAPIServiceInterface() = default;
    virtual void loadSpecialOffersForFilter(const KLVSpecialOfferFilter& filter,
                                            const std::optional<KLVPagination>& pagination, ListSuccess success,
                                            Failure failure) = 0;
    virtual void loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter, CountSuccess success,
                                                 Failure failure) = 0;
    virtual void loadSpecialOffersByUserID(const std::string& userID, ListSuccess success, Failure failure) = 0;
    // Success gets the offer as the service stored it; a 2xx reply without an offer object gives
    // the offer as sent.
    virtual void uploadSpecialOffer(const KLVSpecialOffer& offer, OfferSuccess success, Failure failure) = 0;
    virtual void incrementViewCountForOfferID(const std::string& offerID, Success success, Failure failure) = 0;
};

// The error domain of the offers client: code 1 an identifier that cannot be a path segment; an
// HTTP status code for a reply outside 200-299.
inline constexpr const char* kKLVSpecialOfferErrorDomain = "KLVSpecialOfferErrorDomain";

class KLVSpecialOfferAPIRequestBuilder {
public:
    // The signed-in user's identifier, none when there is no user.
    using UserIDSource = std::function<std::optional<std::string>()>;

    // `userID` none: the session's user.
    explicit KLVSpecialOfferAPIRequestBuilder(std::string baseURL, UserIDSource userID = nullptr);
    const std::string& baseURL() const { return baseURL_; }

    // GET "<base>/q?<parameters with paging>".
    net::URLRequest requestForSearchWithFilter(const KLVSpecialOfferFilter& filter,
                                               const std::optional<KLVPagination>& pagination,
                                               const std::string& authKey) const;
    // GET "<base>/count?<parameters without paging>".
    net::URLRequest requestForCountWithFilter(const KLVSpecialOfferFilter& filter, const std::string& authKey) const;
    // GET "<base>/user/<id>"; none for an empty id, "." or "..".
    std::optional<net::URLRequest> requestForGetOffersByUserID(const std::string& userID,
                                                               const std::string& authKey) const;
    // POST "<base>/updateCount/<id>" without body; none for an empty id, "." or "..".
    std::optional<net::URLRequest> requestForIncrementViewCountForOfferID(const std::string& offerID,
                                                                          const std::string& authKey) const;
    // POST "<base>" with the offer's JSON, "updated" and "viewsCount" null, and "userId" and
    // "businessId" both the signed-in user's identifier ("" when none).
    net::URLRequest requestForUploadOffer(const KLVSpecialOffer& offer, const std::string& authKey) const;

    // "lat=%f&lon=%f&radius=%i", then "&businessTypes=" and "&businessSports=" with the codes joined
    // by "," (when there are any), then "&page=%u&size=%u" when paged.
    // The signed-in user's identifier, "" when none: what an upload sends as "userId" and
    // "businessId".
    std::string currentUserID() const { return userID_().value_or(""); }

    static std::string p_searchParametersForFilter(const KLVSpecialOfferFilter& filter,
                                                   const std::optional<KLVPagination>& pagination);

private:
    net::URLRequest p_request(std::string url, const char* method, const std::string& authKey) const;

    std::string baseURL_;
    UserIDSource userID_;
};

class KLVSpecialOfferAPIService final : public KLVSpecialOfferAPIServiceInterface {
public:
    // The most elements a list of a reply may bring (well above any real page); the client builds
    // nothing for the rest and logs their number once for the reply.
    static constexpr std::size_t kMaxOffersPerReply = 5000;

    using ReplyBlock = std::function<void(const KLVAPIReply& reply)>;
    // Sends a request and hands on the reply or the failure. A reply with its body unread
    // (`object` none) is read here with its lists bounded; a tree the transport parsed is taken
    // as it is.
    using Transport = std::function<void(const net::URLRequest& request, ReplyBlock reply, Failure failure)>;

    // `builder` none: over `KLVAPI::offersBaseURLString()`; `transport` none: the shared backend
    // client at default priority, the body unread.
    explicit KLVSpecialOfferAPIService(std::shared_ptr<KLVSpecialOfferAPIRequestBuilder> builder = nullptr,
                                       Transport transport = nullptr);

    const std::shared_ptr<KLVSpecialOfferAPIRequestBuilder>& requestBuilder() const { return requestBuilder_; }
    // Base64 of "<user>:<password>" of the built-in credentials; computed for every request.
    static std::string authKey();

    void loadSpecialOffersForFilter(const KLVSpecialOfferFilter& filter, const std::optional<KLVPagination>& pagination,
                                    ListSuccess success, Failure failure) override;
    void loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter, CountSuccess success,
                                         Failure failure) override;
    void loadSpecialOffersByUserID(const std::string& userID, ListSuccess success, Failure failure) override;
    void uploadSpecialOffer(const KLVSpecialOffer& offer, OfferSuccess success, Failure failure) override;
    void incrementViewCountForOfferID(const std::string& offerID, Success success, Failure failure) override;

    // The JSON of a body the transport left unread, every list cut at kMaxOffersPerReply; none for
    // an empty body; an error for a body that is no JSON.
    static Result<std::optional<nlohmann::json>> p_readBody(const std::vector<std::uint8_t>& body);

private:
    using ObjectBlock = std::function<void(const std::optional<nlohmann::json>& object)>;
    // Sends and hands a 2xx reply's JSON to `reply` (a 2xx body that is no JSON fails); any other
    // status goes to `failure`.
    void p_send(const net::URLRequest& request, ObjectBlock reply, Failure failure) const;
    // The same for a request made for an identifier: none fails at once, without a request.
    void p_sendIdentified(const std::optional<net::URLRequest>& request, const char* what, ObjectBlock reply,
                          Failure failure) const;
    // The offer as an upload sends it: its user and business the signed-in user.
    KLVSpecialOffer p_sentOffer(const KLVSpecialOffer& offer) const;

    std::shared_ptr<KLVSpecialOfferAPIRequestBuilder> requestBuilder_;
    Transport transport_;
};

}  // namespace kelvra

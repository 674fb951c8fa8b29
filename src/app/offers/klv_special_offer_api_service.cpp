/*
 * Talks to the offers backend: the builder makes the requests, and the client sends them through a
 * replaceable transport and turns the replies into offers, counts and paging records. The load,
 * upload and view count methods pass a request with a fresh auth key to p_send, which checks the
 * status, reads the body and calls either the method's reply block or the failure. Requests that
 * carry an identifier in their path go through p_sendIdentified first. Lists are bounded when a
 * body is read here and again when offers are built from it.
 */
#include "app/offers/klv_special_offer_api_service.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api.h"
#include "app/data/klv_bounded_json.h"
#include "app/data/klv_services_config.h"
#include "app/data/klv_web_request.h"
#include "platform/foundation/format.h"
#include "platform/foundation/percent_encoding.h"

namespace kelvra {

namespace {

using nlohmann::json;

std::string offersBase64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Three bytes make 24 bits, cut into four 6-bit indexes: "Man" gives "TWFu". Testing i + 2
    // rather than size() - 2 avoids unsigned wrap-around on inputs shorter than two bytes. The
    // unsigned char casts keep bytes from 0x80 up from spreading sign bits over their neighbours.
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes remain; the missing ones count as zero bits and "=" fills the group to
        // four characters. "M" gives "TQ==" and "Ma" gives "TWE=".
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 0x3F];
        out += kAlphabet[(n >> 12) & 0x3F];
        out += rest == 2 ? kAlphabet[(n >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

// An identifier as one path segment; none when it could not name a resource of its own.
std::optional<std::string> offersPathSegment(const std::string& identifier) {
    // An empty identifier would leave the path without its last segment. "." and ".." are steps
    // within a path by the URL rules, so "/user/.." would lead back to the base.
    if (identifier.empty() || identifier == "." || identifier == "..") return std::nullopt;
    return percentEncoded(identifier);
}

Error offersInvalidIdentifierError(const std::string& what) {
    // Code 1 cannot be mistaken for the HTTP statuses that p_send reports as codes in this same
    // domain.
    return Error::make(kKLVSpecialOfferErrorDomain, 1, "invalid " + what);
}

std::string offersJoinedCodes(const std::vector<std::string>& codes) {
    std::string joined;
    // The comma goes in once something is there: KITE and SUP give "KITE,SUP". Codes enter the
    // query as they are, so they must need no percent-encoding.
    for (const auto& code : codes) joined += (joined.empty() ? "" : ",") + code;
    return joined;
}

// The reply's elements past the bound, when there were any: one line for the reply.
void offersLogCutReply(std::size_t dropped) {
    if (dropped == 0) return;
    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Skipping %lu offers past the first %lu of a reply",
                  static_cast<unsigned long>(dropped),
                  static_cast<unsigned long>(KLVSpecialOfferAPIService::kMaxOffersPerReply));
}

// The offers of a list, at most kMaxOffersPerReply; no offer is built for the elements past it.
std::vector<KLVSpecialOffer> offersListFromArray(const json& array) {
    std::vector<KLVSpecialOffer> offers;
    std::size_t read = 0;
    for (const json& element : array) {
        // The count includes elements that are not objects. With a bound of 3 and 5 elements,
        // indexes 0 to 2 are read, and at index 3 the loop logs 5 - 3 = 2 and stops. A list of
        // exactly 3 never gets here, so the subtraction cannot wrap. This is the bound that holds
        // for a tree the transport parsed, which skips p_readBody.
        if (read++ == KLVSpecialOfferAPIService::kMaxOffersPerReply) {
            offersLogCutReply(array.size() - KLVSpecialOfferAPIService::kMaxOffersPerReply);
            break;
        }
        if (element.is_object()) offers.push_back(KLVSpecialOffer::fromDict(element));
    }
    return offers;
}

}  // namespace

// --- Request builder ----------------------------------------------------------------------------

KLVSpecialOfferAPIRequestBuilder::KLVSpecialOfferAPIRequestBuilder(std::string baseURL, UserIDSource userID)
    : baseURL_(std::move(baseURL)), userID_(std::move(userID)) {
    if (!userID_) {
        // The session is looked up whenever the source is called, not once at construction, so a
        // change of user shows in later requests.
        userID_ = [] {
            auto session = YQSession::session();
            return session ? session->userID() : std::nullopt;
        };
    }
}

std::string KLVSpecialOfferAPIRequestBuilder::p_searchParametersForFilter(const KLVSpecialOfferFilter& filter,
                                                                          const std::optional<KLVPagination>& pagination) {
    // "%f" writes six decimals: (41.38506, 2.1734) with a radius of 50 starts the query as
    // "lat=41.385060&lon=2.173400&radius=50".
    std::string parameters = stringWithFormat(
        "lat=%f&lon=%f&radius=%i", {filter.coordinate().latitude, filter.coordinate().longitude, filter.radiusKM()});
    // An unset list and an empty one both leave the parameter out, so no filter is sent with an
    // empty value.
    if (const auto& types = filter.businessTypes(); types && !types->empty()) {
        parameters += "&businessTypes=" + offersJoinedCodes(*types);
    }
    if (const auto& sports = filter.businessSports(); sports && !sports->empty()) {
        parameters += "&businessSports=" + offersJoinedCodes(*sports);
    }
    if (pagination) parameters += stringWithFormat("&page=%u&size=%u", {pagination->offset, pagination->limit});
    return parameters;
}

net::URLRequest KLVSpecialOfferAPIRequestBuilder::p_request(std::string url, const char* method,
                                                            const std::string& authKey) const {
    net::URLRequest request(std::move(url));
    request.httpMethod = method;
    // The key must already be Base64 of "user:password", the form HTTP Basic authentication
    // expects; authKey() makes it.
    request.headers.setValue("Basic " + authKey, "Authorization");
    request.headers.setValue("application/json", "Content-Type");
    return request;
}

net::URLRequest KLVSpecialOfferAPIRequestBuilder::requestForSearchWithFilter(
    const KLVSpecialOfferFilter& filter, const std::optional<KLVPagination>& pagination, const std::string& authKey) const {
    return p_request(baseURL_ + "/q?" + p_searchParametersForFilter(filter, pagination), "GET", authKey);
}

net::URLRequest KLVSpecialOfferAPIRequestBuilder::requestForCountWithFilter(const KLVSpecialOfferFilter& filter,
                                                                            const std::string& authKey) const {
    // Shares the filter text with the search so that both describe the same offers; page and size
    // are left out.
    return p_request(baseURL_ + "/count?" + p_searchParametersForFilter(filter, std::nullopt), "GET", authKey);
}

std::optional<net::URLRequest> KLVSpecialOfferAPIRequestBuilder::requestForGetOffersByUserID(
    const std::string& userID, const std::string& authKey) const {
    const auto segment = offersPathSegment(userID);
    // None is passed on to p_sendIdentified, which reports it as a failure instead of sending.
    if (!segment) return std::nullopt;
    return p_request(baseURL_ + "/user/" + *segment, "GET", authKey);
}

std::optional<net::URLRequest> KLVSpecialOfferAPIRequestBuilder::requestForIncrementViewCountForOfferID(
    const std::string& offerID, const std::string& authKey) const {
    const auto segment = offersPathSegment(offerID);
    if (!segment) return std::nullopt;
    return p_request(baseURL_ + "/updateCount/" + *segment, "POST", authKey);
}

net::URLRequest KLVSpecialOfferAPIRequestBuilder::requestForUploadOffer(const KLVSpecialOffer& offer,
                                                                        const std::string& authKey) const {
    json body = offer.dictionaryRepresentation();
    // These four keys replace whatever the offer holds: two go out as JSON null, and both ids
    // become the current user's. p_sentOffer repeats the id part and must change along with it.
    body["updated"] = nullptr;
    body["viewsCount"] = nullptr;
    const std::string userID = currentUserID();
    body["userId"] = userID;
    body["businessId"] = userID;
    net::URLRequest request = p_request(baseURL_, "POST", authKey);
    // dump() throws on strings that are not valid UTF-8, so the offer's texts have to be UTF-8.
    request.httpBody = net::dataFromString(body.dump());
    return request;
}

// --- Client -------------------------------------------------------------------------------------

KLVSpecialOfferAPIService::KLVSpecialOfferAPIService(std::shared_ptr<KLVSpecialOfferAPIRequestBuilder> builder,
                                                     Transport transport)
    : requestBuilder_(std::move(builder)), transport_(std::move(transport)) {
    // A null builder or an empty transport selects the default, so either can be replaced without
    // the other.
    if (!requestBuilder_) requestBuilder_ = std::make_shared<KLVSpecialOfferAPIRequestBuilder>(KLVAPI::offersBaseURLString());
    if (!transport_) {
        transport_ = [](const net::URLRequest& request, ReplyBlock reply, Failure failure) {
            // The body comes unread: the client reads it with its lists bounded.
            KLVAPI::sharedApi().sendRequest(KLVAPIRequest(request), false, KLVAPI::kDefaultPriority, std::move(reply),
                                            std::move(failure), {});
        };
    }
}

std::string KLVSpecialOfferAPIService::authKey() {
    return offersBase64(KLVServicesConfig::value("offersUser") + ":" + KLVServicesConfig::value("offersPassword"));
}

Result<std::optional<json>> KLVSpecialOfferAPIService::p_readBody(const std::vector<std::uint8_t>& body) {
    // No body is a success without a value, not a parse error, so a 204 reply passes. The Result
    // carries a failed read, the inner optional a missing body.
    if (body.empty()) return std::optional<json>();
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    auto read = klvParseJsonKeepingElements(text, kMaxOffersPerReply);
    if (!read) return read.error();
    offersLogCutReply(read->droppedElements);
    return std::optional<json>(std::move(read->value));
}

// The failure block is copied into the reply lambda and also handed to the transport, since either
// side may have to report: the transport when no reply comes, the lambda for a bad status or an
// unreadable body.
void KLVSpecialOfferAPIService::p_send(const net::URLRequest& request, ObjectBlock reply, Failure failure) const {
    transport_(
        request,
        [reply = std::move(reply), failure](const KLVAPIReply& answer) {
            // Integer division accepts 200 to 299: 204 / 100 is 2, while 304 / 100 is 3. A status
            // of 0 counts as good too.
            const bool good = answer.statusCode == 0 || answer.statusCode / 100 == 2;
            // A tree the transport parsed is taken as it is; else the body is read here.
            Result<std::optional<json>> body = std::optional<json>();
            if (!answer.object) body = p_readBody(answer.data);
            // A null pointer means the body could not be read, while a pointer to an empty
            // optional means there was none. It points into the reply or the local body, so it is
            // valid only during this call.
            const std::optional<json>* object = answer.object ? &answer.object : body ? &*body : nullptr;
            // The read error is reported only for a good status. With a bad one the HTTP error
            // below wins, even if the body is unreadable.
            if (good && !object) {
                if (failure) failure(body.error());
                return;
            }
            if (good) {
                if (reply) reply(*object);
                return;
            }
            std::string message = "HTTP status " + std::to_string(answer.statusCode);
            // The server's own "message" text is preferred; without it a 503 reads "HTTP status
            // 503".
            if (object && *object) {
                if (const json* text = klvValueForKey(**object, "message"); text && text->is_string()) {
                    message = text->get<std::string>();
                }
            }
            if (failure) failure(Error::make(kKLVSpecialOfferErrorDomain, answer.statusCode, message));
        },
        failure);
}

void KLVSpecialOfferAPIService::p_sendIdentified(const std::optional<net::URLRequest>& request, const char* what,
                                                 ObjectBlock reply, Failure failure) const {
    // Here the failure block runs before this method returns, and the transport is never called.
    if (!request) {
        if (failure) failure(offersInvalidIdentifierError(what));
        return;
    }
    p_send(*request, std::move(reply), std::move(failure));
}

void KLVSpecialOfferAPIService::loadSpecialOffersForFilter(const KLVSpecialOfferFilter& filter,
                                                           const std::optional<KLVPagination>& pagination,
                                                           ListSuccess success, Failure failure) {
    p_send(requestBuilder_->requestForSearchWithFilter(filter, pagination, authKey()),
           [success = std::move(success)](const std::optional<json>& object) {
               if (!success) return;
               // A reply that is no object gives neither list nor paging record. An object without
               // a "content" array gives an empty list with a record, so callers can tell the two
               // apart.
               if (!object || !object->is_object()) return success(std::nullopt, std::nullopt);
               const json* content = klvValueForKey(*object, "content");
               Offers offers;
               if (content && content->is_array()) offers = offersListFromArray(*content);
               success(offers, KLVSpecialOfferResponse::fromDict(*object));
           },
           std::move(failure));
}

void KLVSpecialOfferAPIService::loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter& filter,
                                                                CountSuccess success, Failure failure) {
    p_send(requestBuilder_->requestForCountWithFilter(filter, authKey()),
           [success = std::move(success)](const std::optional<json>& object) {
               if (!success) return;
               const json* count = object ? klvValueForKey(*object, "count") : nullptr;
               // The count may come as a number or as text: 12 and "12" both give 12. A missing
               // value, another JSON type or a negative number gives 0.
               const std::int64_t value = count && (count->is_number() || count->is_string()) ? longLongValueSafe(*count) : 0;
               success(value > 0 ? static_cast<std::uint64_t>(value) : 0);
           },
           std::move(failure));
}

void KLVSpecialOfferAPIService::loadSpecialOffersByUserID(const std::string& userID, ListSuccess success,
                                                          Failure failure) {
    p_sendIdentified(requestBuilder_->requestForGetOffersByUserID(userID, authKey()), "user id",
           [success = std::move(success)](const std::optional<json>& object) {
               if (!success) return;
               // An array gives offers without a paging record, an object gives a paging record
               // without offers. Both arguments can be none, so callers must test each.
               if (object && object->is_array()) return success(offersListFromArray(*object), std::nullopt);
               if (object && object->is_object()) {
                   return success(std::nullopt, KLVSpecialOfferResponse::fromDict(*object));
               }
               success(std::nullopt, std::nullopt);
           },
           std::move(failure));
}

KLVSpecialOffer KLVSpecialOfferAPIService::p_sentOffer(const KLVSpecialOffer& offer) const {
    KLVSpecialOffer sent = offer;
    // Mirrors the ids requestForUploadOffer writes into the body, so the copy matches what was
    // sent.
    sent.userID = sent.businessID = requestBuilder_->currentUserID();
    return sent;
}

void KLVSpecialOfferAPIService::uploadSpecialOffer(const KLVSpecialOffer& offer, OfferSuccess success,
                                                   Failure failure) {
    // The copy is taken when the call is made, so later changes to the caller's offer do not show
    // in it. It is the result when a good reply holds no object; otherwise the server's version is
    // handed back.
    p_send(requestBuilder_->requestForUploadOffer(offer, authKey()),
           [success = std::move(success), sent = p_sentOffer(offer)](const std::optional<json>& object) {
               if (!success) return;
               if (object && object->is_object()) return success(KLVSpecialOffer::fromDict(*object));
               success(sent);
           },
           std::move(failure));
}

void KLVSpecialOfferAPIService::incrementViewCountForOfferID(const std::string& offerID, Success success,
                                                             Failure failure) {
    // The content of the reply does not matter here, but p_send still reads it first, so a good
    // status with an unreadable body ends in the failure block.
    p_sendIdentified(requestBuilder_->requestForIncrementViewCountForOfferID(offerID, authKey()), "offer id",
           [success = std::move(success)](const std::optional<json>&) {
               if (success) success();
           },
           std::move(failure));
}

}  // namespace kelvra

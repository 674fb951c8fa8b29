/*
 * Fetches spots and stations from the backend and turns the replies into `KLVSpotSyncAPIResponse`
 * records. The loading methods build a request and pass it to `p_send`, which decodes the body and
 * hands the JSON to a block that runs the parser. The parser returns a record, or none when the
 * reply lacks a usable "response" object, and that becomes the undefined-reply error. Client and
 * decoding errors reach the caller's error block unchanged. Lists are cut to one shared limit,
 * with the cut logged.
 */
#include "app/data/klv_spot_sync_api.h"

#include <algorithm>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/data/klv_bounded_json.h"

namespace kelvra {

namespace {

void logCutReply(std::size_t dropped) {
    if (dropped == 0) return;
    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Skipping %lu objects past the first %lu of a list of a reply",
                  static_cast<unsigned long>(dropped), static_cast<unsigned long>(KLVSpotSyncParser::kMaxObjectsPerReply));
}

// A missing key or a value that is not an array gives an empty list, not a failure: the record is
// still made and its sync date still counts.
std::vector<nlohmann::json> objectsOf(const nlohmann::json& response, std::string_view key) {
    std::vector<nlohmann::json> objects;
    const auto* list = klvValueForKey(response, key);
    if (!list || !list->is_array()) return objects;
    // Keeps the first objects in the reply's order; a list 5 longer than the limit loses its last
    // 5, and 5 is logged.
    const std::size_t kept = std::min(list->size(), KLVSpotSyncParser::kMaxObjectsPerReply);
    objects.assign(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(kept));
    logCutReply(list->size() - kept);
    return objects;
}

// The pointer refers into `reply`, so it is valid only while that lives. No reply, a reply that is
// not an object and a "response" that is not one all give null.
const nlohmann::json* responseOf(const std::optional<nlohmann::json>& reply) {
    if (!reply || !reply->is_object()) return nullptr;
    const auto* response = klvValueForKey(*reply, "response");
    return response && response->is_object() ? response : nullptr;
}

}  // namespace

std::optional<KLVSpotSyncAPIResponse> KLVSpotSyncParser::parseSpotsWebResponse(
    const std::optional<nlohmann::json>& reply, const KLVPagination& currentPagination) const {
    const auto* response = responseOf(reply);
    if (!response) return std::nullopt;
    // A negative count reads as 0: as an unsigned number it would never end the paging.
    const auto pages = integerValueSafe(klvValueForKey(*response, "pages"));
    std::optional<KLVPagination> nextPage;
    // Offsets count from 0. With 3 pages, offset 1 gives 2 < 3 and so next page 2; offset 2 gives
    // 3 < 3, which is false, and the paging ends. A count of 0 or 1 gives no next page.
    if (pages > 0 && currentPagination.offset + 1 < static_cast<std::uint64_t>(pages))
        nextPage = KLVPagination(currentPagination.offset + 1, 1);
    const Date syncDate(static_cast<double>(integerValueSafe(klvValueForKey(*response, "timestamp"))));
    return KLVSpotSyncAPIResponse(objectsOf(*response, "spots"), nextPage, syncDate);
}

std::optional<KLVSpotSyncAPIResponse> KLVSpotSyncParser::parseMeteostationsWebResponse(
    const std::optional<nlohmann::json>& reply) const {
    const auto* response = responseOf(reply);
    if (!response) return std::nullopt;
    const Date syncDate(static_cast<double>(integerValueSafe(klvValueForKey(*response, "modificationTimestamp"))));
    // No next page: the worker loads the stations with a single request.
    return KLVSpotSyncAPIResponse(objectsOf(*response, "meteostations"), std::nullopt, syncDate);
}

void KLVSpotSyncAPIService::loadPublicSpotsWithLastSyncDate(const std::optional<Date>& lastSyncDate,
                                                            const KLVPagination& pagination, SuccessBlock success,
                                                            ErrorBlock error) {
    // The pagination goes in twice: the builder puts it in the request, and the parser later needs
    // its offset to work out the next page.
    p_loadSpotsWithRequest(requestBuilder_->loadPublicSpotsForLastSyncDate(lastSyncDate, pagination), pagination,
                           std::move(success), std::move(error));
}

void KLVSpotSyncAPIService::loadPrivateSpotsForUserID(const std::optional<std::string>& userID,
                                                      const std::optional<Date>& lastSyncDate,
                                                      const KLVPagination& pagination, SuccessBlock success,
                                                      ErrorBlock error) {
    p_loadSpotsWithRequest(requestBuilder_->loadPrivateSpotsForUserID(userID, lastSyncDate, pagination), pagination,
                           std::move(success), std::move(error));
}

Result<std::optional<nlohmann::json>> KLVSpotSyncAPIService::p_readBody(const net::Data& body) {
    // An empty body is no decoding error. It goes on as "no JSON", which the parser rejects, so
    // the caller gets the undefined-reply error.
    if (body.empty()) return std::optional<nlohmann::json>();
    // A view over the body without a copy, so `body` has to outlive the parsing.
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    auto read = klvParseJsonKeepingElements(text, KLVSpotSyncParser::kMaxObjectsPerReply);
    if (!read) return read.error();
    logCutReply(read->droppedElements);
    return std::optional<nlohmann::json>(std::move(read->value));
}

// `read` is called without a test and must not be empty; `error` may be. For one reply either
// `read` runs or `error` does, not both.
void KLVSpotSyncAPIService::p_send(const net::URLRequest& request,
                                   std::function<void(const std::optional<nlohmann::json>&)> read, ErrorBlock error) {
    api_->sendRequest(
        request, false, kPriority,
        [read = std::move(read), error](const KLVAPIReply& reply) {
            auto object = p_readBody(reply.data);
            if (!object) {
                if (error) error(object.error());
                return;
            }
            read(*object);
        },
        [error](const Error& e) {
            if (error) error(e);
        },
        {});
}

void KLVSpotSyncAPIService::p_loadSpotsWithRequest(const net::URLRequest& request, const KLVPagination& pagination,
                                                   SuccessBlock success, ErrorBlock error) {
    p_send(
        request,
        [parser = parser_, pagination, success, error](const std::optional<nlohmann::json>& reply) {
            auto record = parser.parseSpotsWebResponse(reply, pagination);
            // The success block is tested inside this branch, so a good reply with an empty
            // `success` is dropped quietly and does not fall through to the error.
            if (record) {
                if (success) success(*record);
            } else if (error) {
                error(klv_spotSyncUndefinedError());
            }
        },
        error);
}

// Needs no pagination, and otherwise follows the same path as the spots: a reply without a usable
// "response" object ends in the undefined-reply error.
void KLVSpotSyncAPIService::loadMeteostationsWithLastSyncDate(const std::optional<Date>& lastSyncDate,
                                                              SuccessBlock success, ErrorBlock error) {
    p_send(
        requestBuilder_->loadMeteostationsForLastSyncDate(lastSyncDate),
        [parser = parser_, success, error](const std::optional<nlohmann::json>& reply) {
            auto record = parser.parseMeteostationsWebResponse(reply);
            if (record) {
                if (success) success(*record);
            } else if (error) {
                error(klv_spotSyncUndefinedError());
            }
        },
        error);
}

}  // namespace kelvra

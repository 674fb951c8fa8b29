#include "app/data/klv_spot_sync_api.h"

#include "app/categories/safe_values.h"

namespace kelvra {

namespace {

std::vector<nlohmann::json> objectsOf(const nlohmann::json& response, std::string_view key) {
    std::vector<nlohmann::json> objects;
    const auto* list = klvValueForKey(response, key);
    if (list && list->is_array()) objects.assign(list->begin(), list->end());
    return objects;
}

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
    return KLVSpotSyncAPIResponse(objectsOf(*response, "meteostations"), std::nullopt, syncDate);
}

void KLVSpotSyncAPIService::loadPublicSpotsWithLastSyncDate(const std::optional<Date>& lastSyncDate,
                                                            const KLVPagination& pagination, SuccessBlock success,
                                                            ErrorBlock error) {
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

void KLVSpotSyncAPIService::p_loadSpotsWithRequest(const net::URLRequest& request, const KLVPagination& pagination,
                                                   SuccessBlock success, ErrorBlock error) {
    api_->sendRequest(
        request, kPriority,
        [parser = parser_, pagination, success, error](const std::optional<nlohmann::json>& reply) {
            auto record = parser.parseSpotsWebResponse(reply, pagination);
            if (record) {
                if (success) success(*record);
            } else if (error) {
                error(klv_spotSyncUndefinedError());
            }
        },
        [error](const Error& e) {
            if (error) error(e);
        });
}

void KLVSpotSyncAPIService::loadMeteostationsWithLastSyncDate(const std::optional<Date>& lastSyncDate,
                                                              SuccessBlock success, ErrorBlock error) {
    api_->sendRequest(
        requestBuilder_->loadMeteostationsForLastSyncDate(lastSyncDate), kPriority,
        [parser = parser_, success, error](const std::optional<nlohmann::json>& reply) {
            auto record = parser.parseMeteostationsWebResponse(reply);
            if (record) {
                if (success) success(*record);
            } else if (error) {
                error(klv_spotSyncUndefinedError());
            }
        },
        [error](const Error& e) {
            if (error) error(e);
        });
}

}  // namespace kelvra

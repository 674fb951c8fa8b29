#pragma once
// Loads the history of a place from the backend: the wind statistics of the whole year or of one
// calendar month over all years ("windStat_fullStatistics"), and the measured series of one month
// ("windStat_histData"). Nothing is cached and nothing is retried: each call sends a new request.
//
// Threads: any thread may call. The request runs on KLVAPI's queue; the reply is parsed on the
// background global queue, where the returned promise is settled. A missing or malformed value
// fulfils the promise with null (not an error); a failure of KLVAPI (transport, HTTP, an envelope
// that is not "success") rejects it with KLVAPI's error unchanged; a cancelled request never
// settles. Coordinates, dates and the request's checksum are never logged here.

#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "app/spot_info/history/model/klv_hist_data.h"
#include "app/spot_info/history/model/klv_stat.h"
#include "platform/foundation/date.h"
#include "platform/foundation/promise.h"
#include "platform/services/location_source.h"

namespace kelvra {

class KLVAPI;
class KLVAPIRequestBuilder;

using KlvHistDataJsonPtr = std::shared_ptr<const KlvHistDataJson>;

class KLVForecastHistoryAPIServiceInterface {
public:
    virtual ~KLVForecastHistoryAPIServiceInterface() = default;
    virtual Promise<KLVStatPtr> loadYearHistoryForLocation(const Location& location) = 0;
    // `month`: 1 January ... 12 December.
    virtual Promise<KLVStatPtr> loadMonthHistoryForAllYearsForLocation(const Location& location, int month) = 0;
    virtual Promise<KlvHistDataJsonPtr> loadMonthHistoryForLocation(const Location& location, std::optional<Date> fromDate,
                                                                    std::optional<Date> toDate) = 0;
};

class KLVForecastHistoryServiceInterface {
public:
    virtual ~KLVForecastHistoryServiceInterface() = default;
    virtual Promise<KLVStatPtr> loadYearHistoryForLocation(const Location& location) = 0;
    virtual Promise<KLVStatPtr> loadMontHistoryForAllYearsForLocation(const Location& location, int month) = 0;
    virtual Promise<KlvHistDataJsonPtr> loadMonthHistoryForLocation(const Location& location, std::optional<Date> fromDate,
                                                                    std::optional<Date> toDate) = 0;
};

class KLVForecastHistoryAPIService final : public KLVForecastHistoryAPIServiceInterface {
public:
    // Priority of the history requests on KLVAPI's queue: the top of the scale.
    static constexpr float kRequestPriority = 1.0f;

    KLVForecastHistoryAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder, std::shared_ptr<KLVAPI> api);

    const std::shared_ptr<KLVAPIRequestBuilder>& requestBuilder() const { return requestBuilder_; }
    const std::shared_ptr<KLVAPI>& api() const { return api_; }

    Promise<KLVStatPtr> loadYearHistoryForLocation(const Location& location) override;
    Promise<KLVStatPtr> loadMonthHistoryForAllYearsForLocation(const Location& location, int month) override;
    Promise<KlvHistDataJsonPtr> loadMonthHistoryForLocation(const Location& location, std::optional<Date> fromDate,
                                                            std::optional<Date> toDate) override;

    // What the continuations make of the reply's "response": the statistics under "windStat" when
    // it is an object the statistics accept, the month series under "stat" when it is an object;
    // null otherwise.
    static KLVStatPtr statFromResponse(const std::optional<nlohmann::json>& response);
    static KlvHistDataJsonPtr histDataFromResponse(const std::optional<nlohmann::json>& response);

private:
    const std::shared_ptr<KLVAPIRequestBuilder> requestBuilder_;
    const std::shared_ptr<KLVAPI> api_;
};

class KLVForecastHistoryService final : public KLVForecastHistoryServiceInterface {
public:
    // Over the shared request builder and the shared backend client.
    KLVForecastHistoryService();
    explicit KLVForecastHistoryService(std::shared_ptr<KLVForecastHistoryAPIServiceInterface> apiService)
        : apiService_(std::move(apiService)) {}

    // Made on first use, once, from any thread.
    static std::shared_ptr<KLVForecastHistoryService> sharedInstance();

    const std::shared_ptr<KLVForecastHistoryAPIServiceInterface>& apiService() const { return apiService_; }

    Promise<KLVStatPtr> loadYearHistoryForLocation(const Location& location) override;
    Promise<KLVStatPtr> loadMontHistoryForAllYearsForLocation(const Location& location, int month) override;
    Promise<KlvHistDataJsonPtr> loadMonthHistoryForLocation(const Location& location, std::optional<Date> fromDate,
                                                            std::optional<Date> toDate) override;

private:
    std::shared_ptr<KLVForecastHistoryAPIServiceInterface> apiService_;
};

}  // namespace kelvra

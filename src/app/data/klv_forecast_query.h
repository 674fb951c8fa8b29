#pragma once
// Forecast queries: what a forecast executor chain is asked for. A query for one place
// (`KLVForecastByCoordinateQuery`) carries its own web request ("forecastConstructor"), its own
// cache key and cache encoding, and its own reply parser.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/klv_web_request.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/date.h"
#include "platform/foundation/promise.h"

namespace kelvra {

// The point of a forecast query: the position type that the screens hand along.
using KLVForecastCoordinate = KLVCoordinate2D;

// The JSON text of a forecast reply, as it came (from the backend, the cache or the offline store).
struct KLVForecastReplyText {
    std::string text;
};

// Immutable; may be read from any thread.
class KLVForecastByCoordinateResponse {
public:
    KLVForecastByCoordinateResponse(GFSDataStoragePtr forecast, nlohmann::json backendObject)
        : forecast_(std::move(forecast)), backendObject_(std::move(backendObject)) {}
    // Made from the reply's text: the tree is built only when `backendObject` is first asked for.
    KLVForecastByCoordinateResponse(GFSDataStoragePtr forecast, KLVForecastReplyText backendText)
        : forecast_(std::move(forecast)), backendText_(std::move(backendText.text)) {}
    KLVForecastByCoordinateResponse(const KLVForecastByCoordinateResponse&) = delete;
    KLVForecastByCoordinateResponse& operator=(const KLVForecastByCoordinateResponse&) = delete;

    const GFSDataStoragePtr& forecast() const { return forecast_; }
    // The reply as the backend sent it.
    const nlohmann::json& backendObject() const;
    // The reply's JSON text when the response was made from it.
    const std::optional<std::string>& backendText() const { return backendText_; }

private:
    const GFSDataStoragePtr forecast_;
    const std::optional<std::string> backendText_;
    mutable std::once_flag backendObjectMade_;
    mutable nlohmann::json backendObject_;
};

// Null: "no value" (the answer to a multi-spot query handed to a forecast chain).
using KLVForecastResponsePtr = std::shared_ptr<const KLVForecastByCoordinateResponse>;
using KLVForecastPromise = Promise<KLVForecastResponsePtr>;

class KLVForecastQueryI {
public:
    virtual ~KLVForecastQueryI() = default;
};
using KLVForecastQueryRef = std::shared_ptr<const KLVForecastQueryI>;

class KLVForecastCachableQueryI : public virtual KLVForecastQueryI {
public:
    virtual bool canReadFromCache() const = 0;
    virtual std::string cacheKey() const = 0;
    virtual std::optional<std::string> cacheDataForResponse(const KLVForecastResponsePtr& response) const = 0;
    virtual KLVForecastResponsePtr responseFromCacheData(const std::string& data) const = 0;
    virtual double cacheTtl() const = 0;
};

class KLVForecastAPIWebQueryI : public virtual KLVForecastQueryI {
public:
    virtual KLVWebRequestRef webRequestWithBaseURL(const std::string& baseURL) const = 0;
    virtual KLVForecastPromise parseBackendResponse(const nlohmann::json& reply) const = 0;
    // The reply's response from its JSON text; none when the text road cannot read it (the reply
    // then goes to `parseBackendResponse` as a tree, which decides, errors included).
    virtual KLVForecastResponsePtr responseFromBackendText(std::string_view replyText) const = 0;
};

// Bits of `additionalFields`.
enum KLVForecastAdditionalField : std::int64_t {
    KLVForecastFieldWaves = 8,
    KLVForecastFieldTides = 16,
    KLVForecastFieldSolunar = 32,
    KLVForecastFieldSpotAttributes = 64,
    KLVForecastFieldUvi = 128,
    KLVForecastFieldCurrents = 256,
    KLVForecastFieldSnowReport = 512,
};

// The marker of all base models in `models`.
inline constexpr std::uint64_t KLVForecastAllBaseModelsMarker = 100500;

class KLVForecastByCoordinateQuery final : public KLVForecastCachableQueryI, public KLVForecastAPIWebQueryI {
public:
    KLVForecastByCoordinateQuery(KLVForecastCoordinate coord, std::uint64_t step, std::vector<std::uint64_t> models,
                                 std::int64_t additionalFields, std::optional<std::string> spotId, Date fromDate,
                                 std::optional<Date> toDate, bool canUseCache);

    static std::int64_t allFields() { return 1016; }
    // The current time is read once, from the foundation's clock.
    static std::shared_ptr<KLVForecastByCoordinateQuery> queryForFuture(KLVForecastCoordinate coord, std::uint64_t step,
                                                                        std::vector<std::uint64_t> models,
                                                                        std::optional<std::string> spotId,
                                                                        bool canUseCache);
    static std::shared_ptr<KLVForecastByCoordinateQuery> queryForHistory(KLVForecastCoordinate coord, std::uint64_t step,
                                                                         std::vector<std::uint64_t> models,
                                                                         std::optional<std::string> spotId,
                                                                         bool canUseCache);
    static std::shared_ptr<KLVForecastByCoordinateQuery> queryForFutureOffline(KLVForecastCoordinate coord,
                                                                               std::uint64_t step,
                                                                               std::optional<std::string> spotId);

    KLVForecastCoordinate coord;
    std::uint64_t step;
    std::int64_t additionalFields;
    std::vector<std::uint64_t> models;
    std::optional<std::string> spotId;
    Date fromDate;
    std::optional<Date> toDate;
    bool canUseCache() const { return canUseCache_; }

    // The JSON body of "forecastConstructor".
    nlohmann::ordered_json p_postBody() const;

    bool canReadFromCache() const override { return canUseCache_; }
    std::string cacheKey() const override;
    std::optional<std::string> cacheDataForResponse(const KLVForecastResponsePtr& response) const override;
    KLVForecastResponsePtr responseFromCacheData(const std::string& data) const override;
    double cacheTtl() const override { return 3600; }

    KLVWebRequestRef webRequestWithBaseURL(const std::string& baseURL) const override;
    KLVForecastPromise parseBackendResponse(const nlohmann::json& reply) const override;
    KLVForecastResponsePtr responseFromBackendText(std::string_view replyText) const override;

private:
    bool canUseCache_;
};

// A response from a stored forecast reply's JSON text (a cache entry, an offline record): read with
// the shared parser on the text road, and on the tree road where that road does not read it. None
// when the text is no JSON (the parse error in `notJson`), no object, or gives no series.
KLVForecastResponsePtr KLVForecastResponseFromStoredText(std::string_view text,
                                                         std::optional<Error>* notJson = nullptr);

// The error of a forecast reply the parser rejects.
Error KLVForecastUnknownError();
// The error of a forecast request the backend answered with no content: no forecast for the place
// now ("KLVAPIErrorDomain" 204, the localised "forecast_not_available").
Error KLVForecastNotAvailableError();

}  // namespace kelvra

#pragma once
// The two queries of the map forecast: the dates for which a forecast model has map frames
// ("getTimePeriod") and one map frame ("mapDataPng"). Both go to the backend's RPC endpoint at the
// highest transport priority, and both keep their replies in the persistent cache for an hour:
//
//   dates             "mapDates-model:<model>"                                  the "response" object
//   frame by date     "mapPng-layer:<l>-model:<m>-resolution:<r>-period:<secs>"  the PNG bytes
//   frame by period   "mapPng-layer:<l>-model:<m>-resolution:<r>-period:<hours>" the PNG bytes
//
// A frame body is taken only when it is not JSON (an error envelope is the unknown error) and
// holds more than 500 bytes that decode into a frame with pixels. Cached bytes that do not pass the
// same test are a miss.
//
// A query whose model has no backend name, whose layer or resolution is outside the known ones, or
// a frame query with neither date nor period (or one that is not finite), is invalid: `validate`
// says why and `request` gives none, so nothing is sent.
//
// Queries are immutable values; they may be used from any thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/data/klv_map_forecast_dates.h"
#include "app/data/kqs_query.h"
#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_map_data.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"

namespace kelvra {

// The reply of a frame query: one decoded frame.
class KlvMapForecastFrame final : public KqsObject, public KqsDataEncodable {
public:
    static constexpr std::size_t kMinPngDataSize = 500;

    explicit KlvMapForecastFrame(std::shared_ptr<GFSMapData> frame) : frame_(std::move(frame)) {}

    // Bytes of more than `minSize` that decode into a frame of at least one pixel; otherwise an
    // error that says what is wrong with them.
    static Result<std::shared_ptr<const KlvMapForecastFrame>> decode(const net::Data& data,
                                                                     std::size_t minSize = kMinPngDataSize);
    // `decode` for bytes read back from the cache: nothing when they do not pass.
    static std::shared_ptr<const KlvMapForecastFrame> initWithData(const net::Data& data);
    // The bytes the frame was decoded from.
    net::Data encode() const override { return frame_->pngData(); }

    const std::shared_ptr<GFSMapData>& frame() const { return frame_; }

private:
    std::shared_ptr<GFSMapData> frame_;
};

static_assert(KqsDataDecodable<KlvMapForecastFrame>);

// The time a map reply stays in the persistent cache, in seconds.
inline constexpr double kKqsMapCacheTTL = 3600;

// What the two map queries share: the backend's RPC endpoint at the highest priority, a reply kept
// an hour under the query's key, and a check that the query can be sent at all.
template <typename TResponse>
class KqsMapCacheableWebQuery : public KqsDataCodableCacheableQuery<TResponse>, public KqsWebQuery {
public:
    // Why the query cannot be sent, or none.
    virtual std::optional<Error> validate() const = 0;
    double cacheTTL() const override { return kKqsMapCacheTTL; }
    KqsQueryPriority priority() const override { return KqsQueryPriority::high; }
};

class KqsMapDatesQuery final : public KqsMapCacheableWebQuery<KlvMapForecastDatesJson> {
public:
    KqsMapDatesQuery(KLVForecastModelType forecastModel, bool useCache) : model(forecastModel), canUseCache(useCache) {}

    const KLVForecastModelType model;
    // Always set by the service; the cache is read for every dates query.
    const bool canUseCache;

    std::optional<Error> validate() const override;
    std::string cacheKey() const override;
    KwsRequestRef request() const override;
    // The envelope's "response" object; a failed envelope is the query's failure.
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    // Names the model only: no address, no user.
    std::string description() const override;
};

class KqsMapForecastPngForDateQuery final : public KqsMapCacheableWebQuery<KlvMapForecastFrame> {
public:
    // Exactly one of `date` and `period` (whole hours) is expected.
    KqsMapForecastPngForDateQuery(KLVMapForecastLayer forecastLayer, KLVForecastModelType forecastModel,
                                  std::optional<Date> frameDate, std::optional<double> framePeriod,
                                  GFSMapDataResolution dataResolution)
        : layer(forecastLayer), model(forecastModel), date(frameDate), period(framePeriod), resolution(dataResolution) {}

    const KLVMapForecastLayer layer;
    const KLVForecastModelType model;
    const std::optional<Date> date;
    const std::optional<double> period;
    const GFSMapDataResolution resolution;
    const std::size_t minPngDataSize = KlvMapForecastFrame::kMinPngDataSize;

    std::optional<Error> validate() const override;
    std::string cacheKey() const override;
    // "model", "parameter", "type", then "period" in hours when set, else "ts": the date's whole
    // seconds since 1970.
    KwsRequestRef request() const override;
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    std::string description() const override;
};

// The error of an invalid map query: domain "KqsMapQuery", code 1.
Error KqsMapQueryInvalidError(std::string description);

}  // namespace kelvra

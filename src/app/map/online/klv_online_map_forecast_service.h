#pragma once
// The online source of the map's forecast: which dates a forecast model has map frames for, and
// one frame of a layer, model and resolution at a date or accumulated over a period. Both run
// through the service's own executor chain: the persistent cache (an hour), then the backend's RPC
// endpoint.
//
// An invalid request (a model without a backend name, an unknown layer or resolution, a frame
// without a date) is rejected before anything is sent, with an error of domain "KqsMapQuery".
//
// Threads: callable from any thread; the service holds no state that changes. The dates promise
// settles on the main queue, the frame promises on a background queue. The progress callbacks
// are accepted and never called.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_map_data.h"
#include "platform/foundation/date.h"
#include "platform/foundation/promise.h"
#include "platform/services/location_source.h"

namespace kelvra {

class KLVPersistentCacheInterface;
class KqsQueryExecutorI;
class KwsWebService;

using GFSMapDataRef = std::shared_ptr<GFSMapData>;
// Fraction done and a count; the map services pass it on and never call it.
using KLVMapForecastProgressBlock = std::function<void(float fraction, std::uint64_t count)>;

class KLVOnlineMapForecastServiceInterface {
public:
    virtual ~KLVOnlineMapForecastServiceInterface() = default;
    // The dates of `model`; the coordinate plays no part.
    virtual Promise<std::vector<Date>> loadMapForecastDatesForCoordinate(LocationCoordinate2D coordinate,
                                                                         KLVForecastModelType model) = 0;
    virtual Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model, Date date,
                                                   GFSMapDataResolution resolution,
                                                   KLVMapForecastProgressBlock progressBlock) = 0;
    // `period` in whole hours.
    virtual Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model,
                                                         std::int64_t period, GFSMapDataResolution resolution,
                                                         KLVMapForecastProgressBlock progressBlock) = 0;
};

class KlvOnlineMapForecastService final : public KLVOnlineMapForecastServiceInterface {
public:
    // The chain: persistent cache (a new KLVPersistentCache, or `cache` when given) over the web
    // executor on `webService`, logging to the network log.
    explicit KlvOnlineMapForecastService(std::shared_ptr<KwsWebService> webService,
                                         std::shared_ptr<KLVPersistentCacheInterface> cache = nullptr);
    static std::shared_ptr<KlvOnlineMapForecastService> initWithWebService(std::shared_ptr<KwsWebService> webService);

    Promise<std::vector<Date>> loadMapForecastDatesForCoordinate(LocationCoordinate2D coordinate,
                                                                 KLVForecastModelType model) override;
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model, Date date,
                                           GFSMapDataResolution resolution,
                                           KLVMapForecastProgressBlock progressBlock) override;
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model,
                                                 std::int64_t period, GFSMapDataResolution resolution,
                                                 KLVMapForecastProgressBlock progressBlock) override;

    const std::shared_ptr<KqsQueryExecutorI>& executor() const { return executor_; }

private:
    const std::shared_ptr<KqsQueryExecutorI> executor_;
};

}  // namespace kelvra

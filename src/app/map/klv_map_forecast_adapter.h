#pragma once
// Where the map's forecast comes from: the online map forecast service, or the world forecast pack
// that offline mode keeps on the device (one wind frame per date, taken as model 1, layer 0).
//
//   question                    offline on, pack      offline off, pack     no pack
//   dates                       pack, at once         online; else pack     online; failure reported
//   frame by date, layer 0      pack when the caller's dates came from the pack, else online
//   frame by date, other layer  online
//   frame by period             online
//
// Frames follow the source of the dates they belong to: the caller says whether its dates came
// from the pack. The progress blocks are passed on to the online service and never called here.
//
// Threads: callable from any thread; the adapter holds no state that changes. The dates reply from
// the pack arrives before `loadAvailableDatesForCoordinate` returns; online replies arrive on the
// main queue. Pack frames are decoded and handed over on the main queue; a pack read that fails
// reports from a background queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/map/online/klv_online_map_forecast_service.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KLVOfflineModeDetectorInterface;
class KLVOfflineMapForecastServiceInterface;

class KLVMapForecastAdapterInterface {
public:
    using DatesCompletion = std::function<void(bool fromOffline, const std::vector<Date>& dates)>;
    using FrameCompletion = std::function<void(const GFSMapDataRef& frame)>;
    using ErrorBlock = std::function<void(const Error& error)>;

    virtual ~KLVMapForecastAdapterInterface() = default;

    // Missing blocks are skipped.
    virtual void loadAvailableDatesForCoordinate(LocationCoordinate2D coordinate, KLVForecastModelType model,
                                                 DatesCompletion completion, ErrorBlock errorBlock) = 0;
    // The wind frame (model 1) of `date`: from the pack when `fromOffline` (the resolution is not
    // used), else online.
    virtual void loadForecastFromOffline(bool fromOffline, Date date, GFSMapDataResolution resolution,
                                         FrameCompletion completion, ErrorBlock errorBlock) = 0;
    // Always online: the pack holds no periods.
    virtual Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model,
                                                   std::int64_t period, GFSMapDataResolution resolution,
                                                   KLVMapForecastProgressBlock progressBlock) = 0;
    virtual Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model, Date date,
                                                   GFSMapDataResolution resolution, bool fromOffline,
                                                   KLVMapForecastProgressBlock progressBlock) = 0;
};

class KLVMapForecastAdapter final : public KLVMapForecastAdapterInterface,
                                    public std::enable_shared_from_this<KLVMapForecastAdapter> {
public:
    // Over a new online service on the shared transport, the shared offline detector and the
    // shared offline world forecast; made once.
    static std::shared_ptr<KLVMapForecastAdapter> sharedInstance();

    KLVMapForecastAdapter(std::shared_ptr<KLVOfflineModeDetectorInterface> offlineDetector,
                          std::shared_ptr<KLVOfflineMapForecastServiceInterface> offlineMapForecastService,
                          std::shared_ptr<KLVOnlineMapForecastServiceInterface> onlineMapForecastService);

    const std::shared_ptr<KLVOfflineModeDetectorInterface>& offlineDetecor() const { return offlineDetecor_; }
    const std::shared_ptr<KLVOfflineMapForecastServiceInterface>& offlineMapForecastService() const {
        return offlineMapForecastService_;
    }
    const std::shared_ptr<KLVOnlineMapForecastServiceInterface>& onlineMapForecastService() const {
        return onlineMapForecastService_;
    }

    void loadAvailableDatesForCoordinate(LocationCoordinate2D coordinate, KLVForecastModelType model,
                                         DatesCompletion completion, ErrorBlock errorBlock) override;
    void loadForecastFromOffline(bool fromOffline, Date date, GFSMapDataResolution resolution,
                                 FrameCompletion completion, ErrorBlock errorBlock) override;
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model, std::int64_t period,
                                           GFSMapDataResolution resolution,
                                           KLVMapForecastProgressBlock progressBlock) override;
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model, Date date,
                                           GFSMapDataResolution resolution, bool fromOffline,
                                           KLVMapForecastProgressBlock progressBlock) override;

private:
    // The pack frame of `date`, decoded on the main queue. Bytes that do not decode reject.
    Promise<GFSMapDataRef> p_packFrameForDate(Date date);
    std::vector<Date> p_packDates() const;

    const std::shared_ptr<KLVOfflineModeDetectorInterface> offlineDetecor_;
    const std::shared_ptr<KLVOfflineMapForecastServiceInterface> offlineMapForecastService_;
    const std::shared_ptr<KLVOnlineMapForecastServiceInterface> onlineMapForecastService_;
};

}  // namespace kelvra

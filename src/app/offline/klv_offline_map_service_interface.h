#pragma once
// What the users of the offline map regions see of the offline map service: the regions, adding
// and removing one, and listeners told of every change.

#include <memory>
#include <optional>
#include <vector>

#include "app/offline/klv_offline_region.h"

namespace kelvra {

class KLVOfflineMapServiceInterface;

// Every call is optional; they arrive on the queue where the change happened (the transfer
// session's queue, the backend client's queue or the main thread).
class KLVOfflineMapServiceDelegate {
public:
    virtual ~KLVOfflineMapServiceDelegate() = default;
    // Never sent: a new region is announced by its first update.
    virtual void offlineMapServiceDidAddRegion(KLVOfflineMapServiceInterface&, const KLVOfflineRegion&) {}
    virtual void offlineMapServiceDidUpdateRegion(KLVOfflineMapServiceInterface&, const KLVOfflineRegion&) {}
    // The region as it was before removal; none when the identifier was not stored.
    virtual void offlineMapServiceDidDeleteRegion(KLVOfflineMapServiceInterface&,
                                                  const std::optional<KLVOfflineRegion>&) {}
};

class KLVOfflineMapServiceInterface {
public:
    virtual ~KLVOfflineMapServiceInterface() = default;
    // Held weakly.
    virtual void addDelegate(const std::shared_ptr<KLVOfflineMapServiceDelegate>& delegate) = 0;
    virtual void removeDelegate(const KLVOfflineMapServiceDelegate* delegate) = 0;
    virtual std::vector<KLVOfflineRegion> regions() = 0;
    virtual KLVOfflineRegion addRegionWithBBox(const KLVBBox& bbox) = 0;
    virtual void removeRegionWithIdentifier(const std::string& identifier) = 0;

    // The process's service once start-up has made it; none before (screens then show no
    // offline regions).
    static std::shared_ptr<KLVOfflineMapServiceInterface> madeSharedService();
    static void setMadeSharedService(std::shared_ptr<KLVOfflineMapServiceInterface> service);
};

}  // namespace kelvra

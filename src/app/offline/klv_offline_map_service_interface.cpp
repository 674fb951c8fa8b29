/*
 * Holds one service pointer for the whole process, set and read under one mutex; it is null until
 * something is stored.
 */
#include "app/offline/klv_offline_map_service_interface.h"

#include <mutex>

namespace kelvra {

namespace {

std::mutex& madeServiceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<KLVOfflineMapServiceInterface>& madeService() {
    static std::shared_ptr<KLVOfflineMapServiceInterface> service;
    return service;
}

}  // namespace

std::shared_ptr<KLVOfflineMapServiceInterface> KLVOfflineMapServiceInterface::madeSharedService() {
    std::lock_guard lock(madeServiceMutex());
    // Copied before the lock is released, so the caller's service stays alive even if another
    // thread replaces the stored one.
    return madeService();
}

void KLVOfflineMapServiceInterface::setMadeSharedService(std::shared_ptr<KLVOfflineMapServiceInterface> service) {
    std::lock_guard lock(madeServiceMutex());
    madeService() = std::move(service);
}

}  // namespace kelvra

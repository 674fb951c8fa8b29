#pragma once
// What the spot screen's container reads of the rest of the application: A/B flags, user
// defaults, the event loggers, the tips queue, the favourites and the notification centre. Every
// empty field means the application's shared one.

#include <functional>
#include <memory>
#include <string>

#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

class KLVABTestingServiceInterface;
class KLVTipsQueue;
class NotificationCenter;
class UserDefaults;

struct KlvSpotEnvironment {
    const KLVABTestingServiceInterface* abTesting = nullptr;
    UserDefaults* defaults = nullptr;
    NotificationCenter* notificationCenter = nullptr;
    std::shared_ptr<KLVTipsQueue> tipsQueue;
    // An event, logged on both event loggers.
    std::function<void(const std::string& name)> logEvent;
    // A user property, set on both event loggers.
    std::function<void(const std::string& name, const std::string& value)> setIdentity;
    // The favourite store: the state of a spot, and a toggle that returns the new state.
    std::function<bool(const KLVSpotViewModel& spot)> isFavorited;
    std::function<bool(const KLVSpotViewModel& spot)> toggleFavorite;

    const KLVABTestingServiceInterface& ab() const;
    UserDefaults& userDefaults() const;
    NotificationCenter& center() const;
    std::shared_ptr<KLVTipsQueue> tips() const;
    void log(const std::string& name) const;
    void identity(const std::string& name, const std::string& value) const;
    bool favorited(const KLVSpotViewModel& spot) const;
    bool toggle(const KLVSpotViewModel& spot) const;
};

}  // namespace kelvra

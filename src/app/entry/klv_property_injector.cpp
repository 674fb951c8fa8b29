/*
 * Resolves an injection notification in two lookups: the target's type and key find a setter, and
 * the class name finds the object to pass to it. The setter does the final type checks, so its
 * result is also the result of the injection.
 */
#include "app/entry/klv_property_injector.h"

#include "app/categories/safe_values.h"

namespace kelvra {

// The observer's callback captures this object, so it must be removed before the object goes away.
KLVPropertyInjector::~KLVPropertyInjector() { stopObserving(); }

bool KLVPropertyInjector::inject(const Notification& notification) {
    if (!notification.object.has_value()) return false;
    const auto* value = klvValueForKey(notification.userInfo, "value");
    const auto* key = klvValueForKey(notification.userInfo, "key");
    if (!value || value->is_null() || !key || key->is_null()) return false;
    // The type is the exact one stored in the notification. A target held as a pointer to a
    // derived class does not match a property registered for its base.
    const auto property = properties_.find({std::type_index(notification.object.type()), stringValueSafe(*key)});
    if (property == properties_.end()) return false;
    const auto dependency = dependencies_.find(stringValueSafe(*value));
    // An unknown class name passes a null pointer, which sets the property to null. A known name
    // holding another type makes the setter return false and changes nothing.
    return property->second(notification.object, dependency == dependencies_.end() ? nullptr : &dependency->second);
}

void KLVPropertyInjector::startObserving() {
    // Makes repeated calls harmless, so one registration exists at a time and a single stop
    // removes it.
    if (observing_) return;
    observing_ = true;
    NotificationCenter::defaultCenter().addObserver(this, kInjectPropertyNotification,
                                                    [this](const Notification& n) { inject(n); });
}

void KLVPropertyInjector::stopObserving() {
    if (!observing_) return;
    observing_ = false;
    NotificationCenter::defaultCenter().removeObserver(this, kInjectPropertyNotification);
}

}  // namespace kelvra

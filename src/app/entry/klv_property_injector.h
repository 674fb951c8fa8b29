#pragma once
// The application delegate's property injector, kept as a typed registry: a notification
// "InjectProperty" (object: the target; user info "value": the class name of a registered
// dependency, "key": the property) sets one property of the target, and only properties
// registered for injection (target type and key) can be set. A notification without its object,
// "value" or "key", or naming a property that is not registered, changes nothing. A registered
// property whose dependency is not registered is set to null.
//
// Nothing in the application posts "InjectProperty" and no property is registered by default.
// Main thread only.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

#include "platform/foundation/notification_center.h"

namespace kelvra {

class KLVPropertyInjector {
public:
    static constexpr const char* kInjectPropertyNotification = "InjectProperty";

    KLVPropertyInjector() = default;
    ~KLVPropertyInjector();
    KLVPropertyInjector(const KLVPropertyInjector&) = delete;
    KLVPropertyInjector& operator=(const KLVPropertyInjector&) = delete;

    // Stores `object` under its class name.
    template <class T>
    void addDependency(const std::string& className, std::shared_ptr<T> object) {
        dependencies_[className] = std::any(std::move(object));
    }
    bool hasDependency(const std::string& className) const { return dependencies_.count(className) != 0; }

    // Makes `key` of targets of type Target settable with a dependency of type Dependency.
    template <class Target, class Dependency>
    void registerProperty(const std::string& key, std::function<void(Target&, std::shared_ptr<Dependency>)> setter) {
        properties_[{std::type_index(typeid(std::shared_ptr<Target>)), key}] =
            [setter = std::move(setter)](const std::any& target, const std::any* dependency) {
                const auto* object = std::any_cast<std::shared_ptr<Target>>(&target);
                if (!object || !*object) return false;
                std::shared_ptr<Dependency> value;
                if (dependency) {
                    const auto* typed = std::any_cast<std::shared_ptr<Dependency>>(dependency);
                    if (!typed) return false;  // registered under that name, but of another type
                    value = *typed;
                }
                setter(**object, std::move(value));
                return true;
            };
    }

    // Handles one "InjectProperty" notification; returns whether a property was set.
    bool inject(const Notification& notification);

    // Observing "InjectProperty" on the default centre (any sender).
    void startObserving();
    void stopObserving();
    bool isObserving() const { return observing_; }

private:
    using Setter = std::function<bool(const std::any& target, const std::any* dependency)>;
    std::map<std::string, std::any> dependencies_;
    std::map<std::pair<std::type_index, std::string>, Setter> properties_;
    bool observing_ = false;
};

}  // namespace kelvra

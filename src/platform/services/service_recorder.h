#pragma once
// What the stand-in service clients share: every call is written to the services' debug log and
// kept in memory, where tests read it back.
//
// The debug log is silent until a sink is installed (the application routes it into its own log
// at debug level). Each client kind is reached through its own `shared()` accessor; a test may
// install another client (a fresh recording one, or a double) with `install`.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvra {

// One call made to a service client.
struct ServiceCall {
    std::string service;        // the client kind, e.g. "product-analytics"
    std::string method;         // the call, e.g. "logEvent"
    nlohmann::json arguments;   // the call's arguments by name (null when it had none)

    friend bool operator==(const ServiceCall&, const ServiceCall&) = default;
};

std::ostream& operator<<(std::ostream& os, const ServiceCall& call);

// Where the debug lines of the service clients go; nullptr (the default) writes nothing.
// Thread-safe.
using ServiceDebugLogSink = std::function<void(const std::string& line)>;
void setServiceDebugLogSink(ServiceDebugLogSink sink);

// The recording half of a stand-in client. Thread-safe.
class RecordingService {
public:
    explicit RecordingService(std::string serviceName) : service_(std::move(serviceName)) {}
    virtual ~RecordingService() = default;

    const std::string& serviceName() const { return service_; }
    // Every call so far, in call order.
    std::vector<ServiceCall> calls() const;
    // The calls of one method, in call order.
    std::vector<ServiceCall> calls(const std::string& method) const;
    void clear();

protected:
    // Writes "<service> <method> <arguments>" to the debug log and keeps the call.
    void record(std::string method, nlohmann::json arguments = nullptr);

private:
    const std::string service_;
    mutable std::mutex mutex_;
    std::vector<ServiceCall> calls_;
};

namespace detail {
// The process-wide client of one kind: made by `I::makeDefault()` on first use.
template <typename I>
class ServiceSlot {
public:
    static std::shared_ptr<I> get() {
        std::lock_guard lock(mutex());
        auto& slot = instance();
        if (!slot) slot = I::makeDefault();
        return slot;
    }
    static void install(std::shared_ptr<I> client) {
        std::lock_guard lock(mutex());
        instance() = std::move(client);
    }

private:
    // Never destroyed: background queues still call the clients while the process exits.
    static std::mutex& mutex() {
        static auto* m = new std::mutex;
        return *m;
    }
    static std::shared_ptr<I>& instance() {
        static auto* p = new std::shared_ptr<I>;
        return *p;
    }
};
}  // namespace detail

// Defines `shared()`, `install()` and `makeDefault()` (a `Recording` client) of a client interface
// kept in a ServiceSlot; for the .cpp that implements the interface.
#define KELVRA_SERVICE_SLOT(Interface, Recording)                                              \
    std::shared_ptr<Interface> Interface::shared() { return detail::ServiceSlot<Interface>::get(); } \
    void Interface::install(std::shared_ptr<Interface> client) {                               \
        detail::ServiceSlot<Interface>::install(std::move(client));                            \
    }                                                                                          \
    std::shared_ptr<Interface> Interface::makeDefault() { return std::make_shared<Recording>(); }

}  // namespace kelvra

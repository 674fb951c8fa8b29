#pragma once
// Whether the internet connection is reachable, from two sources of evidence: the kernel's route
// tables (a default route on an interface that is up) and the outcome of real transfers (the URL
// session reports each one). The newest evidence decides: a route table counts only when its
// verdict changes, so that a steady table does not overrule a transfer that just failed for want
// of a network, and a transfer that just succeeded overrules a table without a default route.
// A host name that does not resolve says the network is gone only when that name resolved before
// in this process: a name that never did (a picture on a host that does not exist) is that
// address's fault, not the connection's.
//
// Threads: every member may be called from any thread. Observers run on the queue they named,
// once per change of status, in order of change.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/foundation/timer.h"

namespace kelvra::net {

enum class NetworkStatus { NotReachable, Reachable };
std::ostream& operator<<(std::ostream& os, NetworkStatus status);

// Route tables in the kernel's text form. True when the table holds a default route on an
// interface other than loopback that is up. `ipv6` selects the layout of /proc/net/ipv6_route;
// otherwise that of /proc/net/route. Unreadable lines are skipped.
bool routeTableHasDefaultRoute(std::string_view text, bool ipv6);

// The host of an absolute URL ("https://user@host:8080/path" → "host"); empty when there is none.
std::string_view hostOfURL(std::string_view url);

// Whether a transfer error says there is no network (no route, name resolution failing).
bool errorMeansOffline(const Error& error);

class Reachability {
public:
    struct Options {
        std::filesystem::path ipv4RouteTable = "/proc/net/route";
        std::filesystem::path ipv6RouteTable = "/proc/net/ipv6_route";
        // How often the route tables are read while someone monitors (foundation clock).
        double pollInterval = 5.0;
    };

    // The process-wide instance over the kernel's tables; the URL session reports to it.
    static Reachability& shared();

    explicit Reachability(Options options);
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    NetworkStatus status() const;
    bool isReachable() const { return status() == NetworkStatus::Reachable; }

    // Reads the route tables now; a changed verdict becomes the status.
    void refresh();
    // Evidence from transfers: the URL that answered; the error of a failed one (its
    // "NSErrorFailingURLStringKey" names the URL).
    void noteTransferSucceeded(std::string_view url = {});
    void noteTransferFailed(const Error& error);
    // Evidence from a client that its requests keep timing out (one slow transfer says nothing):
    // not reachable, until a transfer succeeds or the tables change.
    void noteRequestsTimingOut();

    using ObserverId = std::uint64_t;
    // `handler` runs on `queue` with the new status each time it changes. The first observer
    // starts reading the route tables every `pollInterval`; the last one to go stops it.
    ObserverId addObserver(DispatchQueue& queue, std::function<void(NetworkStatus)> handler);
    // After it returns the handler is not called again (a call already running finishes).
    void removeObserver(ObserverId id);

private:
    struct Observer;
    void setStatus(NetworkStatus status);
    std::optional<bool> readRoutes() const;

    Options options_;
    mutable std::mutex mutex_;
    NetworkStatus status_ = NetworkStatus::Reachable;
    std::optional<bool> routes_;  // the last verdict of the tables
    std::set<std::string, std::less<>> resolvedHosts_;  // hosts that answered a transfer
    std::map<ObserverId, std::shared_ptr<Observer>> observers_;
    ObserverId nextId_ = 1;
    std::shared_ptr<Timer> poll_;
    // A poll already running when the timer is called off finishes on its thread: the end of the
    // object waits for it under `mutex`, and later polls see `ended`.
    struct PollGate {
        std::mutex mutex;
        bool ended = false;
    };
    std::shared_ptr<PollGate> pollGate_ = std::make_shared<PollGate>();
};

// The reachable / unreachable notifier that features hold: handlers run on the notifier's queue
// (the global default queue unless named) each time the status changes while started.
class ReachabilityMonitor {
public:
    static std::shared_ptr<ReachabilityMonitor> forInternetConnection(Reachability& source = Reachability::shared());
    explicit ReachabilityMonitor(Reachability& source) : source_(source) {}
    ~ReachabilityMonitor();

    void setReachableHandler(std::function<void()> handler);
    void setUnreachableHandler(std::function<void()> handler);
    bool isReachable() const { return source_.isReachable(); }
    // The status the monitor follows.
    Reachability& source() const { return source_; }

    void startNotifier(DispatchQueue& queue = globalQueue());
    void stopNotifier();

private:
    Reachability& source_;
    std::mutex mutex_;
    std::shared_ptr<std::function<void()>> reachable_;
    std::shared_ptr<std::function<void()>> unreachable_;
    std::optional<Reachability::ObserverId> observer_;
};

}  // namespace kelvra::net

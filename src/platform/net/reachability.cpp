/*
 * Turns two kinds of evidence, the kernel's route tables and reported transfer results, into one
 * reachable or not reachable status, and tells observers when it flips. Both kinds end in
 * `setStatus`, which drops repeats and queues one block per observer on that observer's own queue.
 * A repeating timer rereads the tables while observers are registered. `ReachabilityMonitor` sits
 * on top as a single observer that picks one of two handlers. Locks are released before waiting on
 * a running poll or handler, because those take the same locks themselves.
 */
#include "platform/net/reachability.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/url_error.h"

namespace kelvra::net {

std::ostream& operator<<(std::ostream& os, NetworkStatus status) {
    return os << (status == NetworkStatus::Reachable ? "reachable" : "not reachable");
}

namespace {

// Splits on runs of spaces and tabs, so padded columns yield no empty fields. The views point into
// `line` and are valid only as long as its text.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Accepts 1 to 16 digits, which fit a 64-bit `unsigned long` without overflow; "1F" gives 1, then
// 1 * 16 + 15 = 31. Anything else gives nullopt, which never compares equal to 0, so a malformed
// field cannot pass for a zero one.
std::optional<unsigned long> hex(std::string_view text) {
    if (text.empty() || text.size() > 16) return std::nullopt;
    unsigned long value = 0;
    for (char c : text) {
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    return value;
}

constexpr unsigned long kRouteUp = 0x1;  // RTF_UP

}  // namespace

bool routeTableHasDefaultRoute(std::string_view text, bool ipv6) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline is still parsed; `pos` then becomes size + 1 and ends the
        // loop.
        if (end == std::string_view::npos) end = text.size();
        auto f = fields(text.substr(pos, end - pos));
        pos = end + 1;
        if (ipv6) {
            // destination, prefix length, source, source prefix, next hop, metric, refcount, use, flags, interface
            if (f.size() < 10) continue;
            auto prefix = hex(f[1]);
            auto flags = hex(f[8]);
            // Tested as text because the 32 digits of an IPv6 address exceed what `hex` accepts.
            bool zero = f[0].find_first_not_of('0') == std::string_view::npos && f[0].size() == 32;
            if (zero && prefix == 0ul && flags && (*flags & kRouteUp) && f[9] != "lo") return true;
        } else {
            // interface, destination, gateway, flags, ..., mask
            if (f.size() < 8 || f[0] == "Iface") continue;
            auto destination = hex(f[1]);
            auto flags = hex(f[3]);
            auto mask = hex(f[7]);
            // The mask must be zero as well: a route for the lower half of the address space also
            // has destination 00000000, but its mask is not zero. With flags "0003", 3 & 1 = 1, so
            // the route is up.
            if (destination == 0ul && mask == 0ul && flags && (*flags & kRouteUp) && f[0] != "lo") return true;
        }
    }
    return false;
}

std::string_view hostOfURL(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view authority = url.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // An IPv6 literal keeps its brackets, "[::1]:8080" giving "[::1]", since its own colons would
    // mislead the port search. Without a closing bracket npos + 1 wraps to 0 and the result is
    // empty.
    if (!authority.empty() && authority.front() == '[') return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

bool errorMeansOffline(const Error& error) {
    return error.domain == Error::kURLDomain &&
           (error.code == kURLErrorNotConnectedToInternet || error.code == kURLErrorCannotFindHost);
}

// Shared between the observer map and the blocks already queued, so a block that runs after
// removal still finds a live object and sees `removed`.
struct Reachability::Observer {
    std::shared_ptr<DispatchQueue> queue;
    std::function<void(NetworkStatus)> handler;
    // Held while the handler runs, so that removal waits for a call running on another thread
    // (and a handler may remove itself).
    std::recursive_mutex mutex;
    bool removed = false;
};

Reachability& Reachability::shared() {
    // Never deleted, so code still running during process exit can keep using it.
    static auto* instance = new Reachability(Options{});
    return *instance;
}

Reachability::Reachability(Options options) : options_(std::move(options)) {
    routes_ = readRoutes();
    // Without readable tables the status starts as reachable, until a transfer says otherwise.
    status_ = routes_.value_or(true) ? NetworkStatus::Reachable : NetworkStatus::NotReachable;
}

Reachability::~Reachability() {
    {
        std::lock_guard lock(mutex_);
        if (poll_) poll_->invalidate();
    }
    // Taken only after `mutex_` is released: a running poll holds the gate and needs `mutex_` in
    // `refresh`, so holding both here could deadlock.
    std::lock_guard gate(pollGate_->mutex);
    pollGate_->ended = true;
}

NetworkStatus Reachability::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::optional<bool> Reachability::readRoutes() const {
    bool readAny = false;
    bool found = false;
    for (bool ipv6 : {false, true}) {
        std::ifstream in(ipv6 ? options_.ipv6RouteTable : options_.ipv4RouteTable);
        if (!in) continue;
        readAny = true;
        std::stringstream text;
        // An empty table still counts as read, so it contributes "no default route" rather than
        // "unknown".
        text << in.rdbuf();
        found = found || routeTableHasDefaultRoute(text.str(), ipv6);
    }
    if (!readAny) return std::nullopt;  // no tables to read: only transfers decide
    return found;
}

void Reachability::refresh() {
    auto routes = readRoutes();
    bool changed;
    {
        std::lock_guard lock(mutex_);
        changed = routes.has_value() && routes != routes_;
        // An unreadable result is stored too, so the next readable verdict counts as a change.
        routes_ = routes;
    }
    if (changed) setStatus(*routes ? NetworkStatus::Reachable : NetworkStatus::NotReachable);
}

void Reachability::noteTransferSucceeded(std::string_view url) {
    if (auto host = hostOfURL(url); !host.empty()) {
        std::lock_guard lock(mutex_);
        if (resolvedHosts_.find(host) == resolvedHosts_.end()) resolvedHosts_.emplace(host);
    }
    setStatus(NetworkStatus::Reachable);
}

void Reachability::noteTransferFailed(const Error& error) {
    if (!errorMeansOffline(error)) return;
    if (error.code == kURLErrorCannotFindHost) {
        const auto failing = error.userInfo->find("NSErrorFailingURLStringKey");
        const std::string host = failing != error.userInfo->end() && failing->is_string()
                                     ? std::string(hostOfURL(failing->get_ref<const std::string&>()))
                                     : std::string();
        std::lock_guard lock(mutex_);
        // An error that names no host skips this test and counts as offline.
        if (!host.empty() && resolvedHosts_.find(host) == resolvedHosts_.end()) return;
    }
    setStatus(NetworkStatus::NotReachable);
}

void Reachability::noteRequestsTimingOut() { setStatus(NetworkStatus::NotReachable); }

void Reachability::setStatus(NetworkStatus status) {
    std::vector<std::shared_ptr<Observer>> observers;
    {
        std::lock_guard lock(mutex_);
        if (status_ == status) return;
        status_ = status;
        for (auto& [id, observer] : observers_) observers.push_back(observer);
    }
    for (auto& observer : observers) {
        observer->queue->async([observer, status] {
            std::lock_guard lock(observer->mutex);
            if (!observer->removed && observer->handler) observer->handler(status);
        });
    }
}

// The handler is not told the current status, only later changes. The queue must be owned by a
// `shared_ptr`, as `shared_from_this` requires.
Reachability::ObserverId Reachability::addObserver(DispatchQueue& queue, std::function<void(NetworkStatus)> handler) {
    auto observer = std::make_shared<Observer>();
    observer->queue = queue.shared_from_this();
    observer->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    ObserverId id = nextId_++;
    observers_[id] = observer;
    if (!poll_) {
        poll_ = Timer::scheduled(options_.pollInterval, true, globalQueue(QualityOfService::Utility),
                                 [this, gate = pollGate_] {
                                     std::lock_guard gateLock(gate->mutex);
                                     if (!gate->ended) refresh();
                                 });
    }
    return id;
}

void Reachability::removeObserver(ObserverId id) {
    std::shared_ptr<Observer> observer;
    {
        std::lock_guard lock(mutex_);
        auto it = observers_.find(id);
        if (it == observers_.end()) return;
        observer = it->second;
        observers_.erase(it);
        if (observers_.empty() && poll_) {
            poll_->invalidate();
            poll_.reset();
        }
    }
    // Waits for a handler running on another thread. `mutex_` is already free, so that handler can
    // call `status()` meanwhile.
    std::lock_guard lock(observer->mutex);
    observer->removed = true;
}

std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::forInternetConnection(Reachability& source) {
    return std::make_shared<ReachabilityMonitor>(source);
}

ReachabilityMonitor::~ReachabilityMonitor() { stopNotifier(); }

void ReachabilityMonitor::setReachableHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    // Held by `shared_ptr` so that a call in progress keeps its function alive when the handler is
    // replaced.
    reachable_ = std::make_shared<std::function<void()>>(std::move(handler));
}

void ReachabilityMonitor::setUnreachableHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    unreachable_ = std::make_shared<std::function<void()>>(std::move(handler));
}

void ReachabilityMonitor::startNotifier(DispatchQueue& queue) {
    std::lock_guard lock(mutex_);
    // A second start is ignored, even with another queue; stop first to change queues.
    if (observer_) return;
    observer_ = source_.addObserver(queue, [this](NetworkStatus status) {
        std::shared_ptr<std::function<void()>> handler;
        {
            std::lock_guard handlersLock(mutex_);
            handler = status == NetworkStatus::Reachable ? reachable_ : unreachable_;
        }
        // Called without `mutex_`, so the handler may set handlers or stop the notifier.
        if (handler && *handler) (*handler)();
    });
}

void ReachabilityMonitor::stopNotifier() {
    std::optional<Reachability::ObserverId> id;
    {
        std::lock_guard lock(mutex_);
        id = observer_;
        observer_.reset();
    }
    // Runs outside `mutex_`, since removal waits for a running callback that itself locks
    // `mutex_`. Once it returns, the captured `this` is no longer used from other threads, which
    // the destructor relies on.
    if (id) source_.removeObserver(*id);
}

}  // namespace kelvra::net

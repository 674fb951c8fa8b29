#pragma once
// Whether the program is in offline mode: one process-wide flag that screens consult to choose
// between network data and the data kept on the device. Observers learn of changes through two
// events of the default notification centre, posted on the main queue with the detector as the
// object and no user info:
//   "KLVOfflineModeDetectorEnableOfflineModeNotification"   the flag went from off to on;
//   "KLVOfflineModeDetectorDisableOfflineModeNotification"  the connection was reported reachable
//                                                           (every report, also when already off).
// The flag holds its new value by the time either event arrives.
//
// Evidence: the reachability monitor of the internet connection (each report is checked against
// the monitor's current answer), and the time-out counter installed as the backend client's
// global error handler: requests that time out (-1001) weigh 1, map-data requests
// ("getTimePeriod", "mapDataPng") weigh 5; from a total of 10 on, every further time-out switches
// offline mode on. Only the monitor switches it off: time-outs that switch it on also mark the
// monitor's source not reachable, so the next transfer that gets through reports the connection
// back. The count starts again when the connection is reported back.
//
// Threads: reports may come from any thread; the flag and the count are atomic. A detector lives
// in a shared_ptr (the events carry it); the monitor and the handler hold it weakly.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvra {

class KLVAPI;
class KLVOfflineModeDetectorAPIErrorHandler;
namespace net {
class ReachabilityMonitor;
}  // namespace net

inline constexpr const char* KLVOfflineModeDetectorEnableOfflineModeNotification =
    "KLVOfflineModeDetectorEnableOfflineModeNotification";
inline constexpr const char* KLVOfflineModeDetectorDisableOfflineModeNotification =
    "KLVOfflineModeDetectorDisableOfflineModeNotification";

class KLVOfflineModeDetectorInterface {
public:
    virtual ~KLVOfflineModeDetectorInterface() = default;
    virtual bool offlineModeActive() const = 0;
    virtual void startDetector() {}
    virtual void stopDetector() {}
};

class KLVOfflineModeDetector final : public KLVOfflineModeDetectorInterface,
                                     public std::enable_shared_from_this<KLVOfflineModeDetector> {
public:
    // The one detector of the process, made on first use over the internet connection's monitor
    // and the shared backend client; it is not started.
    static std::shared_ptr<KLVOfflineModeDetector> sharedInstance();

    // A detector over `reachability` (may be null: only the time-out counter) whose handler goes
    // into `api` on start (null: the shared backend client). The flag starts on when the monitor
    // answers now that the connection is not reachable. Nothing is posted or started.
    static std::shared_ptr<KLVOfflineModeDetector> create(std::shared_ptr<net::ReachabilityMonitor> reachability,
                                                          KLVAPI* api = nullptr);

    // A detector without monitor whose flag starts as given (screens' tests).
    explicit KLVOfflineModeDetector(bool initiallyOffline = false);
    ~KLVOfflineModeDetector() override;

    bool offlineModeActive() const override { return offlineModeActive_.load(); }
    // Starts the monitor's notifications, then installs the time-out counter in the backend client.
    void startDetector() override;
    // Stops the notifications and removes the backend client's global error handler.
    void stopDetector() override;

    const std::shared_ptr<net::ReachabilityMonitor>& reachability() const { return reachability_; }
    const std::shared_ptr<KLVOfflineModeDetectorAPIErrorHandler>& apiErrorHandler() const { return apiErrorHandler_; }

    // A report of the monitor: asks it again and follows its current answer.
    void p_didChangeReachableStatus();
    // Requests kept timing out: as p_unreachable, and the monitor's source is told.
    void p_requestsTimedOut();
    // The connection is reachable: the flag goes off and the disable event is posted.
    void p_reachable();
    // The connection is not reachable: when the flag is off it goes on and the enable event is
    // posted; when it is already on, nothing happens.
    void p_unreachable();

private:
    void postOnMainQueue(const char* name);
    KLVAPI& api() const;

    std::atomic<bool> offlineModeActive_;
    std::shared_ptr<net::ReachabilityMonitor> reachability_;
    std::shared_ptr<KLVOfflineModeDetectorAPIErrorHandler> apiErrorHandler_;
    KLVAPI* api_ = nullptr;
};

}  // namespace kelvra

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
// So far the detector follows the reachability reports it is given (`p_reachable`,
// `p_unreachable`); the reachability monitor and the time-out counter come with offline mode.
//
// Threads: reports may come from any thread; the flag is atomic. A detector lives in a shared_ptr
// (the events carry it).

#include <atomic>
#include <memory>

namespace kelvra {

inline constexpr const char* KLVOfflineModeDetectorEnableOfflineModeNotification =
    "KLVOfflineModeDetectorEnableOfflineModeNotification";
inline constexpr const char* KLVOfflineModeDetectorDisableOfflineModeNotification =
    "KLVOfflineModeDetectorDisableOfflineModeNotification";

class KLVOfflineModeDetectorInterface {
public:
    virtual ~KLVOfflineModeDetectorInterface() = default;
    virtual bool offlineModeActive() const = 0;
};

class KLVOfflineModeDetector final : public KLVOfflineModeDetectorInterface,
                                     public std::enable_shared_from_this<KLVOfflineModeDetector> {
public:
    // The one detector of the process, made on first use.
    static std::shared_ptr<KLVOfflineModeDetector> sharedInstance();

    explicit KLVOfflineModeDetector(bool initiallyOffline = false) : offlineModeActive_(initiallyOffline) {}

    bool offlineModeActive() const override { return offlineModeActive_.load(); }

    // The connection is reachable: the flag goes off and the disable event is posted.
    void p_reachable();
    // The connection is not reachable: when the flag is off it goes on and the enable event is
    // posted; when it is already on, nothing happens.
    void p_unreachable();

private:
    void postOnMainQueue(const char* name);

    std::atomic<bool> offlineModeActive_;
};

}  // namespace kelvra

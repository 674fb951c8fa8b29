#pragma once
// The offline mode detector's time-out counter, installed as the backend client's global error
// handler. Thread-safe: the count is atomic.

#include <atomic>
#include <cstdint>
#include <functional>

#include "app/data/klv_api_operation.h"

namespace kelvra {

// The time-out counter: calls its block each time a time-out brings the weighted count to 10 or
// more. The detector starts it again when the connection is reported back.
class KLVOfflineModeDetectorAPIErrorHandler final : public KLVAPIGlobalErrorHandlerInterface {
public:
    static constexpr std::uint64_t kThreshold = 10;
    static constexpr std::uint64_t kMapRequestWeight = 5;

    explicit KLVOfflineModeDetectorAPIErrorHandler(std::function<void()> offlineModeBlock)
        : offlineModeBlock_(std::move(offlineModeBlock)) {}

    void didFailRequest(const net::URLRequest& request, const Error& error) override;
    std::uint64_t count() const { return count_.load(); }
    // Starts the count again (the connection came back: earlier time-outs say nothing of it now).
    void reset() { count_.store(0); }
    const std::function<void()>& offlineModeBlock() const { return offlineModeBlock_; }

private:
    std::atomic<std::uint64_t> count_{0};
    const std::function<void()> offlineModeBlock_;
};

}  // namespace kelvra

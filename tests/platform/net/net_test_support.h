#pragma once
// Helpers shared by the network tests: waiting for one result from another thread, and the
// bytes of a large body.

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>

#include "platform/net/url_request.h"

namespace kelvra::testing {

// Bytes 0..size-1 of a fixed pattern that has no period of a power of two.
inline std::string patternBytes(std::size_t size, std::size_t from = 0) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(((from + i) * 131 + (from + i) / 251) & 0xff);
    return bytes;
}

// One value handed over from another thread.
template <typename T>
class Slot {
public:
    void set(T value) { promise_.set_value(std::move(value)); }
    // Waits (a guard against hangs, not a timer) and takes the value; nullopt after the timeout.
    std::optional<T> take(double seconds = 10.0) {
        if (future_.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) return std::nullopt;
        return future_.get();
    }

private:
    std::promise<T> promise_;
    std::future<T> future_ = promise_.get_future();
};

}  // namespace kelvra::testing

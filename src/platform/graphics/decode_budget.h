#pragma once
// The process's total for pictures being decoded: every decode of outside bytes reserves the
// bytes it will hold while it runs (the decoded pixels and its working buffers) before it
// allocates them, and gives them back when it ends.
//
// Policy: a reservation larger than the whole limit fails at once with an Error; a smaller one
// that does not fit beside the decodes running waits until enough of them have ended (they end
// on their own: a decode reserves once and never waits while holding a lease). So a few huge
// pictures decode one after another instead of side by side, and no picture alone may need more
// than the limit. The images that decodes hand out are kept by caches that count their decoded
// bytes against limits of their own. Thread-safe.

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/foundation/error.h"

namespace kelvra {

class DecodeBudget {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t{256} << 20;

    explicit DecodeBudget(std::size_t limit = kDefaultLimit) : limit_(limit) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // The one every image decode of the process goes through.
    static DecodeBudget& shared();

    // Bytes held for one decode; given back when the lease goes.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { release(); }
        std::size_t bytes() const { return budget_ ? bytes_ : 0; }
        void release();

    private:
        friend class DecodeBudget;
        Lease(DecodeBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
        DecodeBudget* budget_ = nullptr;
        std::size_t bytes_ = 0;
    };

    // Reserves `bytes` as the policy above says; the error names the bytes asked for and the limit.
    Result<Lease> reserve(std::size_t bytes);

    std::size_t inUse() const;
    // Reservations waiting for bytes to be given back.
    std::size_t waiting() const;
    std::size_t limit() const;
    // A lower limit does not end the leases already held; waiting reservations see a higher one.
    void setLimit(std::size_t limit);

private:
    void give(std::size_t bytes);

    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t limit_;
    std::size_t inUse_ = 0;
    std::size_t waiting_ = 0;
};

}  // namespace kelvra

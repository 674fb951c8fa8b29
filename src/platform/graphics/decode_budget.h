#pragma once
// The process's total for decoded pictures: every decode of outside bytes reserves the bytes it
// will hold while it runs (the decoded pixels and its working buffers) before it allocates them;
// when it ends it keeps only its picture's pixels on the total, for as long as any image shares
// them, and gives the rest back.
//
// Policy: a reservation that fits beside what is held and running is granted at once. One that
// does not fit waits while other decodes run (they end on their own and give their working bytes
// back: a decode reserves once and never waits while holding a lease); when none runs and it still
// does not fit (the pictures kept fill the total), or when it is larger than the whole limit, it
// fails with an Error. So a few huge pictures decode one after another instead of side by side,
// and pictures kept past the limit are refused rather than taking the process's memory. Callers
// that draw pictures decode them to the size drawn, which keeps ordinary screens far below it.
// Thread-safe.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/foundation/error.h"

namespace kelvra {

class DecodeBudget {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t{384} << 20;

    explicit DecodeBudget(std::size_t limit = kDefaultLimit) : limit_(limit) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // The one every image decode of the process goes through. Never destroyed (images kept to
    // the end of the process give their bytes back to it).
    static DecodeBudget& shared();

    // Bytes held for one running decode; given back when the lease goes.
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
        // Ends the decode keeping `bytes` (at most the lease's) on the total while the returned
        // handle, or a copy of it, lives; the rest is given back now.
        std::shared_ptr<const void> keep(std::size_t bytes);

    private:
        friend class DecodeBudget;
        Lease(DecodeBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
        DecodeBudget* budget_ = nullptr;
        std::size_t bytes_ = 0;
    };

    // Reserves `bytes` as the policy above says; the error names the bytes asked for and the limit.
    Result<Lease> reserve(std::size_t bytes);

    // Bytes of running decodes and of pictures kept.
    std::size_t inUse() const;
    // Bytes of pictures kept.
    std::size_t kept() const;
    // Reservations waiting for bytes to be given back.
    std::size_t waiting() const;
    std::size_t limit() const;
    // A lower limit does not end the leases already held; waiting reservations see a higher one.
    void setLimit(std::size_t limit);

private:
    void give(std::size_t bytes, bool running, std::size_t keptBytes);

    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t limit_;
    std::size_t inUse_ = 0;
    std::size_t kept_ = 0;
    std::size_t running_ = 0;
    std::size_t waiting_ = 0;
};

}  // namespace kelvra

/*
 * Limits the memory that image decoding takes at once. `reserve` waits for room and hands out a
 * lease; the lease either returns all its bytes or, through `keep`, turns part of them into a
 * handle that returns them when its last copy goes. Kept bytes stay counted in inUse_, so kept_ is
 * a part of that total, while running_ counts the open leases. One mutex guards the counters and
 * the limit.
 */
#include "platform/graphics/decode_budget.h"

#include <algorithm>
#include <string>

namespace kelvra {
namespace {

// Adds half a mebibyte before the shift to round to nearest: 1.5 MiB prints as 2 MiB.
std::string mebibytes(std::size_t bytes) { return std::to_string((bytes + (std::size_t{1} << 19)) >> 20) + " MiB"; }

}  // namespace

DecodeBudget& DecodeBudget::shared() {
    // Never deleted, so leases and handles released during program exit still find it.
    static auto* budget = new DecodeBudget;
    return *budget;
}

DecodeBudget::Lease& DecodeBudget::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // Gives back the bytes this lease held before it takes over the other's.
        release();
        budget_ = other.budget_;
        bytes_ = other.bytes_;
        other.budget_ = nullptr;
    }
    return *this;
}

void DecodeBudget::Lease::release() {
    if (!budget_) return;
    budget_->give(bytes_, true, 0);
    budget_ = nullptr;
}

std::shared_ptr<const void> DecodeBudget::Lease::keep(std::size_t bytes) {
    if (!budget_) return nullptr;
    DecodeBudget* budget = budget_;
    // Keeping more than was reserved would make the subtraction below wrap around. Keeping 30 of
    // 100 frees 70 and moves 30 to the kept count.
    bytes = std::min(bytes, bytes_);
    budget->give(bytes_ - bytes, true, bytes);
    budget_ = nullptr;
    // The handle's own object is the owner: its deleter gives the kept bytes back.
    return std::shared_ptr<const void>(budget, [bytes](DecodeBudget* b) { b->give(bytes, false, 0); });
}

Result<DecodeBudget::Lease> DecodeBudget::reserve(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    const auto refusal = [&] {
        if (bytes > limit_) {
            return Error::make("KelvraGraphicsErrorDomain", 2,
                               "image needs " + mebibytes(bytes) + " to decode, more than the " + mebibytes(limit_) +
                                   " allowed for decoded pictures");
        }
        return Error::make("KelvraGraphicsErrorDomain", 2,
                           "image needs " + mebibytes(bytes) + " to decode; decoded pictures kept already take " +
                               mebibytes(kept_) + " of the " + mebibytes(limit_) + " allowed");
    };
    if (bytes > limit_) return refusal();
    ++waiting_;
    // Open leases will end, so waiting for them makes sense. With none open only kept pictures
    // hold bytes, possibly for long, so the wait ends and the request is refused: limit 100, kept
    // 70, request 50.
    freed_.wait(lock, [&] { return inUse_ + bytes <= limit_ || running_ == 0; });
    --waiting_;
    // limit_ is read again, as setLimit may have changed it during the wait.
    if (inUse_ + bytes > limit_) return refusal();
    inUse_ += bytes;
    ++running_;
    return Lease(this, bytes);
}

void DecodeBudget::give(std::size_t bytes, bool running, std::size_t keptBytes) {
    {
        std::lock_guard lock(mutex_);
        inUse_ -= bytes;
        if (running) --running_;
        if (keptBytes > 0) kept_ += keptBytes;
        if (!running) kept_ -= bytes;
    }
    // Wakes all waiters, because they ask for different sizes and because the end of the last
    // lease must let each of them give up.
    freed_.notify_all();
}

std::size_t DecodeBudget::inUse() const {
    std::lock_guard lock(mutex_);
    return inUse_;
}

std::size_t DecodeBudget::kept() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

std::size_t DecodeBudget::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

std::size_t DecodeBudget::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

void DecodeBudget::setLimit(std::size_t limit) {
    {
        std::lock_guard lock(mutex_);
        limit_ = limit;
    }
    freed_.notify_all();
}

}  // namespace kelvra

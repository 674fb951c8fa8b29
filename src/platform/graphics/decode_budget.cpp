#include "platform/graphics/decode_budget.h"

#include <string>

namespace kelvra {

DecodeBudget& DecodeBudget::shared() {
    static DecodeBudget budget;
    return budget;
}

DecodeBudget::Lease& DecodeBudget::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        budget_ = other.budget_;
        bytes_ = other.bytes_;
        other.budget_ = nullptr;
    }
    return *this;
}

void DecodeBudget::Lease::release() {
    if (!budget_) return;
    budget_->give(bytes_);
    budget_ = nullptr;
}

Result<DecodeBudget::Lease> DecodeBudget::reserve(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    if (bytes > limit_) {
        return Error::make("KelvraGraphicsErrorDomain", 2,
                           "image needs " + std::to_string(bytes >> 20) + " MiB to decode, more than the " +
                               std::to_string(limit_ >> 20) + " MiB allowed for decoding pictures");
    }
    // Nothing running means everything up to the limit fits, so the wait always ends.
    ++waiting_;
    freed_.wait(lock, [&] { return bytes > limit_ || inUse_ + bytes <= limit_; });
    --waiting_;
    if (bytes > limit_) {
        return Error::make("KelvraGraphicsErrorDomain", 2, "image too large for the pictures' decoding limit");
    }
    inUse_ += bytes;
    return Lease(this, bytes);
}

void DecodeBudget::give(std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        inUse_ -= bytes;
    }
    freed_.notify_all();
}

std::size_t DecodeBudget::inUse() const {
    std::lock_guard lock(mutex_);
    return inUse_;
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

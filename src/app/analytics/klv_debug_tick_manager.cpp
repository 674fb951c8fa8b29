/*
 * Reports late screen frames by measuring the time between display-link callbacks. A maker shared
 * by all managers supplies the link; starting the log hooks its frames to `tick`, which compares
 * each time stamp with the one before.
 */
#include "app/analytics/klv_debug_tick_manager.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace kelvra {

namespace {

std::mutex& tickMakerMutex() {
    static std::mutex m;
    return m;
}

KLVDebugTickManager::DisplayLinkMaker& tickMaker() {
    static KLVDebugTickManager::DisplayLinkMaker maker;
    return maker;
}

}  // namespace

void KLVDebugTickManager::setDisplayLinkMaker(DisplayLinkMaker maker) {
    std::lock_guard lock(tickMakerMutex());
    tickMaker() = std::move(maker);
}

KLVDebugTickManager::~KLVDebugTickManager() { stopLog(); }

void KLVDebugTickManager::startLog() {
    if (displayLink_) return;
    DisplayLinkMaker maker;
    {
        std::lock_guard lock(tickMakerMutex());
        maker = tickMaker();
    }
    if (!maker) return;
    // The maker runs outside the lock, so it may itself set a new maker. The block holds a bare
    // `this`, so the link must be invalidated before the manager goes.
    displayLink_ = maker([this](double timestamp) { tick(timestamp); });
}

void KLVDebugTickManager::stopLog() {
    if (!displayLink_) return;
    // The member is cleared before invalidating, so a nested `stopLog` returns at once.
    auto link = std::move(displayLink_);
    displayLink_.reset();
    link->invalidate();
}

std::optional<std::string> KLVDebugTickManager::tick(double timestamp) {
    // Zero means no frame yet; the first frame is measured against itself and gives a gap of 0.
    if (lastTime_ == 0) lastTime_ = firstTime_ = timestamp;
    // Rounded to a tenth of a microsecond first, so that 16.8 ms stored as 16.79999... is not cut to 16.7.
    const double gap = std::floor(std::round((timestamp - lastTime_) * 1e7) / 1e3) / 10;
    lastTime_ = timestamp;
    // A gap of 16.79 ms is cut to 16.7 and passes; 16.8 ms is reported.
    if (!(gap > 16.7)) return std::nullopt;
    char line[128];
    std::snprintf(line, sizeof line, "Frame was dropped with elapsed time of %lf ms at %lf", gap,
                  timestamp - firstTime_);
    if (console_) {
        console_(line);
    } else {
        std::fputs(line, stderr);
        std::fputc('\n', stderr);
    }
    return std::string(line);
}

}  // namespace kelvra

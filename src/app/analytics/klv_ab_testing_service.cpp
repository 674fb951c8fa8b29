/*
 * Answers configuration flag reads and draws each test's variant for this device. The
 * configuration reader is shared by the whole process behind its own mutex, apart from the
 * instance mutex that guards the draw and the stored variant. Both paths release their lock before
 * calling out, to the reader in one case and to the event loggers in the other.
 */
#include "app/analytics/klv_ab_testing_service.h"

#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"

namespace kelvra {

namespace {

std::mutex& readerMutex() {
    static std::mutex mutex;
    return mutex;
}

KLVABTestingService::ConfigValueReader& configReader() {
    static KLVABTestingService::ConfigValueReader reader;
    return reader;
}

}  // namespace

void KLVABTestingService::setConfigValueReader(ConfigValueReader reader) {
    std::lock_guard lock(readerMutex());
    configReader() = std::move(reader);
}

int64_t KLVABTestingService::configValue(std::string_view key) {
    ConfigValueReader reader;
    {
        std::lock_guard lock(readerMutex());
        // Copies the reader so it runs unlocked; a slow reader then blocks no other thread, and
        // one that calls setConfigValueReader cannot deadlock.
        reader = configReader();
    }
    return reader ? reader(key) : 0;
}

KLVABTestingService& KLVABTestingService::sharedInstance() {
    static KLVABTestingService service(UserDefaults::standard(), KLVEventLogger::logger(), KLVEventLoggerNew::logger());
    return service;
}

KLVABTestingService::KLVABTestingService(UserDefaults& defaults, std::shared_ptr<KLVEventLogger> logger,
                                         std::shared_ptr<KLVEventLoggerNew> backendLogger)
    : defaults_(defaults),
      logger_(std::move(logger)),
      backendLogger_(std::move(backendLogger)),
      generator_(std::random_device{}()) {}

int64_t KLVABTestingService::abForKey(const std::string& test, int32_t maxVariants) {
    const std::string key = "ab-" + test;
    int64_t variant = 0;
    {
        std::lock_guard lock(mutex_);
        // A stored variant is returned as it is, without a new report or a check against
        // `maxVariants`.
        if (defaults_.contains(key)) return defaults_.integer(key).value_or(0);
        const int64_t drawn = std::uniform_int_distribution<int64_t>(0, 2'147'483'647)(generator_);
        // With `maxVariants` 2, a drawn 7 gives variant 1. The test for a positive count also
        // avoids a division by zero.
        variant = maxVariants > 0 ? drawn % maxVariants : drawn;
        (void)defaults_.setInteger(key, variant);  // kept in memory even when the write fails
    }
    const std::string value = std::to_string(variant);
    if (logger_) logger_->setIdentity(key, value);
    if (backendLogger_) backendLogger_->setIdentity(key, value);
    return variant;
}

}  // namespace kelvra

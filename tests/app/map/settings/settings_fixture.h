/*
 * Gives map settings tests a known start and one place to read what happened. SetUp clears the
 * stored keys, switches the flags off and leads the product logger, the backend logger and the
 * identity reports into one SettingsLog. TearDown takes these hooks off again, because the
 * loggers, the flag reader and the locale are reached through static calls and would carry over
 * into later tests.
 */
#pragma once
// A phone window on a virtual clock, the stored map settings cleared, the A/B flags under the
// test's control and one log of what reaches both event loggers.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../form/form_fixture.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra::formtest {

// Lines of one test in arrival order: "product <event> <parameters>", "backend <event> ...",
// and whatever the test's doubles add.
struct SettingsLog {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<std::string> events(const std::string& logger) const {
        std::vector<std::string> found;
        for (const auto& line : lines) {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test. For "product", the line "product map_close_settings" gives
            // "map_close_settings".
            if (line.rfind(logger + " ", 0) == 0) found.push_back(line.substr(logger.size() + 1));
        }
        return found;
    }
};

class SettingsLogWorker : public KLVAnalyticsWorkerInterface {
public:
    explicit SettingsLogWorker(std::shared_ptr<SettingsLog> log) : log_(std::move(log)) {}
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override {
        const auto params = event->parameters();
        // Null and empty parameters both leave the bare name without a trailing space, so tests
        // can compare whole lines.
        log_->add("product " + event->eventName() + (params.is_null() || params.empty() ? "" : " " + params.dump()));
    }

private:
    std::shared_ptr<SettingsLog> log_;
};

class MapSettingsFixture : public FormFixture {
protected:
    void SetUp() override {
        // TearDown below does not remove these keys, so clearing them here is what keeps one
        // test's stored values out of the next.
        for (const char* key : {"kMapTypeKey", "kMapSpotsTypesKey", "kMapMeteostationsKey", "kSliderPositionKey",
                                "kNumberOfMapAppears", "prevLaunchedVersionKey"}) {
            (void)UserDefaults::standard().remove(key);
        }
        setFlags({});
        worker = std::make_shared<SettingsLogWorker>(log);
        KLVEventLogger::logger()->analyticsManager()->addWorker(worker);
        (void)KLVEventLoggerNew::logger();
        auto sink = log;
        // The callbacks hold their own reference to the log and not the fixture, so they stay
        // valid for as long as they are installed.
        KLVEventLoggerNew::setEventSink([sink](const std::string& name, Date, const nlohmann::json& params) {
            sink->add("backend " + name + (params.is_null() || params.empty() ? "" : " " + params.dump()));
        });
        KLVEventLoggerNew::setIdentitySender([sink](const std::string&, const std::string& name, const std::string& value) {
            sink->add("identity " + name + "=" + value);
        });
    }
    void TearDown() override {
        // The worker is kept as a member so that this very object can be taken out again. Left in,
        // it would go on writing to an old log.
        KLVEventLogger::logger()->analyticsManager()->removeWorker(worker);
        KLVEventLoggerNew::setEventSink(nullptr);
        KLVEventLoggerNew::setIdentitySender(nullptr);
        KLVABTestingService::setConfigValueReader(nullptr);
        Locale::installCurrent(std::nullopt);
    }
    static void setFlags(std::set<std::string> on) {
        // Each call replaces the reader, so the set names all flags that are on and any other key
        // reads as 0. Flags from an earlier call are not added to.
        KLVABTestingService::setConfigValueReader([on = std::move(on)](std::string_view key) -> std::int64_t {
            return on.count(std::string(key)) ? 1 : 0;
        });
    }

    // Made with the fixture object and not in SetUp, so derived fixtures can pass it to their own
    // doubles in member initialisers.
    std::shared_ptr<SettingsLog> log = std::make_shared<SettingsLog>();
    std::shared_ptr<SettingsLogWorker> worker;
};

}  // namespace kelvra::formtest

#include "app/analytics/klv_log.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/services/crash_reporter.h"

namespace kelvra {
namespace {

// Installs a memory sink in the default area for one test and restores a null area after it.
class KlvLogTest : public ::testing::Test {
protected:
    void SetUp() override { KlvLog::setDefault(std::make_shared<KlvLog>(sink)); }
    void TearDown() override { KlvLog::setDefault(nullptr); }
    std::shared_ptr<KlgMemoryLog> sink = std::make_shared<KlgMemoryLog>();
};

TEST(KlgLogLevelTest, RawValuesAboveTwoAreRefused) {
    EXPECT_EQ(KlgLogLevelFromRawValue(0), KlgLogLevel::debug);
    EXPECT_EQ(KlgLogLevelFromRawValue(2), KlgLogLevel::error);
    EXPECT_EQ(KlgLogLevelFromRawValue(3), std::nullopt);
    EXPECT_EQ(KlgLogLevelFromRawValue(-1), std::nullopt);
}

TEST(KlvLogAreasTest, AreasStartSilentAndLogWithoutFailing) {
    KlvLog::setDefault(nullptr);
    ASSERT_NE(KlvLog::defaultLog(), nullptr);
    EXPECT_NE(dynamic_cast<KlgNullLog*>(KlvLog::network()->origin().get()), nullptr);
    EXPECT_NE(dynamic_cast<KlgNullLog*>(KlvLog::ui()->origin().get()), nullptr);
    EXPECT_EQ(KlvLog::ui(), KlvLog::ui());  // made once
    ::testing::internal::CaptureStderr();
    KLVLogMessage(2, __func__, "", "Can't load data from cache %@", "spot 7");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(KlvLogTest, LevelsMapAndFormatFillsObjectPlaceholders) {
    KLVLogMessage(2, __func__, "", "Can't load data from cache %@", "spot 7");
    KLVLogMessage(1, __func__, "", "Log event %@, params %@", "launch", KLVDescription({{"a", 1}}));
    KLVLogMessage(0, __func__, "", "count %d", 3);
    KLVLogMessage(5, __func__, "", "five");
    KLVLogMessage(-1, __func__, "", "negative");
    EXPECT_EQ(sink->records(), (std::vector<KlgMemoryLog::Record>{
                                   {KlgLogLevel::error, "Can't load data from cache spot 7"},
                                   {KlgLogLevel::info, "Log event launch, params {\"a\":1}"},
                                   {KlgLogLevel::debug, "count 3"},
                                   {KlgLogLevel::debug, "five"},
                                   {KlgLogLevel::debug, "negative"},
                               }));
}

TEST_F(KlvLogTest, NullFormatLogsNothing) {
    KLVLogMessage(2, __func__, "", nullptr, "unused");
    EXPECT_TRUE(sink->records().empty());
}

TEST_F(KlvLogTest, ReplacingAnAreaAffectsOnlyLaterRecords) {
    KLVLogMessage(1, __func__, "", "first");
    auto second = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(second));
    KLVLogMessage(1, __func__, "", "second");
    ASSERT_EQ(sink->records().size(), 1u);
    ASSERT_EQ(second->records().size(), 1u);
    EXPECT_EQ(second->records()[0].message, "second");
}

TEST(KlgLogHelpersTest, ParamsRecordsCarryKeyAndParameters) {
    struct Capture : KlgLog {
        using KlgLog::log;
        void log(const KlgLogEvent& event) override {
            auto* withParams = dynamic_cast<const KlgLogEventWithParams*>(&event);
            ASSERT_NE(withParams, nullptr);
            keys.push_back(withParams->key());
            messages.push_back(event.message());
            levels.push_back(event.level());
        }
        std::vector<std::string> keys, messages;
        std::vector<KlgLogLevel> levels;
    } capture;
    capture.info(nlohmann::json::object(), "Starting query %@", {"spots"});
    capture.error({{"page", 2}}, "Starting query %@", {"spots"});
    capture.debug(nullptr, "plain");
    EXPECT_EQ(capture.keys, (std::vector<std::string>{"Starting query spots", "Starting query spots", "plain"}));
    EXPECT_EQ(capture.messages,
              (std::vector<std::string>{"Starting query spots", "Starting query spots {\"page\":2}", "plain"}));
    EXPECT_EQ(capture.levels,
              (std::vector<KlgLogLevel>{KlgLogLevel::info, KlgLogLevel::error, KlgLogLevel::debug}));
}

TEST(KlgOsLogTest, WritesPrefixBlankAndMessagePerLine) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    KlgOsLog sink("kelvrapro", "default", stream, /*journal=*/false);
    sink.log(KlgLogEventDefault(KlgLogLevel::debug, "d"));
    sink.log(KlgLogEventDefault(KlgLogLevel::info, "Log event launch, params {}"));
    sink.log(KlgLogEventDefault(KlgLogLevel::error, "e %d"));  // the message is not a format
    sink.log(KlgLogEventDefault(static_cast<KlgLogLevel>(7), "odd"));
    std::rewind(stream);
    std::string text;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, stream)) text.append(buffer, n);
    std::fclose(stream);
    EXPECT_EQ(text, "[DEBUG] d\n[INFO] Log event launch, params {}\n[ERROR] e %d\n odd\n");
}

TEST_F(KlvLogTest, LogErrorLogsDescriptionAndRecordsOnlyErrors) {
    auto reporter = std::make_shared<RecordingCrashReporter>();
    CrashReporter::install(reporter);
    KLVLogError(std::string("not an error"));
    KLVLogError(42);
    KLVLogError(std::optional<Error>());
    EXPECT_TRUE(sink->records().empty());
    EXPECT_TRUE(reporter->calls().empty());

    KLVLogError(Error::make("KLVDomain", 12, "The spot is gone (100%)"));
    EXPECT_EQ(sink->records(),
              (std::vector<KlgMemoryLog::Record>{{KlgLogLevel::error, "The spot is gone (100%)"}}));
    ASSERT_EQ(reporter->calls("recordError").size(), 1u);
    EXPECT_EQ(reporter->calls()[0].arguments["code"], 12);
    CrashReporter::install(nullptr);
}

TEST_F(KlvLogTest, ServiceCallsCanBeRoutedIntoTheDebugLog) {
    KLVRouteServiceDebugLog();
    RecordingCrashReporter reporter;
    reporter.logCustomEvent("add_report", nullptr);
    setServiceDebugLogSink(nullptr);
    EXPECT_EQ(sink->records(), (std::vector<KlgMemoryLog::Record>{
                                   {KlgLogLevel::debug, R"(crash-reporter logCustomEvent {"attributes":null,"name":"add_report"})"}}));
}

}  // namespace
}  // namespace kelvra

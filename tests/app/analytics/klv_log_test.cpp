/*
 * Checks the logging layer from the formatting call down to the line on the stream. A message is
 * formatted, goes to the log of the default area and from there to that area's origin, which is a
 * memory sink in most tests, a null log when nothing is installed, or a system log writing to a
 * temporary file. Other tests cover error reporting and the routing of service calls and platform
 * diagnostics into the same log. The areas and routing sinks are global, so the tests that set
 * them also clear them.
 */
#include "app/analytics/klv_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/foundation/diagnostic_log.h"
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
    // Installing null does not leave the area without a log: the accessor still returns an object,
    // so callers need no null check.
    KlvLog::setDefault(nullptr);
    ASSERT_NE(KlvLog::defaultLog(), nullptr);
    EXPECT_NE(dynamic_cast<KlgNullLog*>(KlvLog::network()->origin().get()), nullptr);
    EXPECT_NE(dynamic_cast<KlgNullLog*>(KlvLog::ui()->origin().get()), nullptr);
    EXPECT_EQ(KlvLog::ui(), KlvLog::ui());  // made once
    ::testing::internal::CaptureStderr();
    // Capturing stderr shows that the message is swallowed entirely and does not fall through to
    // the terminal.
    KLVLogMessage(KlgLogLevel::error, __func__, "", "Can't load data from cache %@", "spot 7");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(KlvLogTest, LevelsMapAndFormatFillsObjectPlaceholders) {
    KLVLogMessage(KlgLogLevel::error, __func__, "", "Can't load data from cache %@", "spot 7");
    // %@ takes text, so the JSON parameters are turned into a string first. Plain printf
    // placeholders such as %d work in the same call.
    KLVLogMessage(KlgLogLevel::info, __func__, "", "Log event %@, params %@", "launch", KLVDescription({{"a", 1}}));
    KLVLogMessage(KlgLogLevel::debug, __func__, "", "count %d", 3);
    EXPECT_EQ(sink->records(), (std::vector<KlgMemoryLog::Record>{
                                   {KlgLogLevel::error, "Can't load data from cache spot 7"},
                                   {KlgLogLevel::info, "Log event launch, params {\"a\":1}"},
                                   {KlgLogLevel::debug, "count 3"},
                               }));
}

TEST_F(KlvLogTest, NullFormatLogsNothing) {
    // The null format is caught before any formatting, so the extra argument is ignored.
    KLVLogMessage(KlgLogLevel::error, __func__, "", nullptr, "unused");
    EXPECT_TRUE(sink->records().empty());
}

TEST_F(KlvLogTest, ReplacingAnAreaAffectsOnlyLaterRecords) {
    KLVLogMessage(KlgLogLevel::info, __func__, "", "first");
    auto second = std::make_shared<KlgMemoryLog>();
    // The area is looked up at each call, so the next message goes to the new sink while the old
    // one keeps its single record.
    KlvLog::setDefault(std::make_shared<KlvLog>(second));
    KLVLogMessage(KlgLogLevel::info, __func__, "", "second");
    ASSERT_EQ(sink->records().size(), 1u);
    ASSERT_EQ(second->records().size(), 1u);
    EXPECT_EQ(second->records()[0].message, "second");
}

TEST(KlgLogHelpersTest, ParamsRecordsCarryKeyAndParameters) {
    struct Capture : KlgLog {
        using KlgLog::log;
        // Fails if a helper passes a plain event, since the key exists only on the type with
        // parameters.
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
    // Empty or null parameters leave the message as the formatted text. With {"page":2} the JSON
    // is appended to the message after a blank, while the key stays "Starting query spots", so
    // records of one query share a key whatever their parameters.
    capture.info(nlohmann::json::object(), "Starting query %@", {"spots"});
    capture.error({{"page", 2}}, "Starting query %@", {"spots"});
    capture.debug(nullptr, "plain");
    EXPECT_EQ(capture.keys, (std::vector<std::string>{"Starting query spots", "Starting query spots", "plain"}));
    EXPECT_EQ(capture.messages,
              (std::vector<std::string>{"Starting query spots", "Starting query spots {\"page\":2}", "plain"}));
    EXPECT_EQ(capture.levels,
              (std::vector<KlgLogLevel>{KlgLogLevel::info, KlgLogLevel::error, KlgLogLevel::debug}));
}

// What a system-log sink without the journal writes for `events`.
std::string writtenBySystemLog(const std::vector<KlgLogEventDefault>& events,
                               KlgLogLevel minimumLevel = KlgLogLevel::debug) {
    std::FILE* stream = std::tmpfile();
    if (!stream) return "<no temporary file>";
    // The sink writes to the stream it is given and does not own it: the stream is rewound and
    // read after the last event, then closed here.
    KlgOsLog sink("kelvrapro", "default", stream, /*journal=*/false, minimumLevel);
    for (const auto& event : events) sink.log(event);
    // Moves back to the start, since reading would otherwise begin behind the text just written. A
    // positioning call is also required between writing and reading the same stream.
    std::rewind(stream);
    std::string text;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, stream)) text.append(buffer, n);
    std::fclose(stream);
    return text;
}

TEST(KlgOsLogTest, WritesPrefixBlankAndMessagePerLine) {
    // The last event has a level outside the enum. It gets no prefix, but the separating blank
    // remains, hence " odd".
    EXPECT_EQ(writtenBySystemLog({KlgLogEventDefault(KlgLogLevel::debug, "d"),
                                  KlgLogEventDefault(KlgLogLevel::info, "Log event launch, params {}"),
                                  KlgLogEventDefault(KlgLogLevel::error, "e %d"),  // the message is not a format
                                  KlgLogEventDefault(static_cast<KlgLogLevel>(7), "odd")}),
              "[DEBUG] d\n[INFO] Log event launch, params {}\n[ERROR] e %d\n odd\n");
}

TEST(KlgOsLogTest, AReleaseBuildWritesDebugLinesOnlyWhenTheUserTurnedThemOn) {
    struct Case {
        bool debugBuild;
        const char* setting;
        std::string written;
    };
    // In a release build both an unset setting and "0" raise the minimum to info, and only "1"
    // lets debug lines through. A debug build writes them with no setting at all.
    const Case cases[] = {
        {false, nullptr, "[INFO] i\n[ERROR] e\n"},
        {false, "0", "[INFO] i\n[ERROR] e\n"},
        {false, "1", "[DEBUG] d\n[INFO] i\n[ERROR] e\n"},
        {true, nullptr, "[DEBUG] d\n[INFO] i\n[ERROR] e\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writtenBySystemLog({KlgLogEventDefault(KlgLogLevel::debug, "d"), KlgLogEventDefault(KlgLogLevel::info, "i"),
                                      KlgLogEventDefault(KlgLogLevel::error, "e")},
                                     KLVSystemLogMinimumLevel(c.debugBuild, c.setting)),
                  c.written)
            << c.debugBuild << " " << (c.setting ? c.setting : "unset");
    }
}

// Outside text (a link's spotID, a reply's bytes) cannot start a line of its own nor reach the
// terminal as an escape.
TEST(KlgOsLogTest, ControlCharactersAndMalformedUTF8AreEscapedInTheLine) {
    struct Case {
        std::string message;
        std::string line;
    };
    // Control characters become visible escapes: \n, \r and \t by letter, the others as \x and two
    // hex digits. The NUL case passes its length of 7, or the string would end after "nul". C2 9B
    // is valid UTF-8 for a control character and is escaped byte by byte, as are a lone 9B and the
    // cut sequence E2 82. Printable Unicode, quotes, backslashes and percent signs pass unchanged.
    const Case cases[] = {
        {"spotID=x\n[ERROR] forged\x1B[2J", "[INFO] spotID=x\\n[ERROR] forged\\x1B[2J"},
        {"a\rb\tc\x7F\x01", "[INFO] a\\rb\\tc\\x7F\\x01"},
        {std::string("nul\0end", 7), "[INFO] nul\\x00end"},
        {"C1 \xC2\x9B" "31m and a lone \x9B", "[INFO] C1 \\xC2\\x9B31m and a lone \\x9B"},
        {"cut \xE2\x82", "[INFO] cut \\xE2\\x82"},
        {"Zürich ✓ 🌊 \"quoted\" \\ %d", "[INFO] Zürich ✓ 🌊 \"quoted\" \\ %d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writtenBySystemLog({KlgLogEventDefault(KlgLogLevel::info, c.message)}), c.line + "\n");
        // The line builder gives the same text without the line feed, which the sink adds when
        // writing.
        EXPECT_EQ(KlgOsLog::lineForEvent(KlgLogEventDefault(KlgLogLevel::info, c.message)), c.line);
    }
}

TEST_F(KlvLogTest, LogErrorLogsDescriptionAndRecordsOnlyErrors) {
    auto reporter = std::make_shared<RecordingCrashReporter>();
    CrashReporter::install(reporter);
    // The function accepts values of different types and acts only on an actual error. A string, a
    // number and an empty optional leave both the log and the crash reporter untouched.
    KLVLogError(std::string("not an error"));
    KLVLogError(42);
    KLVLogError(std::optional<Error>());
    EXPECT_TRUE(sink->records().empty());
    EXPECT_TRUE(reporter->calls().empty());

    // The percent sign shows that the description is logged as text and not used as a format. The
    // same error goes to the crash reporter with its code.
    KLVLogError(Error::make("KLVDomain", 12, "The spot is gone (100%)"));
    EXPECT_EQ(sink->records(),
              (std::vector<KlgMemoryLog::Record>{{KlgLogLevel::error, "The spot is gone (100%)"}}));
    ASSERT_EQ(reporter->calls("recordError").size(), 1u);
    EXPECT_EQ(reporter->calls()[0].arguments["code"], 12);
    // Removes the global reporter so that later tests do not record into this one.
    CrashReporter::install(nullptr);
}

TEST_F(KlvLogTest, ServiceCallsCanBeRoutedIntoTheDebugLog) {
    KLVRouteServiceDebugLog();
    // This reporter is never installed; its call reaches the log through the service debug sink
    // that the routing set up.
    RecordingCrashReporter reporter;
    reporter.logCustomEvent("add_report", nullptr);
    setServiceDebugLogSink(nullptr);
    EXPECT_EQ(sink->records(), (std::vector<KlgMemoryLog::Record>{
                                   {KlgLogLevel::debug, R"(crash-reporter logCustomEvent {"attributes":null,"name":"add_report"})"}}));
}

TEST_F(KlvLogTest, PlatformDiagnosticLinesReachTheLogAtTheirLevelEvenWhenWrittenBefore) {
    // With no sink set, the next line is held back. Routing then delivers it at its own level,
    // ahead of the line written afterwards.
    setDiagnosticLogSink(nullptr);
    diagnosticLog(DiagnosticLevel::error, "written before the log");
    KLVRouteServiceDebugLog();
    diagnosticLog(DiagnosticLevel::info, "after");
    // Routing sets two sinks, one for services and one for diagnostics, so both are removed before
    // the comparison.
    setServiceDebugLogSink(nullptr);
    setDiagnosticLogSink(nullptr);
    EXPECT_EQ(sink->records(), (std::vector<KlgMemoryLog::Record>{{KlgLogLevel::error, "written before the log"},
                                                                  {KlgLogLevel::info, "after"}}));
}

}  // namespace
}  // namespace kelvra

#include "platform/foundation/user_defaults.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/diagnostic_log.h"
#include "platform/foundation/json_value.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;

class UserDefaultsTest : public ::testing::Test {
protected:
    // The lines of the diagnostic log while the test runs (none are kept for a later sink).
    void SetUp() override {
        setDiagnosticLogSink([this](DiagnosticLevel level, const std::string& line) { lines_.emplace_back(level, line); });
    }
    void TearDown() override { setDiagnosticLogSink([](DiagnosticLevel, const std::string&) {}); }

    testing::TempDir dir_;
    std::filesystem::path file_ = dir_ / "user_defaults.json";
    std::vector<std::pair<DiagnosticLevel, std::string>> lines_;
};

TEST_F(UserDefaultsTest, TypedValuesSurviveAReopen) {
    {
        UserDefaults d(file_);
        ASSERT_TRUE(d.setInteger("int", -42).ok());
        ASSERT_TRUE(d.setUnsignedInteger("u64", std::numeric_limits<std::uint64_t>::max()).ok());
        ASSERT_TRUE(d.setFloat("float", 0.1f).ok());
        ASSERT_TRUE(d.setDouble("double", 1.0 / 3.0).ok());
        ASSERT_TRUE(d.setBool("bool", false).ok());
        ASSERT_TRUE(d.setString("text", "Zürich \"quoted\"").ok());
        ASSERT_TRUE(d.setDate("date", Date(1'700'000'000.25)).ok());
        ASSERT_TRUE(d.setDictionary("dict", Json{{"a", 1}, {"b", {1, 2}}}).ok());
        ASSERT_TRUE(d.setArray("array", Json{1, "two", nullptr}).ok());
    }
    UserDefaults d(file_);
    EXPECT_EQ(d.integer("int"), -42);
    EXPECT_EQ(d.unsignedInteger("u64"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(d.floatValue("float"), 0.1f);
    EXPECT_EQ(d.doubleValue("double"), 1.0 / 3.0);
    EXPECT_EQ(d.boolValue("bool"), false);
    EXPECT_EQ(d.string("text"), "Zürich \"quoted\"");
    EXPECT_EQ(d.date("date"), Date(1'700'000'000.25));
    EXPECT_EQ(d.dictionary("dict"), (Json{{"a", 1}, {"b", {1, 2}}}));
    EXPECT_EQ(d.array("array"), (Json{1, "two", nullptr}));
}

TEST_F(UserDefaultsTest, AbsentAndWronglyTypedAreNotZeroAndRemoveForgets) {
    UserDefaults d(file_);
    EXPECT_FALSE(d.integer("missing").has_value());
    EXPECT_FALSE(d.boolValue("missing").has_value());
    d.setString("text", "5");
    EXPECT_FALSE(d.integer("text").has_value());
    EXPECT_FALSE(d.dictionary("text").has_value());
    d.setInteger("zero", 0);
    EXPECT_EQ(d.integer("zero"), 0);
    EXPECT_EQ(d.boolValue("zero"), false);
    EXPECT_EQ(d.doubleValue("zero"), 0.0);

    d.remove("zero");
    d.setObject("text", nullptr);
    EXPECT_FALSE(d.contains("zero"));
    EXPECT_FALSE(UserDefaults(file_).contains("text"));  // the removal was written through
}

// A stored value of the wrong shape (as a damaged or foreign file holds it) read through a typed
// accessor: dropped from the store and its file, one error line naming the key but not the value,
// and the read answers nothing, so the caller's default applies. Other keys stay.
TEST_F(UserDefaultsTest, AValueOfTheWrongShapeIsDroppedWithOneLineNamingTheKey) {
    using Read = std::function<bool(const UserDefaults&)>;  // whether the read answered a value
    const Read asString = [](const UserDefaults& d) { return d.string("k").has_value(); };
    const Read asInteger = [](const UserDefaults& d) { return d.integer("k").has_value(); };
    const Read asBool = [](const UserDefaults& d) { return d.boolValue("k").has_value(); };
    const Read asDouble = [](const UserDefaults& d) { return d.doubleValue("k").has_value(); };
    const Read asDate = [](const UserDefaults& d) { return d.date("k").has_value(); };
    const Read asDictionary = [](const UserDefaults& d) { return d.dictionary("k").has_value(); };
    const Read asArray = [](const UserDefaults& d) { return d.array("k").has_value(); };
    const std::string secret = "SECRET-" + std::string(100 * 1024, 'x');
    struct Case {
        const char* name;
        Json stored;
        Read read;
        const char* why;  // in the line
    };
    const Case cases[] = {
        {"number read as text", 42, asString, "a number where a text is expected"},
        {"100 kB text read as text", secret, asString, "a text of 102407 bytes, longer than the 4096 allowed"},
        {"object read as text", Json{{"id", "SECRET"}}, asString, "an object where a text is expected"},
        {"array read as text", Json{"SECRET"}, asString, "an array where a text is expected"},
        {"null read as text", nullptr, asString, "null where a text is expected"},
        {"100 kB text read as integer", secret, asInteger, "a text where a number is expected"},
        {"text read as boolean", "SECRET", asBool, "a text where a number is expected"},
        {"object read as double", Json{{"a", 1}}, asDouble, "an object where a number is expected"},
        {"null read as integer", nullptr, asInteger, "null where a number is expected"},
        {"text read as date", "SECRET", asDate, "a text where a date is expected"},
        {"object without a date read as date", Json{{"$date", "SECRET"}}, asDate, "an object where a date is expected"},
        {"array read as dictionary", Json{1, 2}, asDictionary, "an array where a dictionary is expected"},
        {"text read as array", "SECRET", asArray, "a text where an array is expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << Json{{"k", c.stored}, {"other", 7}}.dump();
        UserDefaults d(file_);
        lines_.clear();

        EXPECT_FALSE(c.read(d));
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_EQ(lines_[0].first, DiagnosticLevel::error);
        EXPECT_NE(lines_[0].second.find("\"k\""), std::string::npos) << lines_[0].second;
        EXPECT_NE(lines_[0].second.find(c.why), std::string::npos) << lines_[0].second;
        EXPECT_EQ(lines_[0].second.find("SECRET"), std::string::npos) << "the value is never logged";
        // Gone for good: the next read is an absent key, without a line, and so is the file's.
        EXPECT_FALSE(d.contains("k"));
        EXPECT_FALSE(c.read(d));
        EXPECT_EQ(lines_.size(), 1u);
        EXPECT_FALSE(UserDefaults(file_).contains("k"));
        EXPECT_EQ(UserDefaults(file_).integer("other"), 7);
    }

    // Values of the right shape are read as they are, and nothing is logged: a number or a boolean
    // as a number or a boolean, a date as a number, a long text where the caller allows it.
    ASSERT_TRUE(UserDefaults(file_).setString("long", secret).ok());
    ASSERT_TRUE(UserDefaults(file_).setString("short", std::string(UserDefaults::kMaxShortStringBytes, 'y')).ok());
    ASSERT_TRUE(UserDefaults(file_).setBool("flag", true).ok());
    UserDefaults d(file_);
    lines_.clear();
    EXPECT_EQ(d.string("long", UserDefaults::kMaxTextBytes), secret);
    EXPECT_EQ(d.string("short")->size(), UserDefaults::kMaxShortStringBytes);
    EXPECT_EQ(d.integer("flag"), 1);
    EXPECT_EQ(d.boolValue("other"), true);
    EXPECT_EQ(d.date("other"), Date(7));
    EXPECT_EQ(d.object("long"), Json(secret));  // read as it stands
    EXPECT_TRUE(lines_.empty());
}

TEST_F(UserDefaultsTest, RefusesValuesJsonCannotHoldAndReportsWriteFailures) {
    UserDefaults d(file_);
    EXPECT_FALSE(d.setDouble("nan", std::numeric_limits<double>::quiet_NaN()).ok());
    EXPECT_FALSE(d.setDictionary("dict", Json::array()).ok());
    EXPECT_FALSE(d.contains("nan"));

    std::ofstream(dir_ / "not-a-directory") << "x";
    UserDefaults blocked(dir_ / "not-a-directory" / "user_defaults.json");
    auto result = blocked.setInteger("k", 1);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(blocked.integer("k"), 1);  // still set in memory
    // Not on disk yet, so the same value set again is written again (and fails again).
    EXPECT_FALSE(blocked.setInteger("k", 1).ok());
}

// Setting a value to what the file already holds writes nothing; another type of the same number
// or a removal of a present key does.
TEST_F(UserDefaultsTest, AnUnchangedValueWritesNothing) {
    UserDefaults d(file_);
    ASSERT_TRUE(d.setInteger("count", 3).ok());
    ASSERT_TRUE(d.setString("name", "Tarifa").ok());
    std::filesystem::remove(file_);  // a write from here on makes the file again
    EXPECT_TRUE(d.setInteger("count", 3).ok());
    EXPECT_TRUE(d.setString("name", "Tarifa").ok());
    EXPECT_TRUE(d.remove("absent").ok());
    EXPECT_FALSE(std::filesystem::exists(file_));
    EXPECT_TRUE(d.setDouble("count", 3).ok());
    EXPECT_TRUE(std::filesystem::exists(file_));
    EXPECT_EQ(UserDefaults(file_).doubleValue("count"), 3.0);
}

// A damaged store opens empty, is kept beside under ".unreadable-<date>" byte for byte, leaves one
// error line naming both files, and the next write makes a small compact file in its place.
TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAsideWithOneLineAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::string text;
        const char* why;  // in the line
    };
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    const Case cases[] = {
        {"number beyond double", R"({"k": 1e400, "kept": 1})", "number overflow"},
        {"nested 20000 deep", "{\"k\": " + deep + "}", "nested deeper than 256"},
        {"larger than 8 MiB", "{\"k\": \"" + std::string(kMaxJsonBytes, 'x') + "\"}", "bytes"},
        {"cut off", R"({"half": )", "parse error"},
        {"an array", "[1, 2]", "not a JSON object"},
        {"empty", "", "parse error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_.path());
        std::ofstream(file_, std::ios::binary) << c.text;
        std::vector<std::pair<DiagnosticLevel, std::string>> lines;
        setDiagnosticLogSink([&](DiagnosticLevel level, const std::string& line) { lines.emplace_back(level, line); });

        UserDefaults d(file_);
        setDiagnosticLogSink(nullptr);
        EXPECT_TRUE(d.dictionaryRepresentation().empty());
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0].filename().string().rfind("user_defaults.json.unreadable-", 0), 0u) << aside[0];
        std::ifstream kept(aside[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.text);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, DiagnosticLevel::error);
        EXPECT_NE(lines[0].second.find("Unreadable user defaults " + file_.string()), std::string::npos) << lines[0].second;
        EXPECT_NE(lines[0].second.find(c.why), std::string::npos) << lines[0].second;
        EXPECT_NE(lines[0].second.find("kept as " + aside[0].string()), std::string::npos) << lines[0].second;

        ASSERT_TRUE(d.setDictionary("k", Json{{"a", Json::array({1, 2})}}).ok());
        std::ifstream written(file_, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), R"({"k":{"a":[1,2]}})");
    }
}

TEST_F(UserDefaultsTest, AMissingFileIsANewStoreWithoutALine) {
    std::vector<std::string> lines;
    setDiagnosticLogSink([&](DiagnosticLevel, const std::string& line) { lines.push_back(line); });
    UserDefaults d(file_);
    setDiagnosticLogSink(nullptr);
    EXPECT_TRUE(d.dictionaryRepresentation().empty());
    EXPECT_TRUE(lines.empty());
}

TEST_F(UserDefaultsTest, SetsFromManyThreadsAllLand) {
    UserDefaults d(file_);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) d.setInteger("k" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(UserDefaults(file_).dictionaryRepresentation().size(), 80u);
}

// The value a writer stores in round `i`: one letter repeated, with the round in a second key.
std::string payload(int i) { return std::string(20000 + i % 7 * 1000, static_cast<char>('a' + i % 26)); }

TEST_F(UserDefaultsTest, AWriterKilledMidWriteLeavesTheOldOrTheNewValue) {
    UserDefaults(file_).setString("payload", "old");
    for (int round = 0; round < 12; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            UserDefaults d(file_);
            for (int i = 0;; ++i) {
                d.setString("payload", payload(i));
                const char byte = 1;
                if (write(ready[1], &byte, 1) != 1) _exit(1);
            }
        }
        close(ready[1]);
        char byte;
        for (int n = 0; n <= round % 4; ++n) ASSERT_EQ(read(ready[0], &byte, 1), 1);
        kill(child, SIGKILL);  // most likely in the middle of the next write
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        std::ifstream in(file_, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto parsed = parseJson(text);
        ASSERT_TRUE(parsed.ok()) << "round " << round << ": " << parsed.error();
        const std::string value = parsed->value("payload", "");
        bool whole = value == "old";
        for (int i = 0; i < 26 * 7 && !whole; ++i) whole = value == payload(i);
        EXPECT_TRUE(whole) << "round " << round << ": torn value of length " << value.size();
    }
}

}  // namespace
}  // namespace kelvra

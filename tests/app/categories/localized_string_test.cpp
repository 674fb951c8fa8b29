/*
 * Checks the lookup of localized strings, the log line written for unknown keys, and an MD5 helper
 * against fixed digests. The fixture installs a small string table and a log sink that appends to
 * its own vector, so the lookup tests can tell a silent result from a reported one. The digest
 * test needs neither and runs without the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/categories/localized_string.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

class LocalizedStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"title", "Forecast"}, {"same", "same"}, {"title__ab2", "Wind forecast"}, {"plain", "Plain"}}}})));
        YQLocalizedString::setErrorLogSink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, which gtest destroys after each test; a lookup made
        // later would otherwise write into a dead vector.
        YQLocalizedString::setErrorLogSink(nullptr);
        LocalizedStrings::install(nullptr);
    }

    std::vector<std::string> log;
};

TEST_F(LocalizedStringTest, PlainKeys) {
    struct Case {
        const char* key;
        std::string text;
        bool logged;
    };
    const Case cases[] = {
        {"title", "Forecast", false},
        {"missing", "missing", true},
        {"same", "same", true},  // a translation equal to its key counts as missing
    };
    for (const Case& c : cases) {
        // Emptied for each row so that the size counts one lookup. After the loop the log holds
        // just the line of the last row, which back() reads below; a found key in last place would
        // leave the log empty and make that back() undefined.
        log.clear();
        EXPECT_EQ(YQLocalizedString::stringForKey(c.key), c.text) << c.key;
        EXPECT_EQ(log.size(), c.logged ? 1u : 0u) << c.key;
    }
    EXPECT_EQ(log.back(), "Unrecognized localized key: 'same'");
}

TEST_F(LocalizedStringTest, AbVariants) {
    // The variant is looked up as key, "__ab" and index, here "title__ab2".
    EXPECT_EQ(YQLocalizedString::stringForKeyAbIndex("title", 2), "Wind forecast");
    EXPECT_EQ(YQLocalizedString::stringForKeyAbIndex("plain", 2), "Plain");  // no variant: not logged
    EXPECT_TRUE(log.empty());
    // With neither a variant nor a plain entry the key itself is returned, and the single log line
    // names the plain key, not the variant.
    EXPECT_EQ(YQLocalizedString::stringForKeyAbIndex("nothing", 1), "nothing");
    EXPECT_EQ(log, std::vector<std::string>{"Unrecognized localized key: 'nothing'"});
}

TEST(MD5, KnownVectors) {
    struct Case {
        std::string text;
        const char* hex;
    };
    // The explicit length 7 keeps the NUL and "def" inside the std::string. Without it the literal
    // would already end at "abc" and the row would merely repeat an earlier one.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string("abc\0def", 7), "900150983cd24fb0d6963f7d28e17f72"},  // digested up to the NUL
        {"\xc3\xa9t\xc3\xa9", "deaf6a1e9612a4d8c221e68ee23d58d2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MD5(c.text), c.hex) << c.text;
    }
}

}  // namespace
}  // namespace kelvra

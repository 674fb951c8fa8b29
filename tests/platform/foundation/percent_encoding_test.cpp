// One percent encoder over named character sets: each set keeps exactly its characters, every other
// byte (non-ASCII ones too) becomes an upper-case "%XX", and decoding undoes it.
#include "platform/foundation/percent_encoding.h"

#include <string>

#include <gtest/gtest.h>

namespace kelvra {
namespace {

// One sample string goes through every set, so the expected texts can be compared side by side:
// '@' is kept by the second set and becomes "%40" in the first.
TEST(PercentEncoding, EachNamedSetKeepsItsCharactersOnly) {
    // The last two bytes are "é" in UTF-8. They are encoded byte by byte as "%C3%A9", except by
    // the last set, which lets bytes outside ASCII through unchanged.
    const std::string sample = "a Z-9._~!*'()@&=+$,/?%#[]:;\xC3\xA9";
    struct Case {
        const char* name;
        const PercentEncodingSet& set;
        std::string expected;
    };
    const Case cases[] = {
        {"unreserved", PercentEncodingSet::unreserved(),
         "a%20Z-9._~%21%2A%27%28%29%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%3A%3B%C3%A9"},
        {"unreserved and @", PercentEncodingSet::unreservedAndAt(),
         "a%20Z-9._~%21%2A%27%28%29@%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%3A%3B%C3%A9"},
        {"unreserved and marks", PercentEncodingSet::unreservedAndMarks(),
         "a%20Z-9._~!*'()%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%3A%3B%C3%A9"},
        {"a whole query", PercentEncodingSet::urlQueryAllowed(), "a%20Z-9._~!*'()@&=+$,/?%25%23%5B%5D:;%C3%A9"},
        {"one query component", PercentEncodingSet::queryComponentAllowed(),
         "a%20Z-9._~!*'()@%26%3D%2B$,/?%25%23%5B%5D:;%C3%A9"},
        {"all but the reserved, % and space", PercentEncodingSet::allButReservedPercentAndSpace(),
         "a%20Z-9._~%21%2A%27%28%29%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%3A%3B\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string encoded = percentEncoded(sample, c.set);
        EXPECT_EQ(encoded, c.expected);
        // Some sets leave '+' as it is, so decoding must return it as a plus and not turn it into
        // a space.
        EXPECT_EQ(percentDecoded(encoded), sample);
    }
    EXPECT_EQ(percentEncoded(sample), percentEncoded(sample, PercentEncodingSet::unreserved()));
    // The boolean form is a shorthand: true keeps '@' as well, and the default is the unreserved
    // set.
    EXPECT_EQ(percentEncoded(sample, true), percentEncoded(sample, PercentEncodingSet::unreservedAndAt()));
    // The explicit length keeps the leading NUL in the string; built from the literal alone it
    // would be empty.
    EXPECT_EQ(percentEncoded(std::string("\0\x7F\xFF", 3), PercentEncodingSet::unreserved()), "%00%7F%FF");
}

}  // namespace
}  // namespace kelvra

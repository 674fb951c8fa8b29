// Reading replies with every array cut at a bound: what is kept reads as the whole text would,
// the elements past the bound are counted, and every text parseJson refuses is refused alike.

#include "app/data/klv_bounded_json.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/json_value.h"

namespace kelvra {
namespace {

// Every text is read with a bound of 2. In the second, the outer array loses its third element,
// [1,2,3] loses 3 and [5,6,7] loses 7, which makes 3. A dropped element counts once whatever it
// holds: in the third text [5,6,[7,8,9]] adds 1, and the arrays inside it add nothing.
TEST(KLVBoundedJson, ArraysKeepTheirFirstElementsAndCountTheRest) {
    const struct {
        const char* text;
        const char* kept;
        std::size_t dropped;
    } cases[] = {
        {R"({"a":[1,2,3],"b":"x"})", R"({"a":[1,2],"b":"x"})", 1},
        {R"([{"x":[1,2,3]},[4,[5,6,7]],{"y":[8,9,10,11]}])", R"([{"x":[1,2]},[4,[5,6]]])", 3},
        {R"({"a":[[1,2,3],[4],[5,6,[7,8,9]]]})", R"({"a":[[1,2],[4]]})", 2},
        {R"({"a":{"b":{"c":[true,false,null]}},"a2":[]})", R"({"a":{"b":{"c":[true,false]}},"a2":[]})", 1},
        {R"({"k":1,"k":2,"n":-1.5e3,"u":18446744073709551615,"s":"\u00e9"})",
         R"({"k":2,"n":-1500.0,"u":18446744073709551615,"s":"é"})", 0},
        {"[]", "[]", 0},
        {R"("text")", R"("text")", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = klvParseJsonKeepingElements(c.text, 2);
        ASSERT_TRUE(read) << read.error().description;
        EXPECT_EQ(read->value, nlohmann::json::parse(c.kept));
        EXPECT_EQ(read->droppedElements, c.dropped);
        // No array here comes near 1000 elements, so nothing may be cut.
        const auto whole = klvParseJsonKeepingElements(c.text, 1000);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->value, *parseJson(c.text)) << "under the bound it reads as the whole text";
        EXPECT_EQ(whole->droppedElements, 0u);
    }
}

TEST(KLVBoundedJson, TextsTheParserRefusesAreRefusedAlike) {
    const std::string deep = std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
    // With the bound of 1 used below, the nested part is the second element and is dropped, yet
    // its depth must still be refused.
    const std::string deepPastTheBound = "[0," + deep + "]";
    // Two bytes over the size limit, though it is only an empty array with blanks.
    const std::string longText = "[" + std::string(kMaxJsonBytes, ' ') + "]";
    const std::string cases[] = {"", "{", "[1,]", R"({"a":1} x)", "[1e999]", "<html>", deep, deepPastTheBound,
                                 longText};
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        const auto read = klvParseJsonKeepingElements(text, 1);
        const auto whole = parseJson(text);
        ASSERT_FALSE(whole);
        ASSERT_FALSE(read);
        // Domain and code must agree; the descriptions aren't compared.
        EXPECT_EQ(read.error().domain, whole.error().domain);
        EXPECT_EQ(read.error().code, whole.error().code);
    }
}

}  // namespace
}  // namespace kelvra

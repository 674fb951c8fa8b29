// The light markup: which parts of a text end up in which look, with the markers removed.

#include "app/form/markdown_formatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvra {
namespace {

TextAttributes look(double size, const Color& color) {
    TextAttributes a;
    a.font = Font::systemFont(size);
    a.foregroundColor = color;
    return a;
}

// Made on first use: a font sets up the toolkit, which the program leaves to its tests.
const TextAttributes& regular() {
    static const TextAttributes attributes = look(12, Color::blackColor());
    return attributes;
}
const TextAttributes& bold() {
    static const TextAttributes attributes = look(14, Color::redColor());
    return attributes;
}
const TextAttributes kStrike = [] {
    TextAttributes a;
    a.strikethroughStyle = UnderlineStyle::Single;
    return a;
}();

// The text as "plain|R B S" marks per character: R regular, B bold, S strike, - none.
std::string marks(const AttributedString& text) {
    std::string out = text.string() + "|";
    for (std::size_t i = 0; i < text.length(); ++i) {
        const TextAttributes& a = text.attributesAt(i);
        out += a == regular() ? 'R' : a == bold() ? 'B' : a == kStrike ? 'S' : a == TextAttributes{} ? '-' : '?';
    }
    return out;
}

TEST(MarkdownFormatterTest, MarkupBecomesLooksAndMarkersGo) {
    const KLVMarkdownTextStyle full(regular(), bold(), kStrike);
    const KLVMarkdownTextStyle noStrike(regular(), bold());
    const KLVMarkdownTextStyle noBold(regular(), std::nullopt, kStrike);
    struct Case {
        const char* input;
        const KLVMarkdownTextStyle* style;
        const char* expected;
    };
    const Case cases[] = {
        {"x **y** z", &full, "x y z|RRBRR"},
        {"**x *y* z**", &full, "x y z|BBBBB"},               // outer pair first, then the inner one
        {"**x ~~y~~**", &full, "x y|BBS"},                   // strike only, no bold under it
        {"x*y", &full, "x*y|RRR"},
        {"**x", &full, "**x|RRR"},
        {"5 * 3 and 2 * 2", &full, "5  3 and 2  2|RRBBBBBBBBBRR"},  // any two single asterisks pair
        {"**x\ny**", &full, "**x\ny**|RRRRRRR"},             // no pair across a line break
        {"**x****y**", &full, "xy|BB"},
        {"~~x~~", &noStrike, "~~x~~|RRRRR"},
        {"a **b** *c*", &noBold, "a **b** *c*|RRRRRRRRRRR"},
        {"é **ü**", &full, "é ü|RRB"},                       // positions in UTF-16 units
        {"\xF0\x9F\x8C\x8A **\xF0\x9F\x8C\x8Ax** z", &full,      // an emoji is two units
         "\xF0\x9F\x8C\x8A \xF0\x9F\x8C\x8Ax z|RRRBBBRR"},
    };
    const KLVMarkdownFormatter formatter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(marks(formatter.attributedStringForString(std::string(c.input), *c.style)), c.expected);
    }
    EXPECT_TRUE(formatter.attributedStringForString(std::nullopt, full).empty());
    // Without a regular set the unmarked text has no attributes.
    EXPECT_EQ(marks(formatter.attributedStringForString(std::string("a *b*"), KLVMarkdownTextStyle(std::nullopt, bold()))),
              "a b|--B");
}

TEST(MarkdownFormatterTest, ARuleThatDoesNotCompileChangesNothing) {
    const KLVMarkdownFormatterRule broken("(unclosed", bold());
    EXPECT_FALSE(broken.hasRegex());
    const AttributedString text("(unclosed", regular());
    EXPECT_EQ(broken.apply(text), text);
}

}  // namespace
}  // namespace kelvra

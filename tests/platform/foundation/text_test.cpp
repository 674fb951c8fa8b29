/*
 * Checks the text functions and the number formatter against literal results, most of them for
 * input outside ASCII. Strings are UTF-8, while ranges and lengths are counted in UTF-16 units, so
 * the tests convert between bytes, units and code points and look at offsets that fall inside a
 * surrogate pair. The locale tests pass an explicit locale wherever the result depends on one.
 */
#include <gtest/gtest.h>

#include "platform/foundation/locale.h"
#include "platform/foundation/number_format.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// Both results are computed from `name` itself; the Latin form is not made from the folded one.
struct NameCase {
    const char* name;
    const char* folded;  // diacritics folded, script kept
    const char* latin;   // transliterated to Latin without marks
};

// Place names as they arrive from the backend, in several scripts.
const NameCase kNames[] = {
    {"Lac d'Été", "Lac d'Ete", "Lac d'Ete"},
    {"São Miguel", "Sao Miguel", "Sao Miguel"},
    {"Škofja Loka", "Skofja Loka", "Skofja Loka"},
    {"Zürich", "Zurich", "Zurich"},
    {"Łódź", "Łodz", "Łodz"},
    {"Ærøskøbing", "Ærøskøbing", "Ærøskøbing"},
    {"Straße", "Straße", "Straße"},
    {"Москва", "Москва", "Moskva"},
    {"Йошкар-Ола", "Иошкар-Ола", "Joskar-Ola"},
    {"Київ", "Киів", "Kiiv"},
    {"Αθήνα", "Αθηνα", "Athena"},
    {"תל אביב", "תל אביב", "tl ʼbyb"},
    {"東京", "東京", "dong jing"},
    {"とうきょう", "とうきょう", "toukyou"},
    {"서울", "서울", "seoul"},
    {"القاهرة", "القاهرة", "alqahrt"},
    {"Tbilisi თბილისი", "Tbilisi თბილისი", "Tbilisi tbilisi"},
};

TEST(Text, FoldingAndTransliterationAcrossScripts) {
    for (const NameCase& c : kNames) {
        // Only marks that decompose from their letter go: Й becomes И, while Ł, ø, Æ and ß have no
        // such decomposition and stay, even in the Latin column.
        EXPECT_EQ(text::foldDiacritics(c.name), c.folded) << c.name;
        EXPECT_EQ(text::latinWithoutMarks(c.name), c.latin) << c.name;
    }
}

TEST(Text, CaseMappingByLocale) {
    // Mapping can change the length: one ß becomes two letters.
    EXPECT_EQ(text::uppercase("straße"), "STRASSE");
    EXPECT_EQ(text::uppercase("istanbul"), "ISTANBUL");
    // Turkish pairs i with İ and ı with I, so the same word differs by locale in both directions.
    EXPECT_EQ(text::uppercase("istanbul", Locale("tr_TR")), "İSTANBUL");
    EXPECT_EQ(text::uppercase("вс, 31 мар."), "ВС, 31 МАР.");
    EXPECT_EQ(text::lowercase("ISTANBUL", Locale("tr_TR")), "ıstanbul");
    EXPECT_EQ(text::lowercase("Ärger"), "ärger");
    EXPECT_EQ(text::capitalized("lake GARDA north"), "Lake Garda North");
}

TEST(Text, SplitsOnPunctuationAndSpacesButNotLineBreaks) {
    using V = std::vector<std::string>;
    EXPECT_EQ(text::splitOnPunctuationAndWhitespace("lac d'été"), (V{"lac", "d", "été"}));
    // The comma and the space each separate, which leaves an empty piece between them. N
    // separators give N + 1 pieces, so an empty string gives one empty piece, not an empty list.
    EXPECT_EQ(text::splitOnPunctuationAndWhitespace("a, b"), (V{"a", "", "b"}));
    EXPECT_EQ(text::splitOnPunctuationAndWhitespace("a\tb\nc"), (V{"a", "b\nc"}));
    EXPECT_EQ(text::splitOnPunctuationAndWhitespace("«Nord»\u00A0spot"), (V{"", "Nord", "", "spot"}));
    EXPECT_EQ(text::splitOnPunctuationAndWhitespace(" x "), (V{"", "x", ""}));
    EXPECT_EQ(text::splitOnPunctuationAndWhitespace(""), (V{""}));
    // symbols are not punctuation
    EXPECT_EQ(text::splitOnPunctuationAndWhitespace("a+b$c"), (V{"a+b$c"}));
}

TEST(Text, TrimAndNormalise) {
    EXPECT_EQ(text::trimWhitespaceAndNewlines(" \n\t Hello, world!\u2028 "), "Hello, world!");
    EXPECT_EQ(text::trimWhitespaceAndNewlines(" \n "), "");
    EXPECT_EQ(text::nfc("e\u0301"), "é");
    EXPECT_EQ(text::nfd("é"), "e\u0301");
}

TEST(Text, LengthsAndRangesInUtf16Units) {
    // Ä and b take one unit each and the emoji two: 4 units, but 3 code points.
    EXPECT_EQ(text::utf16Length("Ä😀b"), 4u);
    EXPECT_EQ(text::codePointCount("Ä😀b"), 3u);
    EXPECT_EQ(text::utf16Length("\xFF"), 1u);  // an invalid byte counts as one replacement character
    EXPECT_EQ(text::substringUtf16("a😀b", {1, 2}), "😀");
    EXPECT_EQ(text::substringUtf16("a😀b", {2, 1}), "😀");  // inside the pair: the whole pair
    // A length past the end is cut to what is there, and a start past the end gives an empty
    // string.
    EXPECT_EQ(text::substringUtf16("abc", {2, 100}), "c");
    EXPECT_EQ(text::substringUtf16("abc", {7, 1}), "");
    // Six units precede Paris; in UTF-8 bytes it would be nine.
    EXPECT_EQ(text::rangeOf("Été à Paris", "Paris"), (text::Utf16Range{6, 5}));
    EXPECT_FALSE(text::rangeOf("Paris", "Rome").found());
    EXPECT_FALSE(text::rangeOf("Paris", "").found());
    // é has 2 bytes and the emoji 4, so byte 6 is x; in units that is 1 + 2 = 3.
    EXPECT_EQ(text::utf16OffsetOfByte("é😀x", 6), 3u);
    EXPECT_EQ(text::byteOffsetOfUtf16("é😀x", 3), 6u);
    EXPECT_EQ(text::byteOffsetOfUtf16("é😀x", 2), 2u);  // inside the pair: before it
    EXPECT_EQ(text::fromUtf16(text::toUtf16("Kraków 😀")), "Kraków 😀");
}

TEST(NumberFormatter, FollowsTheLocale) {
    EXPECT_EQ(NumberFormatter(Locale("en_US")).string(1234.5), "1,234.5");
    EXPECT_EQ(NumberFormatter(Locale("de_DE")).string(1234.5), "1.234,5");
    EXPECT_EQ(NumberFormatter(Locale("en_US")).setMinimumFractionDigits(2).string(1234.5), "1,234.50");
    // By default the tie 2.5 does not go up; HalfUp has to be asked for.
    EXPECT_EQ(NumberFormatter(Locale("en_US")).setMaximumFractionDigits(0).string(2.5), "2");
    EXPECT_EQ(NumberFormatter(Locale("en_US")).setMaximumFractionDigits(0).setRounding(NumberFormatter::Rounding::HalfUp).string(2.5), "3");
    EXPECT_EQ(NumberFormatter(Locale("en_US")).setMaximumFractionDigits(0).setRounding(NumberFormatter::Rounding::Ceiling).string(2.1), "3");
    EXPECT_EQ(NumberFormatter(Locale("en_US")).setUsesGrouping(false).string(1234567), "1234567");
    EXPECT_EQ(NumberFormatter(Locale("en_US")).setStyle(NumberFormatter::Style::Percent).string(0.25), "25%");
    EXPECT_EQ(NumberFormatter(Locale("de_DE")).number("1.234,5"), 1234.5);
    EXPECT_EQ(NumberFormatter(Locale("en_US")).number("1,234.5"), 1234.5);
    // The whole string has to be a number; a leading 12 is not enough.
    EXPECT_EQ(NumberFormatter(Locale("en_US")).number("12abc"), std::nullopt);
    EXPECT_EQ(NumberFormatter(Locale("en_US")).number(""), std::nullopt);
}

}  // namespace
}  // namespace kelvra

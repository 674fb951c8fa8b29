/*
 * Compares the texts made from numbers, temperatures, pressures, prices, phone numbers and free
 * text with exact expectations. Formatter accessors hand out references to function objects, which
 * the tests then call with a value. The pressure formatter asks an installed unit source at every
 * call, so that source is shared state, and the test that sets it also removes it.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/categories/text_format_helper.h"

namespace kelvra {
namespace {

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. A negative value that rounds to
// zero keeps its sign here: -0.3 gives "-0".
TEST(KLVTextFormatHelper, ShortNumberTexts) {
    struct Case {
        double value;
        unsigned symbols;
        std::string text;
    };
    // Above 1000 the text has one decimal and a "k" whatever precision is asked for: 1234 gives
    // "1.2k" with 0 or 4. Exactly 1000 and negative values such as -5000 stay whole. Below that,
    // decimals go when they would all be zero: 2.04 with one place is "2", while 10.5 with two is
    // "10.50".
    const Case cases[] = {
        {2.46, 0, "2"},      {2.46, 1, "2.5"},   {2.04, 1, "2"},      {2.0004, 2, "2"},
        {10.5, 2, "10.50"},  {2.5, 3, "2.500"},  {1234, 0, "1.2k"},   {1234, 4, "1.2k"},
        {1500, 1, "1.5k"},   {1000, 1, "1000"},  {1000.4, 1, "1.0k"}, {-5000, 1, "-5000"},
        {2.5, 0, "3"},       {-2.5, 0, "-3"},    {2.4, 0, "2"},       {-0.3, 0, "-0"},
        {10.04, 1, "10"},    {-2.46, 1, "-2.5"}, {0.999, 2, "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KLVTextFormatHelper::shortStringFromValueNumberOfSymbols(c.value, c.symbols), c.text)
            << c.value << " with " << c.symbols;
    }
    EXPECT_EQ(KLVTextFormatHelper::ceilShortStringFromValue(2.5), "3");
    EXPECT_EQ(KLVTextFormatHelper::floatShortStringFromValue(2.46), "2.5");
    // With rounding allowed 2.46 loses its decimals, where the call above keeps one.
    EXPECT_EQ(KLVTextFormatHelper::shortStringFromValueCanRounding(2.46, true), "2");
}

TEST(KLVTextFormatHelper, FormatterBlocks) {
    struct Case {
        const KLVValueFormatter& formatter;
        double value;
        std::string text;
    };
    // The signed forms choose the sign after rounding: 0.6 becomes 1 and gets a plus, while -0.4
    // becomes 0 and is written without any sign.
    const Case cases[] = {
        {KLVTextFormatHelper::ceilShortFormatter(), 7.5, "8"},
        {KLVTextFormatHelper::floatShortFormatter(), 7.46, "7.5"},
        {KLVTextFormatHelper::tempShortFormatter(), 12.4, "12°"},
        {KLVTextFormatHelper::tempShortWithSignFormatter(), -0.4, "0°"},
        {KLVTextFormatHelper::tempShortWithSignFormatter(), 0.6, "+1°"},
        {KLVTextFormatHelper::tempShortWithSignFormatter(), -0.6, "-1°"},
        {KLVTextFormatHelper::tempShortOnlyValueWithSignFormatter(), -12.5, "-13"},
        {KLVTextFormatHelper::tempShortOnlyValueWithSignFormatter(), 0.2, "0"},
        {KLVTextFormatHelper::relativeHumidityFormatter(), 56.5, "57%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.formatter(c.value), c.text) << c.value;
    }
    // The same object is returned again, so a caller may hold on to the reference, as the pressure
    // test does.
    EXPECT_EQ(&KLVTextFormatHelper::tempShortFormatter(), &KLVTextFormatHelper::tempShortFormatter());
}

TEST(KLVTextFormatHelper, PressureFollowsTheUserUnitAtEachCall) {
    int unit = 1;
    // The source reads the local variable by reference, so each assignment below changes what the
    // formatter, fetched once, sees next. Unit 1 keeps two decimals, 0 and 2 none.
    KLVTextFormatHelper::setAirPressureUnitSource([&unit] { return unit; });
    const KLVValueFormatter& pressure = KLVTextFormatHelper::pressureFormatter();
    EXPECT_EQ(pressure(29.921), "29.92");
    unit = 0;
    EXPECT_EQ(pressure(1013.4), "1013");
    unit = 2;
    EXPECT_EQ(pressure(760.6), "761");
    // The lambda refers to a local, so it must be removed before the test returns. Without a
    // source the value is written whole, 29.921 as 30.
    KLVTextFormatHelper::setAirPressureUnitSource(nullptr);
    EXPECT_EQ(pressure(29.921), "30");
}

TEST(KLVTextFormatHelper, Currency) {
    // The decimals depend on the rounded amount: 15.004 is 15.00 at two places and loses them,
    // 15.5 needs them and shows both.
    EXPECT_EQ(KLVTextFormatHelper::currencyStringFromValue(15.004, "USD"), "USD 15");
    EXPECT_EQ(KLVTextFormatHelper::currencyStringFromValue(15.5, "EUR"), "EUR 15.50");
    EXPECT_EQ(KLVTextFormatHelper::currencyStringFromValue(0.001, "EUR"), "EUR 0");
}

TEST(KLVTextNormalizer, NormalizesTextAndPhones) {
    struct Case {
        std::string in, out;
    };
    // Blanks before a punctuation mark go and one is put after it, but none remains at the end of
    // the text; runs of blanks shrink to one.
    const Case cases[] = {
        {"Hello ,world !", "Hello, world!"},
        {"a.b", "a. b"},
        {"  x   y ", "x y"},
        {"Why ?Now", "Why? Now"},
        {"The end .", "The end."},
        {"Wind 2.5 m/s.Gusts 10.", "Wind 2.5 m/s. Gusts 10."},  // a point between digits stays
        {"\n\t ", ""},
        {"\xC2\xA0Wind\xC2\xA0", "Wind"},  // no-break spaces at the ends
    };
    const KLVTextNormalizer& normalizer = KLVTextNormalizer::defaultTextNormalizer();
    for (const Case& c : cases) {
        EXPECT_EQ(normalizer.normalizeText(c.in), c.out) << c.in;
    }
    // Digits alone survive; the leading plus is dropped as well.
    EXPECT_EQ(normalizer.normalizePhone("+0 (00) 12-34"), "0001234");
    EXPECT_EQ(&normalizer, &KLVTextNormalizer::defaultTextNormalizer());
}

TEST(KLVSmartFormat, IntOrFloat) {
    EXPECT_EQ(klv_intOrFloatString(3), "3");
    EXPECT_EQ(klv_intOrFloatString(-3), "-3");
    // A value with a fraction gets two places by default; the variant below takes the number of
    // places from its argument.
    EXPECT_EQ(klv_intOrFloatString(0.5), "0.50");
    EXPECT_EQ(klv_intOrFloatStringWithSymbolsCount(2.5, 1), "2.5");
    EXPECT_EQ(klv_intOrFloatStringWithSymbolsCount(1e12, 0), "1000000000000");  // beyond 32 bits
}

}  // namespace
}  // namespace kelvra

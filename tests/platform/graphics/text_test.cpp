/*
 * Checks fonts, attributed strings and text layout, from looking up a face by name to the pixels a
 * drawn paragraph leaves. Strings are built from attributes made by withFont, then go through
 * measureText, whose metrics are compared with font metrics, with other layouts, or with what
 * drawText returns. Where pixels matter, the text is rendered into an image and inkBounds turns
 * its alpha back into a rectangle in points. Expected widths and heights are mostly derived from a
 * natural measurement taken in the same test, so few of them depend on a font's exact design
 * numbers.
 */
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvra {
namespace {

// The lookup result goes straight into the attributes. A face name that is not registered gives no
// font, so a misspelt name here shows up as odd measurements, not as a failed lookup.
TextAttributes withFont(const char* face, double size) {
    TextAttributes a;
    a.font = Font::named(face, size);
    return a;
}

// The Graphik names are served by faces of the family Inter, so family() differs from the name
// asked for, while name() still gives back the requested one, as the run test below expects.
TEST(FontTest, RegisteredFacesAndWeights) {
    for (const char* name : {"GraphikLCG-Regular", "GraphikLCG-Medium", "GraphikLCG-Semibold", "GraphikLCG-Bold", "PTSans-Narrow",
                             "PTSans-NarrowBold"}) {
        SCOPED_TRACE(name);
        const auto font = Font::named(name, 14);
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->pointSize(), 14);
        EXPECT_GT(font->ascender(), 9);
        // The descender is signed, negative below the baseline. The line height test further down
        // adds it for that reason.
        EXPECT_LT(font->descender(), -2);
        EXPECT_GT(font->lineHeight(), 14);
    }
    EXPECT_FALSE(Font::named("Helvetica-Nope", 14).has_value());
    EXPECT_EQ(Font::named("GraphikLCG-Bold", 14)->family(), "Inter");
    EXPECT_EQ(Font::named("GraphikLCG-Semibold", 14)->weight(), 600);
    EXPECT_EQ(Font::named("PTSans-NarrowBold", 14)->family(), "PT Sans Narrow");

    // The faces really differ: bold is wider than regular, narrow narrower than both.
    const auto width = [](const char* face) {
        // An empty Size sets no limit, so the string stays on one line and its width is the plain
        // sum of its advances.
        return measureText(AttributedString("Wind 12 m/s 0123456789", withFont(face, 20)), Size()).size.width;
    };
    EXPECT_GT(width("GraphikLCG-Bold"), width("GraphikLCG-Medium"));
    EXPECT_GT(width("GraphikLCG-Medium"), width("GraphikLCG-Regular"));
    EXPECT_LT(width("PTSans-Narrow"), width("GraphikLCG-Regular") * 0.9);
    // Size scales width in proportion (design metrics, no hinting).
    const double w10 = measureText(AttributedString("Hello", withFont("GraphikLCG-Regular", 10)), Size()).size.width;
    const double w20 = measureText(AttributedString("Hello", withFont("GraphikLCG-Regular", 20)), Size()).size.width;
    EXPECT_NEAR(w20, 2 * w10, 0.1);
}

// Ranges are a start and a length in UTF-16 units. Here "a" is unit 0, the emoji 1 and 2, "b" 3,
// the flag 4 to 7 and "c" 8, which makes 9 in all.
TEST(AttributedStringTest, RangesCountUtf16UnitsAcrossEmoji) {
    // "a", a wind-face emoji outside the basic plane (2 units), "b", a flag (4 units), "c".
    AttributedString s("a\U0001F32Cb\U0001F1F3\U0001F1F4c");
    ASSERT_EQ(s.length(), 9u);
    TextAttributes red;
    red.foregroundColor = Color::redColor();
    s.addAttributes(red, {1, 2});  // the emoji, whole
    TextRange range;
    EXPECT_FALSE(s.attributesAt(0, &range).foregroundColor);
    EXPECT_EQ(range, (TextRange{0, 1}));
    // Unit 2 is the second half of the emoji's surrogate pair. Asking there still gives the whole
    // run, from its start at 1.
    EXPECT_EQ(s.attributesAt(2, &range).foregroundColor, Color::redColor());
    EXPECT_EQ(range, (TextRange{1, 2}));
    EXPECT_FALSE(s.attributesAt(3).foregroundColor);
    EXPECT_EQ(s.substring({1, 2}).string(), "\U0001F32C");
    EXPECT_EQ(s.substring({4, 4}).string(), "\U0001F1F3\U0001F1F4");
    // A range that runs past the end is cut to what exists: five units from 8 leave just "c". One
    // that starts past the end gives an empty string.
    EXPECT_EQ(s.substring({8, 5}).string(), "c");
    EXPECT_EQ(s.substring({20, 1}).length(), 0u);
    // Measuring and drawing such a string works on the same units.
    EXPECT_GT(measureText(s, Size()).size.width, 0);
}

// Bold starts at unit 6, and the kerning covers units 4 to 7, so it straddles that boundary.
// Cutting at 4, 6 and 8 gives four runs: {0, 4}, {4, 2}, {6, 2} and {8, 3}.
TEST(AttributedStringTest, RunsMergeSplitAndCoalesce) {
    AttributedString s("Hello world", withFont("GraphikLCG-Regular", 12));
    TextAttributes bold = withFont("GraphikLCG-Bold", 12);
    s.addAttributes(bold, {6, 5});
    TextAttributes kern;
    kern.kern = 1.5;
    s.addAttributes(kern, {4, 4});  // across the run boundary: merged, font kept
    std::vector<std::pair<TextRange, TextAttributes>> runs;
    s.enumerateRuns([&](TextRange r, const TextAttributes& a) { runs.push_back({r, a}); });
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1].first, (TextRange{4, 2}));
    EXPECT_EQ(runs[1].second.font->name(), "GraphikLCG-Regular");
    EXPECT_EQ(runs[1].second.kern, 1.5);
    EXPECT_EQ(runs[2].first, (TextRange{6, 2}));
    EXPECT_EQ(runs[2].second.font->name(), "GraphikLCG-Bold");
    EXPECT_EQ(runs[3].first, (TextRange{8, 3}));
    // Setting equal attributes back joins the runs again.
    s.setAttributes(withFont("GraphikLCG-Regular", 12), {0, s.length()});
    // setAttributes replaces where addAttributes merges, so the kerning is gone too. Had it stayed
    // on units 4 to 7, the runs could not join into one.
    int count = 0;
    s.enumerateRuns([&](TextRange, const TextAttributes&) { ++count; });
    EXPECT_EQ(count, 1);
    AttributedString joined("ab");
    // The seam of an append must not show: with equal attributes on both sides, the result equals
    // a string made in one piece.
    joined.append(AttributedString("cd"));
    EXPECT_EQ(joined, AttributedString("abcd"));
}

TEST(TextLayoutTest, KerningAndAttachmentsTakeSpace) {
    const TextAttributes plain = withFont("GraphikLCG-Regular", 14);
    TextAttributes kerned = plain;
    kerned.kern = 3;
    const double w0 = measureText(AttributedString("abcd", plain), Size()).size.width;
    const double w1 = measureText(AttributedString("abcd", kerned), Size()).size.width;
    // Kerning is added after every character, the last one included: 4 characters at 3 points make
    // 12, not 9.
    EXPECT_NEAR(w1 - w0, 12, 0.1);

    AttributedString withIcon("a", plain);
    // The attachment's rectangle is relative to the baseline. With y at -5 and a height of 30, the
    // image reaches 5 points below the baseline and 25 above it.
    withIcon.append(AttributedString::withAttachment({Image::withColor(Color::redColor(), Size(20, 30)), Rect(0, -5, 20, 30)}, plain));
    withIcon.append(AttributedString("b", plain));
    const TextMetrics m = measureText(withIcon, Size());
    const double ab = measureText(AttributedString("ab", plain), Size()).size.width;
    EXPECT_NEAR(m.size.width - ab, 20, 0.1);
    // The image rises 25 points above the baseline: the line grows to hold it.
    EXPECT_GE(m.firstBaseline, 25 - 1e-6);
    EXPECT_GE(m.size.height, 30);
}

// Two runs of different face and size, so that wrapped lines can mix fonts. The string is built on
// the first call and then shared by the measuring and drawing tests.
const AttributedString& paragraphText() {
    static const AttributedString text = [] {
        AttributedString s("Strong wind from the north-west with gusts up to 18 m/s. ", withFont("GraphikLCG-Regular", 15));
        s.append("Waves of two metres are expected by the evening, then calmer.", withFont("GraphikLCG-Medium", 13));
        return s;
    }();
    return text;
}

TEST(TextLayoutTest, MultiLineMeasuringIsStable) {
    const AttributedString& text = paragraphText();
    const TextMetrics first = measureText(text, Size(200, kUnlimitedTextExtent));
    EXPECT_GE(first.lineCount, 3);
    EXPECT_LE(first.size.width, 200);
    EXPECT_EQ(measureText(text, Size(200, kUnlimitedTextExtent)), first);
    // Laid out again in the width it said it needs, and in that width rounded up, it keeps its
    // lines and size.
    for (double w : {first.size.width, std::ceil(first.size.width)}) {
        SCOPED_TRACE(w);
        // A width reported even slightly too small would push a word onto another line here, so a
        // label sized from its own measurement would grow taller than the room it asked for.
        const TextMetrics again = measureText(text, Size(w, kUnlimitedTextExtent));
        EXPECT_EQ(again.lineCount, first.lineCount);
        EXPECT_DOUBLE_EQ(again.size.height, first.size.height);
        EXPECT_NEAR(again.size.width, first.size.width, 1e-9);
    }
    // The shorthand must agree with the full call at the same width and unlimited height.
    EXPECT_EQ(boundingSizeForWidth(text, 200), first.size);
    // Narrower gives more lines; a line limit cuts them and says so.
    EXPECT_GT(measureText(text, Size(120, kUnlimitedTextExtent)).lineCount, first.lineCount);
    const TextMetrics two = measureText(text, Size(200, kUnlimitedTextExtent), {.numberOfLines = 2});
    EXPECT_EQ(two.lineCount, 2);
    EXPECT_TRUE(two.truncated);
    // A height limit keeps only the lines that fit whole.
    const double lineHeight = first.size.height / first.lineCount;
    // The height per line is an average, since the lines mix 15 and 13 point text. Asking for two
    // and a half lines leaves room for that unevenness while a third line still cannot fit.
    EXPECT_EQ(measureText(text, Size(200, lineHeight * 2.5)).lineCount, 2);
}

// The box of painted pixels of an image, in points.
Rect inkBounds(const Image& image) {
    // The box starts inside out, with the minimum at the far edge and the maximum at -1, so the
    // first painted pixel sets all four sides, and x1 stays negative if there is none.
    int x0 = image.pixelWidth(), y0 = image.pixelHeight(), x1 = -1, y1 = -1;
    const auto rgba = image.rgbaPixels();
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            // Pixels are four bytes with alpha last. The threshold of 40 ignores the faintest
            // antialiased edges, which would otherwise widen the box.
            if (rgba[(static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4 + 3] > 40) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) return Rect::null();
    const double s = image.scale();
    // The last painted column is itself part of the ink, hence the + 1. At scale 2, columns 20 to
    // 29 give x = 10 and a width of (29 + 1 - 20) / 2 = 5 points.
    return Rect(x0 / s, y0 / s, (x1 + 1 - x0) / s, (y1 + 1 - y0) / s);
}

TEST(TextLayoutTest, DrawingMatchesMeasuring) {
    const AttributedString& text = paragraphText();
    const TextMetrics measured = measureText(text, Size(200, kUnlimitedTextExtent));
    TextMetrics drawn;
    const Image image = renderImage(Size(220, 200), 2, false, [&](GraphicsContext& c) {
        drawn = c.drawText(text, Rect(10, 10, 200, kUnlimitedTextExtent));
    });
    // drawText returns the metrics of what it laid out. They must equal the measured ones exactly,
    // or views sized by measuring would not fit their text.
    EXPECT_EQ(drawn, measured);
    const Rect ink = inkBounds(image);
    ASSERT_FALSE(ink.isNull());
    const Rect box(10, 10, measured.size.width, measured.size.height);
    // The glyphs lie inside the measured box and fill most of it.
    EXPECT_GE(ink.minX(), box.minX() - 1);
    EXPECT_LE(ink.maxX(), box.maxX() + 1);
    EXPECT_GE(ink.minY(), box.minY());
    EXPECT_LE(ink.maxY(), box.maxY());
    EXPECT_GT(ink.width(), box.width() - 8);
    EXPECT_GT(ink.height(), box.height() - 8);
    // The first line's capitals stand on the first baseline.
    const Rect firstLine = inkBounds(renderImage(Size(220, 40), 2, false, [&](GraphicsContext& c) {
        c.drawText(AttributedString("HIH", withFont("GraphikLCG-Regular", 15)), Rect(10, 10, 200, 40));
    }));
    // The baseline is counted from the top of the text box, so the box's y of 10 is added before
    // comparing it with the ink.
    const double baseline = measureText(AttributedString("HIH", withFont("GraphikLCG-Regular", 15)), Size(200, 40)).firstBaseline;
    EXPECT_NEAR(firstLine.maxY(), 10 + baseline, 0.6);
    EXPECT_NEAR(firstLine.height(), Font::named("GraphikLCG-Regular", 15)->capHeight(), 0.6);
}

// The newline gives two lines that are also two paragraphs, so line spacing and paragraph spacing
// each apply exactly once, between them and not after the last.
TEST(TextLayoutTest, LineHeightAndSpacing) {
    const TextAttributes base = withFont("GraphikLCG-Regular", 14);
    const double natural = measureText(AttributedString("a\nb", base), Size()).size.height / 2;
    struct Case {
        const char* what;
        ParagraphStyle style;
        double expectedHeight;  // of "a\nb"
    };
    // A minimum of 30 gives 2 x 30 = 60, a maximum of 10 gives 20, and a multiple of 1.5 over two
    // lines gives three natural heights.
    const Case cases[] = {
        {"natural", {}, 2 * natural},
        {"minimum line height", {.minimumLineHeight = 30}, 60},
        {"maximum line height", {.maximumLineHeight = 10}, 20},
        {"multiple", {.lineHeightMultiple = 1.5}, 3 * natural},
        {"line spacing between lines only", {.lineSpacing = 7}, 2 * natural + 7},
        {"paragraph spacing between paragraphs", {.paragraphSpacing = 5}, 2 * natural + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextAttributes a = base;
        a.paragraphStyle = c.style;
        EXPECT_NEAR(measureText(AttributedString("a\nb", a), Size()).size.height, c.expectedHeight, 1e-6);
    }
    // Extra height goes above the text: the baseline moves down with it.
    TextAttributes tall = base;
    tall.paragraphStyle = ParagraphStyle{.minimumLineHeight = 30};
    const TextMetrics m = measureText(AttributedString("a", tall), Size());
    // The descender is negative, so this is 30 less the depth below the baseline and the leading.
    // A descender of -3 with no leading, for example, would put the baseline at 27.
    EXPECT_NEAR(m.firstBaseline, 30 + Font::named("GraphikLCG-Regular", 14)->descender() - Font::named("GraphikLCG-Regular", 14)->leading(), 1e-6);
}

TEST(TextLayoutTest, AlignmentMovesLinesInTheBox) {
    const auto inkFor = [](TextAlignment alignment) {
        TextAttributes a = withFont("GraphikLCG-Bold", 20);
        a.paragraphStyle = ParagraphStyle{.alignment = alignment};
        return inkBounds(renderImage(Size(200, 30), 1, false, [&](GraphicsContext& c) {
            c.drawText(AttributedString("II", a), Rect(0, 0, 200, 30));
        }));
    };
    const Rect left = inkFor(TextAlignment::Left), centre = inkFor(TextAlignment::Center), right = inkFor(TextAlignment::Right);
    EXPECT_LT(left.minX(), 5);
    // Two points of slack cover whole-pixel ink at scale 1 and the blank space at the sides of the
    // letters.
    EXPECT_NEAR(centre.midX(), 100, 2);
    EXPECT_GT(right.maxX(), 195);
}

TEST(TextLayoutTest, TruncatesTheLastLineWithAnEllipsis) {
    const AttributedString text("one two three four five six seven eight nine ten", withFont("GraphikLCG-Regular", 14));
    const TextMetrics m = measureText(text, Size(100, kUnlimitedTextExtent),
                                      {.numberOfLines = 2, .lineBreakMode = LineBreakMode::TruncatingTail});
    EXPECT_EQ(m.lineCount, 2);
    EXPECT_TRUE(m.truncated);
    // The ellipsis counts towards the width, so text must be removed to make room for it within
    // the 100 points.
    EXPECT_LE(m.size.width, 100 + 1e-6);
    // Clipping cuts without the ellipsis: the last line holds just what wrapped onto it.
    const TextMetrics clipped = measureText(text, Size(100, kUnlimitedTextExtent), {.numberOfLines = 2, .lineBreakMode = LineBreakMode::Clipping});
    EXPECT_EQ(clipped.lineCount, 2);
    // Without a width, one line per paragraph.
    EXPECT_EQ(measureText(text, Size()).lineCount, 1);
}

TEST(TextLayoutTest, ShrinkToFitReachesTheMinimumScaleAndNoFurther) {
    const TextAttributes a = withFont("GraphikLCG-Medium", 20);
    const TextLayoutOptions shrink{.numberOfLines = 1, .lineBreakMode = LineBreakMode::TruncatingTail, .minimumScaleFactor = 0.5};
    const AttributedString shortText("Calm", a);
    const AttributedString medium("Moderate breeze", a);
    const AttributedString longText("Moderate breeze from the south-south-west with gusts", a);
    const double natural = measureText(medium, Size()).size.width;
    // The width is derived from the medium text, so that text needs a scale of about 0.7 whatever
    // the font's own widths are.
    const double width = natural * 0.7;
    // Fits: not scaled.
    const TextMetrics s = measureText(shortText, Size(width, 30), shrink);
    EXPECT_EQ(s.scaleFactor, 1);
    EXPECT_FALSE(s.truncated);
    // Needs about 0.7: scaled just enough, and it then fits whole.
    const TextMetrics m = measureText(medium, Size(width, 30), shrink);
    EXPECT_FALSE(m.truncated);
    // No tolerance here: the chosen scale has to err on the small side, because a hair too wide
    // would mean truncating.
    EXPECT_LE(m.size.width, width);
    EXPECT_NEAR(m.scaleFactor, 0.7, 0.02);
    // Needs far less than 0.5: stops at 0.5 exactly and truncates.
    const TextMetrics l = measureText(longText, Size(width, 30), shrink);
    EXPECT_EQ(l.scaleFactor, 0.5);
    EXPECT_TRUE(l.truncated);
    EXPECT_LE(l.size.width, width + 1e-6);
    // The height must follow the reduced fonts. Setting the whole string at half size gives the
    // reference for a line at the minimum scale.
    const double halfHeight = measureText(longText.withFontsScaled(0.5), Size()).size.height;
    EXPECT_NEAR(l.size.height, halfHeight, 1e-6);
    // Without shrinking the same text is only truncated.
    EXPECT_EQ(measureText(longText, Size(width, 30), {.numberOfLines = 1}).scaleFactor, 1);
}

}  // namespace
}  // namespace kelvra

// Draws a page of drawing cases headless and writes it as a PNG for people to look at:
// <build>/screens/graphics.png, and docs/screens/graphics.png of the source tree when
// KELVRA_UPDATE_DOCS=1.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"
#include "screens.h"

namespace kelvra {
namespace {

// The grid fills the page width exactly: three cells of 117 plus four gaps of 6 make 375. Changing
// one of these numbers means rebalancing the others.
constexpr double kPageWidth = 375;
constexpr double kCell = 117;
constexpr double kGap = 6;
constexpr int kColumns = 3;

TextAttributes style(double size, const char* face = "GraphikLCG-Regular", Color color = Color::fromHex(0x1B2530)) {
    TextAttributes a;
    a.font = Font::named(face, size);
    a.foregroundColor = color;
    return a;
}

// Uses the bottom 14 points of the cell. The one-line limit keeps a long title from wrapping out
// of that strip.
void caption(GraphicsContext& c, const Rect& cell, const char* text) {
    TextAttributes a = style(9, "GraphikLCG-Medium", Color::fromHex(0x6B7785));
    ParagraphStyle p;
    p.alignment = TextAlignment::Center;
    a.paragraphStyle = p;
    c.drawText(AttributedString(text, a), Rect(cell.minX(), cell.maxY() - 14, cell.width(), 14), {.numberOfLines = 1});
}

// One cell: a card with a caption, and the content drawn in its upper part.
void cell(GraphicsContext& c, int index, const char* title, const std::function<void(GraphicsContext&, Rect)>& content) {
    // Cells fill row by row from the left. Index 4 gives column 1, row 1, so its corner lies at x
    // = 6 + 123 = 129 and y = 44 + 123 = 167; the top 44 points stay free for the page heading.
    const int col = index % kColumns, row = index / kColumns;
    const Rect r(kGap + col * (kCell + kGap), 44 + row * (kCell + kGap), kCell, kCell);
    c.save();
    c.setFillColor(Color::whiteColor());
    c.fillPath(Path::roundedRect(r, 8));
    c.setStrokeColor(Color::fromHex(0xD5DCE3));
    c.setLineWidth(0.5);
    // A stroke straddles its path, so insetting by half of the 0.5 line width keeps the border
    // inside the card's edge.
    c.strokePath(Path::roundedRect(r.insetBy(0.25, 0.25), 8));
    c.restore();
    // This second save and restore pair lets a drawing case leave clips, transforms, alpha or
    // shadows behind without resetting them; neither the caption nor the next cell sees them.
    c.save();
    // The content area is 101 by 89 points. It ends 20 points above the card's bottom, which
    // leaves 6 points clear above the caption strip.
    const Rect area(r.minX() + 8, r.minY() + 8, r.width() - 16, r.height() - 28);
    // Clips to the whole card rather than to the area, so blurs and overhanging shapes may spill
    // into the margin but not into neighbouring cells.
    c.clipToRect(r);
    content(c, area);
    c.restore();
    caption(c, r, title);
}

Image galleryPage() {
    // The 6 is the row count for the 18 cells below, giving a height of 788. A 19th cell would
    // start at y = 782 and run off the page, so raise the count along with it.
    const double height = 44 + 6 * (kCell + kGap) + kGap;
    return renderImage(Size(kPageWidth, height), 2, true, [&](GraphicsContext& page) {
        page.setFillColor(Color::fromHex(0xEEF2F5));
        page.fillRect(Rect(0, 0, kPageWidth, height));
        page.drawText(AttributedString("Drawing cases", style(20, "GraphikLCG-Semibold")), Rect(12, 12, 300, 30));
        // Each call takes the next index, so the order of the calls below decides where a case
        // appears on the page.
        int i = 0;
        cell(page, i++, "fill, stroke, dash, caps", [](GraphicsContext& c, Rect a) {
            c.setFillColor(Color::fromHex(0x3FA7F5));
            c.fillEllipse(Rect(a.minX(), a.minY(), 44, 44));
            c.setStrokeColor(Color::fromHex(0xE5484D));
            c.setLineWidth(3);
            c.strokeRect(Rect(a.minX() + 52, a.minY() + 4, 40, 36));
            c.setLineWidth(6);
            c.setLineCap(LineCap::Round);
            // Dashes of 0.1 become round dots because the caps add half the line width, 3 points,
            // at both ends. Each mark is about 6 long, with roughly 4 points of space before the
            // next.
            c.setLineDash(0, {0.1, 10});
            c.setStrokeColor(Color::fromHex(0x1B2530));
            c.strokeLine(Point(a.minX() + 4, a.minY() + 62), Point(a.maxX() - 4, a.minY() + 62));
            // An empty pattern returns to solid lines; without it the zigzag below would be dotted
            // too.
            c.setLineDash(0, {});
            c.setLineCap(LineCap::Butt);
            c.setLineJoin(LineJoin::Round);
            c.setLineWidth(4);
            Path zig;
            zig.moveTo(Point(a.minX() + 4, a.maxY() - 4));
            // Odd steps go up to 16 points above the bottom and even ones return to 4. The last
            // point is 94 points from the left, inside the 101 available.
            for (int k = 1; k <= 6; ++k) zig.lineTo(Point(a.minX() + 4 + k * 15, a.maxY() - (k % 2 ? 16 : 4)));
            c.strokePath(zig);
        });
        cell(page, i++, "rounded corners", [](GraphicsContext& c, Rect a) {
            c.setFillColor(Color::fromHex(0x30A46C));
            c.fillPath(Path::roundedRect(Rect(a.minX(), a.minY(), a.width(), 38), RectCorner::TopLeft | RectCorner::BottomRight, Size(16, 16)));
            c.setFillColor(Color::fromHex(0xF76808));
            // A radius of 20 is half the height of 40, so the ends become full semicircles.
            c.fillPath(Path::roundedRect(Rect(a.minX(), a.minY() + 46, a.width(), 40), 20));
        });
        cell(page, i++, "even-odd fill", [](GraphicsContext& c, Rect a) {
            Path star;
            const Point ctr = a.center();
            for (int k = 0; k < 5; ++k) {
                // Starts at the top, as y grows downwards, and turns 144 degrees per step, which
                // joins every second corner of a pentagon and makes the outline cross itself.
                const double ang = -std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
                const Point p(ctr.x + 42 * std::cos(ang), ctr.y + 42 * std::sin(ang));
                k == 0 ? star.moveTo(p) : star.lineTo(p);
            }
            star.close();
            // The outline winds twice around the middle pentagon, so the even-odd rule leaves it
            // empty. A nonzero winding rule would fill it and the case would show nothing special.
            star.usesEvenOddFillRule = true;
            c.setFillColor(Color::fromHex(0x8E4EC6));
            c.fillPath(star);
        });
        cell(page, i++, "linear gradient, 3 stops", [](GraphicsContext& c, Rect a) {
            // The gradient call takes points and colours but no shape, so the clip is what gives
            // it rounded corners.
            c.clip(Path::roundedRect(a, 6));
            c.drawLinearGradient({{Color::fromHex(0x0091FF), Color::fromHex(0x30A46C), Color::fromHex(0xFFE629)}, {0, 0.3, 1}},
                                 Point(a.minX(), a.minY()), Point(a.maxX(), a.maxY()));
        });
        cell(page, i++, "radial gradient", [](GraphicsContext& c, Rect a) {
            // The start circle has radius 0 and sits 10 points up and left of the end circle's
            // centre, which moves the highlight off centre. The last stop repeats the red with
            // zero alpha, so the edge fades out without shifting towards another colour.
            c.drawRadialGradient({{Color::whiteColor(), Color::fromHex(0xE5484D), Color::fromHex(0xE5484D, 0)}, {0, 0.6, 1}},
                                 Point(a.midX() - 10, a.midY() - 10), 0, a.center(), 44);
        });
        cell(page, i++, "clip to circle", [](GraphicsContext& c, Rect a) {
            c.clip(Path::oval(Rect(a.midX() - 40, a.midY() - 40, 80, 80)));
            for (int k = 0; k < 8; ++k) {
                c.setFillColor(k % 2 ? Color::fromHex(0x1B2530) : Color::fromHex(0xFFE629));
                c.fillRect(Rect(a.minX() + k * 13, a.minY(), 13, a.height()));
            }
        });
        cell(page, i++, "gradient mask", [](GraphicsContext& c, Rect a) {
            const Image mask = renderImage(a.size, 2, false, [&](GraphicsContext& m) {
                // The mask image has its own coordinates starting at 0, 0, so the gradient runs to
                // the area's height and not to its position on the page.
                m.drawLinearGradient({{Color::blackColor(), Color::clearColor()}, {}}, Point(0, 0), Point(0, a.height()));
            });
            c.clipToMask(a, mask);
            for (int k = 0; k < 6; ++k) {
                c.setFillColor(Color::fromHex(k % 2 ? 0x0091FF : 0x3E63DD));
                c.fillRect(Rect(a.minX(), a.minY() + k * 15, a.width(), 15));
            }
        });
        cell(page, i++, "text glyph mask", [](GraphicsContext& c, Rect a) {
            TextAttributes t = style(40, "GraphikLCG-Bold");
            c.clipToText(AttributedString("KLV", t), Rect(a.minX() + 2, a.minY() + 16, a.width(), 60));
            // Both points share the same y, so the colours change from left to right only and the
            // value 0 does not matter. The glyph clip must be set first, or the gradient would
            // cover the card.
            c.drawLinearGradient({{Color::fromHex(0xE5484D), Color::fromHex(0x8E4EC6), Color::fromHex(0x0091FF)}, {}},
                                 Point(a.minX(), 0), Point(a.maxX(), 0));
        });
        cell(page, i++, "shadow with blur", [](GraphicsContext& c, Rect a) {
            c.setShadow(Size(0, 4), 10, Color(0, 0, 0, 0.45));
            c.setFillColor(Color::fromHex(0x3FA7F5));
            c.fillPath(Path::roundedRect(a.insetBy(12, 14), 10));
        });
        cell(page, i++, "transforms", [](GraphicsContext& c, Rect a) {
            // Moves the origin to the middle of the area so that the rotations below turn around
            // it.
            c.translate(a.midX(), a.midY());
            for (int k = 0; k < 12; ++k) {
                c.setFillColor(Color(k / 12.0, 0.4, 1 - k / 12.0, 0.8));
                c.fillRect(Rect(8, -3, 30, 6));
                // Rotations add up: each bar is 30 degrees further on than the one before, and
                // twelve of them complete the circle. The bars start 8 points from the centre,
                // which leaves a hole there.
                c.rotate(std::numbers::pi / 6);
            }
        });
        cell(page, i++, "named icons, tinted", [](GraphicsContext& c, Rect a) {
            const char* names[] = {"cmn_close", "gear", "icon_plus", "cmn_arrow_right", "eye_icon", "pin", "windArrow", "main_menu"};
            const Color colours[] = {Color::fromHex(0xE5484D), Color::fromHex(0x1B2530), Color::fromHex(0x30A46C), Color::fromHex(0x0091FF)};
            for (int k = 0; k < 8; ++k) {
                // Tint and column both come from k % 4, so the two icons in a column share a
                // colour.
                const Image icon = Image::namedOrPlaceholder(names[k]).tinted(colours[k % 4]);
                c.drawImage(icon, Rect(a.minX() + (k % 4) * 25, a.minY() + 4 + (k / 4) * 34, 24, 24));
            }
            // The name is deliberately one that should not resolve, so that the placeholder is
            // drawn; do not replace it with a real icon name.
            c.drawImage(Image::namedOrPlaceholder("no_such_image"), Rect(a.minX() + 38, a.minY() + 70, 24, 18));
        });
        cell(page, i++, "stretchable image", [](GraphicsContext& c, Rect a) {
            const Image bubble = renderImage(Size(30, 30), 2, false, [](GraphicsContext& b) {
                b.setFillColor(Color::fromHex(0x0091FF));
                b.fillPath(Path::roundedRect(Rect(0, 0, 30, 30), 12));
                b.setFillColor(Color::whiteColor());
                b.fillEllipse(Rect(4, 4, 6, 6));
            }).resizable(EdgeInsets(13, 13, 13, 13));
            c.drawImage(bubble, Rect(a.minX(), a.minY(), a.width(), 34));
            c.drawImage(bubble, Rect(a.minX(), a.minY() + 42, 40, 44));
            c.drawImage(bubble.resizable(EdgeInsets(13, 13, 13, 13), ImageResizingMode::Tile), Rect(a.minX() + 48, a.minY() + 42, 53, 44));
        });
        cell(page, i++, "attributed runs", [](GraphicsContext& c, Rect a) {
            AttributedString s("Wind ", style(13, "GraphikLCG-Semibold"));
            TextAttributes strike = style(13, "GraphikLCG-Regular", Color::fromHex(0xE5484D));
            strike.strikethroughStyle = UnderlineStyle::Single;
            s.append("12", strike);
            s.append(" 14", style(13, "GraphikLCG-Bold", Color::fromHex(0x30A46C)));
            TextAttributes sup = style(8, "GraphikLCG-Medium");
            // Together with the smaller size of 8, the raised baseline sets the unit as a
            // superscript.
            sup.baselineOffset = 5;
            s.append("m/s", sup);
            TextAttributes kern = style(11, "PTSans-Narrow", Color::fromHex(0x3E63DD));
            kern.kern = 2;
            // The line break belongs to the run that follows it, so one string carries every line
            // and a single draw call lays them out.
            s.append("\nkerned narrow 0123", kern);
            TextAttributes under = style(11, "GraphikLCG-Regular");
            under.underlineStyle = UnderlineStyle::Single;
            s.append("\nunderlined ", under);
            s.append(AttributedString::withAttachment({Image::namedOrPlaceholder("windArrow").tinted(Color::fromHex(0xF76808)), Rect(0, -2, 12, 12)}));
            s.append(" inline", style(11));
            // White text on the white card is readable only through its shadow, so a missing
            // shadow shows up as a missing word.
            TextAttributes shadowed = style(14, "GraphikLCG-Bold", Color::whiteColor());
            shadowed.shadow = Shadow{Size(1, 1), 2, Color(0, 0, 0, 0.7)};
            s.append("\nShadowed", shadowed);
            c.drawText(s, a);
        });
        cell(page, i++, "line height, centred", [](GraphicsContext& c, Rect a) {
            TextAttributes t = style(11);
            ParagraphStyle p;
            p.alignment = TextAlignment::Center;
            p.minimumLineHeight = 18;
            p.lineSpacing = 2;
            t.paragraphStyle = p;
            const AttributedString s("Fresh breeze from the north-west, gusts up to 14 m/s in the afternoon", t);
            // Measures with the same width as the drawing and no height limit, so the yellow box
            // can be painted before the text and still match its wrapped height.
            const TextMetrics m = measureText(s, Size(a.width(), kUnlimitedTextExtent));
            c.setFillColor(Color::fromHex(0xFFE629, 0.4));
            c.fillRect(Rect(a.origin, Size(a.width(), m.size.height)));
            c.drawText(s, a);
        });
        cell(page, i++, "truncation, 2 lines", [](GraphicsContext& c, Rect a) {
            TextAttributes t = style(11);
            const AttributedString s("A long spot description that does not fit into two lines of this narrow cell at all", t);
            c.setFillColor(Color::fromHex(0x3FA7F5, 0.2));
            // Here the box comes from the metrics returned by drawing, so it is painted over the
            // text; its alpha of 0.2 keeps the words readable.
            const TextMetrics m = c.drawText(s, a, {.numberOfLines = 2, .lineBreakMode = LineBreakMode::TruncatingTail});
            c.fillRect(Rect(a.origin, m.size));
        });
        cell(page, i++, "shrink to fit (min 0.5)", [](GraphicsContext& c, Rect a) {
            const char* texts[] = {"Short", "A bit longer text", "Much longer text than the cell can hold"};
            for (int k = 0; k < 3; ++k) {
                const Rect line(a.minX(), a.minY() + k * 30, a.width(), 24);
                c.setFillColor(Color::fromHex(0x30A46C, 0.15));
                c.fillRect(line);
                // The text may shrink from 16 to 8 points at the least. If a string is still too
                // wide then, tail truncation takes over.
                c.drawText(AttributedString(texts[k], style(16, "GraphikLCG-Medium")), line,
                           {.numberOfLines = 1, .lineBreakMode = LineBreakMode::TruncatingTail, .minimumScaleFactor = 0.5});
            }
        });
        cell(page, i++, "image blur", [](GraphicsContext& c, Rect a) {
            const Image sharp = renderImage(Size(48, 48), 2, false, [](GraphicsContext& s) {
                for (int k = 0; k < 4; ++k) {
                    s.setFillColor(k % 2 ? Color::fromHex(0x1B2530) : Color::fromHex(0xFFE629));
                    s.fillRect(Rect(k * 12, 0, 12, 48));
                }
            });
            c.drawImage(sharp, Rect(a.minX(), a.minY() + 20, 48, 48));
            // Placed at 53 so that the 48-point copy ends exactly at the right edge of the
            // 101-point area.
            c.drawImage(sharp.blurred(3), Rect(a.minX() + 53, a.minY() + 20, 48, 48));
        });
        cell(page, i++, "transparency layer 0.5", [](GraphicsContext& c, Rect a) {
            // The alpha is set before the layer begins so that it applies to the finished group.
            // The circles cover each other opaquely inside, and their overlap shows plain blue
            // instead of a mix.
            c.setAlpha(0.5);
            c.beginTransparencyLayer();
            c.setFillColor(Color::fromHex(0xE5484D));
            c.fillEllipse(Rect(a.minX() + 4, a.minY() + 4, 60, 60));
            c.setFillColor(Color::fromHex(0x0091FF));
            c.fillEllipse(Rect(a.minX() + 36, a.minY() + 24, 60, 60));
            c.endTransparencyLayer();
        });
    });
}

// No pixels are compared, so a changed look still passes and has to be spotted by eye in the
// written file. The checks cover a non-null image, a width of 375 points at scale 2, a PNG above a
// token size and a successful save.
TEST(GalleryTest, WritesTheDrawingCasesPage) {
    const Image page = galleryPage();
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.pixelWidth(), 750);
    const auto png = page.pngData();
    ASSERT_GT(png.size(), 1000u);
    EXPECT_TRUE(::kelvra::testing::saveScreen("graphics.png", png));
}

}  // namespace
}  // namespace kelvra

// Pixel checks of the drawing context on small images at scale 1 (one pixel per point) unless
// said otherwise.

#include <cmath>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>

#include "platform/graphics/graphics_context.h"

namespace kelvra {
namespace {

Color at(const Image& image, int x, int y) {
    const auto c = image.pixelColor(x, y);
    EXPECT_TRUE(c.has_value()) << "(" << x << ", " << y << ") outside " << image;
    return c.value_or(Color::clearColor());
}

constexpr double kTolerance = 2.5 / 255.0;

Image draw(Size size, const std::function<void(GraphicsContext&)>& fn, double scale = 1) {
    return renderImage(size, scale, false, fn);
}

TEST(GraphicsContextTest, ImageContextHasPixelsAtItsScale) {
    const Image image = draw(Size(10.5, 4), [](GraphicsContext& c) {
        c.setFillColor(Color::redColor());
        c.fillRect(Rect(0, 0, 10.5, 4));
    }, 2);
    EXPECT_EQ(image.pixelWidth(), 21);
    EXPECT_EQ(image.pixelHeight(), 8);
    EXPECT_EQ(image.size(), Size(10.5, 4));
    EXPECT_EQ(image.scale(), 2);
    EXPECT_TRUE(at(image, 20, 7).nearlyEquals(Color::redColor()));
    // A context without area gives an empty image, and drawing into it does nothing.
    EXPECT_TRUE(draw(Size(0, 10), [](GraphicsContext& c) { c.fillRect(Rect(0, 0, 5, 5)); }).isNull());
}

TEST(GraphicsContextTest, RoundedCornersOnlyWhereChosen) {
    const Image image = draw(Size(40, 20), [](GraphicsContext& c) {
        c.setFillColor(Color::blueColor());
        c.setShouldAntialias(false);
        c.fillPath(Path::roundedRect(Rect(0, 0, 40, 20), RectCorner::TopLeft | RectCorner::BottomRight, Size(8, 8)));
    });
    struct Case {
        int x, y;
        bool filled;
    };
    const Case cases[] = {
        {0, 0, false},  {39, 19, false},  // rounded corners cut away
        {39, 0, true},  {0, 19, true},    // square corners kept
        {8, 0, true},   {20, 10, true},   // edge after the curve, middle
        {2, 2, true},                     // inside the curve
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(at(image, c.x, c.y).alpha > 0.5, c.filled);
    }
    // The plain rounded rectangle limits the radius to half the shorter side: a circle.
    const Path pill = Path::roundedRect(Rect(0, 0, 20, 20), 50);
    EXPECT_FALSE(pill.contains(Point(1, 1)));
    EXPECT_TRUE(pill.contains(Point(10, 1)));
}

TEST(GraphicsContextTest, EvenOddFillLeavesTheHole) {
    Path rings;
    rings.addEllipse(Rect(0, 0, 20, 20));
    rings.addEllipse(Rect(5, 5, 10, 10));
    const auto fill = [&](bool evenOdd) {
        Path p = rings;
        p.usesEvenOddFillRule = evenOdd;
        return draw(Size(20, 20), [&](GraphicsContext& c) { c.fillPath(p); });
    };
    EXPECT_LT(at(fill(true), 10, 10).alpha, 0.05);
    EXPECT_GT(at(fill(true), 2, 10).alpha, 0.95);
    EXPECT_GT(at(fill(false), 10, 10).alpha, 0.95);
}

TEST(GraphicsContextTest, LinearGradientStopsAndExtent) {
    const Gradient g{{Color::redColor(), Color::greenColor(), Color::blueColor()}, {0, 0.25, 1}};
    // From x = 10 to x = 90 across a 100-wide strip, not extended.
    const Image image = draw(Size(100, 2), [&](GraphicsContext& c) { c.drawLinearGradient(g, Point(10, 0), Point(90, 0)); });
    EXPECT_TRUE(at(image, 10, 0).nearlyEquals(Color(1, 0, 0, 1), 0.04)) << at(image, 10, 0);
    EXPECT_TRUE(at(image, 30, 0).nearlyEquals(Color(0, 1, 0, 1), 0.04)) << at(image, 30, 0);
    EXPECT_TRUE(at(image, 89, 0).nearlyEquals(Color(0, 0, 1, 1), 0.04)) << at(image, 89, 0);
    // Half-way between the stops at 0.25 and 1 (x = 30 and x = 90) the colour is half and half.
    const Color mid = at(image, 60, 0);
    EXPECT_NEAR(mid.green, 0.5, 0.04);
    EXPECT_NEAR(mid.blue, 0.5, 0.04);
    // Outside the start and end nothing is painted unless asked.
    EXPECT_LT(at(image, 5, 0).alpha, 0.01);
    EXPECT_LT(at(image, 95, 0).alpha, 0.01);
    const Image extended = draw(Size(100, 2), [&](GraphicsContext& c) {
        c.drawLinearGradient(g, Point(10, 0), Point(90, 0), GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
    });
    EXPECT_TRUE(at(extended, 2, 0).nearlyEquals(Color::redColor(), kTolerance));
    EXPECT_TRUE(at(extended, 98, 0).nearlyEquals(Color::blueColor(), kTolerance));
}

TEST(GraphicsContextTest, CoincidentStopsMakeAHardEdge) {
    // clear | white ... white | clear with the inner stops on the ends: white all along (a fade
    // mask with no fade). Two stops at one place change colour there instead of replacing each other.
    const Gradient edges{{Color::clearColor(), Color::whiteColor(), Color::whiteColor(), Color::clearColor()}, {0, 0, 1, 1}};
    const Image image = draw(Size(100, 2), [&](GraphicsContext& c) { c.drawLinearGradient(edges, Point(0, 0), Point(100, 0)); });
    for (int x : {1, 50, 98}) EXPECT_TRUE(at(image, x, 0).nearlyEquals(Color::whiteColor(), kTolerance)) << x << " " << at(image, x, 0);

    const Gradient step{{Color::redColor(), Color::redColor(), Color::blueColor(), Color::blueColor()}, {0, 0.5, 0.5, 1}};
    const Image stepped = draw(Size(100, 2), [&](GraphicsContext& c) { c.drawLinearGradient(step, Point(0, 0), Point(100, 0)); });
    EXPECT_TRUE(at(stepped, 45, 0).nearlyEquals(Color::redColor(), kTolerance)) << at(stepped, 45, 0);
    EXPECT_TRUE(at(stepped, 55, 0).nearlyEquals(Color::blueColor(), kTolerance)) << at(stepped, 55, 0);
}

TEST(GraphicsContextTest, RadialGradientFromCentreToRim) {
    const Gradient g{{Color::whiteColor(), Color::blackColor()}, {}};
    const Image image = draw(Size(41, 41), [&](GraphicsContext& c) {
        c.drawRadialGradient(g, Point(20.5, 20.5), 0, Point(20.5, 20.5), 20);
    });
    EXPECT_GT(at(image, 20, 20).red, 0.9);
    EXPECT_NEAR(at(image, 30, 20).red, 0.5, 0.06);
    EXPECT_LT(at(image, 0, 0).alpha, 0.01);  // outside the end circle
}

TEST(GraphicsContextTest, ClipsAndMasks) {
    // By shape: a circle clip.
    const Image circle = draw(Size(20, 20), [](GraphicsContext& c) {
        c.clip(Path::oval(Rect(0, 0, 20, 20)));
        c.fillRect(Rect(0, 0, 20, 20));
    });
    EXPECT_LT(at(circle, 0, 0).alpha, 0.05);
    EXPECT_GT(at(circle, 10, 10).alpha, 0.95);

    // By gradient: a mask whose alpha ramps from 1 to 0 left to right.
    const Image ramp = draw(Size(100, 1), [](GraphicsContext& c) {
        c.drawLinearGradient({{Color::blackColor(), Color::clearColor()}, {}}, Point(0, 0), Point(100, 0));
    });
    const Image masked = draw(Size(100, 4), [&](GraphicsContext& c) {
        c.save();
        c.clipToMask(Rect(0, 0, 100, 4), ramp);
        c.setFillColor(Color::redColor());
        c.fillRect(Rect(0, 0, 100, 4));
        c.restore();
        // After the restore the mask no longer applies.
        c.setFillColor(Color::greenColor());
        c.fillRect(Rect(0, 3, 100, 1));
    });
    EXPECT_GT(at(masked, 1, 0).alpha, 0.95);
    EXPECT_NEAR(at(masked, 50, 0).alpha, 0.5, 0.05);
    EXPECT_LT(at(masked, 99, 0).alpha, 0.05);
    EXPECT_TRUE(at(masked, 1, 0).nearlyEquals(Color::redColor(), 0.05));
    EXPECT_TRUE(at(masked, 99, 3).nearlyEquals(Color::greenColor(), kTolerance));

    // By glyphs: a bold "I" lets paint through only where its stem is.
    TextAttributes a;
    a.font = Font::named("GraphikLCG-Bold", 40);
    const AttributedString glyph("I", a);
    const TextMetrics m = measureText(glyph, Size(100, 100));
    const Image text = draw(Size(60, 60), [&](GraphicsContext& c) {
        c.clipToText(glyph, Rect(0, 0, 60, 60));
        c.setFillColor(Color::blueColor());
        c.fillRect(Rect(0, 0, 60, 60));
    });
    const int stemX = static_cast<int>(m.size.width / 2);
    const int stemY = static_cast<int>(m.firstBaseline - 10);
    EXPECT_GT(at(text, stemX, stemY).alpha, 0.9);
    EXPECT_LT(at(text, stemX, static_cast<int>(m.firstBaseline + 5)).alpha, 0.05);
    EXPECT_LT(at(text, 55, stemY).alpha, 0.05);
}

// Largest difference of any channel between two images of the same size, in 1/255 steps.
int largestDifference(const Image& a, const Image& b) {
    const auto pa = a.rgbaPixels(), pb = b.rgbaPixels();
    EXPECT_EQ(pa.size(), pb.size());
    int largest = 0;
    for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) largest = std::max(largest, std::abs(pa[i] - pb[i]));
    return largest;
}

OffscreenBufferCounts countsSince(const OffscreenBufferCounts& before) {
    const OffscreenBufferCounts now = offscreenBufferCounts();
    return {now.buffers - before.buffers, now.bytes - before.bytes, now.reused - before.reused};
}

// A gradient mask and a drawn mask give what the same mask as an image gives, at scale 2 with the
// mask's rectangle away from the corner and partly outside the clip; they take only buffers of the
// visible part of the rectangle (the gradient's layer, or the drawn mask and its layer).
TEST(GraphicsContextTest, GradientAndDrawnMasksMatchTheImageMask) {
    const Rect rect(10, 6, 40, 30);
    const Rect clip(0, 0, 60, 26);  // the rectangle's last 10 rows lie outside
    // Opaque from 30% of the line on; the line stops 5 points short of the rectangle's right edge.
    const Gradient fade{{Color::clearColor(), Color::whiteColor()}, {0, 0.3}};
    const Point start(rect.minX(), rect.midY()), end(rect.maxX() - 5, rect.midY());
    const auto drawMask = [&](GraphicsContext& c) {
        c.setFillColor(Color::blackColor());
        c.fillEllipse(rect.insetBy(5, 3));
    };
    struct Case {
        const char* name;
        unsigned options;
        bool drawn;
    };
    for (const Case& k : {Case{"gradient beyond both ends", GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd, false},
                          Case{"gradient between its ends only", 0, false}, Case{"drawn mask", 0, true}}) {
        SCOPED_TRACE(k.name);
        const auto maskDrawing = [&](GraphicsContext& c) {
            c.translate(-rect.minX(), -rect.minY());
            if (k.drawn) {
                drawMask(c);
            } else {
                c.drawLinearGradient(fade, start, end, k.options);
            }
        };
        const Image maskImage = renderImage(rect.size, 2, false, maskDrawing);
        auto scene = [&](const std::function<void(GraphicsContext&)>& mask) {
            return draw(Size(60, 40), [&](GraphicsContext& c) {
                c.clipToRect(clip);
                c.save();
                mask(c);
                c.setFillColor(Color::redColor());
                c.fillRect(Rect(0, 0, 60, 40));
                c.restore();
            }, 2);
        };
        const Image expected = scene([&](GraphicsContext& c) { c.clipToMask(rect, maskImage); });
        const OffscreenBufferCounts before = offscreenBufferCounts();
        OffscreenBufferCounts during;
        const Image actual = scene([&](GraphicsContext& c) {
            const OffscreenBufferCounts start0 = offscreenBufferCounts();
            if (k.drawn) {
                c.clipToMask(rect, drawMask);
            } else {
                c.clipToLinearGradient(rect, fade, start, end, k.options);
            }
            during = countsSince(start0);
        });
        EXPECT_LE(largestDifference(actual, expected), 1);
        EXPECT_GT(at(actual, 60, 40).alpha, 0.95);  // the middle of the rectangle shows
        EXPECT_LT(at(actual, 5, 5).alpha, 0.01);    // outside it nothing does
        // The visible part of the rectangle: 80 × 40 pixels.
        const std::uint64_t visibleBytes = 80 * 40 * 4;
        EXPECT_EQ(during.buffers, k.drawn ? 2u : 1u);
        EXPECT_LE(during.bytes, during.buffers * visibleBytes);
        EXPECT_GE(countsSince(before).buffers, during.buffers);
    }
}

// An image context takes no pixels until something is drawn into it; asked for its image, it gives
// a transparent one of its size all the same. Layers of a size seen before reuse the buffer given
// back, cleared.
TEST(GraphicsContextTest, BuffersAreTakenWhenDrawnIntoAndReused) {
    OffscreenBufferCounts before = offscreenBufferCounts();
    {
        ImageContext idle(Size(300, 200), false, 2);
        idle.context().translate(5, 5);
        idle.context().clipToRect(Rect(0, 0, 10, 10));
        idle.context().setFillColor(Color::redColor());
        EXPECT_FALSE(idle.hasDrawn());
    }
    EXPECT_EQ(countsSince(before).buffers, 0u);

    ImageContext asked(Size(3, 2), false, 1);
    const Image empty = asked.image();
    EXPECT_EQ(empty.pixelWidth(), 3);
    EXPECT_LT(at(empty, 2, 1).alpha, 0.01);

    const auto layered = [](const Color& color) {
        return draw(Size(20, 20), [&](GraphicsContext& c) {
            c.setAlpha(0.5);
            c.beginTransparencyLayer();
            c.setFillColor(color);
            c.fillRect(color == Color::redColor() ? Rect(0, 0, 20, 20) : Rect(0, 0, 5, 5));
            c.endTransparencyLayer();
        });
    };
    (void)layered(Color::redColor());
    before = offscreenBufferCounts();
    const Image second = layered(Color::blueColor());
    EXPECT_EQ(countsSince(before).reused, 1u);
    // Nothing of the first layer's red is left in the reused buffer.
    EXPECT_LT(at(second, 15, 15).alpha, 0.01);
    EXPECT_NEAR(at(second, 2, 2).alpha, 0.5, 0.02);
}

// Clearing a rectangle clears exactly it, inside the clip, whether or not it lies on whole pixels.
TEST(GraphicsContextTest, ClearRectStaysInsideRectangleAndClip) {
    struct Case {
        const char* name;
        Rect clip;
        Rect cleared;
        Point clearedPixel, keptPixel;
    };
    for (const Case& k : {Case{"inside the clip", Rect(0, 0, 20, 20), Rect(2, 2, 6, 6), Point(3, 3), Point(9, 9)},
                          Case{"across the clip", Rect(0, 0, 5, 20), Rect(2, 2, 6, 6), Point(3, 3), Point(6, 3)},
                          Case{"on parts of pixels", Rect(0, 0, 20, 20), Rect(2.25, 2, 6, 6), Point(4, 3), Point(1, 3)}}) {
        SCOPED_TRACE(k.name);
        const Image image = draw(Size(20, 20), [&](GraphicsContext& c) {
            c.setFillColor(Color::greenColor());
            c.fillRect(Rect(0, 0, 20, 20));
            c.clipToRect(k.clip);
            c.translate(0.5, 0);  // whole pixels at scale 2
            c.clearRect(k.cleared.offsetBy(-0.5, 0));
        }, 2);
        EXPECT_LT(at(image, int(k.clearedPixel.x * 2), int(k.clearedPixel.y * 2)).alpha, 0.01);
        EXPECT_TRUE(at(image, int(k.keptPixel.x * 2), int(k.keptPixel.y * 2)).nearlyEquals(Color::greenColor(), kTolerance));
    }
}

// Clearing an image context that nothing was drawn into yet takes no pixels: they start clear.
TEST(GraphicsContextTest, ClearBeforeAnyDrawingTakesNoBuffer) {
    const OffscreenBufferCounts before = offscreenBufferCounts();
    ImageContext context(Size(300, 300), false, 2);
    context.context().clearRect(Rect(0, 0, 300, 300));
    EXPECT_FALSE(context.hasDrawn());
    EXPECT_EQ(countsSince(before).buffers, 0u);
    context.context().setFillColor(Color::redColor());
    context.context().fillRect(Rect(0, 0, 10, 10));
    const Image image = context.image();
    EXPECT_TRUE(at(image, 5, 5).nearlyEquals(Color::redColor()));
    EXPECT_LT(at(image, 100, 100).alpha, 0.01);
}

// Rectangles of whole pixels are filled, and images drawn through clips of whole pixels, outside
// the painter's general path: the pixels must be exactly the painter's own, over a background of
// partly covered pixels, for opaque and translucent colours, clipped or not.
// Clips to the rectangle given as a path with a point on an edge: a general path to the context,
// through which the painter draws everything itself.
void clipThroughPath(GraphicsContext& c, const Rect& r) {
    Path p;
    p.moveTo(Point(r.minX(), r.minY()));
    p.lineTo(Point(r.midX(), r.minY()));
    p.lineTo(Point(r.maxX(), r.minY()));
    p.lineTo(Point(r.maxX(), r.maxY()));
    p.lineTo(Point(r.minX(), r.maxY()));
    p.close();
    c.clip(p);
}

TEST(GraphicsContextTest, WholePixelFillsAndClipsGiveThePaintersPixels) {
    const auto background = [](GraphicsContext& c) {
        c.setFillColor(Color(0.2, 0.5, 0.9, 0.6));
        c.fillEllipse(Rect(1.3, 0.7, 17, 13));
        c.setFillColor(Color(0.9, 0.1, 0.3, 0.35));
        c.fillPath(Path::roundedRect(Rect(4, 6, 15, 12), 3));
    };
    // The clip as a rectangle, or as the same rectangle as a general path.
    const auto clipTo = [](GraphicsContext& c, const Rect& r, bool asPath) {
        if (!asPath) return c.clipToRect(r);
        clipThroughPath(c, r);
    };
    struct Case {
        const char* name;
        Color color;
        Rect filled;
        std::optional<Rect> clip;
        double alpha = 1;
        // A clip on parts of pixels is the painter's own either way; its two outlines may differ
        // at the edge by a pixel, so both sides take the same one.
        bool clipOnWholePixels = true;
    };
    const Case cases[] = {
        {"translucent", Color(0.1, 0.8, 0.4, 0.45), Rect(2, 3, 12, 10), std::nullopt},
        {"opaque", Color(0.7, 0.6, 0.1, 1), Rect(2, 3, 12, 10), std::nullopt},
        {"translucent, an odd number of pixels wide", Color(0.6, 0.2, 0.9, 0.8), Rect(2.5, 3, 12.5, 10), std::nullopt},
        {"translucent across the clip", Color(0.3, 0.3, 0.95, 0.7), Rect(2, 3, 12, 10), Rect(5, 0, 8, 9)},
        {"on parts of pixels", Color(0.1, 0.8, 0.4, 0.45), Rect(2.25, 3.5, 12, 10), Rect(0, 0, 10, 10)},
        {"clip on parts of pixels", Color(0.1, 0.8, 0.4, 0.45), Rect(2, 3, 12, 10), Rect(3.25, 1, 8, 9.5), 1, false},
        {"with the context's alpha", Color(0.1, 0.8, 0.4, 0.45), Rect(2, 3, 12, 10), std::nullopt, 0.5},
        {"nearly clear", Color(0.9, 0.9, 0.9, 0.01), Rect(0, 0, 20, 20), std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto scene = [&](bool painters) {
            return draw(Size(20, 20), [&](GraphicsContext& c) {
                background(c);
                if (k.clip) clipTo(c, *k.clip, painters && k.clipOnWholePixels);
                c.setAlpha(k.alpha);
                c.setFillColor(k.color);
                if (painters) {
                    c.fillPath(Path::rect(k.filled));
                } else {
                    c.fillRect(k.filled);
                }
                // An image drawn pixel on pixel through the clip.
                c.drawImage(draw(Size(6, 6), background, 2), Rect(8, 8, 6, 6));
            }, 2);
        };
        EXPECT_EQ(largestDifference(scene(false), scene(true)), 0);
    }
}

// Tall fills whose middle rows are whole pixels (a rounded selection band, a card) are blended
// there straight in the pixels, the rest by the painter: the pixels are the painter's alone. The
// reference goes through a clip that is not a rectangle, where the painter fills it all.
TEST(GraphicsContextTest, TallFillsGiveThePaintersPixels) {
    struct Case {
        const char* name;
        Path shape;
        Color color;
        bool antialias = true;
        std::optional<Rect> clip;
        // The clip ends on parts of pixels: the reference keeps it and fills with the painter
        // alone (a line there and back at a part of a pixel, which covers nothing, spoils the band).
        bool clipOnPartsOfPixels = false;
    };
    const Case cases[] = {
        {"translucent band", Path::roundedRect(Rect(3, 2, 16, 60), 4), Color(0.9, 0.95, 1, 0.3)},
        {"opaque card", Path::roundedRect(Rect(2, 4, 30, 52), 6), Color(0.2, 0.4, 0.8, 1)},
        {"aliased", Path::roundedRect(Rect(2, 4, 30, 52), 9), Color(0.8, 0.2, 0.1, 0.7), false},
        {"ellipse: no straight rows", Path::oval(Rect(1, 1, 28, 58)), Color(0.8, 0.2, 0.1, 0.7)},
        {"through a clip", Path::roundedRect(Rect(3, 2, 16, 60), 4), Color(0.1, 0.9, 0.3, 0.55), true, Rect(0, 10, 12, 30)},
        // A view of a fractional size: its clip ends on parts of pixels.
        {"through a clip on parts of pixels", Path::rect(Rect(0, 0, 30, 60)), Color(0.2, 0.6, 0.9, 1), true,
         Rect(0.25, 3.3, 25.6, 41.35), true},
        {"translucent, through a clip on parts of pixels", Path::roundedRect(Rect(3, 2, 16, 60), 4),
         Color(0.1, 0.9, 0.3, 0.55), true, Rect(4.7, 0, 20, 52.2), true},
    };
    // Edges on whole pixels, on half pixels at scale 2, and off them.
    const Point offsets[] = {Point(0, 0), Point(5, 3.5), Point(0.25, 0.5)};
    for (const Case& k : cases) {
        for (const Point& offset : offsets) {
            SCOPED_TRACE(::testing::Message() << k.name << " at " << offset.x << "," << offset.y);
            const auto scene = [&](bool reference) {
                return draw(Size(40, 70), [&](GraphicsContext& c) {
                    c.setFillColor(Color(0.3, 0.3, 0.3, 0.8));
                    c.fillEllipse(Rect(0, 0, 40, 70));
                    const Rect clip = k.clip.value_or(Rect(0, 0, 40, 70));
                    if (reference && !k.clipOnPartsOfPixels) {
                        clipThroughPath(c, clip);
                    } else if (k.clip) {
                        c.clipToRect(clip);
                    }
                    c.setShouldAntialias(k.antialias);
                    c.translate(offset.x, offset.y);
                    c.setFillColor(k.color);
                    Path shape = k.shape;
                    if (reference && k.clipOnPartsOfPixels) {
                        shape.moveTo(Point(0.3, -10));
                        shape.lineTo(Point(0.3, 80));
                        shape.close();
                    }
                    c.fillPath(shape);
                }, 2);
            };
            EXPECT_EQ(largestDifference(scene(false), scene(true)), 0);
        }
    }
}

TEST(GraphicsContextTest, ShadowIsOffsetAndBlurred) {
    const Image image = draw(Size(60, 60), [](GraphicsContext& c) {
        c.setShadow(Size(10, 10), 6, Color(0, 0, 0, 1));
        c.setFillColor(Color::whiteColor());
        c.fillRect(Rect(10, 10, 20, 20));
    });
    EXPECT_TRUE(at(image, 20, 20).nearlyEquals(Color::whiteColor(), kTolerance));
    // Under the shape's lower right, where only the shadow lies: dark and opaque.
    EXPECT_GT(at(image, 35, 35).alpha, 0.8);
    EXPECT_LT(at(image, 35, 35).red, 0.05);
    // The blur fades it out beyond the offset edge, and nothing lies far away.
    const double edge = at(image, 40, 35).alpha;
    EXPECT_GT(edge, 0.2);
    EXPECT_LT(edge, 0.8);
    EXPECT_LT(at(image, 55, 55).alpha, 0.01);
    EXPECT_LT(at(image, 5, 35).alpha, 0.01);
}

TEST(GraphicsContextTest, TransformsAndSavedState) {
    const Image image = draw(Size(40, 40), [](GraphicsContext& c) {
        c.save();
        c.translate(20, 20);
        c.rotate(std::numbers::pi / 2);
        // (0..10, -1..1) turns into a vertical bar below the centre.
        c.setFillColor(Color::redColor());
        c.fillRect(Rect(0, -1, 10, 2));
        EXPECT_NEAR(c.ctm().tx, 20, 1e-9);
        c.restore();
        EXPECT_TRUE(c.ctm().isIdentity());
        c.fillRect(Rect(0, 0, 2, 2));  // black again: the fill colour was restored
    });
    EXPECT_TRUE(at(image, 20, 25).nearlyEquals(Color::redColor(), kTolerance));
    EXPECT_LT(at(image, 25, 20).alpha, 0.05);
    EXPECT_TRUE(at(image, 1, 1).nearlyEquals(Color::blackColor(), kTolerance));
}

TEST(GraphicsContextTest, StrokeWidthDashAndCaps) {
    const Image image = draw(Size(40, 10), [](GraphicsContext& c) {
        c.setStrokeColor(Color::blackColor());
        c.setLineWidth(4);
        c.setLineDash(0, {10, 10});
        c.strokeLine(Point(0, 5), Point(40, 5));
    });
    EXPECT_GT(at(image, 5, 5).alpha, 0.95);
    EXPECT_GT(at(image, 5, 3).alpha, 0.95);
    EXPECT_LT(at(image, 5, 1).alpha, 0.05);
    EXPECT_LT(at(image, 15, 5).alpha, 0.05);  // a gap of the dash
    EXPECT_GT(at(image, 25, 5).alpha, 0.95);
    const Image capped = draw(Size(40, 10), [](GraphicsContext& c) {
        c.setLineWidth(4);
        c.setLineCap(LineCap::Square);
        c.strokeLine(Point(10, 5), Point(30, 5));
    });
    EXPECT_GT(at(capped, 9, 5).alpha, 0.95);  // the square cap reaches 2 points beyond the end
    EXPECT_LT(at(capped, 6, 5).alpha, 0.05);
}

TEST(GraphicsContextTest, ThinRoundCappedDashesLookLikeRoundCaps) {
    // One point wide at scale 2: the dashes drawn as one dashed line against each dash drawn on
    // its own as a round-capped segment. Only the caps before the line's start and after its end
    // are left out (a point's pixel column at each end).
    auto line = [](bool dashed) {
        return draw(Size(40, 6), [dashed](GraphicsContext& c) {
            c.setStrokeColor(Color::blackColor());
            c.setLineCap(LineCap::Round);
            if (dashed) {
                c.setLineDash(0, {2, 2});
                c.strokeLine(Point(1, 3), Point(39, 3));
                return;
            }
            for (double x = 1; x < 39; x += 4) c.strokeLine(Point(x, 3), Point(x + 2, 3));
        }, 2);
    };
    const Image dashed = line(true), pieces = line(false);
    double largest = 0, inkDashed = 0, inkPieces = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 2; x < 78; ++x) {
            const double a = at(dashed, x, y).alpha, b = at(pieces, x, y).alpha;
            largest = std::max(largest, std::abs(a - b));
            inkDashed += a;
            inkPieces += b;
        }
    }
    EXPECT_LT(largest, 0.25);
    EXPECT_NEAR(inkDashed, inkPieces, 0.05 * inkPieces);
    EXPECT_LT(at(dashed, 8, 6).alpha, 0.05);  // the middle of a gap stays clear

    // Wide dashes keep true round caps: the cap reaches a radius beyond the end on the axis but
    // not at the corner.
    const Image wide = draw(Size(40, 12), [](GraphicsContext& c) {
        c.setLineWidth(8);
        c.setLineCap(LineCap::Round);
        c.setLineDash(0, {10, 30});
        c.strokeLine(Point(10, 6), Point(40, 6));
    });
    EXPECT_GT(at(wide, 22, 6).alpha, 0.95);
    EXPECT_LT(at(wide, 23, 2).alpha, 0.05);
}

// A frame-sized context (its buffer far larger than small ones, taken in another way) starts
// transparent, and its image keeps the pixels after the context has gone, and when a second one
// is taken and drawn into.
TEST(GraphicsContextTest, FrameSizedImageOutlivesItsContext) {
    Image kept;
    {
        ImageContext frame(Size(375, 812), false, 2);
        frame.context().setFillColor(Color::redColor());
        frame.context().fillRect(Rect(0, 800, 10, 12));
        kept = frame.image();
        EXPECT_LT(at(kept, 700, 100).alpha, 0.01);
    }
    ImageContext other(Size(375, 812), false, 2);
    other.context().setFillColor(Color::blueColor());
    other.context().fillRect(Rect(0, 0, 375, 812));
    EXPECT_TRUE(at(other.image(), 5, 1610).nearlyEquals(Color::blueColor(), kTolerance));
    EXPECT_TRUE(at(kept, 5, 1610).nearlyEquals(Color::redColor(), kTolerance));
    EXPECT_LT(at(kept, 30, 1610).alpha, 0.01);
}

// A frame-sized buffer given back serves the next frame-sized context: that one still starts
// transparent (or black when opaque), whatever the one before left in the pixels.
TEST(GraphicsContextTest, FrameSizedBufferTakenAgainStartsClear) {
    const Size size(375, 812);
    auto drawnOver = [&](bool opaque) {
        ImageContext frame(size, opaque, 2);
        frame.context().setFillColor(Color::redColor());
        frame.context().fillRect(Rect(0, 0, 1, 1));
        const Color corner = at(frame.image(), 700, 1600);
        frame.context().fillRect(Rect(Point(), size));
        return corner;
    };
    drawnOver(false);
    EXPECT_LT(drawnOver(false).alpha, 0.01);
    // A first fill that covers the frame opaquely takes the buffer as it is; one clipped short of
    // the frame leaves the rest clear.
    for (const bool clipped : {false, true}) {
        drawnOver(false);  // leaves red in the kept buffer
        ImageContext frame(size, false, 2);
        if (clipped) frame.context().clipToRect(Rect(0, 0, 300, 812));
        frame.context().setFillColor(Color::greenColor());
        frame.context().fillRect(Rect(Point(), size));
        const Image image = frame.image();
        EXPECT_TRUE(at(image, 100, 1600).nearlyEquals(Color::greenColor(), kTolerance));
        EXPECT_EQ(at(image, 700, 1600).alpha < 0.01, clipped) << at(image, 700, 1600);
    }
    EXPECT_TRUE(drawnOver(true).nearlyEquals(Color::blackColor(), kTolerance));
    EXPECT_LT(drawnOver(false).alpha, 0.01);
}

TEST(GraphicsContextTest, ImageTakenMidwayKeepsItsPixels) {
    ImageContext context(Size(4, 4), false, 1);
    GraphicsContext& c = context.context();
    c.setFillColor(Color::redColor());
    c.fillRect(Rect(0, 0, 4, 4));
    const Image first = context.image();
    const Image again = context.image();
    c.translate(2, 0);  // state set before drawing on still applies
    c.setFillColor(Color::blueColor());
    c.fillRect(Rect(0, 0, 2, 4));
    const Image second = context.image();
    for (const Image* image : {&first, &again}) {
        EXPECT_TRUE(at(*image, 3, 1).nearlyEquals(Color::redColor(), kTolerance)) << at(*image, 3, 1);
    }
    EXPECT_TRUE(at(second, 0, 1).nearlyEquals(Color::redColor(), kTolerance));
    EXPECT_TRUE(at(second, 3, 1).nearlyEquals(Color::blueColor(), kTolerance)) << at(second, 3, 1);
}

TEST(GraphicsContextTest, TransparencyLayerCompositesAsOne) {
    // Two overlapping squares at alpha 0.5 inside one layer show the layer's alpha once, not
    // twice where they overlap.
    const Image image = draw(Size(30, 10), [](GraphicsContext& c) {
        c.setAlpha(0.5);
        c.beginTransparencyLayer();
        c.setFillColor(Color::redColor());
        c.fillRect(Rect(0, 0, 20, 10));
        c.fillRect(Rect(10, 0, 20, 10));
        c.endTransparencyLayer();
    });
    EXPECT_NEAR(at(image, 5, 5).alpha, 0.5, 0.02);
    EXPECT_NEAR(at(image, 15, 5).alpha, 0.5, 0.02);
}

TEST(GraphicsContextTest, TintKeepsTheShapeAndReplacesTheColour) {
    const Image shape = draw(Size(10, 10), [](GraphicsContext& c) {
        c.setFillColor(Color(0.2, 0.4, 0.6, 0.5));
        c.fillRect(Rect(0, 0, 5, 10));
    });
    const Image tinted = shape.tinted(Color::fromHex(0xFF8000));
    EXPECT_TRUE(at(tinted, 2, 5).nearlyEquals(Color::fromHex(0xFF8000, 0.5), kTolerance)) << at(tinted, 2, 5);
    EXPECT_LT(at(tinted, 7, 5).alpha, 0.01);
    EXPECT_EQ(tinted.size(), shape.size());
    EXPECT_TRUE(Image().tinted(Color::redColor()).isNull());
}

TEST(GraphicsContextTest, StretchableImageKeepsItsCaps) {
    // 10 x 10 image: red 3-point left cap, blue middle, green 3-point right cap.
    const Image source = draw(Size(10, 10), [](GraphicsContext& c) {
        c.setFillColor(Color::blueColor());
        c.fillRect(Rect(0, 0, 10, 10));
        c.setFillColor(Color::redColor());
        c.fillRect(Rect(0, 0, 3, 10));
        c.setFillColor(Color::greenColor());
        c.fillRect(Rect(7, 0, 3, 10));
    });
    const Image resizable = source.resizable(EdgeInsets(0, 3, 0, 3));
    const Image drawn = draw(Size(50, 10), [&](GraphicsContext& c) { c.drawImage(resizable, Rect(0, 0, 50, 10)); });
    EXPECT_TRUE(at(drawn, 2, 5).nearlyEquals(Color::redColor(), kTolerance));
    EXPECT_TRUE(at(drawn, 25, 5).nearlyEquals(Color::blueColor(), kTolerance));
    EXPECT_TRUE(at(drawn, 48, 5).nearlyEquals(Color::greenColor(), kTolerance));
    // A plain image is stretched whole: its red part covers 15 points.
    const Image plain = draw(Size(50, 10), [&](GraphicsContext& c) { c.drawImage(source, Rect(0, 0, 50, 10)); });
    EXPECT_TRUE(at(plain, 12, 5).nearlyEquals(Color::redColor(), kTolerance));
    EXPECT_TRUE(at(drawn, 12, 5).nearlyEquals(Color::blueColor(), kTolerance));
}

TEST(GraphicsContextTest, BlendModesAndClear) {
    const Image image = draw(Size(20, 10), [](GraphicsContext& c) {
        c.setFillColor(Color(1, 1, 0, 1));
        c.fillRect(Rect(0, 0, 20, 10));
        c.setBlendMode(BlendMode::Multiply);
        c.setFillColor(Color(0, 1, 1, 1));
        c.fillRect(Rect(0, 0, 10, 10));
        c.clearRect(Rect(15, 0, 5, 10));
    });
    EXPECT_TRUE(at(image, 5, 5).nearlyEquals(Color(0, 1, 0, 1), kTolerance));
    EXPECT_TRUE(at(image, 12, 5).nearlyEquals(Color(1, 1, 0, 1), kTolerance));
    EXPECT_LT(at(image, 17, 5).alpha, 0.01);
}

TEST(GraphicsContextTest, CurrentContextStack) {
    EXPECT_EQ(currentGraphicsContext(), nullptr);
    ImageContext outer(Size(1, 1));
    ImageContext inner(Size(1, 1));
    pushGraphicsContext(outer.context());
    pushGraphicsContext(inner.context());
    EXPECT_EQ(currentGraphicsContext(), &inner.context());
    popGraphicsContext();
    EXPECT_EQ(currentGraphicsContext(), &outer.context());
    popGraphicsContext();
    EXPECT_EQ(currentGraphicsContext(), nullptr);
}

TEST(PathTest, ArcsGoTheWayAsked) {
    // A clockwise quarter from 0 to π/2 (y down) passes below-right of the centre; the other way
    // round passes the other three quarters.
    const Path cw = Path::arc(Point(0, 0), 10, 0, std::numbers::pi / 2, true);
    EXPECT_NEAR(cw.currentPoint().x, 0, 1e-9);
    EXPECT_NEAR(cw.currentPoint().y, 10, 1e-9);
    EXPECT_GT(cw.bounds().minX(), -1e-9);
    const Path ccw = Path::arc(Point(0, 0), 10, 0, std::numbers::pi / 2, false);
    EXPECT_LT(ccw.bounds().minX(), -9);
    EXPECT_LT(ccw.bounds().minY(), -9);
    // A full turn or more draws the whole circle once.
    const Path full = Path::arc(Point(0, 0), 10, 0, 7, true);
    EXPECT_NEAR(full.bounds().width(), 20, 2);
    Path p;
    p.moveTo(Point(1, 1));
    p.lineTo(Point(5, 1));
    p.applyTransform(AffineTransform::scale(2, 3));
    EXPECT_EQ(p.bounds(), Rect(2, 3, 8, 0));
}

}  // namespace
}  // namespace kelvra

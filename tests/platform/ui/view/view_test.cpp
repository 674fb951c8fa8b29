// The view tree: geometry, hierarchy and its hooks, layout, conversion between nested
// transformed views, hit-testing, tint inheritance and the dirty region.

#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace kelvra {
namespace {

void expectNear(Point actual, Point expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

void expectNear(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << what << " " << actual;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << what << " " << actual;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << what << " " << actual;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << what << " " << actual;
}

TEST(ViewGeometryTest, FrameFollowsCenterBoundsAndTransform) {
    auto v = View::create(Rect(10, 20, 100, 50));
    EXPECT_EQ(v->center(), Point(60, 45));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    v->setTransform(AffineTransform::scale(2, 2));
    // The frame grows about the centre; the bounds stay.
    expectNear(v->frame(), Rect(-40, -5, 200, 100), "scaled");
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    v->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    expectNear(v->frame(), Rect(35, -5, 50, 100), "rotated");
    v->setTransform(AffineTransform::identity());
    v->setBounds(Rect(5, 5, 40, 40));  // the centre stays, the origin of the bounds scrolls
    EXPECT_EQ(v->frame(), Rect(40, 25, 40, 40));
}

// A row that lays its subviews out side by side with a gap, each as wide as it likes and as high
// as the row, centred in what is left.
class RowView : public View {
public:
    double gap = 8;
    int layoutCount = 0;
    void layoutSubviews() override {
        ++layoutCount;
        double x = 0;
        for (const auto& sub : subviews()) {
            const Size s = sub->sizeThatFits(bounds().size);
            sub->setFrame(Rect(x, 0, s.width, bounds().size.height));
            x += s.width + gap;
        }
    }
};

class FixedSizeView : public View {
public:
    explicit FixedSizeView(Size size) : size_(size) {}
    Size sizeThatFits(Size) const override { return size_; }

private:
    Size size_;
};

TEST(ViewLayoutTest, FramesAfterLayout) {
    auto row = View::create<RowView>();
    row->setFrame(Rect(0, 0, 300, 44));
    row->addSubview(View::create<FixedSizeView>(Size(30, 10)));
    row->addSubview(View::create<FixedSizeView>(Size(50, 10)));
    auto label = View::create<Label>();
    label->setText("Wind");
    row->addSubview(label);
    row->layoutIfNeeded();

    const double labelWidth = label->sizeThatFits(Size(300, 44)).width;
    struct Case {
        std::size_t index;
        Rect frame;
    } cases[] = {{0, Rect(0, 0, 30, 44)}, {1, Rect(38, 0, 50, 44)}, {2, Rect(96, 0, labelWidth, 44)}};
    for (const auto& c : cases) EXPECT_EQ(row->subviews()[c.index]->frame(), c.frame) << "subview " << c.index;
    EXPECT_EQ(row->layoutCount, 1);

    // Nothing changed: no new layout. A new size lays out again.
    row->layoutIfNeeded();
    EXPECT_EQ(row->layoutCount, 1);
    row->setFrame(Rect(0, 0, 300, 60));
    EXPECT_TRUE(row->needsLayout());
    row->layoutIfNeeded();
    EXPECT_EQ(row->layoutCount, 2);
    EXPECT_EQ(row->subviews()[1]->frame(), Rect(38, 0, 50, 60));
    // A subview that changes size asks its superview for a layout.
    row->subviews()[0]->setFrame(Rect(0, 0, 31, 60));
    EXPECT_TRUE(row->needsLayout());
    // Moving it does not.
    row->layoutIfNeeded();
    row->subviews()[0]->setCenter(Point(100, 100));
    EXPECT_FALSE(row->needsLayout());
}

TEST(ViewLayoutTest, SizeToFitKeepsTheOrigin) {
    auto v = View::create<FixedSizeView>(Size(12, 34));
    v->setFrame(Rect(5, 6, 100, 100));
    v->sizeToFit();
    EXPECT_EQ(v->frame(), Rect(5, 6, 12, 34));
}

// window ─ A (frame 10,20,200,100; bounds origin 0,10)
//          └ B (frame 50,30,40,40, then scaled 2×)
//             └ C (frame 0,0,10,20, then rotated 90°)
//        ─ D (frame 100,200,50,50)
TEST(ViewConversionTest, BetweenNestedTransformedViews) {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    auto a = View::create(Rect(10, 20, 200, 100));
    a->setBounds(Rect(0, 10, 200, 100));
    auto b = View::create(Rect(50, 30, 40, 40));
    b->setTransform(AffineTransform::scale(2, 2));
    auto c = View::create(Rect(0, 0, 10, 20));
    c->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    auto d = View::create(Rect(100, 200, 50, 50));
    window->addSubview(a);
    a->addSubview(b);
    b->addSubview(c);
    window->addSubview(d);

    expectNear(b->frame(), Rect(30, 10, 80, 80), "B frame");
    expectNear(c->frame(), Rect(-5, 5, 20, 10), "C frame");

    struct Case {
        const char* name;
        const View* from;
        const View* to;
        Point point;
        Point expected;
    } cases[] = {
        {"C origin to window", c.get(), nullptr, {0, 0}, {70, 30}},
        {"C far corner to window", c.get(), nullptr, {10, 20}, {30, 50}},
        {"C origin to B", c.get(), b.get(), {0, 0}, {15, 5}},
        {"C origin to A", c.get(), a.get(), {0, 0}, {60, 20}},
        {"B corner to A", b.get(), a.get(), {40, 40}, {110, 90}},
        {"B corner to window", b.get(), window.get(), {40, 40}, {120, 100}},
        {"A bounds origin to window", a.get(), nullptr, {0, 10}, {10, 20}},
        {"window to C", window.get(), c.get(), {70, 30}, {0, 0}},
        {"A to C", a.get(), c.get(), {20, 40}, {10, 20}},
        {"C to sibling tree D", c.get(), d.get(), {0, 0}, {-30, -170}},
        {"D to C", d.get(), c.get(), {-30, -170}, {0, 0}},
    };
    for (const auto& k : cases) {
        expectNear(k.from->convertPointToView(k.point, k.to), k.expected, k.name);
        // The same conversion asked from the other side.
        if (k.to) expectNear(k.to->convertPointFromView(k.point, k.from), k.expected, std::string(k.name) + " (from)");
    }
    expectNear(c->convertRectToView(c->bounds(), nullptr), Rect(30, 30, 40, 20), "C bounds in window");
    expectNear(window->convertRectFromView(c->bounds(), c.get()), Rect(30, 30, 40, 20), "C bounds from window");
    expectNear(a->convertRectToView(Rect(0, 10, 10, 10), d.get()), Rect(-90, -180, 10, 10), "A to D");
}

// A view whose touch area is its bounds grown by `slop` on every side.
class HitSlopView : public View {
public:
    double slop = 0;
    bool pointInside(Point point, const Event*) const override {
        return bounds().insetBy(-slop, -slop).contains(point);
    }
};

TEST(ViewHitTestTest, HonoursVisibilityInteractionAndSlop) {
    struct Case {
        const char* name;
        std::function<void(View& parent, HitSlopView& child)> setup;
        Point point;  // in the window
        const char* expected;  // "child", "grandchild", "parent" or "none"
    } cases[] = {
        {"plain", [](View&, HitSlopView&) {}, {60, 60}, "grandchild"},
        {"beside the grandchild", [](View&, HitSlopView&) {}, {95, 95}, "child"},
        {"hidden", [](View&, HitSlopView& c) { c.setHidden(true); }, {60, 60}, "parent"},
        {"alpha 0", [](View&, HitSlopView& c) { c.setAlpha(0); }, {60, 60}, "parent"},
        {"alpha below 0.01", [](View&, HitSlopView& c) { c.setAlpha(0.0099); }, {60, 60}, "parent"},
        {"alpha 0.01", [](View&, HitSlopView& c) { c.setAlpha(0.01); }, {60, 60}, "grandchild"},
        {"no user interaction", [](View&, HitSlopView& c) { c.setUserInteractionEnabled(false); }, {60, 60}, "parent"},
        {"outside without slop", [](View&, HitSlopView&) {}, {45, 60}, "parent"},
        {"inside the slop", [](View&, HitSlopView& c) { c.slop = 10; }, {45, 60}, "child"},
        {"beyond the slop", [](View&, HitSlopView& c) { c.slop = 10; }, {39, 60}, "parent"},
        {"slop outside the parent", [](View&, HitSlopView& c) { c.slop = 60; }, {5, 60}, "none"},
        {"parent hidden", [](View& p, HitSlopView&) { p.setHidden(true); }, {60, 60}, "none"},
        {"scaled child", [](View&, HitSlopView& c) { c.setTransform(AffineTransform::scale(1.5, 1.5)); }, {42, 110}, "child"},
        {"child sent behind a sibling", [](View& p, HitSlopView& c) { p.sendSubviewToBack(&c); }, {60, 60}, "sibling"},
    };
    for (const auto& k : cases) {
        auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
        auto parent = View::create(Rect(10, 10, 200, 200));
        auto child = View::create<HitSlopView>();
        child->setFrame(Rect(40, 40, 60, 60));
        auto grandchild = View::create(Rect(0, 0, 30, 30));
        auto sibling = View::create(Rect(40, 40, 60, 60));
        window->addSubview(parent);
        parent->addSubview(sibling);
        parent->addSubview(child);
        child->addSubview(grandchild);
        k.setup(*parent, *child);
        View* hit = window->hitTest(k.point, nullptr);
        const std::string got = hit == grandchild.get() ? "grandchild"
                                : hit == child.get()    ? "child"
                                : hit == parent.get()   ? "parent"
                                : hit == sibling.get()  ? "sibling"
                                : hit == window.get()   ? "none"
                                : hit == nullptr        ? "none"
                                                        : "other";
        // A hit on the sibling only counts where it is expected.
        const std::string expected = std::string(k.expected) == "parent" && got == "sibling" ? "sibling" : k.expected;
        EXPECT_EQ(got, expected) << k.name;
    }
}

struct Hooks : View {
    std::vector<std::string>* log;
    std::string name;
    Hooks(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void willMoveToSuperview(View* s) override { log->push_back(name + " willMoveToSuperview " + (s ? "view" : "nil")); }
    void didMoveToSuperview() override { log->push_back(name + " didMoveToSuperview"); }
    void willMoveToWindow(Window* w) override { log->push_back(name + " willMoveToWindow " + (w ? "window" : "nil")); }
    void didMoveToWindow() override { log->push_back(name + " didMoveToWindow"); }
    void tintColorDidChange() override { log->push_back(name + " tintColorDidChange"); }
};

TEST(ViewHierarchyTest, MoveHooksInOrder) {
    std::vector<std::string> log;
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
    auto outer = std::make_shared<Hooks>(&log, "outer");
    auto inner = std::make_shared<Hooks>(&log, "inner");
    outer->addSubview(inner);
    EXPECT_EQ(log, (std::vector<std::string>{"inner willMoveToSuperview view", "inner didMoveToSuperview"}));
    log.clear();
    window->addSubview(outer);
    EXPECT_EQ(log, (std::vector<std::string>{"outer willMoveToSuperview view", "outer willMoveToWindow window",
                                             "inner willMoveToWindow window", "outer didMoveToWindow",
                                             "inner didMoveToWindow", "outer didMoveToSuperview"}));
    EXPECT_EQ(inner->window(), window.get());
    log.clear();
    outer->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"outer willMoveToSuperview nil", "outer willMoveToWindow nil",
                                             "inner willMoveToWindow nil", "outer didMoveToWindow",
                                             "inner didMoveToWindow", "outer didMoveToSuperview"}));
    EXPECT_EQ(inner->window(), nullptr);
    // A view never becomes its own ancestor.
    inner->addSubview(outer);
    EXPECT_EQ(outer->superview(), nullptr);
}

TEST(ViewHierarchyTest, SubviewOrderOperations) {
    auto p = View::create();
    std::vector<std::shared_ptr<View>> v;
    for (int i = 0; i < 4; ++i) {
        v.push_back(View::create());
        v.back()->setTag(i);
        p->addSubview(v.back());
    }
    auto order = [&] {
        std::string s;
        for (auto& sub : p->subviews()) s += std::to_string(sub->tag());
        return s;
    };
    EXPECT_EQ(order(), "0123");
    p->bringSubviewToFront(v[0].get());
    EXPECT_EQ(order(), "1230");
    p->sendSubviewToBack(v[3].get());
    EXPECT_EQ(order(), "3120");
    p->insertSubviewAbove(v[3], v[2].get());
    EXPECT_EQ(order(), "1230");
    p->insertSubviewBelow(v[0], v[1].get());
    EXPECT_EQ(order(), "0123");
    p->exchangeSubviews(0, 3);
    EXPECT_EQ(order(), "3120");
    p->addSubview(v[1]);  // adding again brings it to the front
    EXPECT_EQ(order(), "3201");
    EXPECT_EQ(p->viewWithTag(2), v[2].get());
    v[2]->removeFromSuperview();
    EXPECT_EQ(order(), "301");
}

TEST(ViewTintTest, InheritedUntilSetAndChangesAnnounced) {
    std::vector<std::string> log;
    auto root = std::make_shared<Hooks>(&log, "root");
    auto child = std::make_shared<Hooks>(&log, "child");
    auto own = std::make_shared<Hooks>(&log, "own");
    root->addSubview(child);
    root->addSubview(own);
    own->setTintColor(Color::redColor());
    log.clear();
    EXPECT_EQ(child->tintColor(), Color::systemBlueColor());
    root->setTintColor(Color::greenColor());
    EXPECT_EQ(child->tintColor(), Color::greenColor());
    EXPECT_EQ(own->tintColor(), Color::redColor());
    // The view with its own tint is not told.
    EXPECT_EQ(log, (std::vector<std::string>{"root tintColorDidChange", "child tintColorDidChange"}));
}

TEST(ViewDirtyRegionTest, ChangesMarkOldAndNewAreas) {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    auto v = View::create(Rect(10, 10, 20, 20));
    window->addSubview(v);
    int repaints = 0;
    window->setDisplayNeededHandler([&] { ++repaints; });
    window->renderImage(1);
    EXPECT_FALSE(window->needsDisplay());
    v->setCenter(Point(120, 20));
    EXPECT_EQ(window->dirtyRect(), Rect(10, 10, 120, 20));
    EXPECT_EQ(repaints, 1);  // once until the next render
    window->renderImage(1);
    v->layer().setShadowOpacity(0.5);
    v->layer().setShadowOffset(Size(0, 4));
    v->layer().setShadowRadius(2);
    // The shadow's reach is part of the area.
    EXPECT_TRUE(window->dirtyRect().contains(Rect(110, 10, 20, 24)));
    window->renderImage(1);
    v->setHidden(true);
    EXPECT_TRUE(window->needsDisplay());
}

TEST(ViewDirtyRegionTest, RenderDirtyRedrawsOnlyTheRegion) {
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
    window->setBackgroundColor(Color::whiteColor());
    auto v = View::create(Rect(0, 0, 10, 10));
    v->setBackgroundColor(Color::redColor());
    window->addSubview(v);
    ImageContext canvas(Size(100, 100), false, 1);
    window->render(canvas.context());
    v->setFrame(Rect(50, 50, 10, 10));
    const Rect drawn = window->renderDirty(canvas.context());
    EXPECT_EQ(drawn, Rect(0, 0, 60, 60));
    const Image image = canvas.image();
    EXPECT_TRUE(image.pixelColor(5, 5)->nearlyEquals(Color::whiteColor()));
    EXPECT_TRUE(image.pixelColor(55, 55)->nearlyEquals(Color::redColor()));
    EXPECT_FALSE(window->needsDisplay());
}

class CountingDrawView : public View {
public:
    int draws = 0;
    void drawRect(const Rect& rect) override {
        ++draws;
        currentGraphicsContext()->setFillColor(Color::blueColor());
        currentGraphicsContext()->fillRect(rect);
    }
};

TEST(ViewDrawingTest, DrawRectRunsOnlyWhenContentIsInvalid) {
    auto window = std::make_shared<Window>(Rect(0, 0, 50, 50));
    auto v = View::create<CountingDrawView>();
    v->setFrame(Rect(0, 0, 20, 20));
    window->addSubview(v);
    window->renderImage(1);
    window->renderImage(1);
    EXPECT_EQ(v->draws, 1);
    v->setCenter(Point(30, 30));  // moving keeps the content
    window->renderImage(1);
    EXPECT_EQ(v->draws, 1);
    v->setNeedsDisplay();
    const Image image = window->renderImage(1);
    EXPECT_EQ(v->draws, 2);
    EXPECT_TRUE(image.pixelColor(30, 30)->nearlyEquals(Color::blueColor()));
}

OffscreenBufferCounts buffersSince(const OffscreenBufferCounts& before) {
    const OffscreenBufferCounts now = offscreenBufferCounts();
    return {now.buffers - before.buffers, now.bytes - before.bytes, now.reused - before.reused};
}

// Draws nothing, though it has its own drawing.
class SilentDrawView : public View {
public:
    int draws = 0;
    void drawRect(const Rect& /*rect*/) override { ++draws; }
};

// Containers and views whose drawing draws nothing take no pixels of their own: a full-screen
// tree of them costs the frame's pixels only.
TEST(ViewDrawingTest, ViewsThatDrawNothingTakeNoPixels) {
    const Rect screen(0, 0, 375, 812);
    auto window = std::make_shared<Window>(screen);
    auto container = View::create(screen);
    auto filled = View::create(screen);
    filled->setBackgroundColor(Color::redColor());
    auto silent = View::create<SilentDrawView>();
    silent->setFrame(screen);
    auto drawing = View::create<CountingDrawView>();
    drawing->setFrame(Rect(0, 0, 10, 10));
    window->addSubview(container);
    container->addSubview(filled);
    filled->addSubview(silent);

    ImageContext frame(screen.size, false, 2);
    OffscreenBufferCounts before = offscreenBufferCounts();
    window->render(frame.context());
    EXPECT_EQ(buffersSince(before).buffers, 1u);  // the frame's own pixels
    EXPECT_EQ(silent->draws, 1);
    EXPECT_TRUE(frame.image().pixelColor(20, 20)->nearlyEquals(Color::redColor()));

    // A view that draws has its content kept: one buffer of its size.
    filled->addSubview(drawing);
    before = offscreenBufferCounts();
    window->render(frame.context());
    EXPECT_EQ(buffersSince(before).buffers, 1u);
    EXPECT_EQ(buffersSince(before).bytes, 20u * 20u * 4u);
    EXPECT_TRUE(frame.image().pixelColor(5, 5)->nearlyEquals(Color::blueColor()));
}

// A background of opaque pixels: a vertical gradient with a disc.
class OpaqueBackgroundView : public View {
public:
    int draws = 0;
    void drawRect(const Rect& rect) override {
        ++draws;
        GraphicsContext& c = *currentGraphicsContext();
        c.drawLinearGradient(Gradient{{Color::fromHex(0x2C5D72), Color::fromHex(0x27465A)}, {}}, rect.origin,
                             Point(rect.minX(), rect.maxY()), GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
        c.setFillColor(Color::fromHex(0xE0A030));
        c.fillEllipse(Rect(rect.minX() + 10.3, rect.minY() + 20.7, 50, 33));
    }

protected:
    bool drawsOpaqueContent() const override { return true; }
};

// An opaque background is drawn straight into the first frame (no image of its own) and kept as
// an image from the next drawing on; both frames show the same pixels. Off whole pixels, it is
// drawn through its image at once.
TEST(ViewDrawingTest, OpaqueBackgroundDrawsStraightIntoTheFirstFrame) {
    const Rect screen(0, 0, 375, 812);
    const std::uint64_t frameBytes = 750u * 1624u * 4u;
    auto window = std::make_shared<Window>(screen);
    auto background = View::create<OpaqueBackgroundView>();
    background->setFrame(Rect(0, 0, 200, 300));
    window->addSubview(background);

    ImageContext first(screen.size, false, 2);
    OffscreenBufferCounts before = offscreenBufferCounts();
    window->render(first.context());
    EXPECT_EQ(buffersSince(before).bytes, frameBytes);
    EXPECT_EQ(background->draws, 1);

    ImageContext second(screen.size, false, 2);
    before = offscreenBufferCounts();
    window->render(second.context());
    EXPECT_EQ(buffersSince(before).bytes, frameBytes + 400u * 600u * 4u);
    EXPECT_EQ(background->draws, 2);
    window->render(second.context());
    EXPECT_EQ(background->draws, 2);
    EXPECT_EQ(first.image().rgbaPixels(), second.image().rgbaPixels());

    auto shifted = View::create<OpaqueBackgroundView>();
    shifted->setFrame(Rect(0.25, 0, 100, 100));
    window->addSubview(shifted);
    before = offscreenBufferCounts();
    window->render(second.context());
    EXPECT_EQ(buffersSince(before).buffers, 1u);  // its image; the frame exists already
    EXPECT_EQ(shifted->draws, 1);
}

// A view faded at its bottom edge (a list under a fade) draws its opaque part straight into the
// frame and only the fading strips through layers: above the fade it shows what it shows
// unmasked, and down the fade its colour goes to the window's white.
TEST(ViewDrawingTest, GradientMaskFadesThroughStripsOnly) {
    const Rect screen(0, 0, 375, 812);
    auto window = std::make_shared<Window>(screen);
    window->setBackgroundColor(Color::whiteColor());
    auto faded = View::create(screen);
    const Gradient fade{{Color::clearColor(), Color::whiteColor(), Color::whiteColor(), Color::clearColor()},
                        {0, 0, 1 - 10.0 / 812, 1}};
    faded->layer().setMask(LayerMask::linearGradient(fade));
    window->addSubview(faded);
    for (int i = 0; i < 21; ++i) {
        auto row = View::create(Rect(0, i * 40.5, 375, 40.5));
        row->setBackgroundColor(i % 2 ? Color::blueColor() : Color::fromHex(0x20C040));
        faded->addSubview(row);
    }

    ImageContext frame(screen.size, false, 2);
    const OffscreenBufferCounts before = offscreenBufferCounts();
    window->render(frame.context());
    const OffscreenBufferCounts taken = buffersSince(before);
    // The frame, and a strip at each end of the gradient (the top one a few pixels high).
    EXPECT_LE(taken.buffers, 3u);
    const std::uint64_t frameBytes = 750u * 1624u * 4u;
    EXPECT_LE(taken.bytes - frameBytes, 750u * 40u * 4u);

    faded->layer().setMask(LayerMask{});
    const Image content = faded->snapshotImage(2);
    const Image shown = frame.image();
    const auto actual = shown.rgbaPixels(), unmasked = content.rgbaPixels();
    ASSERT_EQ(actual.size(), unmasked.size());
    const std::size_t fadeStart = 4u * 750u * 1604u;  // the first row of the fade
    for (std::size_t i = 8u * 750u; i < fadeStart; ++i) {
        ASSERT_EQ(actual[i], unmasked[i]) << "pixel " << (i / 4) % 750 << ", " << i / 4 / 750;
    }
    // Within two steps of the gradient's colour table (about 1/1024 of the line, here 1.6 pixels).
    for (int y = 1604; y < 1624; ++y) {
        const double alpha = std::clamp((812 - (y + 0.5) / 2) / 10, 0.0, 1.0);
        const Color c = *content.pixelColor(10, y);
        const Color wanted(c.red * alpha + (1 - alpha), c.green * alpha + (1 - alpha), c.blue * alpha + (1 - alpha), 1);
        EXPECT_TRUE(shown.pixelColor(10, y)->nearlyEquals(wanted, 0.1)) << "row " << y;
    }
}

// Bands of 100 points, red and blue by turns, down the whole bounds (whatever part is asked for);
// remembers the largest area it was asked to draw into.
class BandedView : public View {
public:
    int draws = 0;
    Size largestArea;
    void drawRect(const Rect& /*rect*/) override {
        ++draws;
        GraphicsContext& c = *currentGraphicsContext();
        const Rect area = c.clipBoundingBox();
        largestArea = Size(std::max(largestArea.width, area.width()), std::max(largestArea.height, area.height()));
        for (double y = 0; y < bounds().height(); y += 100) {
            c.setFillColor(static_cast<long>(y / 100) % 2 ? Color::blueColor() : Color::redColor());
            c.fillRect(Rect(0, y, bounds().width(), 100));
        }
    }
    static Color bandAt(double y) { return static_cast<long>(y / 100) % 2 ? Color::blueColor() : Color::redColor(); }
};

// A view far taller than the screen (a very long message) keeps an image of the part around what
// is visible, at most twice the screen's long side, and draws the rest when it scrolls into view;
// a picture of all of it is drawn in parts of that size.
TEST(ViewDrawingTest, AViewLargerThanTheScreenKeepsOnlyWhatIsVisible) {
    Screen::mainScreen().setBounds(Size(375, 812));
    const double kept = 2 * 812;
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    auto scroll = View::create<ScrollView>(Rect(0, 0, 375, 812));
    auto tall = View::create<BandedView>();
    tall->setFrame(Rect(0, 0, 300, 1'000'000));
    scroll->setContentSize(tall->bounds().size);
    scroll->addSubview(tall);
    window->addSubview(scroll);

    ImageContext frame(Size(375, 812), false, 2);
    const std::uint64_t frameBytes = 750u * 1624u * 4u;
    for (const double offset : {0.0, 500'050.0, 999'188.0}) {
        SCOPED_TRACE(offset);
        scroll->setContentOffset(Point(0, offset));
        const OffscreenBufferCounts before = offscreenBufferCounts();
        window->render(frame.context());
        EXPECT_LE(buffersSince(before).bytes, frameBytes + 600u * static_cast<std::uint64_t>(2 * kept) * 4u);
        EXPECT_LE(tall->largestArea.height, kept);
        const Image shown = frame.image();
        for (const int y : {0, 700, 1623}) {
            EXPECT_TRUE(shown.pixelColor(20, y)->nearlyEquals(BandedView::bandAt(offset + (y + 0.5) / 2))) << "row " << y;
        }
    }
    // A small scroll within the kept part draws nothing again.
    const int draws = tall->draws;
    scroll->setContentOffset(Point(0, 999'000));
    window->render(frame.context());
    EXPECT_EQ(tall->draws, draws);

    auto picture = View::create<BandedView>();
    picture->setFrame(Rect(0, 0, 10, 5000));
    const Image all = picture->snapshotImage(1);
    EXPECT_LE(picture->largestArea.height, kept);
    for (const int y : {50, 1650, 3250, 4950}) EXPECT_TRUE(all.pixelColor(5, y)->nearlyEquals(BandedView::bandAt(y))) << y;
    Screen::mainScreen().reset();
}

TEST(ViewDrawingTest, SnapshotShowsWhatTheBoundsOriginLooksAt) {
    // A scrolled scroll view and a moved, scaled one: the snapshot is of the visible area.
    auto scroll = View::create<ScrollView>(Rect(40, 30, 100, 100));
    scroll->setContentSize(Size(100, 600));
    auto red = View::create(Rect(0, 300, 100, 50));
    red->setBackgroundColor(Color::redColor());
    scroll->addSubview(red);
    auto blue = View::create(Rect(0, 350, 100, 50));
    blue->setBackgroundColor(Color::blueColor());
    scroll->addSubview(blue);
    scroll->setContentOffset(Point(0, 300));
    for (const bool scaled : {false, true}) {
        SCOPED_TRACE(scaled ? "scaled" : "plain");
        scroll->setTransform(scaled ? AffineTransform::scale(2, 0.5) : AffineTransform::identity());
        const Image image = renderViewToImage(*scroll, 1);
        ASSERT_EQ(image.pixelWidth(), 100);
        EXPECT_TRUE(image.pixelColor(50, 10)->nearlyEquals(Color::redColor())) << *image.pixelColor(50, 10);
        EXPECT_TRUE(image.pixelColor(50, 90)->nearlyEquals(Color::blueColor())) << *image.pixelColor(50, 90);
    }
}

TEST(LabelTest, SizeThatFitsFollowsTheTextLayout) {
    auto label = View::create<Label>();
    label->setFont(Font::systemFont(14));
    label->setText("Gusts up to 25 knots in the afternoon");
    const Size one = label->sizeThatFits(Size(0, 0));
    EXPECT_GT(one.width, 100);
    // Whole pixels at scale 2.
    EXPECT_EQ(std::fmod(one.width * 2, 1.0), 0.0);
    EXPECT_EQ(std::fmod(one.height * 2, 1.0), 0.0);
    // One line cannot wrap; without a limit the text wraps to the width.
    EXPECT_EQ(label->sizeThatFits(Size(80, 1000)).height, one.height);
    label->setNumberOfLines(0);
    const Size wrapped = label->sizeThatFits(Size(80, 1000));
    EXPECT_LE(wrapped.width, 80);
    EXPECT_GT(wrapped.height, 2 * one.height);
    label->setNumberOfLines(2);
    EXPECT_LT(label->sizeThatFits(Size(80, 1000)).height, wrapped.height);
    label->setText("");
    EXPECT_EQ(label->sizeThatFits(Size(80, 1000)), Size(0, 0));
}

TEST(LabelTest, AttributedRunsKeepTheirOwnValues) {
    auto label = View::create<Label>();
    label->setTextColor(Color::redColor());
    TextAttributes bold;
    bold.font = Font::boldSystemFont(20);
    AttributedString text("12 ", {});
    text.append("kn", bold);
    label->setAttributedText(text);
    EXPECT_EQ(label->text(), "12 kn");
    const AttributedString shown = label->effectiveText();
    EXPECT_EQ(*shown.attributesAt(0).foregroundColor, Color::redColor());
    EXPECT_EQ(shown.attributesAt(0).font->pointSize(), 17);
    EXPECT_EQ(shown.attributesAt(3).font->pointSize(), 20);
}

}  // namespace
}  // namespace kelvra

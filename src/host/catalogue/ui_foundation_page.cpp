/*
 * Builds one static page of samples, stacked from top to bottom at fixed coordinates. The entry
 * function makes the root view and a running y, then passes both to one function per section; a
 * section puts its title at y, adds its views and moves y past them, so the order of the calls is
 * the order on the page. Small helpers make the labels, image views, captions and buttons that the
 * sections place, and two view subclasses paint the curves and moons. The requested size sets the
 * root's frame alone: the sections don't reflow to it.
 */
#include "host/catalogue/ui_foundation_page.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/button_images.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/styles/images.h"
#include "app/ui_foundation/standard_buttons.h"
#include "app/ui_foundation/view_borders.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {
namespace {

// The literal width 343 used below is a 375-point page less this margin on both sides (375 − 2 ×
// 16), and several right-hand samples are placed to end at 359. A change here needs matching
// changes in those literals.
constexpr double kMargin = 16;
const Color kInk = Color::fromHex(0x1B2A3A);
const Color kMuted = Color::fromHex(0x6B7B8C);
const Color kFoundationAccent = Color::fromHex(0x2F80ED);
const Color kPage = Color::fromHex(0xEEF2F6);

std::shared_ptr<Label> label(const std::string& text, const std::optional<Font>& font, const Color& color,
                             const Rect& frame) {
    auto l = View::create<Label>(frame);
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    l->setAttributedText(KLVAttributedString(text, attributes));
    l->setNumberOfLines(1);
    return l;
}

// A section title across the page; returns the y below it.
double section(View& page, const std::string& title, double y) {
    page.addSubview(label(title, ztmSemiboldFontOfSize(13), kMuted, Rect(kMargin, y, 343, 18)));
    return y + 22;
}

// Centre mode keeps the image at its own size instead of stretching it: a 28 × 28 swatch in a 40 ×
// 40 frame has 6 points free on each side.
std::shared_ptr<ImageView> imageView(const std::optional<Image>& image, const Rect& frame) {
    auto v = View::create<ImageView>(image);
    v->setFrame(frame);
    v->setContentMode(View::ContentMode::Center);
    return v;
}

// A small caption under a sample.
void caption(View& page, const std::string& text, double x, double y, double width) {
    auto l = label(text, ztmFontOfSize(10), kMuted, Rect(x, y, width, 14));
    l->setTextAlignment(TextAlignment::Center);
    page.addSubview(l);
}

// A square image with four coloured quadrants and a transparent corner, for the image operations.
Image quadrants() {
    return renderImage(Size(32, 32), 0, false, [](GraphicsContext& c) {
        c.setFillColor(Color::systemRedColor());
        c.fillRect(Rect(0, 0, 16, 16));
        c.setFillColor(Color::systemGreenColor());
        c.fillRect(Rect(16, 0, 16, 16));
        c.setFillColor(Color::systemBlueColor());
        c.fillRect(Rect(0, 16, 16, 16));
        c.setFillColor(Color::systemOrangeColor());
        c.fillEllipse(Rect(18, 18, 12, 12));
    });
}

// Draws the three timing curves of custom animations as graphs.
class CurvesView : public View {
public:
    using View::View;
    void drawRect(const Rect&) override {
        GraphicsContext* c = currentGraphicsContext();
        if (!c) return;
        // The inset leaves room for the strokes inside the view: in the 120 × 96 view used below,
        // the graph is 108 × 84 with its corner at (6, 6).
        const Rect b = bounds().insetBy(6, 6);
        c->setStrokeColor(Color::fromHex(0xD5DCE3));
        c->setLineWidth(1);
        c->strokeRect(b);
        const struct {
            TimingCurve curve;
            Color color;
        } curves[] = {{klv_standardTimingFunction(), kFoundationAccent},
                      {klv_decelerateTimingFunction(), Color::systemGreenColor()},
                      {klv_accelerateTimingFunction(), Color::systemOrangeColor()}};
        c->setLineWidth(2);
        for (const auto& entry : curves) {
            Path path;
            for (int i = 0; i <= 40; ++i) {
                const double x = i / 40.0;
                // y grows downwards, so progress is subtracted from the bottom edge: a progress of
                // 0.5 in the 84-high graph lands at 90 − 42 = 48.
                const Point p(b.minX() + x * b.width(), b.maxY() - entry.curve.progress(x, 1) * b.height());
                i == 0 ? path.moveTo(p) : path.lineTo(p);
            }
            c->setStrokeColor(entry.color);
            c->strokePath(path);
        }
    }
};

// The lit part of a moon drawn with elliptic arcs, as the forecast table's moon row does: the
// right half of the disc, then back from the top to the bottom along an ellipse whose width is
// |phase| of the disc's, left of the centre for a gibbous moon (phase > 0), right of it for a
// crescent (phase < 0).
class MoonView : public View {
public:
    // Not opaque, because drawRect paints nothing outside the disc and the page has to show
    // through at the corners. The phase is a fraction of the disc's width, so it is meant to lie
    // between −1 and 1.
    MoonView(const Rect& frame, double phase) : View(frame), phase_(phase) { setOpaque(false); }
    void drawRect(const Rect&) override {
        GraphicsContext* c = currentGraphicsContext();
        if (!c) return;
        constexpr double pi = std::numbers::pi;
        const Rect disc = bounds().insetBy(4, 4);
        c->setFillColor(Color::fromHex(0x27465A));
        c->fillEllipse(disc);
        Path lit = klv_bezierPathWithOvalInRect(disc, -pi / 2, pi / 2);
        // In a 38-wide view the disc is 30 wide. Phase 0.55 gives an inner ellipse 16.5 wide,
        // phase 1 the whole disc, and phase 0 a width of 0, which flattens the edge into the
        // straight line of a half moon.
        const double w = disc.width() * std::abs(phase_);
        const Rect inner(disc.midX() - w / 2, disc.minY(), w, disc.height());
        // The lit arc stops at the angle π/2, so the return edge has to start from that end or the
        // outline would cross itself. For phases from 0 up, the arc from π/2 to 3π/2 already does.
        // Negative phases use the same angles as the lit arc and therefore need the reversal
        // below.
        const Path edge = phase_ >= 0 ? klv_bezierPathWithOvalInRect(inner, pi / 2, 3 * pi / 2)
                                      : klv_bezierPathWithOvalInRect(inner, -pi / 2, pi / 2);
        std::vector<Point> back;
        // Takes the first point of each path element, so the edge is rebuilt from straight
        // segments. Adding them with lineTo continues the lit outline instead of starting a second
        // figure.
        for (const auto& e : edge.elements()) back.push_back(e.points[0]);
        // The crescent's edge runs bottom to top; take it top to bottom.
        if (phase_ < 0) std::reverse(back.begin(), back.end());
        for (Point p : back) lit.lineTo(p);
        lit.close();
        c->setFillColor(Color::fromHex(0xF6E27F));
        c->fillPath(lit);
    }

private:
    double phase_;
};

void addFonts(View& page, double& y) {
    y = section(page, "Fonts", y);
    const struct {
        const char* text;
        std::optional<Font> font;
    } rows[] = {
        {"Regular 16 — Wind 18 kn, gusts 25", ztmFontOfSize(16)},
        {"Medium 16 — Wind 18 kn, gusts 25", ztmMediumFontOfSize(16)},
        {"Semibold 16 — Wind 18 kn, gusts 25", ztmSemiboldFontOfSize(16)},
        {"Bold 16 — Wind 18 kn, gusts 25", ztmBoldFontOfSize(16)},
        {"Number 18 — 0123456789 12.5 −3°", ztmNumberFontOfSize(18)},
        {"Number bold 18 — 0123456789 12.5 −3°", ztmNumberBoldFontOfSize(18)},
    };
    for (const auto& row : rows) {
        page.addSubview(label(row.text, row.font, kInk, Rect(kMargin, y, 343, 21)));
        y += 21;
    }
    y += 8;
}

void addImages(View& page, double& y) {
    y = section(page, "Colour swatches, tinted icons, image operations", y);
    const double size = 40, gap = 44;
    double x = kMargin;
    // Captures x and y by reference: a call uses the current x and then moves it one step on, so a
    // skipped sample leaves no hole. Tiles of 40 at a step of 44 leave 4 between them, and the
    // captions, widened by 2 on both sides, meet without overlapping.
    auto sample = [&](const std::optional<Image>& image, const std::string& text) {
        auto tile = View::create(Rect(x, y, size, size));
        tile->setBackgroundColor(Color::whiteColor());
        tile->layer().setCornerRadius(6);
        page.addSubview(tile);
        page.addSubview(imageView(image, Rect(x, y, size, size)));
        caption(page, text, x - 2, y + size + 2, size + 4);
        x += gap;
    };
    sample(imageWithColor(kFoundationAccent, Size(28, 28)), "swatch");
    sample(imageNamed("cmn_close", kFoundationAccent), "tint");
    sample(imageNamed("3dots", Color::systemOrangeColor()), "tint");
    // klv_tinted is given an actual image, while the lambda accepts an optional one, so the lookup
    // is checked first and the sample is left out when it finds nothing.
    if (auto gear = Image::named("gear")) sample(klv_tinted(*gear, Color::systemGreenColor()), "src-in");
    const Image q = quadrants();
    sample(q, "image");
    // Scaling after the turn brings the sample to 32 × 32 whatever size the rotated image has, so
    // it fits its tile.
    sample(rotatedImageByRadian(q, std::numbers::pi / 4).scaledToSize(Size(32, 32)), "rotate");
    sample(crop(q, Rect(0, 0, 16, 32)), "crop");
    sample(imageByApplyingAlpha(q, 0.35), "alpha");
    y += size + 22;
}

void addBorders(View& page, double& y) {
    y = section(page, "Borders: hierarchy outline by depth, plain border", y);
    auto root = View::create(Rect(kMargin, y, 200, 74));
    root->setBackgroundColor(Color::whiteColor());
    View* parent = root.get();
    // Each level is 24 narrower and 16 shorter than its parent: 200 × 74 leads to 176 × 58, 152 ×
    // 42, 128 × 26 and 104 × 10. A fifth child would get a height of −6. The raw parent pointer
    // relies on the view tree keeping the child alive once the local shared pointer is gone.
    for (int depth = 1; depth < 5; ++depth) {
        auto child = View::create(Rect(8, 8, parent->bounds().width() - 24, parent->bounds().height() - 16));
        parent->addSubview(child);
        parent = child.get();
    }
    klv_showHierarchy(*root);
    page.addSubview(root);
    auto plain = View::create(Rect(kMargin + 216, y, 127, 74));
    plain->setBackgroundColor(Color::whiteColor());
    showBorderWithColor(*plain, kFoundationAccent, 2);
    auto inside = label("2 pt border", ztmMediumFontOfSize(13), kInk, Rect(0, 0, 80, 16));
    inside->setFrame(KLVRectCenteredInRect(plain->bounds(), Size(80, 16)));
    inside->setTextAlignment(TextAlignment::Center);
    plain->addSubview(inside);
    page.addSubview(plain);
    y += 74 + 12;
}

void addGradients(View& page, double& y) {
    y = section(page, "Gradient view, fading container", y);
    auto gradientView = View::create<KLVGradientView>(Rect(kMargin, y, 160, 64));
    gradientView->setBackgroundColor(Color::fromHex(0x7FB2E5));
    gradientView->layer().setCornerRadius(8);
    gradientView->setClipsToBounds(true);
    // Both stops have the same colour and differ in opacity alone, so the blue background shows
    // through without a shift of hue from the gradient itself.
    gradientView->gradient()->setColors({Color::fromHex(0x0E1C26, 0.9), Color::fromHex(0x0E1C26, 0)});
    gradientView->gradient()->setLocations({0, 1});
    page.addSubview(gradientView);
    gradientView->addSubview(label("Dark top gradient", ztmMediumFontOfSize(12), Color::whiteColor(), Rect(8, 42, 150, 16)));

    auto fade = View::create<KLVGradientOpacityContainerView>(Rect(kMargin + 176, y, 167, 64));
    fade->setSide(KLVGradientSide::Left | KLVGradientSide::Right);
    fade->setGradientWidth(30);
    const Color strip[] = {Color::systemRedColor(), Color::systemOrangeColor(), Color::systemYellowColor(),
                           Color::systemGreenColor(), kFoundationAccent};
    for (int i = 0; i < 5; ++i) {
        // Five steps of 33.4 fill the 167-wide container, with 2.4 left after a 31-wide block. The
        // fades of 30 on both sides leave 107 in the middle untouched.
        auto block = View::create(Rect(i * 33.4, 8, 31, 48));
        block->setBackgroundColor(strip[i]);
        block->layer().setCornerRadius(4);
        fade->addSubview(block);
    }
    page.addSubview(fade);
    y += 64 + 12;
}

void addCellBackgrounds(View& page, double& y) {
    y = section(page, "Cell backgrounds joined into one rounded block", y);
    const struct {
        std::uint64_t corners;
        const char* text;
    } cells[] = {{RectCorner::TopLeft | RectCorner::TopRight, "First cell: top corners"},
                 {0, "Middle cell: square"},
                 {RectCorner::BottomLeft | RectCorner::BottomRight, "Last cell: bottom corners"}};
    for (const auto& cell : cells) {
        auto background = View::create<KLVBackgroundContentView>(Rect(kMargin, y, 343, 32));
        background->setBackgroundColor(Color::whiteColor());
        background->setCornerRadius(12);
        // The radius is the same for the three cells; the corner bits choose where it applies, and
        // 0 leaves the cell square.
        background->setCornerType(cell.corners);
        background->addSubview(label(cell.text, ztmFontOfSize(14), kInk, Rect(12, 8, 300, 18)));
        page.addSubview(background);
        // A step of 33 for a height of 32 lets one point of the page show between the cells as a
        // separator.
        y += 33;
    }
    auto single = View::create<KLVBackgroundContentView>(Rect(kMargin, y + 6, 343, 32));
    single->setBackgroundColor(kFoundationAccent);
    single->setCornerRadius(12);
    single->setCornerType(RectCorner::All);
    single->addSubview(label("A lone cell: all corners", ztmMediumFontOfSize(14), Color::whiteColor(), Rect(12, 8, 300, 18)));
    page.addSubview(single);
    y += 32 + 18;
}

void addCurvesAndArcs(View& page, double& y) {
    y = section(page, "Timing curves, elliptic arcs, button state backgrounds", y);
    auto curves = View::create<CurvesView>(Rect(kMargin, y, 120, 96));
    curves->setBackgroundColor(Color::whiteColor());
    page.addSubview(curves);
    double x = kMargin + 132;
    // The phases give a full disc, a gibbous, a half and a crescent moon, which covers both
    // branches of the drawing. The moons, 38 wide at a step of 40, span 148 to 306, clear of the
    // button images at 316.
    for (double phase : {1.0, 0.55, 0.0, -0.6}) {
        page.addSubview(View::create<MoonView>(Rect(x, y + 14, 38, 38), phase));
        x += 40;
    }
    caption(page, "moon phases from elliptic arcs", kMargin + 128, y + 58, 164);
    auto normal = imageView(buttonBackgroundImage(kFoundationAccent, Size(40, 28)), Rect(kMargin + 300, y + 8, 43, 28));
    auto pressed = imageView(buttonBackgroundImage(Color::fromHex(0x1B5FB8), Size(40, 28)), Rect(kMargin + 300, y + 42, 43, 28));
    page.addSubview(normal);
    page.addSubview(pressed);
    caption(page, "states", kMargin + 296, y + 74, 50);
    y += 96 + 12;
}

// Places a factory button at (x, y), keeping the size it made for itself unless one is given.
template <class B>
B place(View& parent, B button, double x, double y, std::optional<Size> size = std::nullopt) {
    // The button's own size is read from its frame, so without an explicit size it must be sized
    // before it gets here. Whatever origin it had is dropped. Returning the button lets the caller
    // set a state or title in the same statement.
    button->setFrame(Rect(Point(x, y), size ? *size : button->frame().size));
    parent.addSubview(button);
    return button;
}

void addButtons(View& page, double& y) {
    y = section(page, "Standard buttons, normal and pressed", y);
    // Bordered standard buttons on the page.
    place(page, sbStandardButtonWithTitle("Standard"), kMargin, y);
    place(page, sbStandardButtonWithTitle("Pressed"), kMargin + 96, y)->setHighlighted(true);
    place(page, sbBlueBorderButtonWithTitle("Blue border"), kMargin + 186, y);
    place(page, sbBlueBorderButtonWithTitle("On"), kMargin + 297, y)->setSelected(true);
    y += 46;

    // White-bordered buttons and a titled icon on a dark strip.
    auto strip = View::create(Rect(kMargin, y, 343, 44));
    strip->setBackgroundColor(Color::fromHex(0x27465A));
    strip->layer().setCornerRadius(6);
    page.addSubview(strip);
    // The strip is the parent here, so the coordinates count from its corner, not the page's.
    place(*strip, sbWhiteBorderButtonWithTitle("White border"), 10, 8);
    place(*strip, sbWhiteBorderButtonWithTitle("Pressed"), 100, 8)->setHighlighted(true);
    // The icon is optional: when the lookup fails the button gets no image, otherwise the image is
    // tinted white for the dark strip.
    const auto share = Image::named("copy_icon");
    place(*strip, sbButtonWithTitle("Copy link", share ? std::optional<Image>(share->tinted(Color::whiteColor()))
                                                       : std::nullopt, std::nullopt), 170, 6);
    place(*strip, sbButtonWithTitle("No icon", std::nullopt, std::nullopt), 268, 6);
    y += 52;

    // Plain-coloured buttons of the feed, the tutorial and the grey button.
    place(page, sbButtonForFeedWithFontSize(ztmMediumFontOfSize(14)), kMargin, y, Size(80, 32))->setTitle("Feed", ControlState::Normal);
    auto feedOn = place(page, sbButtonForFeedWithFontSize(ztmMediumFontOfSize(14)), kMargin + 86, y, Size(80, 32));
    feedOn->setTitle("Selected", ControlState::Normal);
    feedOn->setSelected(true);
    place(page, sbBlueButtonWithFontSize(ztmMediumFontOfSize(14)), kMargin + 172, y, Size(80, 32))->setTitle("Blue", ControlState::Normal);
    // place overwrites the zero origin of this frame and keeps its 85 × 32 size; 274 + 85 ends at
    // the right margin, 359.
    place(page, sbTutorialButtonWithFrame(Rect(0, 0, 85, 32)), kMargin + 258, y)->setTitle("TUTORIAL", ControlState::Normal);
    y += 38;

    // The settings row, full width.
    auto settings = place(page, sbSettingsButtonWithFrame(Rect(0, 0, 343, 44)), kMargin, y);
    settings->setTitle("Settings", ControlState::Normal);
    settings->setTitleEdgeInsets(EdgeInsets(0, 10, 0, 0));
    settings->setContentEdgeInsets(EdgeInsets(0, 12, 0, 0));
    y += 50;

    // Social sign-in and invite buttons.
    place(page, sbFacebookButtonWithWidth(343), kMargin, y);
    y += 54;
    place(page, sbVkontakteInviteButtonWithWidth(343), kMargin, y);
    y += 54;

    // Image-only buttons, state colours, a style applied, an image stacked above its title.
    double x = kMargin;
    for (auto button : {sbThreeDotsButton(), sbGearButton(), sbSelectButton()}) {
        place(page, button, x, y + 10);
        x += 32;
    }
    auto colours = place(page, Button::withType(Button::Type::Custom), kMargin + 100, y + 8, Size(76, 32));
    colours->setTitle("Colours", ControlState::Normal);
    colours->titleLabel().setFont(*ztmMediumFontOfSize(13));
    setBackgroundColor(*colours, kFoundationAccent, ControlState::Normal);
    setBackgroundColor(*colours, Color::fromHex(0x1B5FB8), ControlState::Highlighted);
    auto styled = place(page, Button::withType(Button::Type::Custom), kMargin + 184, y + 8);
    styled->setTitle("Styled", ControlState::Normal);
    styled->setImage(imageNamed("map_tag_filled", std::nullopt), ControlState::Normal);
    klv_applyStyle(*styled, EdgeInsets(4, 8, 4, 10), ztmSemiboldFontOfSize(13), Color::fromHex(0x27465A),
                   buttonBackgroundImage(Color::fromHex(0xF6E27F), Size(10, 10)));
    // Fitting has to wait until the title, image, insets and font are set, since they decide the
    // size. place ran earlier, on the still empty button, and was needed for the position.
    styled->sizeToFit();
    auto activity = Button::withType(Button::Type::Custom);
    activity->setTitle("Activity", ControlState::Normal);
    activity->titleLabel().setFont(*ztmFontOfSize(11));
    activity->setTitleColor(kInk, ControlState::Normal);
    activity->setImage(imageNamed("gear", kFoundationAccent), ControlState::Normal);
    // Unlike the styled button, this one is sized first and placed afterwards, because place takes
    // over the size found in the frame. The title, its font and the image must be set before the
    // adjustment.
    adjustSizeForActivity(*activity);
    place(page, activity, kMargin + 286, y);
    caption(page, "image buttons", kMargin - 4, y + 40, 100);
    caption(page, "state colours", kMargin + 94, y + 44, 88);
    caption(page, "style applied", kMargin + 180, y + 44, 88);
    caption(page, "image above", kMargin + 272, y + 44, 74);
    y += 62;
}

}  // namespace

// The heading takes y from 14 to 50, and the sections carry on from there: the fonts end at 206,
// the images at 290, the borders at 398. Swapping calls is enough to reorder the page, since no
// section depends on where another one lies.
std::shared_ptr<View> uiFoundationCataloguePage(Size size) {
    auto page = View::create(Rect(Point(), size));
    page->setBackgroundColor(kPage);
    double y = 14;
    page->addSubview(label("UI foundation", ztmBoldFontOfSize(24), kInk, Rect(kMargin, y, 343, 30)));
    y += 36;
    addFonts(*page, y);
    addImages(*page, y);
    addBorders(*page, y);
    addGradients(*page, y);
    addCellBackgrounds(*page, y);
    addCurvesAndArcs(*page, y);
    addButtons(*page, y);
    // Runs pending layout now, so a caller can draw the tree straight away.
    page->layoutIfNeeded();
    return page;
}

}  // namespace kelvra

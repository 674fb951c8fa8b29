// Draws a test screen of views headless and writes it as a PNG for people to look at:
// <build>/screens/views.png (see tests/support/screens.h). Checks a few pixels on the way.

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include "screens.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace kelvra {
namespace {

std::shared_ptr<Label> makeLabel(const std::string& text, double size, const Color& color) {
    auto label = View::create<Label>();
    label->setText(text);
    label->setFont(Font::systemFont(size, FontWeight::Semibold));
    label->setTextColor(color);
    return label;
}

std::shared_ptr<Window> testScreen() {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    window->setBackgroundColor(Color::fromHex(0xEEF2F6));

    // A card with rounded corners, a shadow and a title.
    auto card = View::create(Rect(16, 60, 343, 120));
    card->setBackgroundColor(Color::whiteColor());
    card->layer().setCornerRadius(12);
    card->layer().setShadowOpacity(0.25);
    card->layer().setShadowOffset(Size(0, 4));
    card->layer().setShadowRadius(8);
    window->addSubview(card);
    auto title = makeLabel("Wind 18 kn, gusts 25", 20, Color::fromHex(0x1B2A3A));
    title->setFrame(Rect(16, 16, 311, 28));
    card->addSubview(title);
    auto body = makeLabel("Northwest, turning west in the afternoon; waves of one metre near the shore.", 14,
                          Color::fromHex(0x52606D));
    body->setNumberOfLines(0);
    body->setFrame(Rect(16, 48, 311, 56));
    card->addSubview(body);

    // Only the top corners rounded, with a border; a shadow shaped by a path.
    auto tab = View::create(Rect(16, 200, 160, 80));
    tab->setBackgroundColor(Color::systemBlueColor());
    tab->layer().setCornerRadius(16);
    tab->layer().setMaskedCorners(RectCorner::TopLeft | RectCorner::TopRight);
    tab->layer().setBorderWidth(3);
    tab->layer().setBorderColor(Color::fromHex(0x0B3D91));
    window->addSubview(tab);
    auto pill = View::create(Rect(199, 200, 160, 80));
    pill->setBackgroundColor(Color::systemOrangeColor());
    pill->layer().setCornerRadius(40);
    pill->layer().setShadowOpacity(0.6);
    pill->layer().setShadowRadius(6);
    pill->layer().setShadowOffset(Size(0, 6));
    pill->layer().setShadowPath(Path::roundedRect(Rect(0, 0, 160, 80), 40));
    window->addSubview(pill);

    // Clipping a subview to rounded bounds, and half transparency of a group.
    auto clip = View::create(Rect(16, 300, 160, 100));
    clip->setBackgroundColor(Color::systemGreenColor());
    clip->layer().setCornerRadius(24);
    clip->setClipsToBounds(true);
    auto overflow = View::create(Rect(100, 50, 100, 100));
    overflow->setBackgroundColor(Color::systemRedColor());
    clip->addSubview(overflow);
    window->addSubview(clip);
    auto group = View::create(Rect(199, 300, 160, 100));
    group->setAlpha(0.5);
    auto g1 = View::create(Rect(0, 0, 100, 100));
    g1->setBackgroundColor(Color::blueColor());
    auto g2 = View::create(Rect(60, 0, 100, 100));
    g2->setBackgroundColor(Color::redColor());
    group->addSubview(g1);
    group->addSubview(g2);
    window->addSubview(group);

    // A gradient mask and a mask by the glyphs of a label.
    auto faded = View::create(Rect(16, 420, 160, 100));
    faded->setBackgroundColor(Color::fromHex(0x6A1B9A));
    faded->layer().setMask(LayerMask::linearGradient({{Color::blackColor(), Color::clearColor()}, {}}, Point(0, 0.5),
                                                     Point(1, 0.5)));
    window->addSubview(faded);
    auto glyphs = View::create(Rect(199, 420, 160, 100));
    glyphs->setBackgroundColor(Color::systemRedColor());
    auto maskLabel = makeLabel("KNOTS", 44, Color::blackColor());
    maskLabel->setFont(Font::boldSystemFont(44));
    maskLabel->setTextAlignment(TextAlignment::Center);
    maskLabel->setFrame(Rect(0, 0, 160, 100));
    glyphs->layer().setMask(LayerMask::ofView(maskLabel));
    window->addSubview(glyphs);

    // A rotated, scaled view with a label; z-position lifting a view above a later sibling.
    auto rotated = View::create(Rect(40, 560, 120, 60));
    rotated->setBackgroundColor(Color::fromHex(0x00897B));
    rotated->layer().setCornerRadius(8);
    rotated->setTransform(AffineTransform::rotation(-std::numbers::pi / 12).scaledBy(1.2, 1.2));
    auto rotatedLabel = makeLabel("12°", 28, Color::whiteColor());
    rotatedLabel->setTextAlignment(TextAlignment::Center);
    rotatedLabel->setFrame(Rect(0, 0, 120, 60));
    rotated->addSubview(rotatedLabel);
    window->addSubview(rotated);
    auto above = View::create(Rect(220, 550, 80, 80));
    above->setBackgroundColor(Color::systemYellowColor());
    above->layer().setZPosition(1);
    above->layer().setBorderWidth(2);
    window->addSubview(above);
    auto below = View::create(Rect(260, 590, 80, 80));
    below->setBackgroundColor(Color::fromHex(0x37474F));
    window->addSubview(below);

    // An image view fitting an image by its aspect ratio.
    auto image = View::create<ImageView>(Image::withColor(Color::systemBlueColor(), Size(40, 20), 2));
    image->setFrame(Rect(16, 700, 120, 80));
    image->setContentMode(View::ContentMode::ScaleAspectFit);
    image->setBackgroundColor(Color::whiteColor());
    window->addSubview(image);
    auto hidden = View::create(Rect(200, 700, 100, 80));
    hidden->setBackgroundColor(Color::blackColor());
    hidden->setHidden(true);
    window->addSubview(hidden);
    return window;
}

TEST(RenderTest, WritesTheTestScreen) {
    auto window = testScreen();
    const Image screen = window->renderImage(2);
    ASSERT_EQ(screen.pixelWidth(), 750);
    ASSERT_EQ(screen.pixelHeight(), 1624);
    auto at = [&](double x, double y) { return *screen.pixelColor(static_cast<int>(x * 2), static_cast<int>(y * 2)); };
    struct Case {
        const char* name;
        Point point;
        Color expected;
    } cases[] = {
        {"card body", {100, 150}, Color::whiteColor()},
        {"card's rounded corner shows the shadow-free background", {16.5, 60.5}, Color::fromHex(0xEEF2F6)},
        {"square bottom corner of the tab", {18, 278}, Color::fromHex(0x0B3D91)},
        {"clipped overflow stays inside", {180, 380}, Color::fromHex(0xEEF2F6)},
        {"overflow inside the clip", {150, 380}, Color::systemRedColor()},
        {"hidden view not drawn", {250, 740}, Color::fromHex(0xEEF2F6)},
        {"z-position above the later sibling", {290, 620}, Color::systemYellowColor()},
        {"aspect fit leaves bands", {76, 705}, Color::whiteColor()},
        {"aspect fit image", {76, 740}, Color::systemBlueColor()},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(at(c.point.x, c.point.y).nearlyEquals(c.expected, 3.0 / 255)) << c.name << ": " << at(c.point.x, c.point.y);
    }
    // The half-transparent group composites as one: where its views overlap only the top one shows.
    const Color overlap = at(280, 350);
    const Color redOnly = at(340, 350);
    EXPECT_TRUE(overlap.nearlyEquals(redOnly, 3.0 / 255)) << overlap << " " << redOnly;
    // Soft shadows: darker just below the card and the pill, fading further out.
    const Color background = Color::fromHex(0xEEF2F6);
    EXPECT_LT(at(187, 182).red, background.red - 0.03);
    EXPECT_LT(at(187, 182).red, at(187, 190).red);
    EXPECT_LT(at(279, 283).red, background.red - 0.1);
    EXPECT_LT(at(279, 283).red, at(279, 290).red);
    // The gradient mask fades to the right.
    EXPECT_GT(std::abs(at(20, 470).red - Color::fromHex(0xEEF2F6).red), 0.2);
    EXPECT_TRUE(at(174, 470).nearlyEquals(Color::fromHex(0xEEF2F6), 0.05));

    EXPECT_TRUE(::kelvra::testing::saveScreen("views.png", screen.pngData()));
}

}  // namespace
}  // namespace kelvra

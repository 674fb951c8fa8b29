// Standard buttons: state backgrounds from colours, button styles, the image stacked above the
// title, the factory buttons, and the walk over all items of a collection view.

#include "app/styles/button_style.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/standard_buttons.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/foundation/localized_strings.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace kelvra {
namespace {

// Builds buttons through the app's helpers and factories and reads back their frames, insets,
// fonts, colours and images, rendering one to pixels to check that its state colour fills it.
// Expected frames are not fixed numbers: they are the measured size of the title plus the padding
// of each factory. The fixtures set the global screen scale before each button test, and the
// social one also installs a small string table that it takes out afterwards. The last test needs
// no button: it changes the counts of a data source between walks over a collection view.
constexpr unsigned kNormal = ControlState::Normal;
constexpr unsigned kHighlighted = ControlState::Highlighted;
constexpr unsigned kSelected = ControlState::Selected;

// Measures with no limit on width or height, so the text does not wrap for lack of room. Expected
// frames are compared to within 1e-9, so this has to use the same font as the factory under test.
Size oneLine(const std::string& text, const std::optional<Font>& font) {
    TextAttributes attributes;
    attributes.font = font;
    return measureText(AttributedString(text, attributes), Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
}

::testing::AssertionResult colorNear(const std::optional<Color>& actual, const Color& expected) {
    // Reading a pixel gives an optional, so a missing colour is reported as a failure instead of
    // being dereferenced.
    if (!actual) return ::testing::AssertionFailure() << "no colour";
    // Takes the largest difference of the four channels, alpha included, not their sum.
    const double d = std::max({std::abs(actual->red - expected.red), std::abs(actual->green - expected.green),
                               std::abs(actual->blue - expected.blue), std::abs(actual->alpha - expected.alpha)});
    // With channels in steps of 1/255, a colour two steps off still passes and one three steps off
    // fails.
    if (d > 2.5 / 255) {
        return ::testing::AssertionFailure() << "(" << actual->red << ", " << actual->green << ", " << actual->blue
                                             << ", " << actual->alpha << ")";
    }
    return ::testing::AssertionSuccess();
}

class StandardButtonsTest : public ::testing::Test {
protected:
    // The screen scale is global, so it is set before each test instead of depending on which test
    // ran earlier.
    void SetUp() override { graphics::setScreenScale(2); }
};

TEST_F(StandardButtonsTest, BackgroundColourPerState) {
    auto button = Button::withType(Button::Type::Custom);
    setBackgroundColor(*button, Color::fromHex(0x2F80ED), kNormal);
    auto normal = button->backgroundImageForState(kNormal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->size(), Size(10, 10)) << "a button not laid out yet still gets an image";
    // The colour image has scale 1 even though the screen scale is 2, so its size in points is
    // also its size in pixels.
    EXPECT_EQ(normal->scale(), 1);

    // The image takes its size from the frame at the time of the call. The frame therefore has to
    // come before the next line, which then gives 80 by 30 instead of the 10 by 10 above. A size
    // passed explicitly, as for the selected state, wins over the frame.
    button->setFrame(Rect(20, 30, 80, 30));
    setBackgroundColor(*button, Color::redColor(), kHighlighted);
    setBackgroundColor(*button, Color::greenColor(), Size(4, 6), kSelected);
    ASSERT_TRUE(button->backgroundImageForState(kHighlighted));
    EXPECT_EQ(button->backgroundImageForState(kHighlighted)->size(), Size(80, 30));
    EXPECT_EQ(button->backgroundImageForState(kSelected)->size(), Size(4, 6));

    // The button shows the colour of its state over its whole bounds.
    button->setHighlighted(true);
    button->layoutIfNeeded();
    // Rendered at scale 1, the button is 80 by 30 pixels, so (1, 1) and (78, 28) each lie one
    // pixel in from opposite corners. An image left at a smaller size would miss the second one.
    const Image shown = renderViewToImage(*button, 1);
    EXPECT_TRUE(colorNear(shown.pixelColor(1, 1), Color::redColor()));
    EXPECT_TRUE(colorNear(shown.pixelColor(78, 28), Color::redColor()));
}

TEST_F(StandardButtonsTest, ApplyStyleSetsInsetsFontTintAndBackground) {
    auto button = Button::withType(Button::Type::Custom);
    button->setTitle("Map", kNormal);
    KLVButtonStyle style;
    style.contentEdgeInsets = EdgeInsets(4, 10, 4, 10);
    style.font = ztmMediumFontOfSize(13);
    style.tintColor = makeColor(Color::fromHex(0xF6E27F));
    style.bgImage = Image::withColor(Color::blackColor(), Size(2, 2), 1);
    klv_applyStyle(*button, style);
    EXPECT_EQ(button->contentEdgeInsets(), style.contentEdgeInsets);
    EXPECT_EQ(button->titleLabel().font(), *style.font);
    // The single tint of the style has to reach three places: the normal title colour, the image
    // view and the button itself.
    EXPECT_EQ(button->titleColorForState(kNormal), *style.tintColor);
    EXPECT_EQ(button->imageView().tintColor(), *style.tintColor);
    EXPECT_EQ(button->tintColor(), *style.tintColor);
    ASSERT_TRUE(button->backgroundImageForState(kNormal));
    EXPECT_TRUE(button->backgroundImageForState(kNormal)->isSameImage(*style.bgImage));

    // A style without a background image clears the normal one; no tint returns to the defaults.
    klv_applyStyle(*button, KLVButtonStyle());
    EXPECT_FALSE(button->backgroundImageForState(kNormal));
    EXPECT_EQ(button->titleColorForState(kNormal), Color::whiteColor());
    // Unset insets and font are reset too, to zero and to the system font at 17, so a button that
    // is styled again keeps nothing of its earlier style.
    EXPECT_EQ(button->contentEdgeInsets(), EdgeInsets());
    EXPECT_EQ(button->titleLabel().font(), Font::systemFont(17));
}

TEST_F(StandardButtonsTest, AdjustSizeForActivityStacksTheImageAboveTheTitle) {
    auto button = Button::withType(Button::Type::Custom);
    // The font has to be set before the adjustment, because the insets are worked out from the
    // size of the title in it.
    button->titleLabel().setFont(*ztmFontOfSize(12));
    button->setTitle("Sailing", kNormal);
    button->setImage(Image::withColor(Color::redColor(), Size(24, 20)), kNormal);
    adjustSizeForActivity(*button);

    const Size text = oneLine("Sailing", ztmFontOfSize(12));
    // The image is 24 by 20. The title moves left by the image width, 24, and down by the image
    // height plus a gap of 8, which makes 28.
    EXPECT_EQ(button->titleEdgeInsets(), EdgeInsets(0, -24, -28, 0));
    // The opposite move for the image: up by the text height plus the same gap of 8, and right by
    // the text width.
    EXPECT_EQ(button->imageEdgeInsets(), EdgeInsets(-(text.height + 8), 0, 0, -text.width));
    // Half the difference between the two heights is added above and below. A text 14 high beside
    // the image of 20 would give 3 on each side.
    const double v = std::abs(text.height - 20) / 2;
    EXPECT_EQ(button->contentEdgeInsets(), EdgeInsets(v, 0, v, 0));
    // Sized to fit before the insets: image and title side by side.
    EXPECT_NEAR(button->frame().width(), 24 + text.width, 1);

    // Laid out, the image sits above the title and both share the button's centre line.
    button->setFrame(Rect(0, 0, 90, 70));
    button->layoutIfNeeded();
    const Rect image = button->imageView().frame();
    const Rect title = button->titleLabel().frame();
    // Half a point of overlap is allowed for rounding in the layout.
    EXPECT_LE(image.maxY(), title.minY() + 0.5) << image << " " << title;
    EXPECT_NEAR(image.midX(), 45, 1) << image;
    EXPECT_NEAR(title.midX(), 45, 1) << title;
}

TEST_F(StandardButtonsTest, FactoryButtons) {
    const Color black = Color::blackColor(), blue = Color::blueColor(), white = Color::whiteColor();
    const Color grey = Color::lightGrayColor();
    const std::string title = "Forecast";
    const Size t14 = oneLine(title, ztmFontOfSize(14)), t12 = oneLine(title, ztmFontOfSize(12));
    const Rect frame(10, 20, 200, 44);
    // Read from an untouched custom button: the factories that take only a frame and set no font
    // are expected to keep this default.
    const Font systemFont = Button::withType(Button::Type::Custom)->titleLabel().font();
    const EdgeInsets caps(6, 5, 6, 5);
    const struct {
        const char* name;
        std::shared_ptr<Button> button;
        // Buttons made from a font alone start at 1 by 1. Those made from a title get the text
        // size plus padding: 20 each way for the standard and blue border ones, but 10 across and
        // 12 down for the white border one.
        Size size;
        Font font;
        // Empty for the factories that paint their background with images, which must then set no
        // background colour.
        std::optional<Color> background;
        // One active colour serves both the highlighted and the selected state.
        Color normal, active;
        bool backgroundImages;  // stretchable images for normal and for the active states
    } cases[] = {
        {"feed", sbButtonForFeedWithFontSize(ztmFontOfSize(15)), Size(1, 1), *ztmFontOfSize(15), white, black, blue, false},
        {"blue", sbBlueButtonWithFontSize(ztmBoldFontOfSize(11)), Size(1, 1), *ztmBoldFontOfSize(11), blue, grey, grey, false},
        {"gray", sbGrayButtonWithFrame(frame), frame.size, systemFont, white, black, blue, false},
        {"tutorial", sbTutorialButtonWithFrame(frame), frame.size, *ztmBoldFontOfSize(12), white, black, blue, false},
        {"standard", sbStandardButtonWithTitle(title), Size(t14.width + 20, t14.height + 20), *ztmFontOfSize(14),
         std::nullopt, black, blue, true},
        {"standard frame", sbStandardButtonWithFrame(frame), frame.size, systemFont, std::nullopt, black, blue, true},
        {"blue border", sbBlueBorderButtonWithTitle(title), Size(t14.width + 20, t14.height + 20), *ztmFontOfSize(14),
         std::nullopt, blue, white, true},
        {"white border", sbWhiteBorderButtonWithTitle(title), Size(t12.width + 10, t12.height + 12), *ztmFontOfSize(12),
         std::nullopt, white, Color::fromHex(0x7997DA), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Button& b = *c.button;
        EXPECT_EQ(b.buttonType(), Button::Type::Custom);
        EXPECT_NEAR(b.frame().width(), c.size.width, 1e-9);
        EXPECT_NEAR(b.frame().height(), c.size.height, 1e-9);
        EXPECT_EQ(b.titleLabel().font(), c.font);
        EXPECT_EQ(b.backgroundColor(), c.background);
        EXPECT_EQ(b.titleColorForState(kNormal), c.normal);
        EXPECT_EQ(b.titleColorForState(kHighlighted), c.active);
        EXPECT_EQ(b.titleColorForState(kSelected), c.active);
        if (c.backgroundImages) {
            for (unsigned state : {kNormal, kHighlighted, kSelected}) {
                const auto image = b.backgroundImageForState(state);
                // Stops the test here because the lines below dereference the image.
                ASSERT_TRUE(image) << state;
                EXPECT_FALSE(image->isPlaceholder()) << state;
                EXPECT_TRUE(image->isResizable());
                EXPECT_EQ(image->capInsets(), caps);
                EXPECT_EQ(image->resizingMode(), ImageResizingMode::Stretch);
            }
            // The normal and highlighted pictures have to differ, or a press would leave the
            // background unchanged.
            EXPECT_FALSE(b.backgroundImageForState(kNormal)->isSameImage(*b.backgroundImageForState(kHighlighted)));
        } else {
            EXPECT_FALSE(b.backgroundImageForState(kNormal));
        }
    }
    // A missing font is accepted, and the long-title rule is set all the same: the end of the
    // title is cut.
    EXPECT_EQ(sbButtonForFeedWithFontSize(std::nullopt)->titleLabel().lineBreakMode(), LineBreakMode::TruncatingTail);
    EXPECT_EQ(sbBlueButtonWithFontSize(std::nullopt)->titleLabel().lineBreakMode(), LineBreakMode::TruncatingTail);
    EXPECT_EQ(sbStandardButtonWithTitle(title)->currentTitle(), title);
}

TEST_F(StandardButtonsTest, SettingsAndImageButtons) {
    auto settings = sbSettingsButtonWithFrame(Rect(0, 0, 320, 44));
    EXPECT_EQ(settings->contentHorizontalAlignment(), ContentHorizontalAlignment::Left);
    EXPECT_EQ(settings->titleLabel().font(), *ztmFontOfSize(17));
    ASSERT_TRUE(settings->backgroundImageForState(kNormal));
    // The normal background only: a highlighted button falls back to it.
    EXPECT_TRUE(settings->backgroundImageForState(kHighlighted)->isSameImage(*settings->backgroundImageForState(kNormal)));
    ASSERT_TRUE(settings->imageForState(kNormal) && settings->imageForState(kHighlighted));
    // Unlike the background, the picture does have a highlighted version of its own.
    EXPECT_FALSE(settings->imageForState(kHighlighted)->isSameImage(*settings->imageForState(kNormal)));

    for (auto& button : {sbThreeDotsButton(), sbGearButton(), sbSelectButton()}) {
        const auto image = button->imageForState(kNormal);
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->isPlaceholder());
        // These buttons take their size from the picture alone and sit at the origin, so the
        // caller has only to move them.
        EXPECT_EQ(button->frame(), Rect(Point(), image->size()));
        EXPECT_EQ(button->currentTitle(), std::nullopt);
    }
    // Two separately built gears are compared, so the selected picture has to differ in content
    // and not just be another object.
    EXPECT_FALSE(sbGearButton()->imageForState(kSelected)->isSameImage(*sbGearButton()->imageForState(kNormal)));
    // "Select" has a normal image only.
    auto select = sbSelectButton();
    EXPECT_TRUE(select->imageForState(kHighlighted)->isSameImage(*select->imageForState(kNormal)));
}

class SocialButtonsTest : public StandardButtonsTest {
protected:
    // This override replaces the one of the base fixture, which therefore has to be called by hand
    // to set the scale. The table holds only the two action phrases; the network names are left
    // out on purpose of the lookup, so they come back as their own keys. It has to be in place
    // before the factories run.
    void SetUp() override {
        StandardButtonsTest::SetUp();
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            nlohmann::json{{"Localizable", {{"Войти с", "Sign in with"}, {"Пригласить из", "Invite from"}}}}, "en")));
    }
    // The installed table is shared by the process, so it is taken out again and later tests do
    // not see these texts.
    void TearDown() override { LocalizedStrings::install(nullptr); }
};

TEST_F(SocialButtonsTest, LocalisedTwoFaceTitlesOnTiledBackgrounds) {
    const struct {
        const char* name;
        std::shared_ptr<Button> button;
        const char* title;
        // Length of the action phrase, and so also the index of the space after it. "Sign in with"
        // has 12 characters: 0 to 11 are the phrase, 12 is the space, and the network name starts
        // at 13, where the bold font begins.
        size_t actionLength;
    } cases[] = {
        {"facebook", sbFacebookButtonWithWidth(280), "Sign in with Facebook", 12},
        {"facebook invite", sbFacebookInviteButtonWithWidth(280), "Invite from Facebook", 11},
        // A key without a text shows the key itself.
        {"vkontakte", sbVkontakteButtonWithWidth(280), "Sign in with Вконтакте", 12},
        {"vkontakte invite", sbVkontakteInviteButtonWithWidth(280), "Invite from Вконтакте", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Button& b = *c.button;
        EXPECT_EQ(b.frame(), Rect(0, 0, 280, 48));
        // The title is inset on the left by 48, the same as the button's height, which leaves a
        // square free beside it.
        EXPECT_EQ(b.titleEdgeInsets(), EdgeInsets(0, 48, 0, 0));
        const auto normal = b.attributedTitleForState(kNormal);
        const auto highlighted = b.attributedTitleForState(kHighlighted);
        ASSERT_TRUE(normal && highlighted);
        EXPECT_EQ(normal->string(), c.title);
        EXPECT_EQ(normal->attributesAt(0).font, ztmFontOfSize(16));
        EXPECT_EQ(normal->attributesAt(c.actionLength).font, ztmFontOfSize(16)) << "the space";
        EXPECT_EQ(normal->attributesAt(c.actionLength + 1).font, ztmBoldFontOfSize(16));
        EXPECT_EQ(normal->attributesAt(normal->length() - 1).font, ztmBoldFontOfSize(16));
        EXPECT_EQ(normal->attributesAt(0).foregroundColor, Color::whiteColor());
        // Pressing fades the title to an alpha of 0.8; the last character is used, so the check
        // covers the bold part.
        EXPECT_EQ(highlighted->attributesAt(normal->length() - 1).foregroundColor, Color::whiteColor().withAlpha(0.8));
        for (unsigned state : {kNormal, kHighlighted, kSelected}) {
            const auto image = b.backgroundImageForState(state);
            ASSERT_TRUE(image);
            EXPECT_FALSE(image->isPlaceholder());
            // The left cap of 50 covers the 48 the title is inset by, so that part of the picture
            // is drawn once. At a width of 280 only the 220 between the caps, 280 - 50 - 10, is
            // tiled.
            EXPECT_EQ(image->capInsets(), EdgeInsets(10, 50, 10, 10));
            EXPECT_EQ(image->resizingMode(), ImageResizingMode::Tile);
        }
    }
}

TEST_F(StandardButtonsTest, TitleWithIcon) {
    const std::string title = "Share";
    const Size text = oneLine(title, ztmFontOfSize(13));
    const Image icon = Image::withColor(Color::redColor(), Size(16, 16));
    const Image pressed = Image::withColor(Color::blueColor(), Size(16, 16));

    auto withIcon = sbButtonWithTitle(title, icon, pressed);
    EXPECT_EQ(withIcon->titleEdgeInsets(), EdgeInsets(0, 8, 0, 0));
    // Width is the text, 16 for the icon and 20 of padding, so a text 30 wide would give 66. The
    // height comes from the text plus 10, and the icon does not enter into it.
    EXPECT_NEAR(withIcon->frame().width(), text.width + 16 + 20, 1e-9);
    EXPECT_NEAR(withIcon->frame().height(), text.height + 10, 1e-9);
    EXPECT_TRUE(withIcon->imageForState(kHighlighted)->isSameImage(pressed));
    EXPECT_EQ(withIcon->titleColorForState(kNormal), Color::whiteColor());
    EXPECT_EQ(withIcon->titleColorForState(kHighlighted), Color::whiteColor().withAlpha(0.8));

    auto plain = sbButtonWithTitle(title, std::nullopt, std::nullopt);
    // Without an icon the left inset stays at 8 and a right inset of 6 is added, while the width
    // drops by just the 16 of the icon.
    EXPECT_EQ(plain->titleEdgeInsets(), EdgeInsets(0, 8, 0, 6));
    EXPECT_NEAR(plain->frame().width(), text.width + 20, 1e-9);
    EXPECT_FALSE(plain->imageForState(kNormal));

    // Without a highlighted icon the normal one stays while highlighted.
    auto single = sbButtonWithTitle(title, icon, std::nullopt);
    EXPECT_TRUE(single->imageForState(kHighlighted)->isSameImage(icon));
}

// Serves one count per section from a list the test rewrites between walks, so the number of
// sections follows the list's length. A section outside the list throws through at instead of
// reading past its end. No cell is supplied, as the walk deals only in index paths.
class CountingSource : public CollectionViewDataSource {
public:
    std::vector<long> counts;
    long numberOfSections(CollectionView&) override { return static_cast<long>(counts.size()); }
    long numberOfItemsInSection(CollectionView&, long section) override {
        return counts.at(static_cast<std::size_t>(section));
    }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&, const IndexPath&) override {
        return nullptr;
    }
};

TEST(EnumerateIndexPathsTest, EverySectionAndItemInOrder) {
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    auto view = View::create<CollectionView>(Rect(0, 0, 320, 480), layout);
    auto source = std::make_shared<CountingSource>();
    view->setDataSource(source);
    // Starts from an empty list each time, so paths of an earlier walk cannot hide a missing one.
    auto collect = [&] {
        std::vector<IndexPath> paths;
        klv_enumerateAllIndexPaths(*view, [&](const IndexPath& p) { paths.push_back(p); });
        return paths;
    };
    // Paths come section by section, items ascending, and an empty section adds nothing: counts of
    // 0, 2 and 1 give items 0 and 1 of section 1, then item 0 of section 2.
    const struct {
        std::vector<long> counts;
        std::vector<IndexPath> expected;
    } cases[] = {
        {{3, 0}, {IndexPath::forItem(0, 0), IndexPath::forItem(1, 0), IndexPath::forItem(2, 0)}},
        {{0, 2, 1}, {IndexPath::forItem(0, 1), IndexPath::forItem(1, 1), IndexPath::forItem(0, 2)}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        // Asked again each time: the counts the view laid out last do not matter.
        source->counts = c.counts;
        EXPECT_EQ(collect(), c.expected);
    }
    source->counts = {2};
    // There are two items to visit here, so this shows that an empty callback is skipped and not
    // called.
    klv_enumerateAllIndexPaths(*view, {});  // nothing to call
    // The source still reports two items, so an empty result can come only from the view having no
    // source any more.
    view->setDataSource({});
    EXPECT_TRUE(collect().empty());
}

}  // namespace
}  // namespace kelvra

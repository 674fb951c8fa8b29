// Renders the popups page's scenes headless: <build>/screens/popup_<scene>.png, and
// docs/screens/ of the source tree when KELVRA_UPDATE_DOCS=1 is set.
#include <algorithm>

#include "app/ui_foundation/popups/popup_screen.h"
#include "host/catalogue/catalogue.h"
#include "platform/graphics/engine.h"
#include "popup_fixture.h"
#include "screens.h"

namespace kelvra {
namespace {

class PopupScreensTest : public PopupTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PopupScreensTest, RendersTheScene) {
    graphics::setScreenScale(2);
    window.reset();
    auto made = catalogue::makeWindow(std::string("popups:") + GetParam(), Size(375, 812));
    ASSERT_TRUE(made) << made.error().description;
    window = *made;
    pass(0.5);  // presentations and slides have ended; the HUD and banner are still up
    const Image image = window->renderImage(2);
    ASSERT_EQ(image.pixelWidth(), 750);
    const auto png = image.pngData();
    ASSERT_GT(png.size(), 10000u);
    std::string name = std::string("popup_") + GetParam() + ".png";
    std::replace(name.begin(), name.end(), '-', '_');
    EXPECT_TRUE(testing::saveScreen(name, png));
}

// The fitted welcome card (picture and text): 20 points from the text's last line to the hairline
// over the buttons, as the content view leaves them.
TEST_F(PopupTest, FittedCardLeavesTwentyPointsUnderItsText) {
    window.reset();
    auto made = catalogue::makeWindow("popups:card", Size(375, 812));
    ASSERT_TRUE(made) << made.error().description;
    window = *made;
    pass(0.5);
    std::shared_ptr<ViewController> top = window->rootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    auto popup = std::dynamic_pointer_cast<PopUpViewController>(top);
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->isFitted());
    const Label* text = nullptr;
    for (const auto& sub : popup->contentView->subviews()) {
        if (auto* label = dynamic_cast<const Label*>(sub.get())) text = label;
    }
    ASSERT_NE(text, nullptr);
    ASSERT_FALSE(text->text().empty());
    View& card = *popup->containerView();
    const double textBottom = text->convertRectToView(text->bounds(), &card).maxY();
    EXPECT_NEAR(popup->separatorOkView()->frame().minY() - textBottom, 20, 0.5);
    EXPECT_EQ(popup->scrollView()->contentSize().height, popup->scrollView()->bounds().size.height);
}

INSTANTIATE_TEST_SUITE_P(Scenes, PopupScreensTest,
                         ::testing::Values("alert", "card", "dark", "dialog", "hud", "hud-saved", "banner"),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace kelvra

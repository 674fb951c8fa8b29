// Renders the prompt, a hint and each small view headless, for people to look at:
// <build>/screens/*.png, and docs/screens/ with KELVRA_UPDATE_DOCS=1.

#include <memory>
#include <string>

#include "app/ui_foundation/prompts/yq_modal_prompt_view.h"
#include "host/catalogue/prompts_page.h"
#include "prompts_fixture.h"
#include "screens.h"

namespace kelvra {
namespace {

using testing::UiTest;

// Rendering at scale 2 gives two pixels per point, so a view 343 points wide must come out 686
// pixels wide. The name goes into both failure messages because one test sends several views
// through here.
void save(const std::string& name, View& view) {
    const Image image = renderViewToImage(view, 2);
    EXPECT_EQ(image.pixelWidth(), static_cast<int>(view.bounds().width() * 2)) << name;
    EXPECT_TRUE(testing::saveScreen(name, image.pngData())) << name;
}

using PromptScreensTest = UiTest;

TEST_F(PromptScreensTest, ThePromptOverTheMap) {
    auto window = makeWindow();
    auto page = makePromptCataloguePage(window->bounds().size);
    window->addSubview(page.root);
    page.prompt->setShowInWindow(window);
    page.prompt->show();
    // Time moves on by 0.6 seconds between show() and the frame check, so neither the check nor
    // the picture catches the prompt at the start of its appearance.
    step(0.6);
    window->layoutIfNeeded();
    EXPECT_EQ(page.prompt->contentContainerView()->frame(), Rect(16, 100, 343, 190));
    const Image image = window->renderImage(2);
    EXPECT_TRUE(testing::saveScreen("prompt.png", image.pngData()));
}

TEST_F(PromptScreensTest, EachSmallView) {
    const double width = 343;
    const struct {
        const char* name;
        std::shared_ptr<View> view;
    } blocks[] = {
        {"hint.png", hintDemo(width)},
        {"segment_selector.png", segmentSelectorDemo(width)},
        {"round_progress.png", roundProgressDemo(width)},
        {"container_buttons.png", containerButtonsDemo(width)},
        {"dropdown_menu.png", dropdownMenuDemo(width)},
        {"small_views.png", smallViewsCataloguePage()},
        {"popup_panel.png", popupPanelCataloguePage()},
    };
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.name);
        // Looks at direct subviews and at their bottom edge only. A child that reaches more than
        // half a point below its demo view fails, which shows that the demo's height no longer
        // matches its content.
        for (const auto& sub : block.view->subviews()) {
            EXPECT_LE(sub->frame().maxY(), block.view->bounds().height() + 0.5) << sub->debugName();
        }
        save(block.name, *block.view);
    }
}

}  // namespace
}  // namespace kelvra

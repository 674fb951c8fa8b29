// The catalogue's labels and buttons page, headless: every row kind on screen in the main and the
// light theme, and the option rows answering taps. Writes labels-buttons*.png to <build>/screens
// (and docs/screens with KELVRA_UPDATE_DOCS=1).

#include <gtest/gtest.h>

#include "../form_fixture.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/klv_base_form_view_controller.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "screens.h"
#include "style_test_support.h"

namespace kelvra::labelstest {
namespace {

class LabelsButtonsPage : public formtest::FormFixture {
protected:
    void SetUp() override { Screen::mainScreen().setSafeAreaInsets(EdgeInsets{44, 0, 34, 0}); }
    void TearDown() override {
        Screen::mainScreen().reset();
        KLVAppTheme::resetDefaultTheme();
    }
    void open(const std::string& spec, const char* storedTheme) {
        testing::startOnScreen(testing::kPhone375x812, storedTheme);
        auto made = catalogue::makeWindow(spec, Size(375, 812));
        ASSERT_TRUE(made.ok()) << made.error().description;
        pageWindow = made.value();
        auto nav = std::dynamic_pointer_cast<NavigationController>(pageWindow->rootViewController());
        ASSERT_TRUE(nav);
        screen = std::dynamic_pointer_cast<KLVBaseFormViewController>(nav->topViewController());
        ASSERT_TRUE(screen);
        settleWindow();
    }
    void settleWindow() {
        pump();
        step(0.5);
        pageWindow->layoutIfNeeded();
    }
    void save(const std::string& name) {
        const auto png = renderViewToImage(*pageWindow, 2).pngData();
        ASSERT_GT(png.size(), 10000u);
        EXPECT_TRUE(testing::saveScreen(name, png));
    }
    template <class Cell>
    std::vector<std::shared_ptr<Cell>> visible() {
        std::vector<std::shared_ptr<Cell>> cells;
        for (const auto& cell : screen->collectionView()->visibleCells()) {
            if (auto typed = std::dynamic_pointer_cast<Cell>(cell)) cells.push_back(typed);
        }
        return cells;
    }
    std::shared_ptr<Window> pageWindow;
    std::shared_ptr<KLVBaseFormViewController> screen;
};

TEST_F(LabelsButtonsPage, RendersInBothThemes) {
    for (const auto& [theme, suffix] : {std::pair{"0", ""}, std::pair{"1", "-light"}}) {
        open("labels-buttons", theme);
        save(std::string("labels-buttons") + suffix + ".png");
        open("labels-buttons:options", theme);
        save(std::string("labels-buttons-options") + suffix + ".png");
    }
}

TEST_F(LabelsButtonsPage, OptionRowsAnswerTaps) {
    open("labels-buttons:options", "0");
    auto checkboxes = visible<KLVCheckboxCell>();
    ASSERT_FALSE(checkboxes.empty());
    auto light = checkboxes.front()->viewModel()->title == "Light theme" ? checkboxes.front() : checkboxes.at(1);
    const bool before = light->viewModel()->checked;
    const auto& box = *light->checkboxView();
    const Point at = box.convertPointToView(box.bounds().center(), pageWindow.get());
    pageWindow->handlePointer(PointerPhase::Down, at);
    clock.advance(0.05);
    pageWindow->handlePointer(PointerPhase::Up, at);
    settleWindow();
    EXPECT_NE(light->viewModel()->checked, before);
    EXPECT_EQ(light->checkmarkView()->isHidden(), before);

    auto marks = visible<KLVCheckmarkCell>();
    ASSERT_FALSE(marks.empty());
    auto vm = marks.front()->viewModel();
    const bool was = vm->checked;
    marks.front()->didTap();
    EXPECT_NE(vm->checked, was);
}

}  // namespace
}  // namespace kelvra::labelstest

// The catalogue's labels and buttons page, headless: every row kind on screen in the main and the
// light theme, and the option rows answering taps. Writes labels-buttons*.png to <build>/screens
// (and docs/screens with KELVRA_UPDATE_DOCS=1).

#include <gtest/gtest.h>

#include "../support/catalogue_page_fixture.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/klv_base_form_view_controller.h"
#include "style_test_support.h"

namespace kelvra::labelstest {
namespace {

class LabelsButtonsPage : public formtest::CataloguePageFixture<KLVBaseFormViewController> {
protected:
    // The base teardown goes first, while the theme the page was opened with is still in force.
    // The reset then keeps a light-theme pass from reaching the next test.
    void TearDown() override {
        CataloguePageFixture::TearDown();
        KLVAppTheme::resetDefaultTheme();
    }
    // The stored theme is "0" for the main look and "1" for the light one. It is set up before the
    // page opens, so the rows are built under it.
    void open(const std::string& spec, const char* storedTheme) {
        testing::startOnScreen(testing::kPhone375x812, storedTheme);
        openPage(spec, Size(375, 812));
    }
    // Picks the cells of one class out of the visible ones by dynamic cast, so rows of other kinds
    // drop out and an empty result means that kind is not on screen.
    template <class Cell>
    std::vector<std::shared_ptr<Cell>> visible() {
        std::vector<std::shared_ptr<Cell>> cells;
        for (const auto& cell : page->collectionView()->visibleCells()) {
            if (auto typed = std::dynamic_pointer_cast<Cell>(cell)) cells.push_back(typed);
        }
        return cells;
    }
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
    // The theme row may be first or second among the checkboxes. If it is not first, at(1) throws
    // when there is no second one, which fails the test instead of reading past the end.
    auto light = checkboxes.front()->viewModel()->title == "Light theme" ? checkboxes.front() : checkboxes.at(1);
    const bool before = light->viewModel()->checked;
    const auto& box = *light->checkboxView();
    // The window takes pointer events in its own coordinates, so the centre of the box is
    // converted from the box's space first.
    const Point at = box.convertPointToView(box.bounds().center(), pageWindow.get());
    pageWindow->handlePointer(PointerPhase::Down, at);
    clock.advance(0.05);
    pageWindow->handlePointer(PointerPhase::Up, at);
    settleWindow();
    EXPECT_NE(light->viewModel()->checked, before);
    // The mark's hidden flag must equal the old value: a row that was checked is now unchecked and
    // hides its mark, and the other way round.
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

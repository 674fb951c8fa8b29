// The catalogue's form kit page, headless: successive arrays through the display manager run as
// animated diffs, the re-measured row grows in place, and a tap shows the next array. Writes
// form.png and form-step3.png to <build>/screens (and docs/screens with KELVRA_UPDATE_DOCS=1).

#include "host/catalogue/form_page.h"
#include "support/catalogue_page_fixture.h"

namespace kelvra {
namespace {

using catalogue::FormDemoRowViewModel;
using catalogue::FormDemoViewController;

class FormDemoPageTest : public formtest::CataloguePageFixture<FormDemoViewController> {
protected:
    void open(const std::string& spec) { openPage(spec, Size(375, 812)); }
    std::vector<std::string> titles() {
        std::vector<std::string> list;
        for (const auto& vm : *page->ddm()->viewModels()) list.push_back(std::static_pointer_cast<FormDemoRowViewModel>(vm)->title);
        return list;
    }
};

TEST_F(FormDemoPageTest, EachArrayRunsAsAnAnimatedDiff) {
    open("form");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Step 1 of 4", "Tarifa", "Dakhla", "Leucate", "Cabarete", "Maui"}));
    save("form.png");
    auto& list = *page->collectionView();
    auto cabareteController = page->ddm()->listAdapter()->sectionControllerForSection(4);

    // A tap on a row shows the next array.
    const auto rowFrame = list.layoutAttributesForItemAtIndexPath({1, 0})->frame;
    const Point at = list.convertPointToView(rowFrame.center(), pageWindow.get());
    pageWindow->handlePointer(PointerPhase::Down, at);
    clock.advance(0.05);
    pageWindow->handlePointer(PointerPhase::Up, at);
    pump();
    EXPECT_TRUE(list.isPerformingUpdates());
    settleWindow();
    EXPECT_EQ(page->step(), 1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Step 2 of 4", "Dakhla", "Tarifa", "Cabarete", "Lake Garda", "Maui"}));
    EXPECT_EQ(page->ddm()->listAdapter()->sectionControllerForSection(3), cabareteController);

    const double before = list.layoutAttributesForItemAtIndexPath({3, 0})->frame.size.height;
    page->showNextStep();
    pump();
    EXPECT_TRUE(list.isPerformingUpdates());
    settleWindow();
    EXPECT_EQ(page->ddm()->listAdapter()->sectionControllerForSection(3), cabareteController) << "updated in place";
    EXPECT_GT(list.layoutAttributesForItemAtIndexPath({3, 0})->frame.size.height, before + 30);
    save("form-step3.png");
}

TEST_F(FormDemoPageTest, ScenesApplyTheChanges) {
    open("form:step4");
    EXPECT_EQ(page->step(), 3);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Step 4 of 4", "Cape Town", "Maui", "Lake Garda", "Tarifa"}));
}

}  // namespace
}  // namespace kelvra

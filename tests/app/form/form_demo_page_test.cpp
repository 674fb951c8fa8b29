// The catalogue's form kit page, headless: successive arrays through the display manager run as
// animated diffs, the re-measured row grows in place, and a tap shows the next array. Writes
// form.png and form-step3.png to <build>/screens (and docs/screens with KELVRA_UPDATE_DOCS=1).

#include "host/catalogue/catalogue.h"
#include "host/catalogue/form_page.h"
#include "form_fixture.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "screens.h"

namespace kelvra {
namespace {

using catalogue::FormDemoRowViewModel;
using catalogue::FormDemoViewController;

class FormDemoPageTest : public formtest::FormFixture {
protected:
    void SetUp() override { Screen::mainScreen().setSafeAreaInsets(EdgeInsets{44, 0, 34, 0}); }
    void TearDown() override { Screen::mainScreen().reset(); }
    void open(const std::string& spec) {
        auto made = catalogue::makeWindow(spec, Size(375, 812));
        ASSERT_TRUE(made.ok()) << made.error().description;
        pageWindow = made.value();
        auto nav = std::dynamic_pointer_cast<NavigationController>(pageWindow->rootViewController());
        ASSERT_TRUE(nav);
        demo = std::dynamic_pointer_cast<FormDemoViewController>(nav->topViewController());
        ASSERT_TRUE(demo);
        settleWindow();
    }
    void settleWindow() {
        pump();
        step(0.5);
        pageWindow->layoutIfNeeded();
    }
    std::vector<std::string> titles() {
        std::vector<std::string> list;
        for (const auto& vm : *demo->ddm()->viewModels()) list.push_back(std::static_pointer_cast<FormDemoRowViewModel>(vm)->title);
        return list;
    }
    void save(const std::string& name) {
        const auto png = renderViewToImage(*pageWindow, 2).pngData();
        ASSERT_GT(png.size(), 10000u);
        EXPECT_TRUE(testing::saveScreen(name, png));
    }
    std::shared_ptr<Window> pageWindow;
    std::shared_ptr<FormDemoViewController> demo;
};

TEST_F(FormDemoPageTest, EachArrayRunsAsAnAnimatedDiff) {
    open("form");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Step 1 of 4", "Tarifa", "Dakhla", "Leucate", "Cabarete", "Maui"}));
    save("form.png");
    auto& list = *demo->collectionView();
    auto cabareteController = demo->ddm()->listAdapter()->sectionControllerForSection(4);

    // A tap on a row shows the next array.
    const auto rowFrame = list.layoutAttributesForItemAtIndexPath({1, 0})->frame;
    const Point at = list.convertPointToView(rowFrame.center(), pageWindow.get());
    pageWindow->handlePointer(PointerPhase::Down, at);
    clock.advance(0.05);
    pageWindow->handlePointer(PointerPhase::Up, at);
    pump();
    EXPECT_TRUE(list.isPerformingUpdates());
    settleWindow();
    EXPECT_EQ(demo->step(), 1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Step 2 of 4", "Dakhla", "Tarifa", "Cabarete", "Lake Garda", "Maui"}));
    EXPECT_EQ(demo->ddm()->listAdapter()->sectionControllerForSection(3), cabareteController);

    const double before = list.layoutAttributesForItemAtIndexPath({3, 0})->frame.size.height;
    demo->showNextStep();
    pump();
    EXPECT_TRUE(list.isPerformingUpdates());
    settleWindow();
    EXPECT_EQ(demo->ddm()->listAdapter()->sectionControllerForSection(3), cabareteController) << "updated in place";
    EXPECT_GT(list.layoutAttributesForItemAtIndexPath({3, 0})->frame.size.height, before + 30);
    save("form-step3.png");
}

TEST_F(FormDemoPageTest, ScenesApplyTheChanges) {
    open("form:step4");
    EXPECT_EQ(demo->step(), 3);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Step 4 of 4", "Cape Town", "Maui", "Lake Garda", "Tarifa"}));
}

}  // namespace
}  // namespace kelvra

// The catalogue's picture rows page, headless: every row kind shows once the map's delayed set-up
// ran. Writes form-images.png.

#include <set>

#include "../form_fixture.h"
#include "app/form/klv_base_form_view_controller.h"
#include "host/catalogue/catalogue.h"
#include "platform/graphics/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "screens.h"

namespace kelvra {
namespace {

// Opens the complete catalogue page in its own tall window, finds the form through the navigation
// controller and gathers the cell kinds that are on show. The safe-area insets belong to the
// shared main screen, so they are set before the window is made and reset after the test.
class FormImagesPageTest : public formtest::FormFixture {
protected:
    void SetUp() override { Screen::mainScreen().setSafeAreaInsets(EdgeInsets{44, 0, 34, 0}); }
    void TearDown() override { Screen::mainScreen().reset(); }
};

TEST_F(FormImagesPageTest, ShowsEveryPictureRowKind) {
    auto made = catalogue::makeWindow("form-images", Size(375, 1400));
    ASSERT_TRUE(made.ok()) << made.error().description;
    auto pageWindow = made.value();
    auto nav = std::dynamic_pointer_cast<NavigationController>(pageWindow->rootViewController());
    ASSERT_TRUE(nav);
    auto page = std::dynamic_pointer_cast<KLVBaseFormViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    // Several rounds are needed because layout creates cells, and a map cell starts its own delay
    // only then; a later round lets that delay run out and lays out the result.
    for (int i = 0; i < 3; ++i) {
        pump();
        step(0.5);
        pageWindow->layoutIfNeeded();
    }
    auto& list = *page->collectionView();
    std::set<std::string> kinds;
    for (long s = 0; s < list.numberOfSections(); ++s) {
        // Sections without a cell at the moment are skipped, so a missing kind surfaces in the
        // loop below, under its name.
        if (auto cell = list.cellForItemAtIndexPath({s, 0})) kinds.insert(cell->debugName());
    }
    for (const char* kind : {"KLVImagesCell", "KLVPhotoPreviewCell", "KLVImageStackCell", "KLVMapPinsCell"}) {
        EXPECT_TRUE(kinds.count(kind)) << kind;
    }
    const auto png = renderViewToImage(*pageWindow, 2).pngData();
    ASSERT_GT(png.size(), 10000u);
    EXPECT_TRUE(testing::saveScreen("form-images.png", png));
}

}  // namespace
}  // namespace kelvra

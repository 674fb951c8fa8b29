// The catalogue's attribute rows page, headless: every row kind is shown through the default
// registry, and the page is written to attribute-rows.png.

#include <gtest/gtest.h>

#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/attributes/klv_form_progress_cell.h"
#include "app/form/cells/attributes/klv_vc_container_cell.h"
#include "app/form/klv_base_form_view_controller.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "screens.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

TEST(AttributeRowsPage, ShowsEveryRowKind) {
    testing::ScopedVirtualClock clock;
    Screen::mainScreen().setSafeAreaInsets(EdgeInsets{44, 0, 34, 0});
    auto made = catalogue::makeWindow("attribute-rows", Size(375, 812));
    ASSERT_TRUE(made.ok()) << made.error().description;
    auto window = made.value();
    for (int i = 0; i < 40; ++i) {
        clock.advance(1.0 / 60);
        while (RunLoop::runPending() > 0) {
        }
    }
    window->layoutIfNeeded();
    auto nav = std::dynamic_pointer_cast<NavigationController>(window->rootViewController());
    ASSERT_TRUE(nav);
    auto page = std::dynamic_pointer_cast<KLVBaseFormViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    auto& list = *page->collectionView();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVFormProgressCell>(list.cellForItemAtIndexPath({0, 0})));
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVAttributesCollectionCell>(list.cellForItemAtIndexPath({2, 0})));
    auto container = std::dynamic_pointer_cast<KLVVcContainerCell>(list.cellForItemAtIndexPath({4, 0}));
    ASSERT_TRUE(container);
    EXPECT_DOUBLE_EQ(container->frame().size.height, 220);
    ASSERT_GE(container->contentView().subviews().size(), 3u);
    EXPECT_EQ(container->contentView().subviews()[2], container->viewModel()->vc->view());
    EXPECT_TRUE(testing::saveScreen("attribute-rows.png", renderViewToImage(*window, 2).pngData()));
    Screen::mainScreen().reset();
}

}  // namespace
}  // namespace kelvra

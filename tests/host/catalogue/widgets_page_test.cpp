// The widget rows' catalogue pages, rendered headless: every info banner preset under the dark and
// the light theme side by side (info-banners.png), and both carousel strips with their card
// pictures loaded from the development backend (carousels.png); docs/screens with
// KELVRA_UPDATE_DOCS=1.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/styles/app_theme.h"
#include "app/widgets/klv_carousel_cell.h"
#include "devbackend_fixture.h"
#include "host/catalogue/widgets_page.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "screens.h"

namespace kelvra {
namespace {

// Looks at the direct children only, in subview order: views of other types are skipped, and rows
// nested deeper are not found.
template <class T>
std::vector<std::shared_ptr<T>> widgetRowsOf(const View& root) {
    std::vector<std::shared_ptr<T>> rows;
    for (const auto& view : root.subviews()) {
        if (auto row = std::dynamic_pointer_cast<T>(view)) rows.push_back(row);
    }
    return rows;
}

TEST(WidgetsPages, InfoBannersInEveryPresetDarkAndLight) {
    const double width = 375;
    // The theme setting is shared, so the dark page is measured, built and laid out before the
    // switch; a first layout after it would give the cards light shadows.
    const double darkHeight = catalogue::infoBannersCataloguePageHeight(width);
    auto dark = catalogue::infoBannersCataloguePage(Size(width, darkHeight));
    dark->layoutIfNeeded();  // the cards' shadows take the theme in force at layout
    KLVAppTheme::setLightColorThemeEnabled(true);
    const double lightHeight = catalogue::infoBannersCataloguePageHeight(width);
    auto light = catalogue::infoBannersCataloguePage(Size(width, lightHeight));
    light->layoutIfNeeded();
    // Switched back before the first check that can end the test early, so later tests do not
    // inherit the light theme.
    KLVAppTheme::setLightColorThemeEnabled(false);

    const auto banners = widgetRowsOf<KLVInfoBannerCell>(*dark);
    ASSERT_EQ(banners.size(), 10u);
    for (const auto& banner : banners) EXPECT_FALSE(banner->actionButton()->isHidden());
    // The light column's banners were made after the switch.
    EXPECT_NE(widgetRowsOf<KLVInfoBannerCell>(*light)[0]->style()->buttonAttributes->foregroundColor,
              banners[0]->style()->buttonAttributes->foregroundColor);

    // The columns may differ in height, so the window takes the taller. It is 2 * 375 = 750 wide,
    // with the light column starting at x = 375.
    const double height = std::max(darkHeight, lightHeight);
    auto window = std::make_shared<Window>(Rect(0, 0, 2 * width, height));
    light->setFrame(Rect(width, 0, width, lightHeight));
    window->addSubview(dark);
    window->addSubview(light);
    window->layoutIfNeeded();
    const auto png = window->renderImage(1).pngData();
    ASSERT_GT(png.size(), 10000u);
    EXPECT_TRUE(::kelvra::testing::saveScreen("info-banners.png", png));
}

TEST(WidgetsPages, CarouselsWithTheBackendsCardPictures) {
    ::kelvra::testing::DevBackendProcess backend;
    const Size size(375, 256);
    auto window = std::make_shared<Window>(Rect(0, 0, size.width, size.height));
    auto page = catalogue::carouselsCataloguePage(size, backend.baseURL());
    window->addSubview(page);
    window->layoutIfNeeded();

    const auto rows = widgetRowsOf<KLVCarouselCell>(*page);
    ASSERT_EQ(rows.size(), 2u);
    // Counts visible cards still without a picture. Cells of another type are ignored, and no
    // visible cells also gives 0, which is why the number of cells is checked separately below.
    const auto pending = [&] {
        int missing = 0;
        for (const auto& row : rows) {
            for (const auto& cell : row->collectionView()->visibleCells()) {
                auto card = std::dynamic_pointer_cast<KLVCarouselItemCell>(cell);
                if (card && !card->backgroundImageView()->image()) ++missing;
            }
        }
        return missing;
    };
    // Bounds the wait in real time, so a picture that never arrives fails the test instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pending() > 0 && std::chrono::steady_clock::now() < deadline) {
        // The test occupies this thread while it waits, so it must run the pending run loop and
        // main queue work itself; the short sleep keeps the loop from spinning.
        RunLoop::runPending();
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Counted afresh, since the loop also ends when the deadline passes.
    ASSERT_EQ(pending(), 0);
    EXPECT_GE(rows[0]->collectionView()->visibleCells().size(), 2u);
    EXPECT_GE(rows[1]->collectionView()->visibleCells().size(), 3u);

    window->layoutIfNeeded();
    // Scale 2 turns the 375 × 256 window into a 750 × 512 pixel image.
    const auto png = window->renderImage(2).pngData();
    ASSERT_GT(png.size(), 10000u);
    EXPECT_TRUE(::kelvra::testing::saveScreen("carousels.png", png));
}

}  // namespace
}  // namespace kelvra

#pragma once
// A catalogue page opened headless in its own window on the form fixture's virtual clock, with a
// phone's safe area, settled and saved as a picture.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../form_fixture.h"
#include "host/catalogue/catalogue.h"
#include "platform/graphics/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "screens.h"

namespace kelvra::formtest {

// `Page` is the type of the page's top view controller.
template <class Page>
class CataloguePageFixture : public FormFixture {
protected:
    void SetUp() override { Screen::mainScreen().setSafeAreaInsets(EdgeInsets{44, 0, 34, 0}); }
    void TearDown() override { Screen::mainScreen().reset(); }
    // Opens the catalogue page `spec` in a window of `size` and settles it.
    void openPage(const std::string& spec, Size size) {
        auto made = catalogue::makeWindow(spec, size);
        ASSERT_TRUE(made.ok()) << made.error().description;
        pageWindow = made.value();
        auto nav = std::dynamic_pointer_cast<NavigationController>(pageWindow->rootViewController());
        ASSERT_TRUE(nav);
        page = std::dynamic_pointer_cast<Page>(nav->topViewController());
        ASSERT_TRUE(page);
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
        EXPECT_TRUE(kelvra::testing::saveScreen(name, png));
    }
    std::shared_ptr<Window> pageWindow;
    std::shared_ptr<Page> page;
};

}  // namespace kelvra::formtest

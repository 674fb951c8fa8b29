// The map settings screens rendered headless for people to look at: the sheet with and without
// the colour-profile row, the layer filter under both themes and the compact panel
// (docs/screens with KELVRA_UPDATE_DOCS=1).

#include <gtest/gtest.h>

#include "app/map/settings/klv_map_settings.h"
#include "app/map/settings/klv_map_settings_layers_selection.h"
#include "app/map/settings/klv_map_settings_view.h"
#include "app/core/yq_session.h"
#include "app/styles/app_theme.h"
#include "platform/ui/navigation_controller.h"
#include "screens.h"
#include "settings_fixture.h"

namespace kelvra::formtest {
namespace {

// Renders the map settings screens to PNG pictures for people to look at. Each test sets up the
// state to be shown, puts the view or controller into the window, lets it settle or lays it out,
// and hands it to save(), which draws it at scale 2.
class MapSettingsScreensTest : public MapSettingsFixture {
protected:
    void save(View& view, const std::string& name) {
        const auto png = renderViewToImage(view, 2).pngData();
        // A coarse floor against a blank picture, since an even area compresses to very little. It
        // does not notice a changed look.
        ASSERT_GT(png.size(), 5000u);
        EXPECT_TRUE(::kelvra::testing::saveScreen(name, png));
    }
};

TEST_F(MapSettingsScreensTest, TheSheetWithAndWithoutColourProfiles) {
    for (bool on : {true, false}) {
        setFlags(on ? std::set<std::string>{"ab_select_color_profile_in_settings"} : std::set<std::string>{});
        // The colour profile row needs more room, so the sheet gets 335 with it and 260 without.
        const double height = on ? 335 : 260;
        auto sheet = KlvMapSettingsAssembly().moduleWithConfig(std::make_shared<KlvMapSettingsModuleConfig>());
        auto holder = View::create<View>(Rect(0, 0, 375, height));
        holder->setBackgroundColor(Color::fromHex(0x10202C));
        sheet->view()->setFrame(Rect(0, 0, 375, height));
        holder->addSubview(sheet->view());
        window->addSubview(holder);
        // Only the sheet's view is put into the window, with no controller presenting it, so its
        // appearance has to be played by hand.
        sheet->beginAppearanceTransition(true, false);
        sheet->endAppearanceTransition();
        settle();
        save(*holder, on ? "map-settings-sheet.png" : "map-settings-sheet-no-profiles.png");
        // Taken out so that the next pass does not draw over this sheet.
        holder->removeFromSuperview();
    }
}

TEST_F(MapSettingsScreensTest, TheLayerFilterUnderBothThemes) {
    // 254 has the bit 0x08 set, so the exclusive or clears it and 246 is stored: one type is off
    // in the picture.
    YQSession::session()->setMapSpotsTypes(254 ^ 0x08);
    for (bool light : {false, true}) {
        // The theme is switched before the screen is made, so the screen is built under it.
        KLVAppTheme::setLightColorThemeEnabled(light);
        auto screen = KlvMapSettingsLayersSelectionAssembly().moduleWithConfig(
            std::make_shared<KlvMapSettingsLayersSelectionModuleConfig>());
        auto nav = std::make_shared<NavigationController>(screen);
        window->setRootViewController(nav);
        settle();
        save(*window, light ? "map-layers-filter-light.png" : "map-layers-filter.png");
        window->setRootViewController(nullptr);
    }
    // The loop ends on the light theme, and this static setting would otherwise stay on for later
    // tests.
    KLVAppTheme::setLightColorThemeEnabled(false);
}

TEST_F(MapSettingsScreensTest, TheCompactPanel) {
    auto panel = View::create<KLVMapSettingsView>(Rect(0, 0, 375, 90));
    panel->setMapType(1);
    panel->setIsSpotsSelected(true);
    panel->setOpacity(0.6);
    window->addSubview(panel);
    window->layoutIfNeeded();
    save(*panel, "map-settings-panel.png");
}

}  // namespace
}  // namespace kelvra::formtest

// Writes the four settings screens headless in the main and the light colour theme, for people to
// look at: the application settings, the units settings, the legal information and the consent.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/settings/app_settings/klv_app_settings_assembly.h"
#include "app/settings/gdpr/klv_gdpr_assembly.h"
#include "app/settings/legal/klv_legal_assembly.h"
#include "app/settings/units/klv_units_settings_assembly.h"
#include "app/styles/app_theme.h"
#include "../settings_screen_window.h"
#include "screens.h"

namespace kelvra {
namespace {

// Stands in for the consent store with fixed answers: consent counts as not given, and the sending
// and storing calls do nothing, so opening the consent screen neither reads nor leaves any state.
class NoConsentService final : public KLVGDPRServiceInterface {
public:
    void sendGDPRAcceptedIfNeeded() override {}
    void sendGDPRShownIfNeeded() override {}
    bool gdprAccepted() override { return false; }
    void setGdprAccepted(bool) override {}
};

TEST(SettingsScreensPng, WritesEachScreenInBothThemes) {
    settingstest::SettingsScreenWindow shown;
    // The table holds factories, not finished controllers. Each controller is built inside the
    // loop after the theme was switched, so no screen is carried over from one theme to the other.
    const std::pair<const char*, std::function<std::shared_ptr<ViewController>()>> screens[] = {
        {"app-settings", [] { return KLVAppSettingsAssembly::viewAppSettings(); }},
        {"units-settings", [] { return KLVUnitsSettingsAssembly::viewSettings(); }},
        {"legal-information", [] { return KLVLegalAssembly::viewLegal(); }},
        {"gdpr-consent", [] { return KLVGDPRAssembly::viewGDPR(std::make_shared<NoConsentService>()); }},
    };
    for (bool light : {false, true}) {
        KLVAppTheme::setLightColorThemeEnabled(light);
        for (const auto& [name, make] : screens) {
            SCOPED_TRACE(name);
            shown.show(make());
            const auto png = shown.window->renderImage(2).pngData();
            // The size is a coarse floor that catches an empty picture; how the screen looks is
            // left to the person who opens the file.
            EXPECT_GT(png.size(), 1000u);
            EXPECT_TRUE(testing::saveScreen(std::string(name) + (light ? "-light" : "-dark") + ".png", png));
        }
    }
    // The theme is shared by the whole process, so the main one is put back for whatever test runs
    // next.
    KLVAppTheme::setLightColorThemeEnabled(false);
}

}  // namespace
}  // namespace kelvra

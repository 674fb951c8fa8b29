// The layer filter screen: its rows from the stored filter, a toggle writing the filter, telling
// the map and logging, and the look under the light theme.

#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/map/settings/klv_map_settings_layers_selection.h"
#include "app/styles/app_theme.h"
#include "platform/ui/navigation_controller.h"
#include "settings_fixture.h"

namespace kelvra::formtest {
namespace {

// Opens the layer filter screen in a window, sends checkbox actions to its rows, and checks the
// stored mask, the ticks and the log. The delegate writes into the same log as the product and
// backend events, so one list shows both what happened and in which order. It reads the mask from
// the session at the moment it is told, which proves that the filter is stored before the map
// hears of it. Tests call open() first, because row() and toggle() work on the screen it creates.
struct LayersDelegate : KlvMapSettingsLayersSelectionModuleDelegate {
    explicit LayersDelegate(std::shared_ptr<SettingsLog> settingsLog) : log(std::move(settingsLog)) {}
    void didSpotTypeToggle() override { log->add("delegate spots " + std::to_string(YQSession::session()->mapSpotsTypes())); }
    void didMeteostationsToggle() override { log->add("delegate stations"); }
    std::shared_ptr<SettingsLog> log;
};

class LayersSelectionTest : public MapSettingsFixture {
protected:
    // May be called again within a test: it then replaces the screen and its navigation
    // controller, as the toggling test does for each case. The delegate is set before the screen
    // goes into the window.
    void open() {
        screen = KlvMapSettingsLayersSelectionAssembly().moduleWithConfig(
            std::make_shared<KlvMapSettingsLayersSelectionModuleConfig>());
        screen->moduleInput->setDelegate(delegate);
        nav = std::make_shared<NavigationController>(screen);
        window->setRootViewController(nav);
        settle();
    }
    // Gives null both for an unknown id and for a row that is not a checkbox, because the cast
    // fails on gaps.
    std::shared_ptr<KLVCheckboxViewModel> row(const std::string& id) const {
        for (const auto& vm : *screen->viewModels()) {
            if (vm->identifier() == id) return std::dynamic_pointer_cast<KLVCheckboxViewModel>(vm);
        }
        return nullptr;
    }
    // The assertion leaves only this helper, not the calling test. The row is looked up at each
    // call, so the action carries the current view model.
    void toggle(const std::string& id) {
        auto vm = row(id);
        ASSERT_TRUE(vm);
        screen->ddm()->sendAction(KLVFormActionEnum::checkboxChangedValue(), nullptr, vm, {});
    }

    std::shared_ptr<LayersDelegate> delegate = std::make_shared<LayersDelegate>(log);
    std::shared_ptr<KlvMapSettingsLayersSelectionViewController> screen;
    std::shared_ptr<NavigationController> nav;
};

// The 16 rows are 7 checkboxes, 7 thin gaps and 2 section gaps. With nothing stored every checkbox
// must be ticked, stations included.
TEST_F(LayersSelectionTest, RowsFollowTheFilterOrderWithAllTickedWhenNothingIsStored) {
    open();
    const auto rows = screen->viewModels();
    ASSERT_EQ(rows->size(), 16u);
    std::vector<std::string> kinds;
    for (const auto& vm : *rows) {
        if (auto box = std::dynamic_pointer_cast<KLVCheckboxViewModel>(vm)) {
            kinds.push_back(vm->identifier());
            EXPECT_TRUE(box->checked) << vm->identifier();
        } else {
            auto gap = std::dynamic_pointer_cast<KLVGapViewModel>(vm);
            ASSERT_TRUE(gap);
            // Both kinds of spacer share one type and differ here in the top inset: 1.0 marks the
            // thin gap between rows, and another value counts as a section.
            kinds.push_back(gap->style->contentInsets.top == 1.0 ? "gap" : "section");
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{
                         "section", "map_settings_layers_fishing", "gap", "map_settings_layers_snow", "gap",
                         "map_settings_layers_kite", "gap", "map_settings_layers_surf", "gap",
                         "map_settings_layers_marina", "gap", "map_settings_layers_other", "gap", "section",
                         "map_settings_layers_meteostations", "gap"}));
    EXPECT_EQ(log->events("product"), std::vector<std::string>{"map_show_settings_layers_selection"});
    EXPECT_EQ(klvMapSettingsLayersSelectionIdentifier("map_settings_layers_surf"),
              KlvMapSettingsLayersSelectionViewModelIdentifier::surf);
    // The common prefix alone is not an identifier, so the lookup must match a whole name.
    EXPECT_FALSE(klvMapSettingsLayersSelectionIdentifier("map_settings_layers"));
}

// Zero is a stored choice and differs from nothing stored, which ticks every row. The stations row
// follows a flag of its own and stays ticked.
TEST_F(LayersSelectionTest, AStoredMaskOfNothingUnticksTheSpotRowsOnly) {
    YQSession::session()->setMapSpotsTypes(0);
    open();
    EXPECT_FALSE(row("map_settings_layers_kite")->checked);
    EXPECT_FALSE(row("map_settings_layers_other")->checked);
    EXPECT_TRUE(row("map_settings_layers_meteostations")->checked);
}

// The full mask is 254. Kite owns one bit, 8, so switching it off leaves 246. The "other" row owns
// two, 32 and 4, so it leaves 218. Toggling again must bring back 254.
TEST_F(LayersSelectionTest, TogglingASpotRowFlipsItsBitsTellsTheMapAndLogs) {
    struct Case {
        const char* id;
        std::int64_t off;
        const char* sport;
    };
    for (const Case& c : {Case{"map_settings_layers_kite", 246, "kite"}, Case{"map_settings_layers_other", 218, "other"}}) {
        SCOPED_TRACE(c.id);
        open();
        // Drops what opening the screen logged, so the comparison below covers the two toggles
        // alone.
        log->lines.clear();
        toggle(c.id);
        EXPECT_EQ(YQSession::session()->mapSpotsTypes(), c.off);
        EXPECT_FALSE(row(c.id)->checked);
        toggle(c.id);
        EXPECT_EQ(YQSession::session()->mapSpotsTypes(), 254);
        EXPECT_TRUE(row(c.id)->checked);
        const std::string param = std::string(" {\"spotType\":\"") + c.sport + "\"}";
        // Each toggle gives three lines in a fixed order: the map is told, then the product log,
        // then the backend log. The delegate's line carries the mask already changed.
        EXPECT_EQ(log->lines, (std::vector<std::string>{
                                  "delegate spots " + std::to_string(c.off),
                                  "product map_spots_settings_spots_off" + param,
                                  "backend map_spots_settings_spots_off" + param, "delegate spots 254",
                                  "product map_spots_settings_spots_on" + param,
                                  "backend map_spots_settings_spots_on" + param}));
    }
}

// The station events end at their name with no JSON after it, and the spot mask keeps its 254.
TEST_F(LayersSelectionTest, TogglingStationsStoresTheFlagWithoutParameters) {
    open();
    log->lines.clear();
    toggle("map_settings_layers_meteostations");
    EXPECT_FALSE(YQSession::session()->mapMeteostations());
    EXPECT_EQ(YQSession::session()->mapSpotsTypes(), 254);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"delegate stations", "product map_spots_settings_meteostations_off",
                                                    "backend map_spots_settings_meteostations_off"}));
}

TEST_F(LayersSelectionTest, WithoutTheMapOrWithAnotherRowKind) {
    open();
    // The fixture's pointer is the one the tests hold on the delegate, so dropping it stands for
    // the map going away while the screen stays open.
    delegate.reset();
    log->lines.clear();
    // A gap's action changes nothing.
    screen->ddm()->sendAction(KLVFormActionEnum::checkboxChangedValue(), nullptr, screen->viewModels()->front(), {});
    EXPECT_TRUE(log->lines.empty());
    // With the map gone the filter is still stored and logged.
    toggle("map_settings_layers_snow");
    // Snow owns the bit worth 2, so 254 becomes 252.
    EXPECT_EQ(YQSession::session()->mapSpotsTypes(), 252);
    EXPECT_EQ(log->events("backend").size(), 1u);
}

// The closing events are logged once the screen is let go. The window, the navigation controller
// and the fixture each hold on to it directly or through another, so all three references are
// dropped before pumping.
TEST_F(LayersSelectionTest, ClosingLogsOnBothLoggers) {
    open();
    log->lines.clear();
    window->setRootViewController(nullptr);
    nav.reset();
    screen.reset();
    pump();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"product map_close_settings_layers_selection",
                                                    "backend map_close_settings_layers_selection"}));
}

TEST_F(LayersSelectionTest, LightThemeHasWiderGapsAndAPlainBackground) {
    // Switched before open(), so the screen is built under the light theme.
    KLVAppTheme::setLightColorThemeEnabled(true);
    open();
    // Index 2 is the first thin gap, after the section and the fishing row. Its inset is 1.5 here,
    // against 1.0 in the rows test.
    EXPECT_EQ(std::dynamic_pointer_cast<KLVGapViewModel>((*screen->viewModels())[2])->style->contentInsets.top, 1.5);
    // The gradient layer still exists but hangs under no parent, which leaves the plain colour as
    // the background.
    EXPECT_EQ(screen->bgGradientLayer()->superview(), nullptr);
    EXPECT_EQ(screen->view()->backgroundColor(), colorOf(KLVAppTheme::colorTheme()->additionalSubstrateColor2));
    // The theme is shared by the whole process, so it is put back for the tests that follow.
    KLVAppTheme::setLightColorThemeEnabled(false);
}

}  // namespace
}  // namespace kelvra::formtest

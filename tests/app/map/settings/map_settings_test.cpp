// The map settings sheet: its rows from the session and the A/B flag, what each row reports and
// in which order it closes, the tips condition, the events and the grab handle.

#include <algorithm>

#include <gtest/gtest.h>

#include "app/categories/foundation_helpers.h"
#include "app/core/yq_session.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/map/settings/klv_map_settings.h"
#include "app/onboarding/klv_tips_queue.h"
#include "settings_fixture.h"

namespace kelvra::formtest {
namespace {

// Drives the map settings sheet through its presenter and, at the end, through the assembled
// screen, and compares one ordered log. Delegate calls, dismissals, logger events and flag
// identities all append to the fixture's log, so a check covers what was reported and in which
// order. A test on rows sets its flags and stored values first and then calls load(), which leaves
// the presenter's rows in SheetView. Taps and drags are replayed by send() through the handlers
// bound on the row itself, so no cells are drawn for them.
struct SheetDelegate : KlvMapSettingsModuleDelegate {
    explicit SheetDelegate(std::shared_ptr<SettingsLog> settingsLog) : log(std::move(settingsLog)) {}
    void didMapTypeChangedWithMapType(long type) override { log->add("delegate type " + std::to_string(type)); }
    void didSpotsOnMapLabelTapped() override { log->add("delegate spots"); }
    void didColorProfileLabelTapped() override { log->add("delegate colours"); }
    void didSliderValueChangedWithValue(double value) override { log->add("delegate opacity " + std::to_string(value)); }
    std::shared_ptr<SettingsLog> log;
};

// The presenter's view: records the list and its dismissals.
struct SheetView : KlvMapSettingsViewInput {
    explicit SheetView(std::shared_ptr<SettingsLog> settingsLog) : log(std::move(settingsLog)) {}
    void setViewModels(const KLVViewModelArray& vms) override { rows = vms; }
    // The completion is dropped and never run, so work a caller puts into it does not show up in
    // the log.
    void dismissAnimated(bool, std::function<void()>) override { log->add("dismiss"); }
    KLVViewModelArray rows;
    std::shared_ptr<SettingsLog> log;
};

class MapSettingsSheetTest : public MapSettingsFixture {
protected:
    // A presenter over a recording view, loaded.
    void load() {
        // Each call makes a new view and a new presenter, so a test can change a flag or a stored
        // value and load again to see rows built from it.
        view = std::make_shared<SheetView>(log);
        presenter = std::make_shared<KlvMapSettingsPresenter>(std::make_shared<KlvMapSettingsInteractor>(), nullptr, view,
                                                              std::make_shared<KlvMapSettingsModuleConfig>());
        presenter->setDelegate(delegate);
        // The rows have to arrive during this call: they are checked right after it, with no
        // settling of the run loop in between.
        presenter->viewDidLoad();
        ASSERT_TRUE(view->rows);
    }
    // The first row with the identifier decides. If that row is of another type the cast gives
    // null, the same answer as for an identifier no row has.
    template <class T>
    std::shared_ptr<T> rowAs(const std::string& id) const {
        for (const auto& vm : *view->rows) {
            if (vm->identifier() == id) return std::dynamic_pointer_cast<T>(vm);
        }
        return nullptr;
    }
    // Sends an action as the row's cell would: through the actions bound on the row.
    void send(const std::string& action, const KLVBaseViewModelPtr& row, std::any userData = {}) {
        // The bus lives for one call and knows this row's actions alone, so an action the row has
        // no handler for leaves the log as it was.
        KLVFormActionBus bus;
        for (const auto& a : *row->actions()) bus.addAction(a);
        bus.sendAction(action, nullptr, row, std::move(userData));
    }

    // The test's reference is what keeps the delegate alive. The label rows test resets it and
    // then expects the presenter to go on without a delegate line.
    std::shared_ptr<SheetDelegate> delegate = std::make_shared<SheetDelegate>(log);
    std::shared_ptr<SheetView> view;
    std::shared_ptr<KlvMapSettingsPresenter> presenter;
};

TEST_F(MapSettingsSheetTest, TheFlagDecidesTheRowsAndIsRecordedAsIdentity) {
    // The flag is on in the second pass, so the rows checked after the loop come from a sheet that
    // has the colour profile row.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        setFlags(on ? std::set<std::string>{"ab_select_color_profile_in_settings"} : std::set<std::string>{});
        // The identity line is written while the sheet loads. Without clearing, the second pass
        // would still hold the first pass's line and the comparison with a single line would fail.
        log->lines.clear();
        load();
        ASSERT_EQ(view->rows->size(), on ? 8u : 6u);
        EXPECT_EQ(view->rows->back()->identifier(), on ? "detailedLabelColorProfileSelection" : "sliderTransparency");
        EXPECT_EQ(log->lines, std::vector<std::string>{std::string("identity ab_select_color_profile_in_settings=") +
                                                       (on ? "1" : "0")});
    }
    auto row = rowAs<KLVDetailedLabelViewModel>("detailedLabelColorProfileSelection");
    const auto preset = KLVDetailedLabelCellStyle::mapSettingsStyle();
    // The row moves away from the preset by 3 on the left and 4 in the gap. If the row had changed
    // the preset itself instead of a copy, both sides would move together and these checks would
    // fail.
    EXPECT_EQ(row->style->contentInsets.left, preset->contentInsets.left + 3);
    EXPECT_EQ(row->style->horizontalGap, preset->horizontalGap + 4);
}

TEST_F(MapSettingsSheetTest, TheSegmentShowsTheStoredTypeAndReportsTheChosenNumber) {
    struct Case {
        const char* what;
        std::optional<int> stored;
        const char* locale;
        const char* selected;
    };
    // With nothing stored the locale decides: en_US selects the plain map and zh_CN the OSM
    // segment. A stored type wins over the locale, so 2 gives hybrid even under zh_CN, and 7,
    // which fits none of the four segments, falls back to the plain map.
    for (const Case& c : {Case{"never set", std::nullopt, "en_US", "map_settings_map_type_segment_map"},
                          Case{"never set in China", std::nullopt, "zh_CN", "map_settings_map_type_segment_osm"},
                          Case{"hybrid", 2, "zh_CN", "map_settings_map_type_segment_hybrid"},
                          Case{"out of range", 7, "en_US", "map_settings_map_type_segment_map"}}) {
        SCOPED_TRACE(c.what);
        (void)UserDefaults::standard().remove("kMapTypeKey");
        // Written only for cases that have a number. The removal above keeps the number of an
        // earlier case from passing for "never set".
        if (c.stored) YQSession::session()->setMapType(*c.stored);
        Locale::installCurrent(Locale(c.locale));
        load();
        auto segment = rowAs<KLVSegmentViewModel>("segmentComponentMapType");
        ASSERT_EQ(segment->items.size(), 4u);
        EXPECT_EQ(segment->selectedItemIDs, std::set<std::string>{c.selected});
    }
    // The last case leaves its sheet loaded and 7 stored, and the final check on the session
    // relies on that.
    log->lines.clear();
    auto segment = rowAs<KLVSegmentViewModel>("segmentComponentMapType");
    send(KLVFormActionEnum::segmentChangedValue(), segment,
         std::set<std::string>{"map_settings_map_type_segment_satellite"});
    // Of the three values sent only the first gets through, as type 1. An identifier that belongs
    // to no segment and a bare string in place of a set of strings are both dropped without a
    // delegate call.
    send(KLVFormActionEnum::segmentChangedValue(), segment, std::set<std::string>{"satellite"});
    send(KLVFormActionEnum::segmentChangedValue(), segment, std::string("map_settings_map_type_segment_map"));
    EXPECT_EQ(log->lines, std::vector<std::string>{"delegate type 1"});
    EXPECT_EQ(YQSession::session()->mapType(), 7);  // the sheet never stores it
}

TEST_F(MapSettingsSheetTest, TheSliderShowsStoredOpacityAndReportsAFraction) {
    load();
    auto slider = rowAs<KLVSliderViewModel>("sliderTransparency");
    // SetUp has cleared the stored settings, so 80 is what the row shows when no opacity was ever
    // stored.
    EXPECT_FLOAT_EQ(slider->value, 80);
    EXPECT_EQ(slider->maxValue, 100);
    log->lines.clear();
    // The row counts to 100 while the delegate takes a fraction: 35 / 100 = 0.35, which
    // std::to_string prints with six decimals.
    send(KLVFormActionEnum::sliderChangedValue(), slider, 35.0f);
    EXPECT_EQ(log->lines, std::vector<std::string>{"delegate opacity 0.350000"});
}

TEST_F(MapSettingsSheetTest, LabelRowsCloseTheSheetInTheirOwnOrder) {
    setFlags({"ab_select_color_profile_in_settings"});
    load();
    log->lines.clear();
    auto spots = rowAs<KLVDetailedLabelWithTipViewModel>("detailedLabelLayersSelection");
    ASSERT_TRUE(spots->tip);
    EXPECT_EQ(spots->tip->tipId(), "map_settings_layers_selection");
    send(KLVFormActionEnum::select(), spots);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"product map_settings_tap_spots_on_map",
                                                    "backend map_settings_tap_spots_on_map", "delegate spots",
                                                    "dismiss"}));
    log->lines.clear();
    send(KLVDetailedLabelActions::pressOnArrrow(), rowAs<KLVBaseViewModel>("detailedLabelColorProfileSelection"));
    // The order is the reverse of the spots row: the sheet is dismissed before the delegate hears
    // of the press, and no event is logged.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"dismiss", "delegate colours"}));
    log->lines.clear();
    // Neither the slider row nor the first row answers a plain select, so nothing is reported and
    // the sheet stays open.
    send(KLVFormActionEnum::select(), rowAs<KLVBaseViewModel>("sliderTransparency"));
    send(KLVFormActionEnum::select(), view->rows->front());
    EXPECT_TRUE(log->lines.empty());
    // Without the map the spots row still logs and closes.
    delegate.reset();
    send(KLVFormActionEnum::select(), spots);
    EXPECT_EQ(log->lines.back(), "dismiss");
    // The three lines are the product event, the backend event and the dismissal. The delegate's
    // line is the one that drops out.
    EXPECT_EQ(log->lines.size(), 3u);
}

TEST_F(MapSettingsSheetTest, TipsNeedTheFlagAndASecondMapOrAnUpdate) {
    struct Case {
        bool flag;
        int appears;
        bool afterUpdate;
        bool shown;
    };
    // With the flag off, five appearances and an update still show nothing. With it on, one
    // appearance is too few and two are enough, while after an update no appearance is needed at
    // all.
    for (const Case& c : {Case{false, 5, true, false}, Case{true, 1, false, false}, Case{true, 0, true, true},
                          Case{true, 2, false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.flag << " " << c.appears << " " << c.afterUpdate);
        setFlags(c.flag ? std::set<std::string>{"ab_tips_on_sport_filter"} : std::set<std::string>{});
        (void)UserDefaults::standard().remove("kNumberOfMapAppears");
        (void)UserDefaults::standard().remove("prevLaunchedVersionKey");
        for (int i = 0; i < c.appears; ++i) YQSession::session()->incrementMapAppears();
        // A stored earlier version makes this launch count as one after an update. With the key
        // absent it does not, as the case with a single appearance shows.
        if (c.afterUpdate) (void)UserDefaults::standard().setString("prevLaunchedVersionKey", "kelvra_0.0.1");
        EXPECT_EQ(KlvMapSettingsViewController::shouldShowTips(), c.shown);
    }
}

TEST_F(MapSettingsSheetTest, TheScreenLogsItsLifeAndCentresTheGrabHandle) {
    auto host = ViewController::create();
    window->setRootViewController(host);
    auto sheet = KlvMapSettingsAssembly().moduleWithConfig(std::make_shared<KlvMapSettingsModuleConfig>());
    sheet->moduleInput->setDelegate(delegate);
    host->presentViewController(sheet, false);
    settle();
    EXPECT_EQ(sheet->viewModels()->size(), 6u);
    const Rect handle = sheet->flangeIconView()->frame();
    // The handle is 26 wide, so its left edge lies 13 before the middle of the sheet. Its height
    // of 5 gives the radius of 2.5 checked next, which rounds the ends fully.
    EXPECT_EQ(handle, Rect(sheet->view()->bounds().size.width / 2 - 13, 8.5, 26, 5));
    EXPECT_EQ(sheet->flangeIconView()->layer().cornerRadius(), 2.5);
    for (const char* logger : {"product", "backend"}) {
        const auto events = log->events(logger);
        // Other events may stand beside this one, so it is counted instead of comparing the whole
        // list. The match is on the full text after the logger's name, so an event with parameters
        // would not count.
        EXPECT_EQ(std::count(events.begin(), events.end(), "map_show_settings"), 1) << logger;
    }
    host->dismissViewControllerAnimated(false);
    // The test gives up its own reference before settling, so it does not keep the dismissed sheet
    // alive while the close events are collected.
    sheet.reset();
    settle();
    EXPECT_EQ(log->events("product").back(), "map_close_settings");
    EXPECT_EQ(log->events("backend").back(), "map_close_settings");
}

}  // namespace
}  // namespace kelvra::formtest

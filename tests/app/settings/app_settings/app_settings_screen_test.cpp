// The application settings screen headless in a navigation stack: the rows by launch count, the
// section rule, what each row opens, the feedback mail, the light theme switch (events, stored
// theme, rebuilt list that still reacts once per press) and the version line's place.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/categories/foundation_helpers.h"
#include "app/core/yq_session.h"
#include "app/data/klv_services_config.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "app/settings/app_settings/klv_app_settings_assembly.h"
#include "app/settings/legal/klv_legal_assembly.h"
#include "app/settings/units/klv_units_settings_assembly.h"
#include "app/styles/app_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "../settings_screen_window.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Writes product events into the list that the fixture's backend and identity recorders also use,
// so one vector shows the order across all of them. The prefix tells the channels apart.
class EventsWorker final : public KLVAnalyticsWorkerInterface {
public:
    explicit EventsWorker(std::shared_ptr<std::vector<std::string>> lines) : lines_(std::move(lines)) {}
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override { lines_->push_back("product " + event->eventName()); }

private:
    std::shared_ptr<std::vector<std::string>> lines_;
};

// Takes the real router's place to count presses without pushing screens or opening mail.
class CountingRouter final : public KLVAppSettingsRouterInput {
public:
    void presentUnitsSettingsScreen() override { calls.push_back("units"); }
    void presentOfflineSettingsScreen() override { calls.push_back("offline"); }
    void presentFeedback() override { calls.push_back("feedback"); }
    void presentRateUs() override { calls.push_back("rate"); }
    void presentLegalInfoScreen() override { calls.push_back("legal"); }
    std::vector<std::string> calls;
};

// The store of the tests' sessions, kept for the whole program: a window keeps its screens (and
// their sessions) beyond the test that made them, and a colour-theme change still reaches them.
UserDefaults& settingsTestDefaults() {
    // The directory is declared before the store whose file lies in it, so at exit the store is
    // destroyed first.
    static testing::TempDir dir;
    static UserDefaults defaults(dir / "defaults.json");
    return defaults;
}

// Opens the real settings screen and collects in `lines` what three channels report: "product",
// "backend" and "identity". A test sets the launch count or theme, calls open(), sends row actions
// with send() and calls settle() before it looks at the navigation stack. The loggers, the
// application and the theme are global, so TearDown has to undo each hook.
class AppSettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)defaults.remove("kNumberOfLaunches");
        worker = std::make_shared<EventsWorker>(lines);
        KLVEventLogger::logger()->analyticsManager()->addWorker(worker);
        (void)KLVEventLoggerNew::logger();
        // The sinks capture the shared list rather than the fixture, so a late event still finds a
        // live vector.
        auto sink = lines;
        KLVEventLoggerNew::setEventSink([sink](const std::string& name, Date, const nlohmann::json&) {
            sink->push_back("backend " + name);
        });
        // The first argument is dropped; a line reads like "identity color_theme=default".
        KLVEventLoggerNew::setIdentitySender([sink](const std::string&, const std::string& name, const std::string& value) {
            sink->push_back("identity " + name + "=" + value);
        });
    }
    void TearDown() override {
        KLVEventLogger::logger()->analyticsManager()->removeWorker(worker);
        KLVEventLoggerNew::setEventSink(nullptr);
        KLVEventLoggerNew::setIdentitySender(nullptr);
        // The mail test's opener refers to local variables of its body, which are gone by now, so
        // it must not stay installed.
        Application::shared().setURLOpener(nullptr);
        // Puts the theme back even when a test stopped early with the light one on.
        KLVAppTheme::setLightColorThemeEnabled(false);
    }
    // May be called more than once in a test: each call builds a new screen over the same session
    // and replaces `screen` and `navigation`, so pointers taken from the earlier one must be
    // fetched again.
    void open(Size size = Size(375, 812)) {
        screen = KLVAppSettingsAssembly::viewAppSettings(session);
        shown.show(screen, Rect(Point(0, 0), size));
        navigation = shown.navigation;
    }
    void settle() { shown.settle(); }
    // The current list from top to bottom, with every line row written as "-" so that expectations
    // can spell out the separators. Needs open() first, as the list is dereferenced unchecked.
    std::vector<std::string> ids() const {
        std::vector<std::string> found;
        for (const auto& vm : *screen->viewModels()) {
            found.push_back(std::dynamic_pointer_cast<KLVLineViewModel>(vm) ? "-" : vm->identifier());
        }
        return found;
    }
    // Returns the first row with that identifier, or null when the list has none.
    KLVBaseViewModelPtr rowWithID(const std::string& id) const {
        for (const auto& vm : *screen->viewModels()) {
            if (vm->identifier() == id) return vm;
        }
        return nullptr;
    }
    // Looks the row up in the current list on every call, so it still hits the right object after
    // a rebuild. An identifier that is not listed sends a null row.
    void send(const std::string& action, const std::string& id) {
        screen->ddm()->sendAction(action, nullptr, rowWithID(id), {});
    }
    // An unchecked cast: it holds only while the assembly gives the screen a
    // KLVAppSettingsPresenter as its output.
    KLVAppSettingsPresenter& presenter() { return static_cast<KLVAppSettingsPresenter&>(*screen->output); }

    settingstest::SettingsScreenWindow shown;
    // Must stay above `session`, whose initialiser reads it. The store outlives the test, which is
    // why SetUp clears the launch count.
    UserDefaults& defaults = settingsTestDefaults();
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<KLVAppSettingsViewController> screen;
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<EventsWorker> worker;
};

TEST_F(AppSettingsScreenTest, TheRateRowComesFromTheTenthLaunch) {
    // Two rows with one line between them form the first section. No line follows it, since lines
    // stand only inside a section.
    const std::vector<std::string> head{KLVAppSettingsUnitsViewModelID, "-", KLVAppSettingsOfflineModeViewModelID};
    struct Case {
        std::int64_t launches;
        std::vector<std::string> feedback;
    };
    // 9 and 10 lie on either side of the threshold. At 10 the rate row enters the middle of its
    // section and brings one more line with it.
    for (const Case& c : {Case{9, {KLVAppSettingsFeedbackViewModelID, "-", KLVAppSettingsLegalInfoViewModelID}},
                          Case{10,
                               {KLVAppSettingsFeedbackViewModelID, "-", KLVAppSettingsRateUsViewModelID, "-",
                                KLVAppSettingsLegalInfoViewModelID}}}) {
        SCOPED_TRACE(c.launches);
        (void)defaults.setInteger("kNumberOfLaunches", c.launches);
        // The launch count is stored before this call, as the list is built when the screen opens.
        open();
        auto expected = head;
        expected.insert(expected.end(), c.feedback.begin(), c.feedback.end());
        expected.push_back(KLVAppSettingsColorThemeViewModelID);
        // It prints as "-" because the spacer is a line view model too.
        expected.push_back("-");  // the spacer
        const auto found = ids();
        // The extra row is the version line, compared on its own below. At 9 launches 8 expected
        // rows make 9 found; at 10 launches 10 make 11.
        ASSERT_EQ(found.size(), expected.size() + 1);
        EXPECT_EQ(std::vector<std::string>(found.begin(), found.end() - 1), expected);
        // The spacer is the only free-space row.
        const long spacer = static_cast<long>(found.size()) - 2;
        // With 9 rows the spacer is at index 7, just before the version line. Its identifier only
        // has to contain the constant, not equal it.
        EXPECT_NE(screen->viewModels()->at(spacer)->identifier().find(KLVAppSettingsFreeSpaceViewModelID),
                  std::string::npos);
        EXPECT_EQ(screen->freeSpaceIndexes(), std::set<long>{spacer});
        auto version = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(screen->viewModels()->back());
        // The title reads as the localised label, a colon, the short version and the build in
        // brackets.
        EXPECT_EQ(version->title, localizedString("app_settings_app_version") + ": " + Bundle::main().shortVersion() +
                                      " (" + Bundle::main().build() + ")");
    }
}

TEST_F(AppSettingsScreenTest, TheSectionRuleRoundsAndPadsTheEnds) {
    // An untouched style to measure against. Its background inset is read after the section is
    // built, so settingsButtonStyle() has to return a separate object on each call; a shared one
    // would shift along with the rows.
    const auto preset = KLVDetailedLabelCellStyle::settingsButtonStyle();
    // Each row gets its own style, because the builder changes insets per row and the first and
    // last differ.
    auto make = [] {
        auto row = std::make_shared<KLVDetailedLabelViewModel>();
        row->style = KLVDetailedLabelCellStyle::settingsButtonStyle();
        return row;
    };
    struct Expect {
        unsigned corners;
        double top, bottom;
    };
    struct Case {
        std::size_t rows;
        std::vector<Expect> expect;
    };
    const double t = preset->contentInsets.top, b = preset->contentInsets.bottom;
    // The first row gains 10 above and the last 10 below, so a lone row gains both while a middle
    // row keeps the preset. With more than one row the corner value is 3 on the first, 12 on the
    // last and 0 between.
    for (const Case& c : {Case{1, {{12, t + 10, b + 10}}},
                          Case{2, {{3, t + 10, b}, {12, t, b + 10}}},
                          Case{3, {{3, t + 10, b}, {0, t, b}, {12, t, b + 10}}}}) {
        SCOPED_TRACE(c.rows);
        std::vector<std::shared_ptr<KLVDetailedLabelViewModel>> rows;
        for (std::size_t i = 0; i < c.rows; ++i) rows.push_back(make());
        const auto section = KLVAppSettingsViewModelBuilder::p_buildSectionWithViewModels(rows);
        // n rows need n - 1 lines between them: 1, 3 and 5 items for one, two and three rows.
        ASSERT_EQ(section.size(), 2 * c.rows - 1);
        for (std::size_t i = 0; i < c.rows; ++i) {
            // Rows sit at the even places and are the very objects passed in, changed in place
            // rather than copied.
            EXPECT_EQ(section[2 * i], rows[i]);
            EXPECT_EQ(rows[i]->contentBGCornerType, c.expect[i].corners) << i;
            EXPECT_EQ(rows[i]->style->contentInsets.top, c.expect[i].top) << i;
            EXPECT_EQ(rows[i]->style->contentInsets.bottom, c.expect[i].bottom) << i;
            // The card's top inset grows by the same amount as the content's, so the content keeps
            // its distance from the card's edge: for three rows the growth is 10, 0 and 0.
            EXPECT_EQ(rows[i]->style->bgContentInsets.top - preset->bgContentInsets.top, c.expect[i].top - t) << i;
            // Odd places hold the lines. The guard stops before the last row, after which there is
            // no place to look at.
            if (i + 1 < c.rows) { EXPECT_TRUE(std::dynamic_pointer_cast<KLVLineViewModel>(section[2 * i + 1])) << i; }
        }
    }
}

TEST_F(AppSettingsScreenTest, RowsOpenTheirScreensAndTheFeedbackMail) {
    (void)defaults.setInteger("kNumberOfLaunches", 10);
    open();
    send(KLVFormActionEnum::select(), KLVAppSettingsUnitsViewModelID);
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVUnitsSettingsViewController>(navigation->topViewController()));
    // One press reports once on each channel. As the whole list is compared, this also shows that
    // opening the settings screen reported nothing.
    EXPECT_EQ(*lines, (std::vector<std::string>{"product app_settings_open_units_settings",
                                                "backend app_settings_open_units_settings"}));
    // Each visit is popped so that the next row is pressed from the settings screen, which the
    // last check of this test expects on top.
    navigation->popViewControllerAnimated(false);
    settle();
    // This row is opened through the arrow's action, the others through selection; either has to
    // lead to the screen.
    send(KLVDetailedLabelActions::pressOnArrrow(), KLVAppSettingsLegalInfoViewModelID);
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVLegalViewController>(navigation->topViewController()));
    navigation->popViewControllerAnimated(false);
    settle();
    send(KLVFormActionEnum::select(), KLVAppSettingsOfflineModeViewModelID);
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVOfflineSettingsViewController>(navigation->topViewController()));
    navigation->popViewControllerAnimated(false);
    settle();

    std::vector<std::string> opened;
    bool accept = true;
    // The closure reads `accept` by reference, so changing the variable later makes the same
    // opener refuse.
    Application::shared().setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return accept;
    });
    send(KLVFormActionEnum::select(), KLVAppSettingsFeedbackViewModelID);
    settle();
    ASSERT_EQ(opened.size(), 1u);
    // rfind with position 0 matches only at the start, so this tests the prefix: the configured
    // address and the beginning of the query.
    EXPECT_EQ(opened[0].rfind("mailto:" + KLVServicesConfig::value("feedbackEmail") + "?", 0), 0u) << opened[0];
    // Works on the router that the assembly installed; the cast is unchecked.
    auto& router = static_cast<KLVAppSettingsRouter&>(*presenter().router);
    ASSERT_TRUE(router.composer());
    EXPECT_FALSE(router.composer()->isBodyHTML());
    EXPECT_EQ(router.composer()->messageBody(), KLVAppSettingsRouter::feedbackBody());
    // Only the beginning is compared, as what follows "iOS " depends on the system.
    EXPECT_EQ(router.composer()->messageBody().rfind(localizedString("feedback_body") + "\r\n_________\nOS: iOS ", 0), 0u);
    // A refusing opener: nothing else happens, nothing is shown.
    accept = false;
    send(KLVFormActionEnum::select(), KLVAppSettingsFeedbackViewModelID);
    settle();
    // The second press still reached the opener, so the refusal came from there and not from a
    // press that was ignored.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(AppSettingsScreenTest, TurningTheLightThemeOffRebuildsTheListThatStillReactsOnce) {
    // Switched on before opening, so that the list is built in the light theme and the checkbox
    // starts checked.
    KLVAppTheme::setLightColorThemeEnabled(true);
    open();
    auto checkbox = std::dynamic_pointer_cast<KLVCheckboxViewModel>(rowWithID(KLVAppSettingsColorThemeViewModelID));
    ASSERT_TRUE(checkbox);
    EXPECT_TRUE(checkbox->checked);
    // Keeping the old list alive guarantees that the rebuilt one has another address when the two
    // are compared.
    const auto before = screen->viewModels();
    // Drops what switching the theme and opening the screen may have reported, leaving only the
    // events of the press.
    lines->clear();

    send(KLVFormActionEnum::checkboxChangedValue(), KLVAppSettingsColorThemeViewModelID);
    // Checked before settle(): the checkbox, the events, the stored value and the active theme
    // have all changed by the time the action returns. Only the rebuilt list is waited for.
    EXPECT_FALSE(checkbox->checked);
    EXPECT_EQ(*lines, (std::vector<std::string>{"product light_theme_off", "backend light_theme_off",
                                                "identity color_theme=default"}));
    // The theme is kept in the standard defaults, not in the store of the test's session.
    EXPECT_EQ(UserDefaults::standard().integer("KLVColorThemeTypeUDKey"), 0);
    EXPECT_EQ(KLVAppTheme::colorTheme()->type, KLVColorThemeType::Main);
    settle();
    EXPECT_NE(screen->viewModels(), before);  // rebuilt in the new colours
    // The screen must end fully opaque, with no fade left part-way after the rebuild.
    EXPECT_DOUBLE_EQ(screen->view()->alpha(), 1);

    auto counting = std::make_shared<CountingRouter>();
    // Swapped in after the rebuild, so the presses below come from the new rows. Had the rebuild
    // subscribed the actions a second time, each press would be listed twice.
    presenter().router = counting;
    for (const char* id : {KLVAppSettingsUnitsViewModelID, KLVAppSettingsFeedbackViewModelID,
                           KLVAppSettingsLegalInfoViewModelID}) {
        send(KLVFormActionEnum::select(), id);
    }
    EXPECT_EQ(counting->calls, (std::vector<std::string>{"units", "feedback", "legal"}));
}

TEST_F(AppSettingsScreenTest, TheVersionLineSitsAtTheBottomOfATallScreenOnly) {
    open(Size(375, 812));
    auto cv = screen->collectionView();
    // Each row is a section of its own with a single item, so the row's place in the list goes in
    // as the section and the item is 0.
    auto last = cv->layoutAttributesForItemAtIndexPath(IndexPath::forItem(0, static_cast<long>(screen->viewModels()->size()) - 1));
    ASSERT_TRUE(last);
    // On a tall screen the spacer takes up the height left over and pushes the version line down
    // to the edge; one point is allowed for rounding.
    EXPECT_NEAR(last->frame.maxY(), cv->bounds().size.height, 1.0);

    // 300 points are too few for the rows, so nothing is left for the spacer.
    open(Size(320, 300));
    cv = screen->collectionView();
    // Relies on the set holding an index; it is empty if the list has no spacer.
    const long spacer = *screen->freeSpaceIndexes().begin();
    auto free = cv->layoutAttributesForItemAtIndexPath(IndexPath::forItem(0, spacer));
    ASSERT_TRUE(free);
    // With content taller than the screen the leftover height would be negative, and the spacer
    // has to stop at 0.
    EXPECT_EQ(free->frame.size.height, 0);
}

}  // namespace
}  // namespace kelvra

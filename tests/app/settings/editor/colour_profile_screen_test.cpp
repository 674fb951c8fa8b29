// The speed colour list, the forecast table rows editor and the colour profile screen, headless:
// which step each request names, which rows may move, how the screen changes the active profile
// (user-made copies, deletion, removed end steps), the banner layout, the scroll to the colours
// and Done.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/core/yq_session.h"
#include "app/settings/editor/klv_select_color_profiles_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screens.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using Profile = KLVColorProfileManager::Profile;

// Five colours repeat in turn, so up to five steps each have a colour of their own, and a test can
// tell from a colour which step it was taken from.
KLVColorItemList stepsAt(const std::vector<double>& speeds) {
    const Color palette[] = {Color(0, 0, 1), Color(1, 0, 0), Color(0, 1, 0), Color(1, 1, 0), Color(0, 1, 1)};
    KLVColorItemList items;
    for (std::size_t i = 0; i < speeds.size(); ++i)
        items.push_back(KLVWindTablePreferencesColorItem::initWithSpeedMS(speeds[i], palette[i % 5]));
    return items;
}

// Type 1 stands for a predefined profile, which the screen copies before it edits, and type 2 for
// a user-made one, which it edits in place. Two rows are enabled and two disabled, in that order,
// because the rows editor and the switching of rows depend on where the enabled ones end.
Profile makeProfile(const std::string& id, std::int32_t type, std::vector<double> speeds = {0, 10, 20, 40}) {
    auto profile = std::make_shared<KLVForecastTableProfile>();
    profile->colorProfileID = id;
    profile->name = "P" + id;
    profile->type = type;
    profile->setColorItems(stepsAt(speeds));
    profile->tableRows = {KLVForecastTableRow(1, 1, true), KLVForecastTableRow(2, 1, true),
                          KLVForecastTableRow(3, 1, false), KLVForecastTableRow(4, 1, false)};
    return profile;
}

// Packs order and state into one list: an enabled row gives its type and a disabled one the
// negative of it. The rows from makeProfile read 1, 2, -3, -4. This works because the types used
// here are above zero.
std::vector<std::int64_t> typesOf(const std::vector<KLVForecastTableRow>& rows) {
    std::vector<std::int64_t> types;
    for (const auto& row : rows) types.push_back(row.type() * (row.isEnabled() ? 1 : -1));
    return types;
}

// --- The speed colour list -------------------------------------------------------------------------

class RecordingColours final : public ProfileColorsProtocol {
public:
    // The item itself is stored and not its speed or colour, so a test can check that exactly the
    // step from its own list was handed over.
    void tappedAtItem(const KLVColorItem& item) override { tapped.push_back(item); }
    void addNewItem() override { ++added; }
    void removedColorAtIndex(std::int64_t index) override { removed.push_back(index); }
    std::vector<KLVColorItem> tapped;
    std::vector<std::int64_t> removed;
    int added = 0;
};

class ColourListTest : public ::testing::Test {
protected:
    void SetUp() override {
        YQSession::session()->setWindSpeedUnit(0);
        cell->setDelegate(recorder);
        // The height is computed from the number of steps, so all bands fit and row() can find a
        // cell for every one of them.
        cell->setFrame(Rect(0, 0, 375, ColorTableViewCell::heightForColorItems(items.size())));
        cell->configureWithColorItems(items);
        window->addSubview(cell);
        window->layoutIfNeeded();
    }
    TableView& table() { return *cell->tableContainer()->mainTableView(); }
    std::shared_ptr<ColorCell> row(long k) {
        return std::dynamic_pointer_cast<ColorCell>(table().cellForRowAtIndexPath(IndexPath{0, k}));
    }
    // Presses Delete through the swipe configuration the table's delegate supplies, so no drag has
    // to be played. An ASSERT that fails in here ends this helper alone; the calling test goes on.
    void pressDelete(long k) {
        auto configuration = table().tableDelegate()->trailingSwipeActionsConfiguration(table(), IndexPath{0, k});
        ASSERT_TRUE(configuration);
        ASSERT_EQ(configuration->actions.size(), 1u);
        EXPECT_EQ(configuration->actions[0]->title(), "Delete");
        View source;
        configuration->actions[0]->handler()(*configuration->actions[0], source, [](bool) {});
    }

    // Four steps make three bands. 12.5 is there as a speed that is not a whole number.
    KLVColorItemList items = stepsAt({0, 5, 12.5, 40});
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    std::shared_ptr<ColorTableViewCell> cell = std::make_shared<ColorTableViewCell>();
    std::shared_ptr<RecordingColours> recorder = std::make_shared<RecordingColours>();
};

// Band k runs from step k to step k + 1, so n steps need n - 1 rows. An inner speed ends one band
// and begins the next: 5 is the upper label of band 0 and the lower label of band 1, and both must
// read the same.
TEST_F(ColourListTest, OneBandPerNeighbourPairWithEveryInnerSpeedTwice) {
    ASSERT_EQ(table().numberOfRowsInSection(0), 3);
    for (long k = 0; k < 3; ++k) {
        auto band = row(k);
        ASSERT_TRUE(band) << k;
        EXPECT_EQ(band->fromColorItem(), items[k]);
        EXPECT_EQ(band->toColorItem(), items[k + 1]);
        EXPECT_EQ(band->gradientLayer()->colors(), (std::vector<Color>{*items[k]->color(), *items[k + 1]->color()}));
    }
    EXPECT_EQ(row(0)->to()->titleLabel().text(), row(1)->from()->titleLabel().text());
}

TEST_F(ColourListTest, RequestsNameTheTappedStepTheUpperStepOfADeletedBandOrANewStep) {
    row(1)->from()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    row(1)->to()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(recorder->tapped, (std::vector<KLVColorItem>{items[1], items[2]}));
    pressDelete(0);
    pressDelete(2);
    // Deleting a band removes its upper step, so the index reported is the row plus one: row 0
    // gives 1 and row 2 gives 3. In this list the lowest step can therefore not be removed by a
    // swipe.
    EXPECT_EQ(recorder->removed, (std::vector<std::int64_t>{1, 3}));
    cell->tableContainer()->addButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(recorder->added, 1);
}

TEST_F(ColourListTest, ATapOnASpeedWhileDeleteShowsDoesNothing) {
    // The pointer events take window coordinates, so the band's rectangle is converted from the
    // table's coordinates first.
    const Rect band = table().convertRectToView(table().rectForRowAtIndexPath(IndexPath{0, 1}), window.get());
    const double y = band.midY();
    window->handlePointer(PointerPhase::Down, Point(band.maxX() - 60, y));
    // The drag goes 200 points to the left in steps of 20, so that it arrives as a movement with a
    // direction and not as one jump.
    for (double x = band.maxX() - 80; x > band.maxX() - 260; x -= 20) window->handlePointer(PointerPhase::Moved, Point(x, y));
    window->handlePointer(PointerPhase::Up, Point(band.maxX() - 260, y));
    pump();
    ASSERT_TRUE(row(1)->isShowingDeleteConfirmation());
    // The event is sent straight to the button, so no view lying above can catch it. It is the
    // list's own handling that has to ignore the tap while Delete shows.
    row(1)->from()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_TRUE(recorder->tapped.empty());
}

// --- The rows editor -------------------------------------------------------------------------------

class RecordingPreferences final : public ProfilePreferencesProtocol {
public:
    void selectionPreferenceOfType(const KLVForecastTableRow& row, const KLVProfileRef& profile) override {
        tapped.push_back(row.type());
        profiles.push_back(profile);
    }
    // The order is stored through typesOf, so a later change to the profile cannot alter what was
    // recorded.
    void reorderedWithNewPrefference(const std::vector<KLVForecastTableRow>& rows) override { orders.push_back(typesOf(rows)); }
    std::vector<std::int64_t> tapped;
    std::vector<KLVProfileRef> profiles;
    std::vector<std::vector<std::int64_t>> orders;
};

// The cell reports what the user did and leaves the profile alone. Applying the change is up to
// the delegate, which is why the recorder's order and the profile's rows differ after the move.
TEST(RowsEditorTest, LinesReportTapsAndMovesOfEnabledRowsOnly) {
    auto profile = makeProfile("9", 2);
    auto recorder = std::make_shared<RecordingPreferences>();
    auto cell = std::make_shared<PrefferencesTableViewCell>();
    cell->setDelegate(recorder);
    cell->setFrame(Rect(0, 0, 375, PrefferencesTableViewCell::heightForProfile(profile)));
    cell->configureWithProfile(profile);
    cell->layoutIfNeeded();
    TableView& table = *cell->tableContainer()->preferencesTableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 4);
    auto source = table.dataSource();
    EXPECT_TRUE(source->canMoveRowAtIndexPath(table, IndexPath{0, 1}));
    EXPECT_FALSE(source->canMoveRowAtIndexPath(table, IndexPath{0, 2}));
    // An enabled row dropped among the disabled ones is reported where it was dropped.
    source->moveRowAtIndexPath(table, IndexPath{0, 0}, IndexPath{0, 3});
    ASSERT_EQ(recorder->orders.size(), 1u);
    // Moving row 0 to place 3 turns 1, 2, -3, -4 into 2, -3, -4, 1. The moved row stays enabled
    // and is not pulled back among the other enabled ones.
    EXPECT_EQ(recorder->orders[0], (std::vector<std::int64_t>{2, -3, -4, 1}));
    EXPECT_EQ(typesOf(profile->tableRows), (std::vector<std::int64_t>{1, 2, -3, -4}));

    auto line = std::dynamic_pointer_cast<PrefferenceTableViewRow>(table.cellForRowAtIndexPath(IndexPath{0, 2}));
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->selectionButton()->isSelected());
    // The button and the line itself are two ways to the same request, so type 3 is reported
    // twice.
    line->selectionButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    line->didTap();
    EXPECT_EQ(recorder->tapped, (std::vector<std::int64_t>{3, 3}));
    EXPECT_EQ(recorder->profiles.front(), profile);

    auto empty = std::make_shared<KLVForecastTableProfile>();
    EXPECT_EQ(PrefferencesTableViewCell::heightForProfile(empty), 0);
    // The cell has shown four rows before, so this also checks that configuring it again clears
    // the old ones.
    cell->configureWithProfile(empty);
    EXPECT_EQ(cell->tableContainer()->preferencesTableView()->numberOfRowsInSection(0), 0);
}

// --- The screen --------------------------------------------------------------------------------------

class ColourProfileScreenTest : public ::testing::Test {
protected:
    void SetUp() override { YQSession::session()->setWindSpeedUnit(0); }

    // Opens the screen in a window with its surroundings replaced: a manager owned by the test, a
    // fixed answer for the banner layout, and loggers that write to events. The prefixes "one",
    // "both" and "identity" tell which logger was used. It can be called several times in a test,
    // and each call replaces the list and the navigation.
    std::shared_ptr<KLVSelectColorProfilesViewController> open(KLVColorProfileManager::Profiles profiles,
                                                               bool banner = false, bool scrollToColours = false) {
        manager.setColorProfiles(std::move(profiles));
        KLVSelectColorProfilesViewController::Environment environment;
        environment.manager = &manager;
        environment.abColorProfileOnTop = [banner] { return banner; };
        environment.logEvent = [this](const std::string& e) { events.push_back("one " + e); };
        environment.logEventOnBothLoggers = [this](const std::string& e) { events.push_back("both " + e); };
        environment.setIdentityOnBothLoggers = [this](const std::string& n, const std::string& v) {
            events.push_back("identity " + n + "=" + v);
        };
        auto screen = std::make_shared<KLVSelectColorProfilesViewController>(
            [this](const KLVColorProfileManager::Profiles& list) { handedBack.push_back(list); }, environment);
        // This has to come before the screen enters the window, because the first layout is where
        // the request is picked up.
        if (scrollToColours) screen->scrollToColorsEditing();
        navigation = std::make_shared<NavigationController>(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        pump();
        return screen;
    }

    // Declared first, so the virtual time is in place before the window exists and is taken away
    // after everything that might still hold a timer.
    testing::ScopedVirtualClock clock;
    // The screen keeps a plain pointer to this manager. Members are destroyed in reverse order, so
    // the navigation and the window declared below go before it.
    KLVColorProfileManager manager;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    std::shared_ptr<NavigationController> navigation;
    std::vector<std::string> events;
    std::vector<KLVColorProfileManager::Profiles> handedBack;
};

// The compare profile is active although it is not in the list of profiles. As it has type 1, the
// first edit goes to a new custom profile, which is appended to the list and becomes the active
// one.
TEST_F(ColourProfileScreenTest, ACurrentCompareProfileIsActiveAndEditingItMakesCustomOne) {
    auto compare = makeProfile("139021", 1);
    manager.setCompareProfile(compare);
    manager.setCompareProfileSelected(true);
    auto screen = open({makeProfile("1", 1), makeProfile("2", 1)});
    EXPECT_EQ(screen->activeProfile(), compare);
    EXPECT_TRUE(compare->isDefaultProfile);
    EXPECT_EQ(std::count(screen->profiles().begin(), screen->profiles().end(), compare), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"one spot_settings", "identity ab_color_profile_on_top=0"}));

    screen->selectionPreferenceOfType(KLVForecastTableRow(3, 1, false), compare);
    ASSERT_EQ(screen->profiles().size(), 3u);
    const auto& copy = screen->profiles().back();
    EXPECT_EQ(screen->activeProfile(), copy);
    EXPECT_EQ(copy->name, "Custom #1");
    EXPECT_EQ(copy->type, 2);
    EXPECT_TRUE(copy->isDefaultProfile);
    // The switched row goes to the end of the enabled rows; the compare profile is untouched.
    EXPECT_EQ(typesOf(copy->tableRows), (std::vector<std::int64_t>{1, 2, 3, -4}));
    EXPECT_EQ(typesOf(compare->tableRows), (std::vector<std::int64_t>{1, 2, -3, -4}));
    // The second edit hits the copy, which has type 2, so it is changed in place and the list
    // stays at three. Row 1 is switched off and goes to the front of the disabled rows: 1, 2, 3,
    // -4 becomes 2, 3, -1, -4.
    screen->selectionPreferenceOfType(KLVForecastTableRow(1, 1, true), copy);
    EXPECT_EQ(typesOf(copy->tableRows), (std::vector<std::int64_t>{2, 3, -1, -4}));
    EXPECT_EQ(screen->profiles().size(), 3u);
}

TEST_F(ColourProfileScreenTest, DeletingTheActiveProfileActivatesItsPredecessorOrTheNewFirst) {
    struct Case {
        std::size_t active;
        std::string expected;
    };
    // Deleting the first of three has no predecessor to fall back on, so the new first, P2, takes
    // over. Deleting the third activates P2 and deleting the second activates P1, the profile
    // before it in both cases.
    for (const Case& c : {Case{0, "P2"}, Case{2, "P2"}, Case{1, "P1"}}) {
        auto screen = open({makeProfile("1", 2), makeProfile("2", 2), makeProfile("3", 2)});
        screen->didTapOnProfile(screen->profiles()[c.active]);
        screen->deleteProfile();
        ASSERT_EQ(screen->profiles().size(), 2u);
        ASSERT_TRUE(screen->activeProfile());
        EXPECT_EQ(screen->activeProfile()->name, c.expected) << c.active;
    }
    // With the only profile gone there is no active one either. The table still has its four rows,
    // so they must cope with having no profile to show.
    auto screen = open({makeProfile("1", 2)});
    screen->deleteProfile();
    EXPECT_TRUE(screen->profiles().empty());
    EXPECT_FALSE(screen->activeProfile());
    EXPECT_EQ(screen->mainTableView()->numberOfRowsInSection(0), 4);
}

// The banner adds a fifth row at index 1 and moves the ones below it down by one. Row 0 holds the
// chips and is not reloaded; its cell is told of the new selection directly.
TEST_F(ColourProfileScreenTest, InTheBannerLayoutAChipReloadsRowsOneToFourAndTheBannerOpensANewStep) {
    auto screen = open({makeProfile("1", 2), makeProfile("2", 2)}, true);
    ASSERT_EQ(screen->mainTableView()->numberOfRowsInSection(0), 5);
    screen->didTapOnProfile(screen->profiles()[1]);
    auto reloaded = screen->lastReloadedRows();
    // Which rows are reloaded matters here and not the order they are named in, so the list is
    // sorted first.
    std::sort(reloaded.begin(), reloaded.end());
    EXPECT_EQ(reloaded, (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(screen->colorProfilesCell().selectedProfile(), screen->profiles()[1]);

    // Opening the screen has already logged its own events; they are cleared so that the banner's
    // event stands alone.
    events.clear();
    screen->mainTableView()->tableDelegate()->willSelectRowAtIndexPath(*screen->mainTableView(), IndexPath{0, 1});
    EXPECT_EQ(events, (std::vector<std::string>{"both ab_color_profile_on_top"}));
    ASSERT_TRUE(screen->newcolorItemVC());
    // No original item means that the editor makes a new step instead of changing one, and it then
    // starts with red.
    EXPECT_EQ(screen->newcolorItemVC()->originalItem(), nullptr);
    EXPECT_EQ(screen->newcolorItemVC()->currentColor(), Color::redColor());
    // The editor is pushed with a transition, so time has to pass before it counts as the top
    // screen. The same holds for the way back after OK.
    clock.advance(1);
    pump();
    EXPECT_EQ(navigation->topViewController(), screen->newcolorItemVC());
    screen->newcolorItemVC()->okTapped();
    clock.advance(1);
    pump();
    EXPECT_EQ(navigation->topViewController(), screen);
}

// Without the banner the table has four rows, so the three below the chips are reloaded. The
// banner is the row that reacts to selection, and without it the table allows none.
TEST_F(ColourProfileScreenTest, InThePlainLayoutAChipReloadsRowsOneToThreeAndNoRowCanBeSelected) {
    auto screen = open({makeProfile("1", 2), makeProfile("2", 2)});
    screen->didTapOnProfile(screen->profiles()[1]);
    auto reloaded = screen->lastReloadedRows();
    std::sort(reloaded.begin(), reloaded.end());
    EXPECT_EQ(reloaded, (std::vector<long>{1, 2, 3}));
    EXPECT_FALSE(screen->mainTableView()->allowsSelection());
}

TEST_F(ColourProfileScreenTest, RemovedEndStepsComeBackInTheColourOfTheirNeighbour) {
    struct Case {
        std::vector<double> speeds;
        std::int64_t removed;
        std::vector<double> expectedSpeeds;
        std::size_t colourFrom;  // the original step whose colour the new end step takes
        bool atFront;
    };
    // The scale must keep its ends at 0 and 40. Removing 0 from 0, 10, 20, 40 leaves 10 as the
    // lowest step, so a new 0 is added in the colour of 10. Removing 40 from 0, 40 brings 40 back
    // in the colour of 0, and from 0, 10, 40 in the colour of 10.
    for (const Case& c : {Case{{0, 10, 20, 40}, 0, {0, 10, 20, 40}, 1, true}, Case{{0, 40}, 1, {0, 40}, 0, false},
                          Case{{0, 10, 40}, 2, {0, 10, 40}, 1, false}}) {
        auto profile = makeProfile("1", 2, c.speeds);
        // The list is copied before the edit, because the profile is of type 2 and its own list is
        // changed in place.
        const auto original = profile->colorItems();
        auto screen = open({profile});
        screen->removedColorAtIndex(c.removed);
        const auto& items = screen->activeProfile()->colorItems();
        std::vector<double> speeds;
        for (const auto& item : items) speeds.push_back(item->speedMS());
        EXPECT_EQ(speeds, c.expectedSpeeds);
        const auto& end = c.atFront ? items.front() : items.back();
        EXPECT_EQ(end->color(), original[c.colourFrom]->color());
    }
}

// A null original item makes this an insertion. The new step is placed by its speed, so 15 lands
// between 10 and 20 at index 2, in the copy; the predefined profile keeps its four steps.
TEST_F(ColourProfileScreenTest, EditorResultsChangeACopyOfAPredefinedProfile) {
    auto predefined = makeProfile("1", 1);
    predefined->isDefaultProfile = true;
    auto screen = open({predefined});
    screen->didSelectColor(Color(1, 1, 1), 15, nullptr);
    ASSERT_EQ(screen->profiles().size(), 2u);
    EXPECT_EQ(predefined->colorItems().size(), 4u);
    const auto& items = screen->activeProfile()->colorItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[2]->speedMS(), 15);
    EXPECT_EQ(items[2]->color(), Color(1, 1, 1));
}

TEST_F(ColourProfileScreenTest, OpenedForTheColoursItScrollsToThemAfterTheirRowIsBuilt) {
    auto profile = makeProfile("1", 2);
    // Tall enough to scroll, short enough for the colours row to be built on screen.
    const auto& supported = KLVForecastTableProfile::supportedRows();
    profile->tableRows.assign(supported.begin(), supported.begin() + 4);
    auto screen = open({profile}, false, true);
    auto& table = *screen->mainTableView();
    // The request has been used up by the first layout, yet the table has not moved: the scroll
    // itself waits, and 0.19 seconds later it still has not begun.
    ASSERT_FALSE(screen->scrollToColorsInLayout());
    EXPECT_EQ(table.contentOffset().y, 0);
    clock.advance(0.19);
    pump();
    EXPECT_EQ(table.contentOffset().y, 0);
    // Half a second in steps of one frame lets the delay run out and the animated scroll play
    // through to its end.
    for (int frame = 0; frame < 30; ++frame) {
        clock.advance(1.0 / 60);
        pump();
    }
    // The content must be taller than the table, or there would be no distance to scroll and the
    // check below would prove nothing. The largest offset is the content height less the visible
    // height.
    EXPECT_GT(table.contentSize().height, table.bounds().size.height);
    EXPECT_DOUBLE_EQ(table.contentOffset().y, table.contentSize().height - table.bounds().size.height);
}

TEST_F(ColourProfileScreenTest, RenameTakesANonEmptyTextAndDoneHandsTheListBack) {
    auto screen = open({makeProfile("1", 2)});
    // The empty text goes first, so the alert must open again after it and take the second name.
    // The list is handed back once, by Done, and not at each rename.
    for (const char* text : {"", "Mine"}) {
        screen->renameProfile();
        pump();
        // The alert appears and leaves with a transition, so time is moved on both before its
        // field is used and after its button was chosen.
        clock.advance(1);
        pump();
        auto alert = screen->renameAlert();
        ASSERT_TRUE(alert);
        ASSERT_EQ(alert->textFields().size(), 1u);
        alert->textFields().front()->setText(text);
        EXPECT_TRUE(alert->chooseAction(*alert->actions().front()));
        pump();
        clock.advance(1);
        pump();
    }
    EXPECT_EQ(screen->activeProfile()->name, "Mine");
    screen->didDoneButtonPressed();
    ASSERT_EQ(handedBack.size(), 1u);
    EXPECT_EQ(handedBack[0], screen->profiles());
}

TEST_F(ColourProfileScreenTest, WritesTheBannerLayoutAndTheEditorScreens) {
    auto first = makeProfile("1", 2);
    const auto& supported = KLVForecastTableProfile::supportedRows();
    first->tableRows.assign(supported.begin(), supported.begin() + 4);
    auto screen = open({first, makeProfile("2", 2)}, true);
    const auto banner = window->renderImage(2).pngData();
    EXPECT_GT(banner.size(), 1000u);
    EXPECT_TRUE(testing::saveScreen("colour-profiles-banner.png", banner));

    // An existing step is opened here, unlike from the banner, so the editor must hold exactly
    // that step as its original item.
    screen->tappedAtItem(first->colorItems()[1]);
    // Forty frames are two thirds of a second, enough for the push to finish, so the picture shows
    // the editor at rest and not halfway in.
    for (int frame = 0; frame < 40; ++frame) {
        clock.advance(1.0 / 60);
        pump();
    }
    ASSERT_EQ(navigation->topViewController(), screen->newcolorItemVC());
    EXPECT_EQ(screen->newcolorItemVC()->originalItem(), first->colorItems()[1]);
    const auto editor = window->renderImage(2).pngData();
    EXPECT_TRUE(testing::saveScreen("colour-profile-editor.png", editor));
}

}  // namespace
}  // namespace kelvra

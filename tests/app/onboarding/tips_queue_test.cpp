/*
 * Tests the queue that decides whether a tip bubble may appear and remembers which tips are done.
 * An attempt goes through scheduleTip, past the A/B gates, the stored record and the rules of the
 * tip, and ends in makeBubble; the bubble reports its dismissal back through its delegate. A tap
 * and the target's action both record the tip in the standard UserDefaults, while hiding records
 * nothing. The fixture's members feed the environment and are read at the moment of each call, so
 * a test changes them and then schedules.
 */
#include <map>
#include <string_view>

#include <gtest/gtest.h>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/onboarding/klv_tips_queue.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {
namespace {

// A bubble that records what it shows; a tap is `dismissAnimated`.
class RecordingBubble final : public KLVTipBubble {
public:
    // Ignores the anchor and the container, which is why the tests can pass null for both.
    void showAnimated(const std::string& text, const std::shared_ptr<View>&, const std::shared_ptr<View>&) override {
        shownText = text;
        shown = true;
    }
    // Tells the delegate on each call, whether the test plays a tap or the queue dismisses the
    // bubble itself. The delegate is held weakly, so nothing is told once it is gone.
    void dismissAnimated() override {
        ++dismissals;
        if (auto d = delegate.lock()) d->willDismissTip(*this);
    }
    std::string shownText;
    bool shown = false;
    int dismissals = 0;
};

class TipsQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A record left by an earlier test would keep the tip from showing again.
        for (const char* id : {"main_search_bar", "main_search_button", "search_input_text", "spot_fav_button",
                               "spot_compare_button", "spot_settings_button", "plain"}) {
            (void)UserDefaults::standard().remove(KLVTipsQueue::displayedKey(id));
        }
        config = {{"ab_test_tips", 1}};
        // The reader is static and so shared by all queues. It looks in `config` on each call, and
        // a key not in the map reads as 0, which leaves that test off.
        KLVABTestingService::setConfigValueReader([this](std::string_view key) -> int64_t {
            auto it = config.find(std::string(key));
            return it == config.end() ? 0 : it->second;
        });
        queue = makeQueue();
    }
    // The reader captures this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { KLVABTestingService::setConfigValueReader({}); }

    // Builds a queue with no active tip, as after a restart of the app. The A/B getters are left
    // as the shared services give them, so they take their values from the reader set in SetUp.
    std::shared_ptr<KLVTipsQueue> makeQueue() {
        KLVTipsQueueEnvironment env = KLVTipsQueueEnvironment::withSharedServices();
        env.numberOfLaunches = [this] { return launches; };
        env.favoritesCount = [this] { return favorites; };
        // A spot missing from the map counts as never searched.
        env.searchHistoryCount = [this](const std::string& id) { return history.count(id) ? history.at(id) : 0; };
        env.haveSwitchedForecastModels = [this] { return switchedModels; };
        env.haveCustomProfiles = [this] { return customProfiles; };
        env.setIdentity = [this](const std::string& name, const std::string& value) {
            identities.push_back(name + "=" + value);
        };
        env.logEvent = [this](const std::string& name) { events.push_back(name); };
        env.makeBubble = [this] {
            // Keeps a reference to each bubble, so a test can tap it later and count how many were
            // made.
            bubbles.push_back(std::make_shared<RecordingBubble>());
            return bubbles.back();
        };
        return std::make_shared<KLVTipsQueue>(std::move(env));
    }
    bool schedule(const std::shared_ptr<KLVTip>& tip) { return queue->scheduleTip(tip, nullptr, nullptr); }
    std::string activeId() const { return queue->activeTip() ? queue->activeTip()->tipId() : "<none>"; }
    // A key that was never written reads as not recorded.
    bool recorded(const std::string& id) const {
        return UserDefaults::standard().boolValue(KLVTipsQueue::displayedKey(id)).value_or(false);
    }

    std::map<std::string, int64_t> config;
    std::int64_t launches = 2;
    std::size_t favorites = 0;
    std::map<std::string, std::int64_t> history;
    bool switchedModels = false;
    bool customProfiles = false;
    std::vector<std::string> identities;
    std::vector<std::string> events;
    std::vector<std::shared_ptr<RecordingBubble>> bubbles;
    std::shared_ptr<KLVTipsQueue> queue;
};

TEST_F(TipsQueueTest, OneTipAtATimeAndATapRecordsItForGood) {
    auto plain = KLVTip::tipWithId("plain", "Tap here");
    ASSERT_TRUE(schedule(plain));
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0]->shownText, "Tap here");
    EXPECT_EQ(queue->activeTipView(), bubbles[0]);
    EXPECT_EQ(events, std::vector<std::string>{"tips_plain"});
    EXPECT_EQ(identities, (std::vector<std::string>{"ab_disabled_all_hints=0", "ab_compare_on_2nd_launch=0"}));

    // The refused tip isn't put aside for later: no second bubble is made, and it appears at the
    // end of this test only because it is scheduled again.
    EXPECT_FALSE(schedule(KLVTip::tipWithId("main_search_button", ""))) << "dropped while another tip shows";
    EXPECT_EQ(bubbles.size(), 1u);

    bubbles[0]->dismissAnimated();  // a tap on the bubble
    EXPECT_EQ(activeId(), "<none>");
    EXPECT_EQ(events.back(), "tips_plain_tap_close");
    EXPECT_TRUE(recorded("plain"));
    EXPECT_TRUE(queue->wasDisplayed("plain"));
    EXPECT_FALSE(schedule(KLVTip::tipWithId("plain", ""))) << "shown once";
    // A new queue on the same UserDefaults refuses too, so the refusal comes from the stored
    // record and not from the memory of the first queue.
    EXPECT_FALSE(makeQueue()->scheduleTip(KLVTip::tipWithId("plain", ""), nullptr)) << "also after a restart";

    EXPECT_TRUE(schedule(KLVTip::tipWithId("main_search_button", ""))) << "the dropped tip shows once scheduled again";
}

TEST_F(TipsQueueTest, DismissByIdIsTheTargetActionAndHidingRecordsNothing) {
    ASSERT_TRUE(schedule(KLVTip::klv_spotCompareButton()));
    queue->dismissTip(KLVTip::klv_mainSearchButton());
    EXPECT_EQ(activeId(), "spot_compare_button") << "another id does nothing";
    // Tips must be matched by id, since each preset call returns a new object and pointers would
    // never be equal.
    queue->dismissTip(KLVTip::klv_spotCompareButton());  // another object of the same id
    EXPECT_EQ(activeId(), "<none>");
    // The event's ending tells the two ways of closing apart: _action_close here, _tap_close for a
    // tap on the bubble.
    EXPECT_EQ(events.back(), "tips_spot_compare_button_action_close");
    EXPECT_TRUE(recorded("spot_compare_button"));

    events.clear();
    ASSERT_TRUE(schedule(KLVTip::klv_mainSearchBar()));
    queue->hideAndClearAllTips();
    // The queue dismisses the bubble itself and the bubble reports that back, yet this must not be
    // taken for a tap: no close event and no record follow.
    EXPECT_EQ(bubbles.back()->dismissals, 1);
    EXPECT_EQ(activeId(), "<none>");
    EXPECT_EQ(events, std::vector<std::string>{"tips_main_search_bar"}) << "no close event";
    EXPECT_FALSE(recorded("main_search_bar"));
    EXPECT_TRUE(schedule(KLVTip::klv_mainSearchBar())) << "a hidden tip shows next time";
}

TEST_F(TipsQueueTest, ABGates) {
    struct Case {
        const char* name;
        std::map<std::string, int64_t> config;
        bool shown;
        std::vector<std::string> identities;
    };
    // The identities show how far an attempt gets. With all hints disabled only the first is set,
    // a tips test of 0 also stops before the compare identity, and an open gate sets both. The
    // value 2 opens the tips gate just as 1 does elsewhere.
    const Case cases[] = {
        {"all hints disabled", {{"ab_test_tips", 1}, {"ab_disabled_all_hints", 1}}, false, {"ab_disabled_all_hints=1"}},
        {"tips test 0", {{"ab_test_tips", 0}}, false, {"ab_disabled_all_hints=0"}},
        {"tips on, compare on 2nd launch",
         {{"ab_test_tips", 2}, {"ab_compare_on_2nd_launch", 1}},
         true,
         {"ab_disabled_all_hints=0", "ab_compare_on_2nd_launch=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config = c.config;
        identities.clear();
        events.clear();
        queue = makeQueue();
        // With open gates the first attempt shows the tip and the second is dropped because that
        // tip is still active.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(schedule(KLVTip::tipWithId("plain", "")), c.shown && attempt == 0);
        }
        auto expected = c.identities;
        // A closed gate leaves no active tip, so the second attempt sets its identities again and
        // the expected list doubles. With a tip showing, the second attempt sets none, so the list
        // stays single.
        if (!c.shown) expected.insert(expected.end(), c.identities.begin(), c.identities.end());  // every attempt
        EXPECT_EQ(identities, expected);
        EXPECT_EQ(events.size(), c.shown ? 1u : 0u);
        // Hiding instead of tapping leaves no record, so the next case can use the same id.
        queue->hideAndClearAllTips();
        EXPECT_FALSE(recorded("plain"));
    }
}

TEST_F(TipsQueueTest, BusinessRules) {
    struct Case {
        const char* name;
        std::shared_ptr<KLVTip> tip;
        std::int64_t launches;
        std::size_t favorites;
        std::int64_t history;      // of spot "7"
        bool secondLaunchFlags;    // ab_compare_on_2nd_launch and ab_fave_hint_on_2nd_launch
        bool switchedModels;
        bool customProfiles;
        bool shown;
    };
    // The pairs mark the limits: the search bar tip shows on launch 9 but not on 10, and any
    // favourite stops it. The favourite tip needs two searches of its spot and no favourites. The
    // last row is a plain KLVTip with the favourite id: it carries no spot, so it shows in spite
    // of a favourite, no searches and a first launch with the flag on.
    const Case cases[] = {
        {"search bar, ninth launch", KLVTip::klv_mainSearchBar(), 9, 0, 0, false, false, false, true},
        {"search bar, tenth launch", KLVTip::klv_mainSearchBar(), 10, 0, 0, false, false, false, false},
        {"search bar with a favourite", KLVTip::klv_mainSearchBar(), 1, 1, 0, false, false, false, false},
        {"search input, tenth launch", KLVTip::klv_searchInputTextSearchBar(), 10, 0, 0, false, false, false, false},
        {"compare, first launch, flag off", KLVTip::klv_spotCompareButton(), 1, 0, 0, false, false, false, true},
        {"compare, first launch, flag on", KLVTip::klv_spotCompareButton(), 1, 0, 0, true, false, false, false},
        {"compare, second launch, flag on", KLVTip::klv_spotCompareButton(), 2, 0, 0, true, false, false, true},
        {"settings, models switched", KLVTip::klv_spotSettingsButton(), 1, 0, 0, false, true, false, true},
        {"settings, custom profiles", KLVTip::klv_spotSettingsButton(), 1, 0, 0, false, true, true, false},
        {"settings, models kept", KLVTip::klv_spotSettingsButton(), 1, 0, 0, false, false, false, false},
        {"fav, searched twice", KLVSpotTip::klv_favButtonTipForSpotWithId("7"), 1, 0, 2, false, false, false, true},
        {"fav, searched once", KLVSpotTip::klv_favButtonTipForSpotWithId("7"), 1, 0, 1, false, false, false, false},
        {"fav with a favourite", KLVSpotTip::klv_favButtonTipForSpotWithId("7"), 1, 1, 2, false, false, false, false},
        {"fav, flag on, first launch", KLVSpotTip::klv_favButtonTipForSpotWithId("7"), 1, 0, 2, true, false, false, false},
        {"fav, flag on, second launch", KLVSpotTip::klv_favButtonTipForSpotWithId("7"), 2, 0, 2, true, false, false, true},
        {"a plain tip of the fav id has no rule", KLVTip::klv_spotFavButton(), 1, 1, 0, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launches = c.launches;
        favorites = c.favorites;
        history = {{"7", c.history}};
        switchedModels = c.switchedModels;
        customProfiles = c.customProfiles;
        // One bool fills both second-launch flags, as 1 or 0; a tip is held back on launch 1 only
        // by the flag that concerns it.
        config = {{"ab_test_tips", 1},
                  {"ab_compare_on_2nd_launch", c.secondLaunchFlags},
                  {"ab_fave_hint_on_2nd_launch", c.secondLaunchFlags}};
        // A fresh queue drops the tip still active from the case before. That tip was never
        // dismissed, so it wasn't recorded and its id can be used again.
        queue = makeQueue();
        EXPECT_EQ(schedule(c.tip), c.shown);
    }
}

TEST(KLVTipPresets, IdsAndTexts) {
    // Installs just the two texts checked below. The table is shared by the process, so the last
    // line of this test takes it out again.
    LocalizedStrings::install(std::make_shared<const LocalizedStrings>(LocalizedStrings::fromJson(
        {{"Localizable", {{"tips_home_search_bar", "Find a spot"}, {"tips_search_type_in", "Type a name"}}}}, "en")));
    EXPECT_EQ(KLVTip::klv_mapSearchButton()->tipId(), "map_search_bar");
    EXPECT_EQ(KLVTip::klv_mapSearchButton()->text(), "Find a spot");
    EXPECT_EQ(KLVTip::klv_searchInputTextSearchBar()->text(), "Type a name");
    // Compares pointers, not contents: two calls give two objects with the same id.
    EXPECT_NE(KLVTip::klv_mainSearchBar(), KLVTip::klv_mainSearchBar()) << "a new tip on each call";
    EXPECT_EQ(KLVTipsQueue::displayedKey(KLVTip::klv_searchInputTextSearchBar()->tipId()),
              "tips_displayed_search_input_text");
    auto fav = KLVSpotTip::klv_favButtonTipForSpotWithId("42");
    EXPECT_EQ(fav->tipId(), "spot_fav_button");
    EXPECT_EQ(fav->spotID(), "42");
    LocalizedStrings::install(nullptr);
}

}  // namespace
}  // namespace kelvra

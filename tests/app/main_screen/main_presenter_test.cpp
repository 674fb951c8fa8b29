// The home screen's presenter: the order of the merged rows under the flags of the moment (widget
// doubles that each give one marker row), the coalesced reload on the virtual clock, the merge
// held back while the screen is covered, and the map rows kept during a reconfiguration.
#include <map>

#include <gtest/gtest.h>

#include "app/core/klv_push_open_web_context.h"
#include "app/data/klv_app_config_service.h"
#include "app/main_screen/klv_main_presenter.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// The answers are plain fields, so a test can change a flag while the presenter lives and see what
// its next merge makes of it. By default this is a second launch with every gate off, so a case
// about the first launch must set `launches` to 1.
struct Env : KLVMainEnvironment {
    bool lite = false, popularSpot = false, searchIcon = false, banner = false, mapUnder = false,
         popularFirst = false, communityDisabled = true, popularForced = false, weather = false, mapDisabled = false,
         pad = false;
    std::int64_t launches = 2, favorites = 0;
    int status = 0;
    std::map<std::string, std::string> identities;
    std::vector<std::string> events;
    bool abMainLiteVersionEnabled() const override { return lite; }
    bool abPopularSpotFirstLaunch() const override { return popularSpot; }
    bool abSearchIconMain() const override { return searchIcon; }
    bool abBannerOnMain() const override { return banner; }
    bool abMapUnderWeatherWidgetEnabled() const override { return mapUnder; }
    bool abPopularFirstLaunch() const override { return popularFirst; }
    bool kelvraCommunityDisabled() const override { return communityDisabled; }
    bool abPopularFirstLaunchForced() const override { return popularForced; }
    std::int64_t numberOfLaunches() const override { return launches; }
    bool showWeatherWidgetOnMain() const override { return weather; }
    int locationStatus() const override { return status; }
    std::int64_t favoritedSpotsCount() const override { return favorites; }
    bool mapOnMainDisabled() const override { return mapDisabled; }
    bool isPad() const override { return pad; }
    // A repeated name overwrites its entry, so the map's size counts distinct names and not calls.
    void setIdentity(const std::string& n, const std::string& v) override { identities[n] = v; }
    void logEvent(const std::string& n) override { events.push_back(n); }
    std::string whatIsGuideURL() const override { return "https://example.org/guide"; }
};

// One marker row named after the widget; counts its starts.
struct Marker : KLVSpotsWidgetModuleInput, KLVWeatherMapWidgetModuleInput {
    explicit Marker(std::string title) : name(std::move(title)) {}
    // The identifier is the bare name at generation 0 and "name#1" at generation 1. Raising the
    // generation lets a test tell rows fetched anew from rows kept from an earlier merge.
    KLVViewModelArray viewModels() const override {
        auto row = std::make_shared<KLVBaseViewModel>();
        row->setIdentifier(name + (generation ? "#" + std::to_string(generation) : ""));
        return KLVMakeViewModelArray({row});
    }
    void start() override { ++starts; }
    void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput> o) override { output = std::move(o); }
    void setModuleOutput(std::weak_ptr<KLVSpotsWidgetModuleOutput>) override {}
    void prepareForPresentingAnotherMap() override {}
    void forceReloadMapButtonStyle() override {}
    void reload() {
        // The output is held weakly, so a reload does nothing when no output was set or the
        // presenter is gone.
        if (auto o = output.lock()) o->widgetDidReloadViewModels(*this);
    }
    std::string name;
    int starts = 0;
    int generation = 0;
    std::weak_ptr<KLVMainWidgetOutput> output;
};

// Shares each widget with the presenter and keeps it under its kind's name, so a test can drive
// the same object the presenter uses. Making a kind again replaces the earlier entry.
struct Factory : KLVMainWidgetFactory {
    std::map<std::string, std::shared_ptr<Marker>> made;
    std::shared_ptr<KLVMainWidgetInput> makeWidget(KLVMainWidgetKind kind, ViewController*) override {
        return made[toString(kind)] = std::make_shared<Marker>(toString(kind));
    }
    std::shared_ptr<KLVWeatherMapWidgetModuleInput> makeWeatherMapWidget(ViewController*) override {
        return made["map"] = std::make_shared<Marker>("map");
    }
};

// Keeps the identifiers of the latest merge only, with a count of merges. The count shows whether
// a merge took place even when the rows came out the same. `visible` is the presenter's answer to
// whether the screen is covered.
struct FakeView : KLVMainViewInput {
    std::vector<std::string> ids;
    int merges = 0;
    bool visible = true, meetBg = false, redDot = false;
    void setViewModels(const KLVViewModelArray& rows) override {
        ++merges;
        ids.clear();
        for (const auto& r : *rows) ids.push_back(r->identifier());
    }
    void forcedReloadViewModels(const KLVViewModelArray&) override {}
    void updateRightBarButtonItem() override {}
    void setBgWithMeetKelvra(bool on) override { meetBg = on; }
    void setRedDotOnMenu(bool on) override { redDot = on; }
    void addChildSubmoduleViewController(const std::shared_ptr<ViewController>&) override {}
    bool isVisible() const override { return visible; }
    ViewController* parentForWidgets() override { return nullptr; }
};

class MainPresenter : public ::testing::Test {
protected:
    // The view has to be in place before the ready event, which leads to the first merge. The pump
    // runs what that event queued, so a test that calls this begins with one merge done.
    void make() {
        presenter = KLVMainPresenter::create(env, factory);
        presenter->view = view;
        presenter->didTriggerViewReadyEvent();
        pump();
    }
    // Throws if the presenter hasn't asked the factory for this widget yet.
    Marker& widget(const std::string& name) { return *factory->made.at(name); }
    // Declared first, so it is destroyed last and the virtual clock is still there while the
    // presenter and its doubles go away.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Env> env = std::make_shared<Env>();
    std::shared_ptr<Factory> factory = std::make_shared<Factory>();
    std::shared_ptr<FakeView> view = std::make_shared<FakeView>();
    std::shared_ptr<KLVMainPresenter> presenter;
};

using Ids = std::vector<std::string>;

// Each case names only the flags that differ from the defaults, and its rows are the complete
// list, so an extra row fails as surely as a missing one. The banner needs a first launch; its
// place then depends on the location status: before the map with status 4, after it with status 2.
// With the map disabled it stands directly before "nearby".
TEST_F(MainPresenter, MergeOrderFollowsTheFlags) {
    struct Case {
        const char* name;
        std::function<void(Env&)> set;
        Ids rows;
        bool meetBg;
    } cases[] = {
        {"defaults", [](Env&) {},
         {"search-header", "search", "stories", "favorites", "meetKelvra", "map", "nearby"}, true},
        {"search icon", [](Env& e) { e.searchIcon = true; },
         {"stories", "favorites", "meetKelvra", "map", "nearby"}, true},
        {"lite first, no favourites", [](Env& e) { e.lite = true, e.launches = 1; },
         {"search", "stories", "meetKelvra", "map", "nearby"}, true},
        {"lite first, one favourite", [](Env& e) { e.lite = true, e.launches = 1, e.favorites = 1; },
         {"search", "stories", "favorites", "meetKelvra", "map", "nearby"}, true},
        {"banner first, authorised", [](Env& e) { e.banner = true, e.launches = 1, e.status = 4; },
         {"search-header", "search", "stories", "favorites", "meetKelvra", "KLVWhatIsBanner", "map", "nearby"}, true},
        {"banner first, denied", [](Env& e) { e.banner = true, e.launches = 1, e.status = 2; },
         {"search-header", "search", "stories", "favorites", "meetKelvra", "map", "KLVWhatIsBanner", "nearby"}, true},
        {"banner, later launch", [](Env& e) { e.banner = true, e.status = 3; },
         {"search-header", "search", "stories", "favorites", "meetKelvra", "map", "nearby"}, true},
        {"map disabled, banner first", [](Env& e) { e.mapDisabled = true, e.banner = true, e.launches = 1; },
         {"search-header", "search", "stories", "favorites", "meetKelvra", "KLVWhatIsBanner", "nearby"}, true},
        {"tablet", [](Env& e) { e.pad = true; },
         {"search-header", "search", "stories", "favorites", "map", "nearby"}, false},
        {"map under weather", [](Env& e) { e.mapUnder = true, e.weather = true; },
         {"search-header", "search", "stories", "todayForecast", "map", "favorites", "meetKelvra", "nearby"}, true},
        {"popular spot first", [](Env& e) { e.popularSpot = true, e.launches = 1; },
         {"search-header", "search", "stories", "favorites", "meetKelvra", "map", "popular"}, true},
        {"popular first", [](Env& e) { e.popularFirst = true, e.launches = 1; },
         {"search-header", "search", "stories", "popularInsteadOfFavorites", "favorites", "meetKelvra", "map", "nearby"},
         true},
        {"popular first forced, later launch", [](Env& e) { e.popularFirst = true, e.popularForced = true; },
         {"search-header", "search", "stories", "popularInsteadOfFavorites", "favorites", "meetKelvra", "map", "nearby"},
         true},
        {"community shown", [](Env& e) { e.communityDisabled = false, e.searchIcon = true; },
         {"stories", "kelvra-community-button", "favorites", "meetKelvra", "map", "nearby"}, true},
    };
    for (const auto& c : cases) {
        env = std::make_shared<Env>();
        factory = std::make_shared<Factory>();
        view = std::make_shared<FakeView>();
        // The flags are set before make(), since the first merge already reads them.
        c.set(*env);
        make();
        EXPECT_EQ(view->ids, c.rows) << c.name;
        // The background is off only for the tablet, whose rows also lack "meetKelvra".
        EXPECT_EQ(view->meetBg, c.meetBg) << c.name;
        // With a new Env for each case, this shows that the same number of identities is set
        // whatever the flags.
        EXPECT_EQ(env->identities.size(), 6u) << c.name;
    }
}

// Widgets are started even when the appearance list leaves them out: "popularInsteadOfFavorites",
// "favorites" and "nearby" have one start each but are missing from the list below.
TEST_F(MainPresenter, WidgetsStartOnceAndLiteFirstNarrowsTheAppearanceList) {
    env->lite = true, env->launches = 1, env->popularSpot = true;
    make();
    for (const char* name : {"stories", "popularInsteadOfFavorites", "favorites", "nearby", "popular", "map"})
        EXPECT_EQ(widget(name).starts, 1) << name;
    Ids names;
    // Casting to a reference throws if the list ever holds something other than a marker.
    for (const auto& w : presenter->allWidgets()) names.push_back(dynamic_cast<Marker&>(*w).name);
    EXPECT_EQ(names, (Ids{"stories", "meetKelvra", "popular", "map"}));
}

TEST_F(MainPresenter, ReloadBurstGivesOneMergeAfterTheLast) {
    presenter = KLVMainPresenter::create(env, factory);
    presenter->view = view;
    // Before the view is ready there are no widgets and reloads do nothing.
    Marker early("early");
    // The factory has made nothing at this point, so this marker is connected by hand to give the
    // presenter a reload before its view is ready.
    early.setWidgetOutput(presenter);
    early.reload();
    clock.advance(1);
    pump();
    EXPECT_EQ(view->merges, 0);

    presenter->didTriggerViewReadyEvent();
    pump();
    ASSERT_EQ(view->merges, 1);
    // The reloads come at 0, 0.03 and 0.06 seconds, and the loop ends at 0.09, which is 0.03 after
    // the last one.
    for (int i = 0; i < 3; ++i) {
        widget("nearby").reload();
        clock.advance(0.03);
        pump();
    }
    EXPECT_EQ(view->merges, 1);
    // Now 0.099 seconds have passed since the last reload and 0.159 since the first. That there is
    // still no merge shows that each reload restarts the wait of 0.1 seconds; the next 0.002
    // seconds complete it.
    clock.advance(0.069);
    pump();
    EXPECT_EQ(view->merges, 1);
    clock.advance(0.002);
    pump();
    EXPECT_EQ(view->merges, 2);
    // The earlier reloads of the burst must not leave a merge of their own behind.
    clock.advance(1);
    pump();
    EXPECT_EQ(view->merges, 2);
}

TEST_F(MainPresenter, ReloadsWhileCoveredMergeOnceBeforeShowing) {
    make();
    view->visible = false;
    // The changed identifier proves that the later merge fetches rows again instead of showing
    // those from before the screen was covered.
    widget("nearby").generation = 1;
    widget("nearby").reload();
    widget("stories").reload();
    clock.advance(1);
    pump();
    EXPECT_EQ(view->merges, 1);
    view->visible = true;
    // The held merge runs inside this call, without the clock or a pump, so the rows are current
    // before the screen shows. Two widgets reloaded, yet it is a single merge.
    presenter->viewWillAppear();
    EXPECT_EQ(view->merges, 2);
    EXPECT_EQ(view->ids.back(), "nearby#1");
    // The pending mark was cleared by the first call, so appearing again merges nothing.
    presenter->viewWillAppear();
    EXPECT_EQ(view->merges, 2);
}

TEST_F(MainPresenter, ReconfigurationKeepsMapRowsWhileVisible) {
    make();
    // Rows fetched from the map after this would be "map#1", so a plain "map" in the view means
    // the old rows were kept.
    widget("map").generation = 1;
    NotificationCenter::defaultCenter().post(KLVAppConfigServiceNeedMainReconfigNotification);
    EXPECT_EQ(widget("map").starts, 2);
    EXPECT_TRUE(presenter->needToAvoidMapReloads());
    // This merges at once while map reloads are being avoided, and the old map row has to survive
    // it.
    presenter->didChangeAccountState();
    EXPECT_NE(std::find(view->ids.begin(), view->ids.end(), "map"), view->ids.end());
    // Leaving the screen ends the hold and merges at once, which lets the new map row in.
    presenter->viewWillDisappear();
    EXPECT_NE(std::find(view->ids.begin(), view->ids.end(), "map#1"), view->ids.end());

    view->visible = false;
    const int before = view->merges;
    // On a covered screen a reconfiguration merges straight away, unlike a widget's reload, and
    // doesn't hold the map rows, as nobody sees them change.
    NotificationCenter::defaultCenter().post(KLVAppConfigServiceNeedMainReconfigNotification);
    EXPECT_EQ(view->merges, before + 1);
    EXPECT_FALSE(presenter->needToAvoidMapReloads());
}

TEST_F(MainPresenter, WeatherWidgetMadeAtTheNextMergeAndKeptWhenTurnedOff) {
    make();
    EXPECT_FALSE(presenter->todayForecastWidget());
    env->weather = true;
    // The account change merges within the call, and that merge is what notices the flag and makes
    // and starts the widget.
    presenter->didChangeAccountState();
    ASSERT_TRUE(presenter->todayForecastWidget());
    EXPECT_EQ(widget("todayForecast").starts, 1);
    // Index 3 comes right after "search-header", "search" and "stories".
    EXPECT_EQ(view->ids[3], "todayForecast");
    env->weather = false;
    presenter->didChangeAccountState();
    // Turning the flag off takes the widget's rows out of the merge but doesn't drop the widget.
    EXPECT_TRUE(presenter->todayForecastWidget());
    EXPECT_EQ(std::count(view->ids.begin(), view->ids.end(), "todayForecast"), 0);
}

TEST_F(MainPresenter, WhatIsBannerPostsTheCleanedTitle) {
    make();
    std::shared_ptr<KLVPushOpenWebContext> got;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        kEventShouldOpenWeb, nullptr, nullptr,
        [&](const Notification& n) { got = n.objectAs<KLVPushOpenWebContext>(); });
    // The newline becomes a space and the asterisks go, so the title reads as one plain line.
    presenter->didPressOnWhatIsBanner("https://example.org/guide", "What is\n*PRO*?");
    EXPECT_FALSE(got);  // posted later, on the main queue
    pump();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->title, "What is PRO?");
    EXPECT_EQ(got->url, "https://example.org/guide");
    // Comparing the whole list also shows that nothing else was logged since the presenter was
    // made.
    EXPECT_EQ(env->events, (std::vector<std::string>{"banner_on_main_clicked"}));
    NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace kelvra

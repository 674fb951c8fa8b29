/*
 * Tests the forecast screen's presenter between a recording interactor, router and popup router on
 * one side and a view with a real list manager on the other. States enter through didLoadState;
 * the presenter rebuilds its widgets, hands the rows to the view and binds its handlers to the
 * list's action bus. User input is simulated by sending actions on that bus, and the tests read
 * the calls, events and rows that result. Rebuilds asked for on another thread wait in the main
 * queue until it is drained. Time comes from a virtual clock standing halfway through the fifth
 * forecast step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../forecast_form/fake_ab_testing.h"
#include "app/analytics/klv_log.h"
#include "app/core/klv_chat_room_ref.h"
#include "app/core/yq_session.h"
#include "app/data/klv_spot_data_source.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/klv_form_action.h"
#include "app/form/klv_form_ddm.h"
#include "app/search/klv_search_history_service.h"
#include "app/spot/forecast/klv_spot_forecast_presenter.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"
#include "virtual_clock.h"
#include "../recording_forecast_interactor.h"

namespace kelvra {
namespace {

constexpr double kStart = 1'700'000'000.0;  // the first step of the fixture forecast
// Seconds between two forecast steps, three hours; the fixture state gives the same value as its
// forecast step.
constexpr double kStep = 10800;

// Builds a forecast whose item i is dated kStart + i * kStep and carries no weather values, since
// these tests look at dates and counts. A count of zero still returns a storage object, so a test
// that wants no forecast must set the pointer to null itself.
GFSDataStoragePtr forecastOf(std::size_t count, bool history = false) {
    GFSDataStorageBuilder builder;
    builder.isHistory = history;
    for (std::size_t i = 0; i < count; ++i)
        builder.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kStart + kStep * static_cast<double>(i)),
                                                             std::vector<KLVForecastParameter>{}));
    return builder.build();
}

using FakeInteractor = RecordingForecastInteractor;

// Writes down the routes the presenter asks for. The offline and special offers routes leave no
// trace, so an empty call list says nothing about those two.
class FakeRouter : public KLVSpotForecastRouterInput {
public:
    std::vector<std::string> calls;
    std::optional<Date> mapDate;
    // The date is overwritten at every call, also with nothing, so a test sees the date of the
    // latest tap and not one left from an earlier tap.
    void presentMapFromSpot(const KLVSpotViewModel&, std::optional<Date> date, std::uint64_t model) override {
        mapDate = date;
        calls.push_back("map " + std::to_string(model));
    }
    void presentOfflineFromSpot(const KLVSpotViewModel&) override {}
    void presentWindAlertForSpot(const KLVSpotViewModel&) override { calls.push_back("wind alert"); }
    void presentHistoryForSpot(const KLVSpotViewModel&) override { calls.push_back("history"); }
    void presentSpotInfoForSpot(const KLVSpotViewModel&) override { calls.push_back("spot info"); }
    void presentWebSpotInfoForSpotId(const std::string& id) override { calls.push_back("spot web " + id); }
    void presentSpecialOffersForSpot(const KLVSpotViewModel&) override {}
    void showChatForRoom(const std::shared_ptr<const KLVChatRoomRef>&) override { calls.push_back("chat"); }
    void presentModelsHelp() override { calls.push_back("models help"); }
    void showDetailsWithAppLink(const KLVAppLink&) override { calls.push_back("app link"); }
    void presentCommunityForSpotWithId(const std::string& id) override { calls.push_back("community " + id); }
    void presentAddKelvraCommunityPostForSpotWithId(const std::string& id) override {
        calls.push_back("add post " + id);
    }
};

// A screen over a real list display manager (no collection view): every new list refills its
// action bus from the view models, so bindings made before are gone.
class FakeView : public KLVBaseFormViewInput, public KLVSpotForecastViewInput {
public:
    // Identifiers of the rows reloaded in place, through either overload. Full list updates go to
    // the list manager and are not recorded here.
    std::vector<std::string> reloaded;
    int endedLoading = 0;
    int bottomGradientUpdates = 0;
    // The completion travels on to the list manager, so whatever the presenter does after a list
    // update depends on the manager calling it back.
    void setViewModels(const KLVViewModelArray& vms, Completion completion) override {
        ddm_->setViewModels(vms, std::move(completion));
    }
    void setViewModels(const KLVViewModelArray& vms) override { ddm_->setViewModels(vms); }
    KLVViewModelArray viewModels() const override { return ddm_->viewModels(); }
    void forcedReloadViewModel(const KLVBaseViewModelPtr& vm) override { reloaded.push_back(vm->identifier()); }
    void forcedReloadViewModelWithIdentifier(const std::string& id) override { reloaded.push_back(id); }
    void replaceAndReloadViewModel(const KLVBaseViewModelPtr&) override {}
    void updateBottomGradient() override { ++bottomGradientUpdates; }
    const std::shared_ptr<KLVFormDDM>& ddm() const override { return ddm_; }
    void on(const std::string& n, const std::string& id, KLVFormActionBlock b) override { ddm_->on(n, id, std::move(b)); }
    void on(const std::string& n, const std::string& id, KLVFormActionHandlerPtr h) override {
        ddm_->actionBus()->on(n, id, std::move(h));
    }
    void addAction(const KLVFormActionPtr& a) override { ddm_->actionBus()->addAction(a); }
    void addActions(const std::vector<KLVFormActionPtr>& as) override {
        for (const auto& a : as) ddm_->actionBus()->addAction(a);
    }
    void didEndLoading() override { ++endedLoading; }
    const KLVFormActionBus& bus() const { return *ddm_->actionBus(); }
    // Plays the part of a cell sending its action. It looks up the bindings present at that
    // moment, so after a list update it reaches a handler only if the presenter has bound it
    // again.
    void send(const std::string& name, const std::string& id, std::any data = {}) {
        ddm_->actionBus()->sendActionType(name, id,
                                          std::make_shared<KLVFormActionOptions>(nullptr, nullptr, std::move(data)));
    }
    // The shown rows from top to bottom, by identifier, for checks on order and presence.
    std::vector<std::string> identifiers() const {
        std::vector<std::string> ids;
        for (const auto& vm : *ddm_->viewModels()) ids.push_back(vm->identifier());
        return ids;
    }

private:
    std::shared_ptr<KLVFormDDM> ddm_ = KLVFormDDM::create();
};

// Records the global throbber alone; alerts and action sheets are accepted and ignored.
class FakePopupRouter : public KLVPopupRouterInput {
public:
    std::vector<std::string> calls;
    void showGlobalThrobber() override { calls.push_back("show"); }
    void hideGlobalThrobber() override { calls.push_back("hide"); }
    void showErrorAlertWithDetails(const std::optional<std::string>&) override {}
    void showErrorAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&) override {}
    void showErrorAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                                 KLVPopupRouterBlock) override {}
    void showAlertWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                            const std::optional<std::string>&, KLVPopupRouterBlock, KLVPopupRouterBlock) override {}
    void showActionSheetWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                                  const std::vector<std::string>&, KLVPopupRouterIndexBlock,
                                  KLVPopupRouterBlock) override {}
};

// A spot-screen widget with one row named after it; like a real widget it reports when started
// (its data arrived) and records how it was configured.
class FakeSpotWidget : public KLVBaseFormWidget,
                       public KLVBrandInfoWidgetModuleInput,
                       public KLVPollWidgetModuleInput,
                       public KLVNearbyMeteostationsModuleInput {
public:
    // The single row takes the widget's name as its identifier, so the widget's place on the
    // screen can be read from the list of identifiers.
    explicit FakeSpotWidget(const std::string& name) {
        auto row = std::make_shared<KLVBaseViewModel>();
        row->setIdentifier(name);
        rows_ = KLVMakeViewModelArray({row});
    }
    std::vector<std::string> log;
    KLVViewModelArray viewModels() const override { return rows_; }
    void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) override {
        log.push_back("spot " + (spot ? spot->ID : std::string("none")));
    }
    // The latitude is cut to a whole number to keep the log line short, so tests use whole
    // latitudes such as 36 or 43.
    void configureWithCenter(KLVCoordinate2D center) override {
        log.push_back("center " + std::to_string(static_cast<int>(center.latitude)));
    }
    // The base class is started first, and only then is the output told to reload, so the output
    // finds a widget that has already started. The output may be missing, hence the check.
    void start() override {
        log.push_back("start");
        KLVBaseFormWidget::start();
        if (auto output = widgetOutput()) output->widgetDidReloadViewModels(*this);
    }

private:
    KLVViewModelArray rows_;
};

// Creates its widgets up front and returns the same ones at each request, so a test can inspect
// their logs while the presenter uses them.
class FakeWidgetFactory : public KLVSpotForecastWidgetFactory {
public:
    std::shared_ptr<FakeSpotWidget> brand = std::make_shared<FakeSpotWidget>("brand");
    std::shared_ptr<FakeSpotWidget> gallery = std::make_shared<FakeSpotWidget>("gallery");
    std::shared_ptr<FakeSpotWidget> poll = std::make_shared<FakeSpotWidget>("poll");
    std::shared_ptr<FakeSpotWidget> stations = std::make_shared<FakeSpotWidget>("stations");
    // The identifier the gallery was last requested with. It stays empty both before a request and
    // when the presenter had no spot to name.
    std::optional<std::string> gallerySpotID;
    std::shared_ptr<KLVBrandInfoWidgetModuleInput> brandInfoWidget(ViewController*) override { return brand; }
    std::shared_ptr<KLVFormWidgetInput> photoGalleryWidget(ViewController*,
                                                           const std::optional<std::string>& spotID) override {
        gallerySpotID = spotID;
        return gallery;
    }
    std::shared_ptr<KLVPollWidgetModuleInput> pollWidget(ViewController*) override { return poll; }
    std::shared_ptr<KLVNearbyMeteostationsModuleInput> nearbyMeteostationsWidget() override { return stations; }
    // None unless a test gives one.
    std::shared_ptr<KLVReportCompactModuleInput> reports;
    std::shared_ptr<KLVReportCompactModuleInput> latestReportWidget(const std::shared_ptr<ViewController>&) override {
        return reports;
    }
};

// Builds a profile with just the fields the presenter tells profiles apart by; the table rows stay
// empty unless a test fills them.
KLVForecastTableProfile::Profile profileWith(const std::string& id, std::int32_t type, const std::string& name) {
    auto p = std::make_shared<KLVForecastTableProfile>();
    p->colorProfileID = id;
    p->type = type;
    p->name = name;
    return p;
}

// Wires one presenter to its fakes. Tests change the fakes' public fields, such as the spot or the
// launch count, before the step that reads them.
class SpotForecastPresenterTest : public ::testing::Test {
protected:
    // Sets everything the presenter needs before the view reports ready, because that event
    // already creates and configures the widgets. It does not send the event itself, so a test can
    // still change the spot first.
    void SetUp() override {
        KLVSpotForecastFormBuilder::Services services;
        services.session = session;
        services.abTesting = &ab;
        services.setUserProperty = [](const std::string&, const std::string&) {};
        // The form builder takes its time from here and not from the clock, so the value must
        // match the instant the virtual clock starts at.
        services.now = [] { return Date(kStart + 4.5 * kStep); };
        presenter->builder = KLVSpotForecastFormBuilder(services);
        presenter->view = view;
        presenter->interactor = interactor;
        presenter->router = router;
        // An event becomes one string: the bare name, or the name, a space and the parameters as
        // JSON. Tests that expect parameters compare the dumped text, quotes included.
        presenter->logEvent = [this](const std::string& name, const nlohmann::json& params) {
            events.push_back(params.empty() ? name : name + " " + params.dump());
        };
        // Instead of opening the profiles screen this keeps its completion, so a test can later
        // act as the user closing that screen with a new list.
        presenter->presentColorProfiles = [this](KLVSpotForecastPresenter::ColorProfilesCompletion done) {
            events.push_back("<profiles screen>");
            profilesDone = std::move(done);
        };
        presenter->searchHistory = history;
        presenter->widgetFactory = widgets;
        presenter->popupRouter = popups;
        presenter->userDefaults = &defaults;
        // Reads the member at each call, so changing launches in a test takes effect without
        // wiring the presenter again.
        presenter->numberOfLaunches = [this] { return launches; };
        presenter->setIdentity = [this](const std::string& name, const std::string& value) {
            identities.push_back(name + "=" + value);
        };
        interactor->spot_ = KLVSpotViewModel{};
        interactor->spot_->ID = "42";
        interactor->spot_->name = "Tarifa";
    }

    // The view has loaded: the widgets exist; what the opening did is forgotten.
    void ready() {
        // Clears the events and interactor calls of the opening only. Widget logs are kept,
        // because several tests check how the widgets were configured in this very step.
        presenter->didTriggerViewReadyEvent();
        events.clear();
        interactor->calls.clear();
    }

    // The forecast widget's rows change object at every rebuild.
    KLVViewModelArray shownForecast() const { return presenter->forecastWidget()->viewModels(); }

    // Every call makes a new state with its own profile objects, so a test may alter one state
    // without touching another. Profile 1 is selected, 7 is the compare profile, and 5 is a
    // profile of type 2 that can be chosen from the list.
    std::shared_ptr<KLVSpotForecastState> stateWith(std::size_t items) {
        auto state = std::make_shared<KLVSpotForecastState>();
        state->spotTimeZone = TimeZone::named("UTC");
        state->setSelectedProfile(profileWith("1", 1, "Kite"));
        state->compareProfile = profileWith("7", 1, "Compare");
        state->currentProfileNotCompare = profileWith("1", 1, "Kite");
        state->profiles = {profileWith("1", 1, "Kite"), profileWith("5", 2, "Mine")};
        state->selectedModel = KLVForecastModelTypeGFS27;
        state->forecastStep = 10800;
        state->forecast = forecastOf(items);
        return state;
    }

    kelvra::testing::ScopedVirtualClock clock{kStart + 4.5 * kStep};  // inside step 4
    kelvra::testing::TempDir dir{"kelvra-spot-presenter"};
    UserDefaults defaults{dir / "defaults.json"};
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    kelvra::testing::FakeABTesting ab;
    std::shared_ptr<KLVSpotForecastPresenter> presenter = std::make_shared<KLVSpotForecastPresenter>();
    std::shared_ptr<FakeView> view = std::make_shared<FakeView>();
    std::shared_ptr<FakeInteractor> interactor = std::make_shared<FakeInteractor>();
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    std::vector<std::string> events;
    KLVSpotForecastPresenter::ColorProfilesCompletion profilesDone;
    std::vector<std::string> identities;
    std::int64_t launches = 1;
    std::shared_ptr<FakeWidgetFactory> widgets = std::make_shared<FakeWidgetFactory>();
    std::shared_ptr<FakePopupRouter> popups = std::make_shared<FakePopupRouter>();
    // The history's start-up trim runs on the main queue, between the test's steps, rather than
    // on a background queue beside them.
    std::shared_ptr<KLVSearchHistoryService> history =
        std::make_shared<KLVSearchHistoryService>(dir / "history.realm", &MainQueue::shared());
};

TEST(SpotForecastSelectionMath, VisibleItemsOfAWindow) {
    struct Case {
        KLVDoubleRange window;
        std::size_t count;
        std::uint64_t location, length;
    };
    // For 0.25 to 0.5 of ten items the start of 2.5 becomes 3 and the end is 5, which gives a
    // length of 2. Rounding the width of 2.5 by itself would give 3 and reach one item too far. A
    // window at the very end is empty, and so is one over no items.
    for (const Case& c : std::vector<Case>{{{0.25, 0.5}, 10, 3, 2},  // 2.5 rounds away from zero
                                           {{0, 0.3}, 10, 0, 3},
                                           {{1, 1}, 10, 10, 0},
                                           {{0.5, 0.5}, 0, 0, 0}}) {
        const auto range = KLVSpotForecastVisibleItems(c.window, c.count);
        EXPECT_EQ(range.location, c.location) << c.window.from << "-" << c.window.to;
        EXPECT_EQ(range.length, c.length) << c.window.from << "-" << c.window.to;
    }
}

TEST(SpotForecastSelectionMath, WindowAtNowKeepsItsWidth) {
    const auto forecast = forecastOf(10);
    // The time lies 4.5 steps in, inside item 4 of 10, so the window moves to 4 / 10 = 0.4 and
    // keeps its width of 0.3, ending at 0.7.
    const auto moved = KLVSpotForecastWindowAtNow(*forecast, {0, 0.3}, Date(kStart + 4.5 * kStep));
    ASSERT_TRUE(moved);
    EXPECT_DOUBLE_EQ(moved->from, 0.4);
    EXPECT_DOUBLE_EQ(moved->to, 0.7);
    // One second before the first item there is no current step, so no window is returned. The
    // same holds ten full steps after the start, when the last item, number 9, has run out.
    EXPECT_FALSE(KLVSpotForecastWindowAtNow(*forecast, {0, 0.3}, Date(kStart - 1)));
    EXPECT_FALSE(KLVSpotForecastWindowAtNow(*forecast, {0, 0.3}, Date(kStart + 10 * kStep)));
}

TEST_F(SpotForecastPresenterTest, HandlersAreBoundAgainAfterEveryListUpdate) {
    ready();
    presenter->didLoadState(stateWith(10));
    const auto bound = view->bus().actions().size();
    // The shared registration contributes 33 bindings, the number of rows in the binding table of
    // the action handler tests. Other parts of the form may add their own, hence the lower bound.
    EXPECT_GE(bound, 33u);
    const auto before = view->viewModels();
    presenter->didLoadState(stateWith(10));  // the list refills its bus
    EXPECT_NE(view->viewModels(), before);
    // The new list has replaced the rows and emptied the bus, so an equal count means that the
    // handlers were neither lost nor bound twice.
    EXPECT_EQ(view->bus().actions().size(), bound);
    view->send("didPressOnHelpButton", "forecast-options");
    EXPECT_EQ(router->calls, std::vector<std::string>{"models help"});
}

TEST_F(SpotForecastPresenterTest, FirstSelectionJumpsToNowOnceThenFollowsTheTable) {
    ready();
    presenter->didLoadState(stateWith(10));
    // The user's first window of 0 to 0.3 is not taken as it stands. Now lies in step 4 of 10, so
    // the selection becomes 0.4 to 0.7 with the same width.
    view->send("forecastTable-scroll", "forecast-table", KLVDoubleRangeValue(0, 0.3));
    EXPECT_DOUBLE_EQ(presenter->selection().from, 0.4);
    EXPECT_DOUBLE_EQ(presenter->selection().to, 0.7);
    // The table sent the scroll itself, so only the rose and the bar are reloaded to follow it.
    EXPECT_EQ(view->reloaded, (std::vector<std::string>{"forecast-rose", "forecast-kelvraBar"}));
    ASSERT_TRUE(presenter->viewState()->windBarViewModel());
    EXPECT_DOUBLE_EQ(presenter->viewState()->windBarViewModel()->selectionRange.from, 0.4);

    view->reloaded.clear();
    view->send("scroll", "forecast-kelvraBar", KLVDoubleRangeValue(0.1, 0.2));  // no second jump
    EXPECT_EQ(presenter->selection(), (KLVDoubleRange{0.1, 0.2}));
    // This time the bar moved, so the table has to be reloaded as well to show the new window.
    EXPECT_EQ(view->reloaded, (std::vector<std::string>{"forecast-rose", "forecast-kelvraBar", "forecast-table"}));
    ASSERT_TRUE(presenter->viewState()->forecastTableViewModel());
    EXPECT_EQ(presenter->viewState()->forecastTableViewModel()->selectionRange, (KLVDoubleRange{0.1, 0.2}));
}

TEST_F(SpotForecastPresenterTest, PagesCollapseTheSelectionAndKeepTheChoiceAcrossStates) {
    ready();
    presenter->didLoadState(stateWith(10));
    view->send("pressOnPrev", "forecast-kelvraBar");
    // Going back to the history page collapses the selection to the far end, as that page is
    // entered from its latest side. Going forward below collapses it to the start, 0.
    EXPECT_EQ(presenter->selection(), (KLVDoubleRange{1, 1}));
    EXPECT_EQ(presenter->animationType(), 1);
    presenter->didLoadState(stateWith(10));
    EXPECT_TRUE(presenter->state()->isHistoryPageSelected);
    // The page choice survives the new state but the animation does not: it belongs to the one
    // rebuild the button caused, and an ordinary reload must not slide the page again.
    EXPECT_EQ(presenter->animationType(), 0);
    // no jump to now on the history page
    view->send("forecastTable-scroll", "forecast-table", KLVDoubleRangeValue(0, 0.3));
    // The window is taken over unchanged. Had the jump applied here, the result would have been
    // 0.4 to 0.7.
    EXPECT_EQ(presenter->selection(), (KLVDoubleRange{0, 0.3}));

    view->send("pressOnNext", "forecast-kelvraBar");
    EXPECT_EQ(presenter->selection(), (KLVDoubleRange{0, 0}));
    EXPECT_FALSE(presenter->state()->isHistoryPageSelected);
    EXPECT_EQ(interactor->calls, (std::vector<std::string>{"history page", "today page"}));
    EXPECT_EQ(events, (std::vector<std::string>{"spot_details_10days_history_opened",
                                                "spot_details_current_days_opened"}));
}

TEST_F(SpotForecastPresenterTest, SwitchesReloadThroughTheInteractor) {
    ready();
    presenter->didLoadState(stateWith(10));
    // An action with the exact interactor calls it must cause. An empty list means that the action
    // is ignored.
    struct Case {
        std::string action, id;
        std::any data;
        std::vector<std::string> interactorCalls;
    };
    const std::vector<Case> cases = {
        {"segmentChangedValue", "forecast-model-picker", std::set<std::string>{"model://3"}, {"model 3"}},
        {"segmentChangedValue", "forecast-model-picker", std::set<std::string>{"compare"}, {"profile 7"}},
        {"didPressOnCompare", "forecast-options", {}, {"profile 7"}},
        {"segmentChangedValue", "forecast-model-picker", std::set<std::string>{"profile://5"}, {"profile 5"}},
        {"segmentChangedValue", "forecast-model-picker", std::set<std::string>{"profile://nope"}, {}},
        {"segmentChangedValue", "forecast-model-picker", std::set<std::string>{"weird"}, {}},
        {"forecastTable-periodButton", "forecast-table", {}, {"hours", "load"}},
        {"infoBannerButtonDidPress", "forecast-loading-error", {}, {"load"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action + " " + c.id);
        interactor->calls.clear();
        view->send(c.action, c.id, c.data);
        EXPECT_EQ(interactor->calls, c.interactorCalls);
    }
    interactor->calls.clear();
    presenter->didRequestUpdateData();  // pull-to-refresh bypasses the caches
    EXPECT_EQ(interactor->calls, std::vector<std::string>{"load forced"});
    // These events were gathered over the whole loop, among others, so the test searches for them
    // instead of comparing the complete list.
    EXPECT_NE(std::find(events.begin(), events.end(), "choose_profile_click_custom"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "choose_profile_click_compare"), events.end());

    // The colour profile screen's list goes to the interactor, which stores it and reloads.
    interactor->calls.clear();
    // The route hands over a completion and waits. Calling that completion by hand stands for the
    // user leaving the profiles screen with two profiles.
    presenter->routeToChangeProfile();
    ASSERT_TRUE(profilesDone);
    profilesDone({std::make_shared<KLVForecastTableProfile>(), std::make_shared<KLVForecastTableProfile>()});
    EXPECT_EQ(interactor->calls, std::vector<std::string>{"selected profiles 2"});
}

TEST_F(SpotForecastPresenterTest, MapDateComesFromTheSelectedColumnOfTheShownPage) {
    ready();
    auto state = stateWith(10);
    presenter->didLoadState(state);
    view->send("pressOnMap", "forecast-rose");
    EXPECT_FALSE(router->mapDate);  // no column
    view->send("forecastTable-select", "forecast-table", 2L);
    view->send("pressOnMap", "forecast-rose");
    ASSERT_TRUE(router->mapDate);
    // Column 2 is the third item, so the date is two steps, or 21600 seconds, after the first.
    EXPECT_DOUBLE_EQ(router->mapDate->timeIntervalSince1970(), kStart + 2 * kStep);
    // With ten items the valid columns are 0 to 9. Column 12 must give the map no date rather than
    // read past the end, and the date of the previous tap must not linger.
    view->send("forecastTable-select", "forecast-table", 12L);
    view->send("pressOnMap", "forecast-rose");
    EXPECT_FALSE(router->mapDate);  // beyond the items
    // on the history page without a history forecast yet: the forecast page's items
    view->send("pressOnPrev", "forecast-kelvraBar");
    view->send("forecastTable-select", "forecast-table", 1L);
    view->send("pressOnMap", "forecast-rose");
    ASSERT_TRUE(router->mapDate);
    EXPECT_DOUBLE_EQ(router->mapDate->timeIntervalSince1970(), kStart + kStep);
    // Columns were selected three times in this test, yet the event for the first tap is logged
    // once.
    EXPECT_EQ(std::count(events.begin(), events.end(), "first_tap_on_forecast_table"), 1);
}

TEST_F(SpotForecastPresenterTest, ChatWindAlertAndSpotInfoRoutes) {
    ready();
    auto state = stateWith(10);
    presenter->didLoadState(state);
    // Keeps the rows object of the first build. Comparing it later shows whether a rebuild took
    // place, since a rebuild brings a new object.
    const auto first = shownForecast();
    view->send("didSelect", "forecast-chat");  // the button leaves the flag alone
    EXPECT_FALSE(presenter->state()->userRegisteredInChats);
    EXPECT_EQ(shownForecast(), first);
    // Opening the chat from the rose marks the user as registered and rebuilds the form. The chat
    // button above opens the same chat without either effect.
    view->send("pressOnChat", "forecast-rose");
    EXPECT_TRUE(presenter->state()->userRegisteredInChats);
    EXPECT_FALSE(state->userRegisteredInChats);  // on a copy: the given state is left as it was
    EXPECT_NE(shownForecast(), first);  // rebuilt before the chat opens

    view->reloaded.clear();
    // The shown state has no alert, so this leads to the alert editor. The same action further
    // down meets a state whose alert is enabled, and there the interactor is told to disable it.
    view->send("checkboxChangedValue", "forecast-windAlert", true);
    auto alerted = stateWith(10);
    alerted->isWindAlertEnabled = true;
    alerted->isSpotInfoNewBadge = true;
    alerted->spotInfoType = 2;
    presenter->didLoadState(alerted);
    view->send("checkboxChangedValue", "forecast-windAlert", false);
    // The switch row is reloaded in both cases, so that it shows the stored setting again and not
    // merely the position the user left it in.
    EXPECT_EQ(view->reloaded, (std::vector<std::string>{"forecast-windAlert", "forecast-windAlert"}));

    // With spot info type 2 the gallery item opens the web page for the spot. It also clears the
    // new badge, again on the presenter's own copy, as the next two lines show.
    view->send("carouselDidPressOnItem", "forecast-spot-photo-gallery-widget-carousel");
    EXPECT_FALSE(presenter->state()->isSpotInfoNewBadge);
    EXPECT_TRUE(alerted->isSpotInfoNewBadge);
    EXPECT_EQ(router->calls, (std::vector<std::string>{"chat", "chat", "wind alert", "spot web 42"}));
    EXPECT_EQ(std::count(interactor->calls.begin(), interactor->calls.end(), "disable alert"), 1);
    EXPECT_NE(std::find(events.begin(), events.end(), "spot_details_tap_on_spot_info_web {\"spotID\":\"42\"}"),
              events.end());
}

TEST_F(SpotForecastPresenterTest, GuardedRoutesDoNothingAndLogNothing) {
    ready();
    presenter->didLoadState(stateWith(10));
    presenter->kelvraCommunityDisabled = [] { return true; };
    // The spot is removed after the view became ready, so the widgets exist and the bindings work,
    // but the routes no longer have a spot to lead to.
    interactor->spot_.reset();
    view->send("reportCompactDidPressOnButton", "forecast-spot-photo-gallery-widget-header");
    view->send("didSelect", "forecast-routeTo");
    view->send("didSelect", "forecast-spot-photo-gallery-widget-header");
    // Sent without data, so there is no station identifier either; this route needs one before it
    // can open any details.
    view->send("selectMeteostation", "forecast-rose");
    EXPECT_TRUE(router->calls.empty());
    EXPECT_TRUE(events.empty());

    // Unlike the routes above, this one logs its event even without a spot, with an empty
    // identifier in the parameters.
    view->send("didSelect", "forecast-spotInfoButton");  // no spot id: logged as the empty string
    EXPECT_EQ(events, std::vector<std::string>{"spot_details_tap_on_spot_info {\"spotID\":\"\"}"});
}

// Position of a row in the shown list, or -1 when it is absent.
std::ptrdiff_t indexOf(const std::vector<std::string>& ids, const std::string& id) {
    const auto found = std::find(ids.begin(), ids.end(), id);
    return found == ids.end() ? -1 : found - ids.begin();
}

TEST_F(SpotForecastPresenterTest, WidgetsShowInScreenOrderAndPollAndStationsWaitForAForecast) {
    // The latitude must be set before ready(), because the stations widget receives its centre
    // when the widgets are created.
    interactor->spot_->lat = 36;
    ready();
    EXPECT_EQ(widgets->gallerySpotID, std::optional<std::string>("42"));
    // The brand widget is configured and started at once. The poll and the stations are configured
    // too, but their logs show no start until a forecast is there.
    EXPECT_EQ(widgets->brand->log, (std::vector<std::string>{"spot 42", "start"}));
    EXPECT_EQ(widgets->poll->log, std::vector<std::string>{"spot 42"});
    EXPECT_EQ(widgets->stations->log, std::vector<std::string>{"center 36"});
    EXPECT_EQ(view->identifiers(), (std::vector<std::string>{"brand", "gallery"}));

    auto noForecast = stateWith(0);
    // An empty forecast is still a forecast object, so the pointer is cleared to describe a state
    // with none loaded.
    noForecast->forecast = nullptr;
    presenter->didLoadState(noForecast);
    EXPECT_EQ(indexOf(view->identifiers(), "poll"), -1);
    EXPECT_EQ(indexOf(view->identifiers(), "stations"), -1);

    // Loaded twice on purpose: the second state shows that the poll is not started again, while
    // the stations are.
    presenter->didLoadState(stateWith(10));
    presenter->didLoadState(stateWith(10));
    const auto ids = view->identifiers();
    // Six rows are named below: brand, table, gallery, route, poll and stations. The assertion
    // also protects the index two before the end, which would wrap around on a short list.
    ASSERT_GE(ids.size(), 6u);
    EXPECT_EQ(ids.front(), "brand");
    const auto gallery = indexOf(ids, "gallery");
    EXPECT_LT(indexOf(ids, "forecast-table"), gallery);
    EXPECT_LT(gallery, indexOf(ids, "forecast-routeTo"));  // the action buttons
    EXPECT_EQ(ids[ids.size() - 2], "poll");
    EXPECT_EQ(ids.back(), "stations");
    // The poll starts once; the stations are asked with every forecast (they ignore a second start).
    EXPECT_EQ(std::count(widgets->poll->log.begin(), widgets->poll->log.end(), "start"), 1);
    EXPECT_EQ(std::count(widgets->stations->log.begin(), widgets->stations->log.end(), "start"), 2);

    // A block taken from the queue may add another, so draining repeats until a pass finds
    // nothing. The completion of the list update, which refreshes the gradient, is then certain to
    // have run.
    while (MainQueue::shared().drain() > 0) {
    }
    EXPECT_GT(view->bottomGradientUpdates, 0);  // once the list has reloaded
}

TEST_F(SpotForecastPresenterTest, ASpotFetchedLaterReconfiguresBrandAndStationsAndLoadsOnceReady) {
    interactor->spot_.reset();
    // The spot callback may arrive before the view is ready. Loading has to wait until then, so
    // the interactor must stay untouched.
    presenter->didLoadSpot();  // before the view is ready: nothing loads
    EXPECT_TRUE(interactor->calls.empty());

    ready();
    EXPECT_EQ(widgets->gallerySpotID, std::nullopt);
    EXPECT_TRUE(widgets->stations->log.empty());  // no spot, no centre

    interactor->spot_ = KLVSpotViewModel{};
    interactor->spot_->ID = "42";
    interactor->spot_->lat = 43;
    presenter->didLoadSpot();
    // Now the view is ready, so the arrival of the spot starts one load.
    EXPECT_EQ(interactor->calls, std::vector<std::string>{"load"});
    // The brand widget was started without a spot and is only configured again, not started a
    // second time. The stations could not be configured before, since they had no centre.
    EXPECT_EQ(widgets->brand->log, (std::vector<std::string>{"spot none", "start", "spot 42"}));
    EXPECT_EQ(widgets->stations->log, std::vector<std::string>{"center 43"});
    EXPECT_EQ(widgets->poll->log, std::vector<std::string>{"spot none"});  // keeps its configuration
}

TEST_F(SpotForecastPresenterTest, GlobalThrobberOnlyOverAShownForecastAndEveryRebuildHidesIt) {
    ready();  // no state yet: no throbber
    EXPECT_TRUE(popups->calls.empty());
    presenter->didLoadState(stateWith(10));
    presenter->p_loadForecast();
    presenter->didRequestUpdateData();  // pull-to-refresh: the refresh control only
    presenter->didLoadState(stateWith(10));
    // The first state hides the throbber, the load over the shown forecast raises it,
    // pull-to-refresh adds nothing, and the second state hides it again.
    EXPECT_EQ(popups->calls, (std::vector<std::string>{"hide", "show", "hide"}));
    EXPECT_EQ(interactor->calls, (std::vector<std::string>{"load", "load forced"}));
}

TEST_F(SpotForecastPresenterTest, CompareRowUnderTheTableFollowsTheFlag) {
    // Two ordinary rows and the compare row, which the expected lists below combine. Values are
    // enough here, as the rows are compared by equality.
    const KLVForecastTableRow a(1, 1, true), b(2, 1, true), compare(1, 100500, true);
    // The state and flag of one case with the rows expected afterwards. The defaults describe a
    // state in which the compare row is allowed.
    struct Case {
        std::string name;
        bool flag;
        std::vector<KLVForecastTableRow> rows;
        bool isCompare = false;
        std::int32_t profileType = 1;
        KLVForecastModelType model = KLVForecastModelTypeGFS27;
        std::vector<KLVForecastTableRow> expected;
    };
    // The compare row is added at the end only if the flag is on, the model is not the ensemble
    // one, the state is not a comparison and the profile has type 1. It is removed only from the
    // last place: a compare row further up stays even with the flag off.
    const std::vector<Case> cases = {
        {"appended with the flag on", true, {a, b}, false, 1, KLVForecastModelTypeGFS27, {a, b, compare}},
        {"not twice", true, {a, compare}, false, 1, KLVForecastModelTypeGFS27, {a, compare}},
        {"removed with the flag off", false, {a, compare}, false, 1, KLVForecastModelTypeGFS27, {a}},
        {"kept when not last", false, {compare, a}, false, 1, KLVForecastModelTypeGFS27, {compare, a}},
        {"ensemble model", true, {a}, false, 1, KLVForecastModelTypeECMWFEns, {a}},
        {"compare state", true, {a}, true, 1, KLVForecastModelTypeGFS27, {a}},
        {"user-made profile", true, {a}, false, 2, KLVForecastModelTypeGFS27, {a}},
    };
    ready();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback refers to the current case, so it is valid during this round of the loop
        // only. The next round replaces it, and after the loop it is set to null before another
        // state is loaded.
        presenter->abCompareUnderTable = [&c] { return c.flag; };
        auto state = stateWith(10);
        // The compare row stands second in the compare profile, so the presenter has to find it
        // among the rows and cannot simply take the first one.
        state->compareProfile->tableRows = {KLVForecastTableRow(3, 1, false), compare};
        state->selectedProfile()->tableRows = c.rows;
        state->selectedProfile()->type = c.profileType;
        state->isCompare = c.isCompare;
        state->selectedModel = c.model;
        // A copy of the rows made before the presenter sees the state. Comparing with it
        // afterwards shows that the caller's profile was not edited in place.
        const auto given = state->selectedProfile()->tableRows;
        presenter->didLoadState(state);
        EXPECT_EQ(presenter->state()->selectedProfile()->tableRows, c.expected);
        EXPECT_EQ(state->selectedProfile()->tableRows, given);  // the rows change on the presenter's copy
    }
    presenter->abCompareUnderTable = nullptr;  // off
    presenter->hideMenuUnderTable = [] { return true; };
    identities.clear();
    presenter->didLoadState(stateWith(10));
    // A missing callback counts as off and is reported as 0, while the menu flag answers true and
    // is reported as 1. Both identities are sent when a state loads.
    EXPECT_EQ(identities, (std::vector<std::string>{"ab_compare_under_table=0", "ab_spot_hide_menu=1"}));
}

TEST_F(SpotForecastPresenterTest, RebuildsOnTheMainThreadAndLogsItsTime) {
    auto memory = std::make_shared<KlgMemoryLog>();
    // The default log is shared by the process. It is replaced by one in memory to read the
    // messages back, and put back to null below so that later tests do not write into this test's
    // log.
    KlvLog::setDefault(std::make_shared<KlvLog>(memory));
    ready();
    auto state = stateWith(10);
    // The join guarantees that the call has returned, yet the state is still missing in the next
    // check: the other thread has only queued the rebuild. Draining the main queue is what applies
    // it.
    std::thread([&] { presenter->didLoadState(state); }).join();
    EXPECT_EQ(presenter->state(), nullptr);
    MainQueue::shared().drain();
    ASSERT_NE(presenter->state(), nullptr);
    // The presenter works on a copy of the state, but the copy points to the same forecast object,
    // so the pointers are equal.
    EXPECT_EQ(presenter->state()->forecast, state->forecast);
    KlvLog::setDefault(nullptr);

    // The form builder measures its parts too; the presenter's lines close the rebuild (the
    // virtual clock stands still, so the rebuild took no time).
    std::vector<std::string> info;
    for (const auto& record : memory->records())
        if (record.level == KlgLogLevel::info) info.push_back(record.message);
    // Makes sure that two lines exist before the one next to last is read by index.
    ASSERT_GE(info.size(), 2u);
    EXPECT_EQ(info[info.size() - 2], "[MEASURE] Generation vms 0.000000");
    EXPECT_EQ(info.back(), "[SPOT_DETAILS] Reloading");
}

TEST_F(SpotForecastPresenterTest, SpotErrorShowsARetryThatLoadsAgainWhileThePresenterLives) {
    ready();
    presenter->didLoadState(stateWith(10));
    const int ended = view->endedLoading;
    presenter->didFailWithError(Error::make("test", 1, "No spot"));
    // A failure ends loading just as a result does, so the view can stop its refresh control.
    EXPECT_EQ(view->endedLoading, ended + 1);
    const auto rows = presenter->forecastWidget()->viewModels();
    // Ten steps were on display before, but a failed spot replaces all rows of the forecast widget
    // with a single banner.
    ASSERT_EQ(rows->size(), 1u);
    auto banner = std::dynamic_pointer_cast<KLVInfoBannerViewModel>(rows->front());
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->details, std::optional<std::string>("No spot"));
    EXPECT_NE(indexOf(view->identifiers(), banner->identifier()), -1);

    interactor->calls.clear();
    view->send("infoBannerButtonDidPress", banner->identifier());
    EXPECT_EQ(interactor->calls, std::vector<std::string>{"load"});
    presenter.reset();  // the retry holds the presenter weakly
    view->send("infoBannerButtonDidPress", banner->identifier());
    // Still the one load from before the reset. The banner and its action outlive the presenter in
    // the list, so the action must do nothing once the presenter has gone.
    EXPECT_EQ(interactor->calls.size(), 1u);
}

TEST_F(SpotForecastPresenterTest, ASpotFailureOutlivesARebuildQueuedBeforeIt) {
    ready();
    auto loading = stateWith(10);
    loading->forecast = nullptr;  // the state of the first rebuild: still loading
    // The rebuild is queued from another thread and not yet run, so the failure reported next
    // overtakes it. Draining afterwards applies the older state last, which is the order that
    // could wipe out the error.
    std::thread([&] { presenter->didLoadState(loading); }).join();
    // The reader's own text quotes the reply: the card shows a user message instead.
    presenter->didFailWithError(Error::make("kelvra.json", 101, "[json.exception.parse_error.101] syntax error '<html>'"));
    MainQueue::shared().drain();

    const auto rows = presenter->forecastWidget()->viewModels();
    std::shared_ptr<KLVInfoBannerViewModel> banner;
    // The rebuild may put other rows around the banner, so it is found by type and not by
    // position.
    for (const auto& row : *rows)
        if (auto b = std::dynamic_pointer_cast<KLVInfoBannerViewModel>(row)) banner = b;
    ASSERT_TRUE(banner) << "the rebuild replaced the failure by the throbber";
    EXPECT_EQ(banner->identifier(), "forecast-loading-error");
    // The details must be the localised message for an unreadable reply, not the parser's text
    // with its fragment of markup.
    EXPECT_EQ(banner->details, std::optional<std::string>(localizedString("cant_parse_server_response")));
    EXPECT_TRUE(banner->actionTitle);

    // Retrying forgets the failure: the next rebuild without a forecast shows the throbber.
    view->send("infoBannerButtonDidPress", banner->identifier());
    auto again = stateWith(10);
    again->forecast = nullptr;
    presenter->didLoadState(again);
    // After the retry the remembered failure must be gone, so no row of the new build may be a
    // banner, although the state still has no forecast.
    MainQueue::shared().drain();
    for (const auto& row : *presenter->forecastWidget()->viewModels())
        EXPECT_FALSE(std::dynamic_pointer_cast<KLVInfoBannerViewModel>(row));
}

// A spot the backend does not know: the message and its retry alone, also after a later rebuild;
// no empty forecast around it and no history, route or alert rows that need the spot.
TEST_F(SpotForecastPresenterTest, AnUnknownSpotShowsOnlyItsMessage) {
    // Without a spot from the start, as when the backend has yet to answer. The first state then
    // still builds action rows, which gives the empty list checked later its meaning.
    interactor->spot_.reset();
    ready();
    auto loading = stateWith(10);
    loading->forecast = nullptr;
    presenter->didLoadState(loading);
    MainQueue::shared().drain();
    ASSERT_GT(presenter->actionsWidget()->viewModels()->size(), 0u) << "the fixture's state offers actions";

    presenter->didFailWithError(klv_spotNotFoundError());
    auto again = stateWith(10);
    again->forecast = nullptr;
    // A later state without a forecast must not bring back the throbber or the actions: the
    // failure is remembered across rebuilds until a retry.
    presenter->didLoadState(again);  // a rebuild after the failure (a profile change, say)
    MainQueue::shared().drain();

    const auto rows = presenter->forecastWidget()->viewModels();
    ASSERT_EQ(rows->size(), 1u);
    auto banner = std::dynamic_pointer_cast<KLVInfoBannerViewModel>(rows->front());
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->details, std::optional<std::string>(localizedString("spot_not_found")));
    EXPECT_TRUE(banner->actionTitle);
    // The action rows that were there before the failure have been removed, and the rebuild has
    // not restored them.
    EXPECT_TRUE(presenter->actionsWidget()->viewModels()->empty());

    // Once the spot has come, the forecast is built as usual.
    interactor->spot_ = KLVSpotViewModel{};
    interactor->spot_->ID = "42";
    // The retry clears the remembered failure. Without it the next state would still be shown as
    // the missing spot, even though the interactor has a spot again.
    view->send("infoBannerButtonDidPress", banner->identifier());
    presenter->didLoadState(stateWith(10));
    MainQueue::shared().drain();
    EXPECT_GT(presenter->forecastWidget()->viewModels()->size(), 1u);
    EXPECT_GT(presenter->actionsWidget()->viewModels()->size(), 0u);
}

TEST_F(SpotForecastPresenterTest, OffersCountRebuildsOnlyTheActionButtons) {
    ready();
    presenter->didLoadState(stateWith(10));
    // Both row arrays are kept as pointers. The forecast array must still be the same object after
    // the count arrives, while the actions array must be a new one with the same number of rows.
    const auto forecastRows = presenter->forecastWidget()->viewModels();
    const auto actionRows = presenter->actionsWidget()->viewModels();
    presenter->didLoadOffersCount(3);
    EXPECT_EQ(presenter->state()->offersCount, 3);
    EXPECT_EQ(presenter->forecastWidget()->viewModels(), forecastRows);
    EXPECT_NE(presenter->actionsWidget()->viewModels(), actionRows);
    EXPECT_EQ(presenter->actionsWidget()->viewModels()->size(), actionRows->size());
}

TEST_F(SpotForecastPresenterTest, OpeningEvents) {
    struct Case {
        std::int64_t launches;
        bool alreadySent;
        bool logged;
    };
    // The event belongs to the first four launches: it is logged at launch 1 and 4 but not at 5.
    // At launch 2 it is held back because it was already sent.
    for (const Case& c : std::vector<Case>{{1, false, true}, {4, false, true}, {5, false, false}, {2, true, false}}) {
        SCOPED_TRACE(c.launches);
        // Sets or clears the stored mark before each case; otherwise the first case would leave it
        // set and silence the second.
        defaults.setObject("events_once_sent_first_open_spot", c.alreadySent ? nlohmann::json(true) : nullptr);
        launches = c.launches;
        events.clear();
        // A separate presenter for each case, because the event is tied to the view becoming ready
        // for the first time. It shares the defaults and the event list with the fixture, so the
        // marks and events can be checked here.
        auto fresh = std::make_shared<KLVSpotForecastPresenter>();
        fresh->interactor = interactor;
        fresh->userDefaults = &defaults;
        fresh->numberOfLaunches = [this] { return launches; };
        fresh->searchHistory = history;
        fresh->widgetFactory = std::make_shared<FakeWidgetFactory>();
        fresh->logEvent = presenter->logEvent;
        fresh->didTriggerViewReadyEvent();
        EXPECT_EQ(std::count(events.begin(), events.end(), "first_open_spot"), c.logged ? 1 : 0);
        // The mark ends up set if the event was logged now or had been before. For launch 5 it
        // stays unset, so a skipped event does not count as sent.
        EXPECT_EQ(defaults.boolValue("events_once_sent_first_open_spot").value_or(false), c.logged || c.alreadySent);
    }
    events.clear();
    // The last case left the mark set, so opening the fixture's presenter logs the screen event
    // alone. No state has been loaded yet, so the model in its parameters is the one reported
    // before any forecast arrives.
    presenter->configureWithSpotID("42");
    presenter->didTriggerViewReadyEvent();  // the flag is set by now
    EXPECT_EQ(events, std::vector<std::string>{R"(screen_spot {"model":"gfs27","spot_id":"42"})"});
}

TEST_F(SpotForecastPresenterTest, ConfiguringRecordsTheVisit) {
    presenter->configureWithSpotID("42");
    // The virtual clock does not move by itself. One second between the visits gives them
    // different dates, which the order of the history depends on.
    clock.advance(1);
    presenter->configureWithCoordinate(KLVCoordinate2D{10, 20});
    clock.advance(1);
    presenter->configureWithCoordinate(KLVCoordinate2D{30, 40}, "Beach");
    EXPECT_EQ(interactor->calls, (std::vector<std::string>{"configure 42", "configure point", "configure Beach"}));
    const auto items = history->getLastSearchWithLimit(10);
    ASSERT_EQ(items.size(), 3u);
    // The newest visit comes first, so the named point leads, followed by the unnamed point and
    // then the spot.
    EXPECT_EQ(items[0].name, std::optional<std::string>("Beach"));
    EXPECT_EQ(items[0].coordinate().latitude, 30);
    EXPECT_EQ(items[1].kind, 2);
    // A point opened without a name is stored without one; no text is made up from its coordinate.
    EXPECT_EQ(items[1].name, std::nullopt);
    EXPECT_EQ(items[2].itemID, "42");
    // The spot was recorded before the clock was advanced, so its date is exactly the fixture's
    // starting time.
    EXPECT_DOUBLE_EQ(items[2].date, kStart + 4.5 * kStep);
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// The latest-report widget's slot: configured once with the spot and its forecast, started once.
class FakeReportsWidget final : public KLVReportCompactModuleInput {
public:
    std::vector<std::string> log;
    bool configured = false;
    bool active = false;
    // Logs whether a forecast came with the spot, so a configuration that arrives too early would
    // read differently from the expected line.
    void configureWithSpot(const KLVSpotViewModel& spot, const GFSDataStoragePtr& forecast) override {
        configured = true;
        log.push_back("configure " + spot.ID + (forecast ? " with forecast" : ""));
    }
    bool isConfigured() const override { return configured; }
    void start() override {
        active = true;
        log.push_back("start");
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    // The output is dropped and the row list is empty, so this widget never triggers a rebuild or
    // adds rows; its log and flags are what the tests read.
    void setWidgetOutput(std::weak_ptr<KLVFormWidgetOutput>) override {}
    std::shared_ptr<KLVFormWidgetOutput> widgetOutput() const override { return nullptr; }
    KLVViewModelArray viewModels() const override { return KLVMakeViewModelArray({}); }
};

TEST_F(SpotForecastPresenterTest, TheReportsWidgetStartsOnceAForecastHasLoaded) {
    auto reports = std::make_shared<FakeReportsWidget>();
    // Filled before the view is ready, so the presenter finds the slot taken.
    presenter->reportsWidget = reports;
    ready();
    auto noForecast = stateWith(0);
    noForecast->forecast = nullptr;
    presenter->didLoadState(noForecast);
    EXPECT_TRUE(reports->log.empty());
    presenter->didLoadState(stateWith(10));
    presenter->didLoadState(stateWith(10));
    // Three states were loaded but the log has one configuration and one start. The state without
    // a forecast did nothing, and the last one found the widget already configured and active.
    EXPECT_EQ(reports->log, (std::vector<std::string>{"configure 42 with forecast", "start"}));

    // A spot without identifier: nothing.
    auto other = std::make_shared<FakeReportsWidget>();
    presenter->reportsWidget = other;
    // The identifier is emptied while the spot itself remains, so the presenter must check the
    // identifier and not just whether a spot exists.
    interactor->spot_->ID.clear();
    presenter->didLoadState(stateWith(10));
    EXPECT_TRUE(other->log.empty());
}

TEST_F(SpotForecastPresenterTest, AnEmptyReportsSlotTakesTheFactorysWidgetWhenTheViewLoads) {
    auto reports = std::make_shared<FakeReportsWidget>();
    // The factory must have its widget before ready(), since the empty slot is filled while that
    // event is handled.
    widgets->reports = reports;
    ready();
    EXPECT_EQ(presenter->reportsWidget, reports);
    EXPECT_FALSE(reports->active) << "it waits for a forecast";
    presenter->didLoadState(stateWith(10));
    // A widget taken from the factory then follows the same path as one set by hand: configured
    // with the first forecast, then started.
    EXPECT_EQ(reports->log, (std::vector<std::string>{"configure 42 with forecast", "start"}));
}

}  // namespace
}  // namespace kelvra

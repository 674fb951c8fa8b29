#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../forecast_form/fake_ab_testing.h"
#include "app/core/klv_chat_room_ref.h"
#include "app/core/yq_session.h"
#include "app/form/klv_form_action.h"
#include "app/form/klv_form_ddm.h"
#include "app/search/klv_search_history_service.h"
#include "app/spot/forecast/klv_spot_forecast_presenter.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

constexpr double kStart = 1'700'000'000.0;  // the first step of the fixture forecast
constexpr double kStep = 10800;

GFSDataStoragePtr forecastOf(std::size_t count, bool history = false) {
    GFSDataStorageBuilder builder;
    builder.isHistory = history;
    for (std::size_t i = 0; i < count; ++i)
        builder.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kStart + kStep * static_cast<double>(i)),
                                                             std::vector<KLVForecastParameter>{}));
    return builder.build();
}

class FakeInteractor : public KLVSpotForecastInteractorInput {
public:
    std::vector<std::string> calls;
    std::optional<KLVSpotViewModel> spot_;
    void configureWithSpotID(const std::string& id) override { calls.push_back("configure " + id); }
    void configureWithCoordinate(KLVCoordinate2D) override {}
    void configureWithCoordinate(KLVCoordinate2D, const std::string&) override {}
    void loadForecast(bool force) override { calls.push_back(force ? "load forced" : "load"); }
    void moveTo10dHistory() override { calls.push_back("history page"); }
    void moveToTodayAndFuture() override { calls.push_back("today page"); }
    void changeModel(KLVForecastModelType model) override { calls.push_back("model " + std::to_string(model)); }
    void selectProfile(const KLVForecastTableProfile::Profile& p) override {
        calls.push_back("profile " + p->colorProfileID.value_or("?"));
    }
    void changeHourSettings() override { calls.push_back("hours"); }
    void disabledWindAlert() override { calls.push_back("disable alert"); }
    void toggleFavorite() override {}
    void clearChatUnreadCount() override { calls.push_back("clear unread"); }
    void handleSelectedColorProfiles(const std::vector<KLVForecastTableProfile::Profile>&) override {}
    const std::optional<KLVSpotViewModel>& spot() const override { return spot_; }
    KLVForecastModelType model() const override { return KLVForecastModelTypeGFS27; }
    bool isSpotInfoUsed() const override { return false; }
    void setIsSpotInfoUsed(bool) override { calls.push_back("spot info used"); }
};

class FakeRouter : public KLVSpotForecastRouterInput {
public:
    std::vector<std::string> calls;
    std::optional<Date> mapDate;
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
    std::vector<std::string> reloaded;
    int endedLoading = 0;
    int bottomGradientUpdates = 0;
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
    void send(const std::string& name, const std::string& id, std::any data = {}) {
        ddm_->actionBus()->sendActionType(name, id,
                                          std::make_shared<KLVFormActionOptions>(nullptr, nullptr, std::move(data)));
    }
    std::vector<std::string> identifiers() const {
        std::vector<std::string> ids;
        for (const auto& vm : *ddm_->viewModels()) ids.push_back(vm->identifier());
        return ids;
    }

private:
    std::shared_ptr<KLVFormDDM> ddm_ = KLVFormDDM::create();
};

KLVForecastTableProfile::Profile profileWith(const std::string& id, std::int32_t type, const std::string& name) {
    auto p = std::make_shared<KLVForecastTableProfile>();
    p->colorProfileID = id;
    p->type = type;
    p->name = name;
    return p;
}

class SpotForecastPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        KLVSpotForecastFormBuilder::Services services;
        services.session = session;
        services.abTesting = &ab;
        services.setUserProperty = [](const std::string&, const std::string&) {};
        services.now = [] { return Date(kStart + 4.5 * kStep); };
        presenter->builder = KLVSpotForecastFormBuilder(services);
        presenter->view = view;
        presenter->interactor = interactor;
        presenter->router = router;
        presenter->logEvent = [this](const std::string& name, const nlohmann::json& params) {
            events.push_back(params.empty() ? name : name + " " + params.dump());
        };
        presenter->presentColorProfiles = [this] { events.push_back("<profiles screen>"); };
        presenter->searchHistory = history;
        presenter->userDefaults = &defaults;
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
        presenter->didTriggerViewReadyEvent();
        events.clear();
        interactor->calls.clear();
    }

    // The forecast widget's rows change object at every rebuild.
    KLVViewModelArray shownForecast() const { return presenter->forecastWidget()->viewModels(); }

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
    std::vector<std::string> identities;
    std::int64_t launches = 1;
    std::shared_ptr<KLVSearchHistoryService> history =
        std::make_shared<KLVSearchHistoryService>(dir / "history.realm");
};

TEST(SpotForecastSelectionMath, VisibleItemsOfAWindow) {
    struct Case {
        KLVDoubleRange window;
        std::size_t count;
        std::uint64_t location, length;
    };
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
    const auto moved = KLVSpotForecastWindowAtNow(*forecast, {0, 0.3}, Date(kStart + 4.5 * kStep));
    ASSERT_TRUE(moved);
    EXPECT_DOUBLE_EQ(moved->from, 0.4);
    EXPECT_DOUBLE_EQ(moved->to, 0.7);
    EXPECT_FALSE(KLVSpotForecastWindowAtNow(*forecast, {0, 0.3}, Date(kStart - 1)));
    EXPECT_FALSE(KLVSpotForecastWindowAtNow(*forecast, {0, 0.3}, Date(kStart + 10 * kStep)));
}

TEST_F(SpotForecastPresenterTest, HandlersAreBoundAgainAfterEveryListUpdate) {
    ready();
    presenter->didLoadState(stateWith(10));
    const auto bound = view->bus().actions().size();
    EXPECT_GE(bound, 33u);
    const auto before = view->viewModels();
    presenter->didLoadState(stateWith(10));  // the list refills its bus
    EXPECT_NE(view->viewModels(), before);
    EXPECT_EQ(view->bus().actions().size(), bound);
    view->send("didPressOnHelpButton", "forecast-options");
    EXPECT_EQ(router->calls, std::vector<std::string>{"models help"});
}

TEST_F(SpotForecastPresenterTest, FirstSelectionJumpsToNowOnceThenFollowsTheTable) {
    ready();
    presenter->didLoadState(stateWith(10));
    view->send("forecastTable-scroll", "forecast-table", KLVDoubleRangeValue(0, 0.3));
    EXPECT_DOUBLE_EQ(presenter->selection().from, 0.4);
    EXPECT_DOUBLE_EQ(presenter->selection().to, 0.7);
    EXPECT_EQ(view->reloaded, (std::vector<std::string>{"forecast-rose", "forecast-kelvraBar"}));
    ASSERT_TRUE(presenter->viewState()->windBarViewModel());
    EXPECT_DOUBLE_EQ(presenter->viewState()->windBarViewModel()->selectionRange.from, 0.4);

    view->reloaded.clear();
    view->send("scroll", "forecast-kelvraBar", KLVDoubleRangeValue(0.1, 0.2));  // no second jump
    EXPECT_EQ(presenter->selection(), (KLVDoubleRange{0.1, 0.2}));
    EXPECT_EQ(view->reloaded, (std::vector<std::string>{"forecast-rose", "forecast-kelvraBar", "forecast-table"}));
    ASSERT_TRUE(presenter->viewState()->forecastTableViewModel());
    EXPECT_EQ(presenter->viewState()->forecastTableViewModel()->selectionRange, (KLVDoubleRange{0.1, 0.2}));
}

TEST_F(SpotForecastPresenterTest, PagesCollapseTheSelectionAndKeepTheChoiceAcrossStates) {
    ready();
    presenter->didLoadState(stateWith(10));
    view->send("pressOnPrev", "forecast-kelvraBar");
    EXPECT_EQ(presenter->selection(), (KLVDoubleRange{1, 1}));
    EXPECT_EQ(presenter->animationType(), 1);
    presenter->didLoadState(stateWith(10));
    EXPECT_TRUE(presenter->state()->isHistoryPageSelected);
    EXPECT_EQ(presenter->animationType(), 0);
    // no jump to now on the history page
    view->send("forecastTable-scroll", "forecast-table", KLVDoubleRangeValue(0, 0.3));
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
    EXPECT_NE(std::find(events.begin(), events.end(), "choose_profile_click_custom"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "choose_profile_click_compare"), events.end());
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
    EXPECT_DOUBLE_EQ(router->mapDate->timeIntervalSince1970(), kStart + 2 * kStep);
    view->send("forecastTable-select", "forecast-table", 12L);
    view->send("pressOnMap", "forecast-rose");
    EXPECT_FALSE(router->mapDate);  // beyond the items
    // on the history page without a history forecast yet: the forecast page's items
    view->send("pressOnPrev", "forecast-kelvraBar");
    view->send("forecastTable-select", "forecast-table", 1L);
    view->send("pressOnMap", "forecast-rose");
    ASSERT_TRUE(router->mapDate);
    EXPECT_DOUBLE_EQ(router->mapDate->timeIntervalSince1970(), kStart + kStep);
    EXPECT_EQ(std::count(events.begin(), events.end(), "first_tap_on_forecast_table"), 1);
}

TEST_F(SpotForecastPresenterTest, ChatWindAlertAndSpotInfoRoutes) {
    ready();
    auto state = stateWith(10);
    presenter->didLoadState(state);
    const auto first = shownForecast();
    view->send("didSelect", "forecast-chat");  // the button leaves the flag alone
    EXPECT_FALSE(state->userRegisteredInChats);
    EXPECT_EQ(shownForecast(), first);
    view->send("pressOnChat", "forecast-rose");
    EXPECT_TRUE(state->userRegisteredInChats);
    EXPECT_NE(shownForecast(), first);  // rebuilt before the chat opens

    view->reloaded.clear();
    view->send("checkboxChangedValue", "forecast-windAlert", true);
    state->isWindAlertEnabled = true;
    view->send("checkboxChangedValue", "forecast-windAlert", false);
    EXPECT_EQ(view->reloaded, (std::vector<std::string>{"forecast-windAlert", "forecast-windAlert"}));

    state->isSpotInfoNewBadge = true;
    state->spotInfoType = 2;
    view->send("carouselDidPressOnItem", "forecast-spot-photo-gallery-widget-carousel");
    EXPECT_FALSE(state->isSpotInfoNewBadge);
    EXPECT_EQ(router->calls, (std::vector<std::string>{"chat", "chat", "wind alert", "spot web 42"}));
    EXPECT_EQ(std::count(interactor->calls.begin(), interactor->calls.end(), "disable alert"), 1);
    EXPECT_NE(std::find(events.begin(), events.end(), "spot_details_tap_on_spot_info_web {\"spotID\":\"42\"}"),
              events.end());
}

TEST_F(SpotForecastPresenterTest, GuardedRoutesDoNothingAndLogNothing) {
    ready();
    presenter->didLoadState(stateWith(10));
    presenter->kelvraCommunityDisabled = [] { return true; };
    interactor->spot_.reset();
    view->send("reportCompactDidPressOnButton", "forecast-spot-photo-gallery-widget-header");
    view->send("didSelect", "forecast-routeTo");
    view->send("didSelect", "forecast-spot-photo-gallery-widget-header");
    view->send("selectMeteostation", "forecast-rose");
    EXPECT_TRUE(router->calls.empty());
    EXPECT_TRUE(events.empty());

    view->send("didSelect", "forecast-spotInfoButton");  // no spot id: logged as the empty string
    EXPECT_EQ(events, std::vector<std::string>{"spot_details_tap_on_spot_info {\"spotID\":\"\"}"});
}

}  // namespace
}  // namespace kelvra

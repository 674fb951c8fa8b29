// The search screen: typing reaches the presenter 0.1 s after the last change, a text is searched
// only if it still stands 0.3 s later, the coordinates row, the hidden kind selector and where a
// choice goes (the module output when there is one, else the router).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/klv_event_logger_new.h"
#include "app/search/klv_search_cell.h"
#include "app/search/screen/klv_search_module.h"
#include "app/ui_foundation/search_bar.h"
#include "platform/services/location_source.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/responder.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;

class QueryCalls : public KLVSearchViewOutput {
public:
    std::vector<std::string> queries;
    void didTriggerViewReadyEvent() override {}
    void didChangeQuery(const std::string& query) override { queries.push_back(query); }
    void didChangeSearchType(std::int32_t) override {}
    void didPressOnMapButton() override {}
};

// Stands in for the screen: text is what the presenter reads as the current query, and rows keeps
// the last list it was given.
class FakeSearchView : public KLVSearchViewInput {
public:
    std::string text;
    bool selectorShown = true;
    KLVViewModelArray rows;
    std::string searchQuery() const override { return text; }
    bool showSearchTypeSelector() const override { return selectorShown; }
    void setShowSearchTypeSelector(bool show) override { selectorShown = show; }
    void setViewModels(const KLVViewModelArray& viewModels) override { rows = viewModels; }
};

// Writes each route as a short text in one list, so that a test can check the target and that
// nothing else was opened.
class RouterCalls : public KLVSearchRouterInput {
public:
    std::vector<std::string> calls;
    void presentSpotDetailsForSpotID(const std::string& id) override { calls.push_back("spot:" + id); }
    void presentMeteostationDetailsForMeteostationID(const std::string& id) override { calls.push_back("station:" + id); }
    void presentSpotDetailsForLocation(KLVCoordinate2D) override { calls.push_back("location"); }
    void presentMap() override { calls.push_back("map"); }
    void dismiss() override { calls.push_back("dismiss"); }
};

// Takes spots only: stations and places are left to the screen.
class SpotsOnlyOutput : public KLVSearchModuleOutput {
public:
    std::vector<std::string> spots;
    // The one choice this output handles; the others keep the inherited behaviour, which is how a
    // station can still reach the router.
    void searchModuleDidSelectSpotID(KLVSearchModuleInput&, const std::string& id) override { spots.push_back(id); }
};

// Records the queries the presenter hands its widgets.
class RecordingPresenter : public KLVSearchPresenter {
public:
    std::vector<std::string> resultQueries;
    std::vector<std::int32_t> idleTypes;

protected:
    // Neither override calls the base, so no query gets to a widget and no results come back
    // unless a test supplies them.
    void p_setResultsQuery(const std::string& text, std::int32_t) override { resultQueries.push_back(text); }
    void p_setIdleQueries(std::int32_t type) override { idleTypes.push_back(type); }
};

// The elements are shared pointers, so this asks for the very same row objects in the same order;
// separately built rows with equal content differ. A null list equals nothing, not even another
// null.
bool sameRows(const KLVViewModelArray& a, const KLVViewModelArray& b) { return a && b && *a == *b; }

class SearchScreenTest : public ::testing::Test {
protected:
    SearchScreenTest() {
        presenter->view = view;
        presenter->router = router;
    }
    // The text goes into the view before the presenter is told, because the delayed check looks at
    // what stands in the view by then.
    void type(const std::string& text) {
        view->text = text;
        presenter->didChangeQuery(text);
    }
    // Moving the clock alone delivers nothing; the pump runs the timers that have become due.
    void advance(double seconds) {
        clock.advance(seconds);
        pump();
    }
    // A search screen pushed onto a plain screen in a window.
    struct Pushed {
        std::shared_ptr<Window> window;
        std::shared_ptr<NavigationController> nav;
        std::shared_ptr<KLVSearchViewController> screen;
    };
    // Builds the window and makes it visible before the push, so the screen appears the way it
    // would in use. All three objects are returned so that the caller keeps them alive.
    static Pushed pushedSearch(bool animated) {
        auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        auto window = View::create<Window>(Rect(0, 0, 375, 812));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        auto screen = KLVSearchAssembly().viewSearch();
        nav->pushViewController(screen, animated);
        return {window, nav, screen};
    }

    // Declared ahead of the view, the router and the presenter, so that they are created under
    // virtual time.
    ScopedVirtualClock clock;
    std::shared_ptr<FakeSearchView> view = std::make_shared<FakeSearchView>();
    std::shared_ptr<RouterCalls> router = std::make_shared<RouterCalls>();
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
};

TEST_F(SearchScreenTest, TypingQuicklySendsOneQueryWithTheLastText) {
    auto screen = KLVSearchAssembly().viewSearch();
    auto output = std::make_shared<QueryCalls>();
    screen->output = output;
    // Asking for the view loads it before any text is typed.
    ASSERT_TRUE(screen->view());
    // The keys fall at 0, 0.05 and 0.10 s and each restarts the 0.1 s wait. After the loop the
    // clock is at 0.15 s, only 0.05 s past the last key, so nothing has been sent.
    for (const char* text : {"k", "ki", "kit"}) {
        screen->searchBarTextDidChange(text);
        advance(0.05);
    }
    EXPECT_TRUE(output->queries.empty());
    advance(0.1);
    EXPECT_EQ(output->queries, std::vector<std::string>{"kit"});
    // The timer is let go once it has fired, so none is held between changes.
    EXPECT_FALSE(screen->searchTimer());
}

// Between a key and the answer to its text the list keeps the rows it shows (no blank list, no
// flicker while typing); the answer's rows then replace them.
TEST_F(SearchScreenTest, TheListKeepsItsRowsUntilTheTypedTextsAnswer) {
    auto [window, nav, screen] = pushedSearch(false);
    auto output = std::make_shared<QueryCalls>();
    // The recorder takes the queries and answers none, so any change to the list during the typing
    // would be the screen's own doing.
    screen->output = output;
    advance(0.5);
    // The window is captured through an initializer because a structured binding cannot be
    // captured by name before C++20.
    auto settle = [&, &window = window] {
        advance(0.5);
        window->layoutIfNeeded();
    };
    const KLVSearchViewModelsBuilder builder;
    const auto rows = KLVMakeViewModelArray({builder.showForecastButtonForLocation(Location(36.01, -5.6))});
    screen->setViewModels(rows);
    settle();
    ASSERT_EQ(screen->collectionView()->visibleCells().size(), 1u);

    for (const char* text : {"k", "ki", "kit"}) {
        SCOPED_TRACE(text);
        screen->searchBarTextDidChange(text);
        // Laying out at once makes a list that was blanked by the key show up in the cell count of
        // this same round.
        window->layoutIfNeeded();
        EXPECT_TRUE(sameRows(screen->viewModels(), rows));
        EXPECT_EQ(screen->collectionView()->visibleCells().size(), 1u);
        advance(0.05);
    }
    advance(0.1);
    ASSERT_EQ(output->queries, std::vector<std::string>{"kit"});
    settle();
    EXPECT_TRUE(sameRows(screen->viewModels(), rows)) << "the query is out, its answer not yet in";
    EXPECT_EQ(screen->collectionView()->visibleCells().size(), 1u);

    // The answer also holds one row, so the cell count cannot tell the lists apart; the comparison
    // of rows does.
    const auto answer = KLVMakeViewModelArray({builder.showForecastButtonForLocation(Location(10, 20))});
    screen->setViewModels(answer);
    settle();
    EXPECT_TRUE(sameRows(screen->viewModels(), answer));
    EXPECT_EQ(screen->collectionView()->visibleCells().size(), 1u);
}

// Another widget that reloads while a typed text waits for its results (the history, say) leaves
// the list as it is: switching it to the results before they came would show an empty list.
TEST_F(SearchScreenTest, AReloadBeforeTheResultsLeavesTheList) {
    // An active widget with an empty list, so that switching to its rows too early would visibly
    // clear what is shown.
    struct History : KLVFormWidgetInput {
        void start() override {}
        void stop() override {}
        void setWidgetOutput(std::weak_ptr<KLVFormWidgetOutput>) override {}
        std::shared_ptr<KLVFormWidgetOutput> widgetOutput() const override { return nullptr; }
        KLVViewModelArray viewModels() const override { return KLVMakeViewModelArray({}); }
        bool isActive() const override { return true; }
    } history;
    const auto shown = KLVMakeViewModelArray({KLVSearchViewModelsBuilder().showForecastButtonForLocation(Location(1, 2))});
    view->rows = shown;
    // The second text is a valid coordinate pair, which would have a row of its own to show, and
    // even so the list has to wait.
    for (const char* text : {"k", "46.5, 6.6"}) {
        SCOPED_TRACE(text);
        // Set directly and not through type(), which would tell the presenter about the change.
        view->text = text;  // typed; the presenter hears of it 0.1 s later
        presenter->widgetDidReloadViewModels(history);
        pump();
        EXPECT_TRUE(sameRows(view->rows, shown));
    }
    view->text = "";
    presenter->widgetDidReloadViewModels(history);
    pump();
    EXPECT_FALSE(sameRows(view->rows, shown)) << "with no text the idle lists show at once";
}

// "kit" at 0 s would be checked at 0.3 s, but "kite" replaces it at 0.2 s and moves the check to
// 0.5 s. At 0.35 s nothing has been searched; at 0.55 s "kite" has.
TEST_F(SearchScreenTest, ATextIsSearchedOnlyIfItStillStandsAfterTheCheckDelay) {
    type("kit");
    advance(0.2);
    type("kite");
    advance(0.15);
    EXPECT_TRUE(presenter->resultQueries.empty()) << "\"kit\" was replaced before its check";
    advance(0.2);
    EXPECT_EQ(presenter->resultQueries, std::vector<std::string>{"kite"});
    EXPECT_TRUE(presenter->searchingNow());
}

TEST_F(SearchScreenTest, CoordinatesRowLeadsTheListOnlyForAValidPair) {
    // "90, -180" lies exactly on the limits and still counts; a third number or a latitude of 91
    // does not.
    const struct {
        const char* text;
        bool row;
    } cases[] = {{"46.5, 6.6", true}, {"90, -180", true}, {"46.5 6.6 7", false}, {"91, 10", false}, {"kite", false}};
    for (const auto& c : cases) {
        view->text = c.text;
        const auto rows = presenter->currentRows();
        // The list may be null or empty for a text without a match, so both are ruled out before
        // the first row is read.
        const bool first = rows && !rows->empty() &&
                           rows->front()->identifier() == KLVSearchViewModelsBuilder::kOpenCoordinatesButtonID;
        EXPECT_EQ(first, c.row) << c.text;
    }
}

TEST_F(SearchScreenTest, ChoosingTheCoordinatesRowOpensThePoint) {
    view->text = "46.5, 6.6";
    const auto rows = presenter->currentRows();
    // The action belongs to the selectable interface, not to the general row type, hence the cast;
    // a row without an action would fail the next check.
    auto row = std::dynamic_pointer_cast<KLVSelectableViewModelInterface>(rows->front());
    ASSERT_TRUE(row && row->onSelect());
    // onSelect() returns the action, and the second call runs it with the row as its argument.
    row->onSelect()(rows->front());
    EXPECT_EQ(router->calls, std::vector<std::string>{"location"});
}

TEST_F(SearchScreenTest, OnlySpotsHidesTheKindSelectorAndSearchesSpots) {
    // Set before the view reports ready, since that event is where the kind and the selector are
    // applied.
    presenter->setAllowedSearchType(1);
    presenter->didTriggerViewReadyEvent();
    pump();
    EXPECT_EQ(presenter->searchType(), 1);
    EXPECT_FALSE(view->selectorShown);
    ASSERT_FALSE(presenter->idleTypes.empty());
    EXPECT_EQ(presenter->idleTypes.back(), 1);

    // The second presenter shares the view whose selector was just hidden, so a visible selector
    // proves that it is switched on and not merely left alone.
    auto all = std::make_shared<RecordingPresenter>();
    all->view = view;
    all->didTriggerViewReadyEvent();
    pump();
    EXPECT_TRUE(view->selectorShown);
}

TEST_F(SearchScreenTest, ChoicesGoToTheOutputAndTheScreenOpensWhatItLeaves) {
    // Serves only as the sender the callbacks require; it offers no rows.
    struct AnyWidget : KLVMainWidgetInput {
        KLVViewModelArray viewModels() const override { return nullptr; }
        void start() override {}
        void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput>) override {}
    } anyWidget;
    presenter->spotsWidgetDidSelectSpotID(anyWidget, "42");
    EXPECT_EQ(router->calls, std::vector<std::string>{"spot:42"}) << "no output: the router opens the spot";

    router->calls.clear();
    auto output = std::make_shared<SpotsOnlyOutput>();
    presenter->setModuleOutput(output);
    presenter->spotsWidgetDidSelectSpotID(anyWidget, "7");
    // The output does not take stations, so this choice falls through to the router while the spot
    // before it did not.
    presenter->spotsWidgetDidSelectMeteostationID(anyWidget, "s1");
    EXPECT_EQ(output->spots, std::vector<std::string>{"7"});
    EXPECT_EQ(router->calls, std::vector<std::string>{"station:s1"});
}

TEST_F(SearchScreenTest, BackArrowLogsTheWayOutBeforeThePop) {
    std::vector<std::string> events;
    (void)KLVEventLoggerNew::logger();
    KLVEventLoggerNew::setEventSink([&events](const std::string& name, Date, const nlohmann::json&) {
        events.push_back(name);
    });
    auto [window, nav, screen] = pushedSearch(false);
    auto root = nav->viewControllers().front();
    advance(0.5);
    ASSERT_EQ(nav->topViewController(), screen);
    // The arrow is the left bar button item, triggered here as a tap would do it.
    const auto back = screen->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(back);
    back->trigger();
    // Leaves time for the animated pop to finish before the top screen is compared.
    advance(1);
    // The sink writes to a local list, so it is removed before that list goes out of scope.
    KLVEventLoggerNew::setEventSink(nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"screen_search_back"});
    EXPECT_EQ(nav->topViewController(), root);
}

// Pushed with or without its transition, the screen takes the keys at once: typed text reaches the
// field, in the placeholder's size.
TEST_F(SearchScreenTest, TheFieldTakesTypingAsSoonAsTheScreenShows) {
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        auto [window, nav, screen] = pushedSearch(animated);
        advance(1);
        auto& field = screen->searchBar()->searchTextField();
        ASSERT_TRUE(field.isFirstResponder());
        // The keys go to the window, not to the field, so they arrive only if the field really has
        // the focus.
        EXPECT_TRUE(sendKeyPress(*window, KeyPress::characters("Fen")));
        EXPECT_EQ(screen->searchQuery(), "Fen");
        ASSERT_TRUE(field.attributedPlaceholder());
        // The size is read at the first character, and the typed text must match it so that the
        // text does not jump when it replaces the placeholder.
        const double placeholderSize = field.attributedPlaceholder()->attributesAt(0).effectiveFont().pointSize();
        EXPECT_EQ(field.attributedText().attributesAt(0).effectiveFont().pointSize(), placeholderSize);
        EXPECT_EQ(placeholderSize, 14);
        // Gives up the focus so that the next round's field has to gain it by itself.
        field.resignFirstResponder();
    }
}

}  // namespace
}  // namespace kelvra

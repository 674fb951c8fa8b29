/*
 * Drives the stories widget's presenter and interactor without any UI, with fakes for the service,
 * the router and the host. A start passes the launch and flag gates, the interactor loads, the
 * presenter builds one row of cards and the host is told to reload; card actions then go back in
 * through the handlers bound to that row. The fake service answers inside the call, so the tests
 * can check results right after start(). Hidden stories are recorded in the standard UserDefaults,
 * which SetUp clears for the ids used here.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/klv_form_action.h"
#include "app/onboarding/stories/klv_stories_widget.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {
namespace {

// Answers each load at once with the stories set, or fails.
class FakeStoriesService final : public KlvStoriesServiceI {
public:
    // Counts before answering, so failed loads count too. Each block is tested first because
    // calling an empty std::function throws.
    void loadStoriesWithCompletionBlock(CompletionBlock completion, ErrorBlock error) override {
        ++loads;
        if (fail) {
            if (error) error(Error{"test", 1, "down", {}});
        } else if (completion) {
            completion(stories);
        }
    }
    std::vector<KlvStoryRef> stories;
    bool fail = false;
    int loads = 0;
};

// Keeps the completion instead of running it, so a test decides when the story page counts as
// presented.
class RecordingRouter final : public KlvStoriesWidgetRouterInput {
public:
    void openStory(const std::string& url, const std::string& title, std::function<void()> completion) override {
        opened.push_back(url + " " + title);
        pending = std::move(completion);
    }
    std::vector<std::string> opened;
    std::function<void()> pending;
};

// Counts only the reloads; the other calls of the host interface are accepted and ignored.
class CountingOutput final : public KLVMainWidgetOutput {
public:
    void widgetDidReloadViewModels(KLVMainWidgetInput&) override { ++reloads; }
    void widgetAddChildViewController(const std::shared_ptr<ViewController>&) override {}
    void widgetPresentingMap() override {}
    int reloads = 0;
};

// Derives the texts from the id: "a" gets the title "Ta" and the subtitle "Sa". Without a url the
// field is left out of the JSON, which makes a story that has no page to open.
KlvStoryRef story(const std::string& id, std::optional<std::string> url = std::nullopt) {
    nlohmann::json fields = {{"id", id}, {"title", "T" + id}, {"subtitle", "S" + id}};
    if (url) fields["url"] = *url;
    return std::make_shared<const KlvStoryJson>(fields);
}

class StoriesWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A mark left by an earlier test would filter the story out of the next load, so the marks
        // go before each test.
        for (const char* id : {"a", "b", "c"}) (void)UserDefaults::standard().remove(std::string("hideStoryID_") + id);
        // One story of each kind: with a page, without a page, and with an empty id, which can't
        // be recorded as hidden.
        service->stories = {story("a", "https://a.example"), story("b"), story("", "https://c.example")};
        remake();
    }
    // The environment's lambdas capture the fixture and read `launches` and `flag` when called, so
    // a test can change the gates between two starts without building a new presenter.
    void remake() {
        interactor = std::make_shared<KlvStoriesWidgetInteractor>(service);
        KlvStoriesWidgetEnvironment env;
        env.numberOfLaunches = [this] { return launches; };
        env.showStoriesOnMain = [this] { return flag; };
        env.setIdentity = [this](const std::string& name, const std::string& value) {
            identities.push_back(name + "=" + value);
        };
        env.logEvent = [this](const std::string& name) { events.push_back(name); };
        presenter = std::make_shared<KlvStoriesWidgetPresenter>(interactor, router, std::move(env));
        // Set after construction because the two refer to each other: the presenter takes the
        // interactor in its constructor.
        interactor->output = presenter;
        presenter->setWidgetOutput(output);
    }
    // The ids of the row's cards; empty without a row.
    std::vector<std::string> cards() const {
        std::vector<std::string> ids;
        auto rows = presenter->viewModels();
        if (!rows) return ids;
        EXPECT_EQ(rows->size(), 1u);
        auto row = std::dynamic_pointer_cast<KLVStoriesCellViewModel>(rows->front());
        EXPECT_TRUE(row);
        for (const auto& card : row->itemViewModels) ids.push_back(card->identifier());
        return ids;
    }
    // Sends a card action as the carousel does (the identifier as user data when not empty).
    void sendCardAction(const std::string& action, const std::string& id) {
        // Holds its own reference to the row, so the row stays alive while a handler makes the
        // presenter rebuild or drop it. A row must be showing when this is called.
        auto row = presenter->viewModels()->front();
        std::any userData;
        // For an empty id the user data stays an empty std::any, though the card still carries the
        // empty identifier.
        if (!id.empty()) userData = id;
        auto card = std::make_shared<KLVCarouselItemViewModel>();
        card->setIdentifier(id);
        for (const auto& bound : *row->actions()) {
            if (bound->actionType() == action) {
                bound->handler()->invokeWithOptions(std::make_shared<KLVFormActionOptions>(card, nullptr, userData));
            }
        }
    }

    std::shared_ptr<FakeStoriesService> service = std::make_shared<FakeStoriesService>();
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
    std::shared_ptr<CountingOutput> output = std::make_shared<CountingOutput>();
    std::shared_ptr<KlvStoriesWidgetInteractor> interactor;
    std::shared_ptr<KlvStoriesWidgetPresenter> presenter;
    // Together with `flag`, the starting values open both gates, so a test that isn't about them
    // can call start() directly.
    std::int64_t launches = 2;
    bool flag = true;
    std::vector<std::string> identities;
    std::vector<std::string> events;
};

TEST_F(StoriesWidgetTest, StartNeedsASecondLaunchAndTheFlag) {
    launches = 1;
    // The launch count is checked before the identity is set, so a first launch leaves no trace of
    // the test group.
    presenter->start();
    EXPECT_TRUE(identities.empty()) << "no identity on the first launch";
    EXPECT_FALSE(presenter->isActive());

    launches = 2;
    flag = false;
    // A start stopped by the flag leaves the widget inactive, so the second one passes the launch
    // check again and sets the identity again.
    presenter->start();
    presenter->start();
    EXPECT_EQ(identities, (std::vector<std::string>{"ab_stories_on_main=false", "ab_stories_on_main=false"}));
    EXPECT_EQ(service->loads, 0);
    EXPECT_FALSE(presenter->viewModels());

    flag = true;
    presenter->start();
    presenter->start();  // active: nothing
    EXPECT_EQ(service->loads, 1);
    EXPECT_EQ(cards(), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(output->reloads, 1);
    // Without this stop the next start would do nothing, as the widget is still active.
    presenter->stop();
    presenter->start();
    EXPECT_EQ(service->loads, 2) << "a start after stop loads again";
}

TEST_F(StoriesWidgetTest, ClosingHidesForGoodAndTheLastCardTakesTheRow) {
    presenter->start();
    // The card without an id leaves the current row and logs an event with nothing after the last
    // underscore, but no mark is stored.
    sendCardAction(KLVFormActionEnum::carouselTopRightButtonDidPressed(), "");
    EXPECT_EQ(cards(), (std::vector<std::string>{"a", "b"})) << "an empty id leaves the row";
    sendCardAction(KLVFormActionEnum::carouselTopRightButtonDidPressed(), "a");
    sendCardAction(KLVFormActionEnum::carouselTopRightButtonDidPressed(), "b");
    EXPECT_FALSE(presenter->viewModels()) << "no card left, no row";
    // One reload from the load and one from each of the three closes, the last of which removes
    // the row.
    EXPECT_EQ(output->reloads, 4);
    EXPECT_EQ(events, (std::vector<std::string>{"story_close_", "story_close_a", "story_close_b"}));
    EXPECT_FALSE(UserDefaults::standard().boolValue("hideStoryID_").value_or(false));

    // The service still delivers all three stories; "a" and "b" are now filtered out by their
    // stored marks.
    presenter->stop();
    presenter->start();
    EXPECT_EQ(cards(), std::vector<std::string>{""}) << "only the story without id comes back";
}

TEST_F(StoriesWidgetTest, AnOpenedStoryStaysUntilTheNextLoad) {
    presenter->start();
    sendCardAction(KLVFormActionEnum::carouselDidPressOnItem(), "b");  // no page
    EXPECT_TRUE(router->opened.empty());
    EXPECT_TRUE(events.empty());

    sendCardAction(KLVFormActionEnum::carouselDidPressOnItem(), "a");
    EXPECT_EQ(router->opened, std::vector<std::string>{"https://a.example Ta"});
    EXPECT_EQ(events, std::vector<std::string>{"story_click_a"});
    // Stops the test if no completion was handed over, since calling an empty std::function
    // throws.
    ASSERT_TRUE(router->pending);
    router->pending();  // presented
    // Opening differs from closing: the card stays in the current row even after the completion
    // has run, and drops out only with the load that follows stop and start.
    EXPECT_EQ(cards(), (std::vector<std::string>{"a", "b", ""}));
    presenter->stop();
    presenter->start();
    EXPECT_EQ(cards(), (std::vector<std::string>{"b", ""}));
}

TEST_F(StoriesWidgetTest, AFailedLoadOrNoStoriesLeaveNoRow) {
    service->fail = true;
    presenter->start();
    // A failed load still leaves the widget active, so a retry needs the stop() below before
    // start().
    EXPECT_TRUE(presenter->isActive());
    EXPECT_FALSE(presenter->viewModels());
    EXPECT_EQ(output->reloads, 0);

    service->fail = false;
    service->stories = {};
    presenter->stop();
    presenter->start();
    EXPECT_FALSE(presenter->viewModels());
    EXPECT_EQ(output->reloads, 1) << "the host is told even without stories";
}

TEST(KlvStoriesWidgetViewModelsBuilder, CardsTakeTheStoryAndItsColours) {
    auto styled = std::make_shared<const KlvStoryJson>(nlohmann::json{
        {"id", "x"},
        {"title", "Title"},
        {"subtitle", "Sub"},
        {"bg_image", "https://img.example/x.png"},
        {"style", {{"bg_color", "#ff8000"}, {"title_color", "#010203"}, {"subtitle_color", "#0000ff"}, {"close_color", "#00ff00"}}}});
    // Calls the builder alone, with no presenter, so no gate or hidden mark takes part.
    auto rows = KlvStoriesWidgetViewModelsBuilder().viewModelsForStories({styled});
    ASSERT_EQ(rows->size(), 1u);
    auto row = std::dynamic_pointer_cast<KLVStoriesCellViewModel>(rows->front());
    ASSERT_TRUE(row && row->style);
    ASSERT_EQ(row->itemViewModels.size(), 1u);
    const auto& card = row->itemViewModels[0];
    EXPECT_EQ(card->identifier(), "x");
    EXPECT_EQ(card->titleText, "Title");
    EXPECT_EQ(card->detailText, "Sub");
    ASSERT_TRUE(card->style && card->style->titleAttributes && card->style->detailAttributes);
    EXPECT_EQ(card->style->titleAttributes->foregroundColor, Color::fromHex(0x010203));
    EXPECT_EQ(card->style->detailAttributes->foregroundColor, Color::fromHex(0x0000ff));
    EXPECT_EQ(colorOf(card->style->topRightButtonImageColor), Color::fromHex(0x00ff00));
    EXPECT_EQ(colorOf(card->style->backgroundColor), Color::fromHex(0xff8000));
    // The story sets four colours only; a field it doesn't touch must still equal the one in the
    // preset style.
    EXPECT_EQ(KLVCarouselItemCellStyle::mainStoriesStyle()->maxTitleWidth, card->style->maxTitleWidth)
        << "the rest is the preset";
}

}  // namespace
}  // namespace kelvra

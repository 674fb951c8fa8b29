// The spot poll widget over a stand-in poll service: what the card holds in each state, what taps
// change, hidden polls, a rejected vote and the help page; and the option row itself.
#include "app/widgets/poll/klv_poll_widget.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/categories/foundation_helpers.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "app/widgets/poll/cells/klv_poll_item_cell.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Answers every load with a fresh copy of `poll` (as a backend would) and records the answers.
class FakePollService : public KLVPollServiceInterface {
public:
    // Success runs before this call returns, so the rows can be checked right after start(). A
    // null poll also goes through success, standing for a reply without a poll; the error block is
    // not used.
    void loadPollForSpotID(const std::string& spotID, KLVPollSuccessBlock success, KLVPollErrorBlock) override {
        loads.push_back(spotID);
        success(poll ? std::make_shared<KLVPoll>(*poll) : nullptr);
    }
    void voteInPollWithIdentifier(const std::optional<std::string>& pollID, const std::string& spotID,
                                  const std::optional<std::string>& optionID, KLVPollVoteFailureBlock failure) override {
        // Poll, spot and option are joined as in "7/1/21", with an empty part for a missing poll
        // or option.
        answers.push_back(pollID.value_or("") + "/" + spotID + "/" + optionID.value_or(""));
        // The interface reports only failures, so an accepted vote is simply silent.
        if (rejectVotes && failure) failure(Error::make("kelvra", 1, "Already voted"));
    }
    KLVPollPtr poll;
    bool rejectVotes = false;
    std::vector<std::string> loads;
    std::vector<std::string> answers;
};

class RecordingPollRouter : public KLVPollWidgetRouterInput {
public:
    // Keeps the address alone; the second argument is ignored.
    void presentWebBrowser(const std::string& url, const std::optional<std::string>&) override { shown.push_back(url); }
    std::vector<std::string> shown;
};

// Counts how often the widget tells its host that the rows changed; tests compare the count before
// and after a step.
class CountingPollHost : public KLVFormWidgetOutput {
public:
    void widgetDidReloadViewModels(KLVFormWidgetInput&) override { ++reloads; }
    int reloads = 0;
};

// A poll nobody has voted in yet. Nine votes split in halves give round shares after one more
// vote: 5.5 of 10 and 4.5 of 10. Without help both the button title and its address stay unset.
KLVPollPtr fixturePoll(bool help = true) {
    auto poll = std::make_shared<KLVPoll>();
    poll->pollID = "7";
    poll->pollTitle = "Which wind?";
    poll->voteActionTitle = "Vote";
    poll->votesCount = 9;
    poll->pollItems = std::vector<KLVPollItem>{{"21", "Side", 0.5, false}, {"22", "On", 0.5, false}};
    if (help) {
        poll->helpActionTitle = "Learn more";
        poll->helpUrl = "http://127.0.0.1:9/polls/7";
    }
    return poll;
}

KLVSpotViewModel spotNamed(const std::string& id) {
    KLVSpotViewModel spot;
    spot.ID = id;
    return spot;
}

class PollWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        service->poll = fixturePoll();
        // No parent view controller is needed, because the router is replaced below before
        // anything can be presented.
        widget = KLVPollWidgetAssembly().pollWidgetWithParentViewController(nullptr, service);
        // The cast gives access to the concrete interactor's defaults and log hook, which have to
        // be replaced before the first start so that the test's own file is used.
        auto interactor = std::dynamic_pointer_cast<KLVPollWidgetInteractor>(widget->interactor);
        interactor->defaults = &defaults;
        interactor->logEvent = [this](const std::string& name) { events.push_back(name); };
        // Presenter and interactor log through separate hooks. Both append to the same list, so it
        // holds their events in the order they happened.
        widget->logEvent = [this](const std::string& name) { events.push_back(name); };
        widget->router = router;
        widget->setWidgetOutput(host);
        // The widget is not started yet, so this only stores the spot; each test sets up its
        // service and then calls start().
        widget->configureWithSpot(spotNamed("1"));
    }

    // The widget may have no row list at all; that reads as an empty card here.
    std::vector<KLVBaseViewModelPtr> rows() const {
        const auto all = widget->viewModels();
        return all ? *all : std::vector<KLVBaseViewModelPtr>{};
    }
    // Gives null both when no row has the identifier and when the row is of another type, so a
    // test can use it to check that a row is absent.
    template <class T>
    std::shared_ptr<T> row(const std::string& id) const {
        for (const auto& r : rows())
            if (r->identifier() == id) return std::dynamic_pointer_cast<T>(r);
        return nullptr;
    }
    // Keeps the order of the card, so index 0 is option 21 and index 1 is option 22 of the fixture
    // poll.
    std::vector<std::shared_ptr<KLVPollItemViewModel>> options() const {
        std::vector<std::shared_ptr<KLVPollItemViewModel>> out;
        for (const auto& r : rows())
            if (auto o = std::dynamic_pointer_cast<KLVPollItemViewModel>(r)) out.push_back(o);
        return out;
    }
    std::shared_ptr<KLVButtonViewModel> voteButton() const {
        return row<KLVButtonViewModel>(KLVPollWidgetViewModelsBuilder::kVoteButtonID);
    }
    void send(const std::string& id, const std::string& action) {
        // Holding the row here keeps it alive while a handler makes the widget replace its rows.
        auto target = row<KLVBaseViewModel>(id);
        ASSERT_TRUE(target) << id;
        // Calls the handlers of the matching type directly, without a cell or a touch. An action
        // type the row lacks passes silently, so the test's later expectations have to show the
        // effect.
        for (const auto& a : *target->actions())
            if (a->actionType() == action)
                a->handler()->invokeWithOptions(std::make_shared<KLVFormActionOptions>(target, nullptr, std::any()));
    }
    void tapOption(const std::string& id) { send(id, KLVPollItemActionsEnum::pollItemSelected()); }
    void vote() { send(KLVPollWidgetViewModelsBuilder::kVoteButtonID, KLVFormActionEnum::buttonDidPress()); }

    // A folder of its own: tests run in parallel processes.
    testing::TempDir dir{"kelvra-poll-widget"};
    // The interactor holds a plain pointer to this object, so it must stay declared before widget,
    // and after dir, which holds its file.
    UserDefaults defaults{dir / "defaults.json"};
    std::shared_ptr<FakePollService> service = std::make_shared<FakePollService>();
    std::shared_ptr<RecordingPollRouter> router = std::make_shared<RecordingPollRouter>();
    std::shared_ptr<CountingPollHost> host = std::make_shared<CountingPollHost>();
    std::shared_ptr<KLVPollWidgetPresenter> widget;
    std::vector<std::string> events;
};

TEST_F(PollWidgetTest, ConfiguringAnInactiveWidgetOnlyStoresTheSpot) {
    // SetUp() has already configured the spot, and that alone must not load.
    EXPECT_TRUE(service->loads.empty());
    widget->start();
    widget->start();
    EXPECT_EQ(service->loads, std::vector<std::string>{"1"}) << "a second start of an active widget does nothing";
    EXPECT_EQ(host->reloads, 1);
}

TEST_F(PollWidgetTest, CardBeforeTheVote) {
    widget->start();
    const auto all = rows();
    // Stops the test on a wrong count, since the lines below read rows by index.
    ASSERT_EQ(all.size(), 7u) << "title, question, separator, two options, vote, learn more";
    auto title = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(all[0]);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->identifier(), KLVPollWidgetViewModelsBuilder::kTitleID);
    auto question = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(all[1]);
    EXPECT_EQ(question->title, "Which wind?");
    EXPECT_EQ(question->contentBGCornerType, 3u);
    auto line = std::dynamic_pointer_cast<KLVLineViewModel>(all[2]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->style->lineHeight, 1);

    const auto opts = options();
    // The last row adds its bottom inset of 15 to the common height: 45 + 15 = 60.
    EXPECT_EQ(opts[0]->style->componentHeight, 45);
    EXPECT_EQ(opts[1]->style->componentHeight, 60) << "the last row is taller";
    EXPECT_EQ(opts[1]->style->contentInsets.bottom, 15);

    auto button = voteButton();
    ASSERT_TRUE(button);
    // The poll says "Vote"; the card shows it in capitals, as it does with "Learn more".
    EXPECT_EQ(button->title, "VOTE");
    // Nothing is selected yet, so there is no answer to send.
    EXPECT_TRUE(button->disabled);
    EXPECT_EQ(button->contentBGCornerType, 0u) << "the learn-more button below has the corners";
    auto more = row<KLVButtonViewModel>(KLVPollWidgetViewModelsBuilder::kLearnMoreButtonID);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->title, "LEARN MORE");
    EXPECT_EQ(more->contentBGCornerType, 12u);
}

TEST_F(PollWidgetTest, WithoutHelpPageTheVoteButtonRoundsTheCard) {
    service->poll = fixturePoll(false);
    widget->start();
    EXPECT_FALSE(row<KLVButtonViewModel>(KLVPollWidgetViewModelsBuilder::kLearnMoreButtonID));
    // With no learn-more row the vote button is the last one and takes over the corner value 12,
    // in place of the 0 it has above that row.
    EXPECT_EQ(voteButton()->contentBGCornerType, 12u);
}

TEST_F(PollWidgetTest, TappingSelectsAndTappingAgainClears) {
    widget->start();
    tapOption("21");
    EXPECT_TRUE(options()[0]->selected);
    EXPECT_FALSE(voteButton()->disabled);
    tapOption("22");
    // Only one option can be chosen: selecting the second clears the first.
    EXPECT_FALSE(options()[0]->selected);
    EXPECT_TRUE(options()[1]->selected);
    tapOption("22");
    EXPECT_FALSE(options()[1]->selected);
    EXPECT_TRUE(voteButton()->disabled);
    // Three taps give three events, so the tap that clears a selection is logged under the same
    // name as one that selects.
    EXPECT_EQ(events, (std::vector<std::string>{"spot_poll_select", "spot_poll_select", "spot_poll_select"}));
}

TEST_F(PollWidgetTest, VoteShowsTheRecountedSharesAndSendsTheAnswer) {
    widget->start();
    tapOption("21");
    vote();
    EXPECT_EQ(service->answers, std::vector<std::string>{"7/1/21"});
    // After the vote the button goes away, so the card offers no second answer.
    EXPECT_FALSE(voteButton());
    const auto opts = options();
    ASSERT_EQ(opts.size(), 2u);
    EXPECT_TRUE(opts[0]->voted && opts[0]->selected);
    EXPECT_FALSE(opts[1]->selected);
    // The percent text truncates, so a share even slightly below 0.55 would show 54% here.
    EXPECT_EQ(KLVPollItemPercentText(opts[0]->percent), "55%");
    EXPECT_EQ(KLVPollItemPercentText(opts[1]->percent), "45%") << "the shares add up to 100";
    EXPECT_EQ(events.back(), "spot_poll_vote");
    // The new shares come from the local recount; the one load is that of start().
    EXPECT_EQ(service->loads.size(), 1u) << "an accepted vote loads nothing";
}

TEST_F(PollWidgetTest, RejectedVoteReloadsThePoll) {
    service->rejectVotes = true;
    widget->start();
    tapOption("21");
    vote();
    // Lets the work queued after the rejection run before the second load and the new rows are
    // checked.
    pump();
    EXPECT_EQ(service->loads.size(), 2u);
    // The service kept its poll unchanged and hands out a copy, so the reload discards the vote
    // and the recount made on the widget's own copy.
    EXPECT_TRUE(voteButton()) << "the card shows what the backend holds: not voted";
    EXPECT_FALSE(options()[0]->voted);
}

TEST_F(PollWidgetTest, ClosedPollStaysHiddenOnThisSpotOnly) {
    widget->start();
    // The first load has already told the host, so the count is compared with this value and not
    // with zero.
    const int before = host->reloads;
    send(KLVPollWidgetViewModelsBuilder::kTitleID, KLVDetailedLabelActions::pressOnArrrow());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(host->reloads, before + 1);
    // The key names both the poll and the spot, which is why the same poll can still show
    // elsewhere.
    EXPECT_EQ(defaults.boolValue("hidePollID=7forSpotID=1"), true);
    EXPECT_EQ(events, std::vector<std::string>{"spot_poll_hide_id=7_spotID=1"});

    // An active widget ignores start(), so it has to be stopped first to make it load again.
    widget->stop();
    widget->start();
    EXPECT_EQ(service->loads.size(), 2u) << "fetched at every start";
    EXPECT_TRUE(rows().empty()) << "but never shown";

    // The widget is active now, so a new spot loads at once, without another start().
    widget->configureWithSpot(spotNamed("2"));
    EXPECT_EQ(options().size(), 2u) << "the same poll on another spot shows";
}

TEST_F(PollWidgetTest, ReplyWithoutPollShowsNoCardAndInactiveWidgetTellsNoHost) {
    service->poll = nullptr;
    widget->start();
    EXPECT_TRUE(rows().empty());

    service->poll = fixturePoll();
    widget->stop();
    // Taken after stop(), so that only the delivery below could change the count.
    const int before = host->reloads;
    // Hands the poll straight to the presenter, as if a reply came in after the widget had
    // stopped.
    widget->didObtainPoll(fixturePoll());
    EXPECT_FALSE(rows().empty()) << "the rows are kept up to date";
    EXPECT_EQ(host->reloads, before) << "the host is not told while inactive";
}

TEST_F(PollWidgetTest, LearnMoreOpensTheHelpPage) {
    widget->start();
    send(KLVPollWidgetViewModelsBuilder::kLearnMoreButtonID, KLVFormActionEnum::buttonDidPress());
    EXPECT_EQ(router->shown, std::vector<std::string>{"http://127.0.0.1:9/polls/7"});
    EXPECT_EQ(events.back(), "spot_poll_help");
}

TEST(PollWidgetRouterTest, PresentsOnlyWebAddresses) {
    for (const auto& [url, presented] : std::vector<std::pair<std::string, bool>>{
             {"http://127.0.0.1:9/polls/7", true}, {"javascript:alert(1)", false}, {"ftp://127.0.0.1/x", false}}) {
        SCOPED_TRACE(url);
        // The real router presents through view controllers, so each address gets its own root,
        // navigation controller and visible window.
        auto root = std::make_shared<ViewController>();
        auto navigation = std::make_shared<NavigationController>(root);
        auto window = View::create<Window>(Rect(0, 0, 375, 812));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        pump();
        KLVPollWidgetRouter router;
        // The router presents from this controller; the modal is then found on the navigation
        // controller around it.
        router.transitionHandler = root;
        router.presentWebBrowser(url, std::nullopt);
        pump();
        auto modal = std::dynamic_pointer_cast<NavigationController>(navigation->presentedViewController());
        // A refused address must leave nothing presented, in which case the cast gives null and
        // the remaining checks are skipped.
        ASSERT_EQ(static_cast<bool>(modal), presented);
        if (!modal) continue;
        // The page is wrapped in a navigation controller of its own, so the web view is looked up
        // as its top controller.
        auto page = std::dynamic_pointer_cast<WebViewViewController>(modal->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->urlRequest().url, url);
        // The presentation ends before its window goes, or the next test's presentations would wait on it.
        EXPECT_TRUE(RunLoop::runUntil([] { return !ViewController::isTransitionRunning(); }, 5));
    }
}

// --- The option row ------------------------------------------------------------------------------

TEST(PollItemCellTest, PercentTextTruncates) {
    // 0.45 as a float is slightly less than 0.45, about 44.999999 percent, and so truncates to
    // 44%. In the same way 0.999 gives 99%, and only a full share reaches 100%.
    const std::pair<double, const char*> cases[] = {
        {static_cast<float>(0.45), "44%"}, {1.0, "100%"}, {0.0, "0%"}, {0.999, "99%"}};
    for (const auto& [share, text] : cases) EXPECT_EQ(KLVPollItemPercentText(share), text) << share;
}

TEST(PollItemCellTest, WholePercentsAddUpToTheTotal) {
    struct Case {
        std::vector<double> shares;
        std::vector<int> percents;
    };
    // Truncating 0.555 and 0.445 gives 55 and 44, one short of 100, and the first gets the missing
    // one. Three thirds give 33 each, and again the first gets it. 0.29 times 100 falls just below
    // 29 in binary, yet must not lose a percent, and the float pair must give 55 and 45. Shares
    // that are all zero stay zero instead of being filled up to 100.
    const Case cases[] = {
        {{0.555, 0.445}, {56, 44}},
        {{1.0 / 3, 1.0 / 3, 1.0 / 3}, {34, 33, 33}},
        {{0.29, 0.71}, {29, 71}},
        {{static_cast<float>(0.55), static_cast<float>(0.45)}, {55, 45}},
        {{0.0, 0.0}, {0, 0}},
        {{1.0, 0.0}, {100, 0}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(KLVPollWholePercents(c.shares), c.percents) << ::testing::PrintToString(c.shares);
}

class PollItemCellLayoutTest : public ::testing::Test {
protected:
    // Title and style are the same for every model, so rows differ only in vote, selection and
    // share.
    std::shared_ptr<KLVPollItemViewModel> model(bool voted, bool selected, double percent) {
        auto vm = std::make_shared<KLVPollItemViewModel>();
        vm->title = "Side";
        vm->voted = voted;
        vm->selected = selected;
        vm->percent = percent;
        vm->style = KLVPollItemCellStyle::mainStyle();
        return vm;
    }
    KLVPollItemCell cell;
};

TEST_F(PollItemCellLayoutTest, VotedRowShowsTheBarAndIgnoresTaps) {
    cell.setViewModel(model(false, false, 0.5));
    cell.setFrame(Rect(0, 0, 320, 45));
    // The cell is in no window, so the test runs the layout itself.
    cell.layoutSubviews();
    EXPECT_TRUE(cell.tapRecognizer()->isEnabled());
    // The height comes from the style and not from the 1000 points offered.
    EXPECT_EQ(cell.sizeThatFits(Size(320, 1000)), Size(320, 45));
    // W = 320 − 48; the container starts after the 18-point icon and the 12-point gap.
    EXPECT_EQ(cell.dataContainerView()->frame(), Rect(30, 0, 242, 30));

    // The same cell is given the second model, so the vote has to switch off a recogniser that was
    // enabled before.
    cell.setViewModel(model(true, true, 0.5));
    cell.layoutSubviews();
    // The label, the recogniser and the bar are read only after the main queue has run.
    pump();
    EXPECT_FALSE(cell.tapRecognizer()->isEnabled());
    EXPECT_EQ(cell.percentLabel()->attributedText()->string(), "50%");
    // The bar measures its share against the full 272 points, not the 242 of the container, so one
    // half is 136.
    EXPECT_DOUBLE_EQ(cell.progressView()->frame().size.width, 272 * 0.5);
}

}  // namespace
}  // namespace kelvra

// The push step headless: with the push centre over the platform's stand-in (the permission is
// asked and granted), and with a scripted interactor for a prompt that never comes. Buttons by
// status, the prompt's answer moving on and the page rebuilt 0.3 s after each status change, the
// second press on allow, and the close title of a last page.

#include <gtest/gtest.h>

#include "app/alerts/yq_remote_notification_center.h"
#include "app/onboarding/tutorial/push/klv_tutorial_push_step_module.h"
#include "platform/services/user_notifications.h"
#include "tutorial_test_support.h"

namespace kelvra {
namespace {

using namespace tutorialtest;

// A push centre that never shows a prompt: the status changes only when a test says so.
class ScriptedPushInteractor final : public KLVTutorialPushStepInteractorInput {
public:
    std::int32_t currentPushNotificationStatus() const override { return status; }
    void requestPushNotifications() override { ++requests; }
    // The status is stored before the output is told, so a presenter that asks for
    // currentPushNotificationStatus() inside the callback reads the new value. With no presenter
    // attached, just the status changes.
    void change(std::int32_t to) {
        status = to;
        if (auto out = output.lock()) out->didChangePushNotificationStatus();
    }
    std::int32_t status = YQRemoteNotificationCenter::kStatusNotDetermined;
    int requests = 0;
    // Weak, so the double never keeps a presenter alive; openScripted points it at the presenter
    // of the step it has just built.
    std::weak_ptr<KLVTutorialPushStepInteractorOutput> output;
};

class PushStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        analytics->install();
        // The fixture's fields, `center` among them, are constructed before SetUp runs, so the
        // platform's centre is installed when the push centre already exists.
        UserNotificationCenter::install(std::make_shared<RecordingUserNotificationCenter>(std::nullopt));
    }
    void TearDown() override {
        analytics->uninstall();
        // The installed centre is global and would otherwise stay in place for the tests that
        // follow.
        UserNotificationCenter::install(nullptr);
    }
    void open(bool lastPage = false) {
        step = KLVTutorialPushStepAssembly::viewTutorialPushStepForLastPage(lastPage, *center);
        // The step knows its output by an interface; the cast gives the tests the concrete
        // presenter, whose interactor they replace and whose waitingStatusChanging they read.
        presenter = std::dynamic_pointer_cast<KLVTutorialPushStepPresenter>(step->output);
        step->tutorialStepInput()->stepDelegate = delegate;
        shown.present(step);
    }
    // The same step with the scripted interactor in place of the push centre.
    void openScripted(std::int32_t status, bool lastPage = false) {
        step = KLVTutorialPushStepAssembly::viewTutorialPushStepForLastPage(lastPage, *center);
        presenter = std::dynamic_pointer_cast<KLVTutorialPushStepPresenter>(step->output);
        // Status, output and interactor must all be in place before present(), because the page is
        // built from the status as it is shown. Swapped in later, the scripted status would not
        // decide the first set of buttons.
        scripted->status = status;
        scripted->output = presenter;
        presenter->interactor = scripted;
        step->tutorialStepInput()->stepDelegate = delegate;
        shown.present(step);
    }

    // Declared first, so destroyed last: its destructor dismisses whatever is still presented and
    // runs the clock, after TearDown has removed the recorder and the other fields have gone.
    PresentingWindow shown;
    std::shared_ptr<AnalyticsRecorder> analytics = std::make_shared<AnalyticsRecorder>();
    std::shared_ptr<CountingStepDelegate> delegate = std::make_shared<CountingStepDelegate>();
    std::shared_ptr<YQRemoteNotificationCenter> center = YQRemoteNotificationCenter::create({});
    std::shared_ptr<ScriptedPushInteractor> scripted = std::make_shared<ScriptedPushInteractor>();
    std::shared_ptr<KLVTutorialPushStepViewController> step;
    std::shared_ptr<KLVTutorialPushStepPresenter> presenter;
};

TEST_F(PushStepTest, ButtonsFollowTheStatusAndTheLastPageCloses) {
    const std::vector<std::string> twoButtons = {"KLVTutorialPushStepSkipButtonID SKIP border",
                                                 "KLVTutorialPushStepNextButtonID ALLOW main"};
    const std::vector<std::string> skipOnly = {"KLVTutorialPushStepSkipButtonID SKIP white"};
    // Statuses 0 and 3 offer both buttons. Statuses 1 and 2 leave skip alone, and it then takes
    // the white style in place of the border.
    const std::pair<std::int32_t, std::vector<std::string>> cases[] = {
        {0, twoButtons}, {3, twoButtons}, {1, skipOnly}, {2, skipOnly}};
    for (const auto& [status, expected] : cases) {
        openScripted(status);
        EXPECT_EQ(describeButtons(*step), expected) << status;
        for (const auto& button : buttonsOf(*step)) EXPECT_EQ(button->style->contentInsets.top, 0) << status;
        const auto rows = step->viewModels();
        // A pair of buttons is a single row, so the count is 3 with one button as well as with
        // two. ASSERT guards the index below.
        ASSERT_EQ(rows->size(), 3u);
        EXPECT_EQ((*rows)[1]->identifier(), KLVTutorialPushImagePrefixID);
    }
    // On a last page the title changes but the identifier does not, which is why the press below
    // still looks for the skip button.
    openScripted(3, true);
    EXPECT_EQ(buttonsOf(*step).front()->title, "CLOSE");

    ASSERT_TRUE(press(*step, KLVTutorialPushStepSkipButtonID));
    EXPECT_EQ(delegate->nexts, 1);
    // The recorder has been running through all five openings, so a count of exactly 1 also shows
    // that showing the page logs no skip.
    EXPECT_EQ(analytics->count("product tutorial_push_skip"), 1);
    EXPECT_EQ(analytics->count("backend tutorial_push_skip"), 1);
}

TEST_F(PushStepTest, AReadingThatEndsLaterRebuildsThePage) {
    openScripted(0);
    EXPECT_EQ(buttonsOf(*step).size(), 2u);
    scripted->change(YQRemoteNotificationCenter::kStatusDenied);
    // The list itself is kept, not a copy of its rows: a rebuild that produced equal rows would
    // still be noticed as a different list.
    const auto before = step->viewModels();
    // About 0.25 s passes here and 0.1 s more below, so the two checks fall on either side of the
    // 0.3 s delay.
    shown.settle(0.25);
    EXPECT_EQ(step->viewModels(), before) << "rebuilt only 0.3 s after the reading";
    shown.settle(0.1);
    EXPECT_EQ(describeButtons(*step), std::vector<std::string>{"KLVTutorialPushStepSkipButtonID SKIP white"});
    // Allow was never pressed, so the change of status redraws the page without moving the
    // tutorial on.
    EXPECT_EQ(delegate->nexts, 0) << "no answer was awaited";
}

TEST_F(PushStepTest, ThePromptsAnswerMovesOnAndThePageFollowsIt) {
    open();
    ASSERT_TRUE(RunLoop::runUntil([&] { return center->status() == YQRemoteNotificationCenter::kStatusNotDetermined; }, 10));
    // Runs the virtual clock past the 0.3 s delay, so a rebuild caused by the opening status is
    // over before the buttons are counted.
    shown.settle();
    EXPECT_EQ(buttonsOf(*step).size(), 2u);

    ASSERT_TRUE(press(*step, KLVTutorialPushStepNextButtonID));
    EXPECT_TRUE(analytics->has("backend tutorial_push_allow"));
    ASSERT_TRUE(RunLoop::runUntil([&] { return center->status() == YQRemoteNotificationCenter::kStatusAllowed; }, 10));
    // pump() without advancing the virtual clock: the next event has to arrive at once, while the
    // page still shows its two old buttons. The 0.4 s below then carries it past the delayed
    // rebuild.
    pump();
    EXPECT_EQ(delegate->nexts, 1);
    EXPECT_EQ(buttonsOf(*step).size(), 2u);
    shown.settle(0.4);
    EXPECT_EQ(describeButtons(*step), std::vector<std::string>{"KLVTutorialPushStepSkipButtonID SKIP white"});
}

TEST_F(PushStepTest, WithoutAPromptASecondPressMovesOn) {
    openScripted(3);
    ASSERT_TRUE(press(*step, KLVTutorialPushStepNextButtonID));
    // The scripted interactor counts the request and answers nothing, so after the first press the
    // step is still waiting and has not moved on.
    shown.settle();
    EXPECT_EQ(scripted->requests, 1);
    EXPECT_EQ(delegate->nexts, 0);
    ASSERT_TRUE(press(*step, KLVTutorialPushStepNextButtonID));
    EXPECT_EQ(delegate->nexts, 1);
    // The second press leaves the step without asking again. It is also logged under its own
    // event, so the plain allow event stays at 1.
    EXPECT_EQ(scripted->requests, 1);
    EXPECT_EQ(analytics->count("product tutorial_push_allow"), 1);
    EXPECT_EQ(analytics->count("product tutorial_push_allow_second_click"), 1);
    EXPECT_EQ(analytics->count("backend tutorial_push_allow_second_click"), 1);
    // Moving on by the second press ends the wait.
    EXPECT_FALSE(presenter->waitingStatusChanging);
}

}  // namespace
}  // namespace kelvra

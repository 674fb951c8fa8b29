/*
 * Runs the single-post screen's presenter and interactor on fakes: `make` opens a post, and a test
 * then types, sends, answers requests and compares the list. `tail` turns the rows below the post
 * into a short string, so each step of loading and sending comments can be read as a change of
 * letters. Comment loads and sent comments are answered separately, which lets tests have them
 * finish in either order. The last test stands apart and uses real navigation controllers to check
 * which screens show a close button.
 */
#include <gtest/gtest.h>

#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/posts/kbk_view_post.h"
#include "kbk_posts_fakes.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

using kbk_test::FakePostsService;
using kbk_test::fire;
using kbk_test::makeComment;
using kbk_test::makePost;

class FakePostView : public KbkViewPostViewInput {
public:
    std::vector<KLVBaseViewModelPtr> rows;
    int lists = 0;
    int hud = 0;

    void setViewModels(const KLVViewModelArray& viewModels) override {
        rows = viewModels ? *viewModels : std::vector<KLVBaseViewModelPtr>{};
        ++lists;
    }
    KLVViewModelArray viewModels() const override { return KLVMakeViewModelArray(rows); }
    void endEditing() override {}
    void showHUD() override { ++hud; }
    void hideHUD() override { --hud; }
};

class FakePostRouter : public KbkViewPostRouterInput {
public:
    std::vector<std::string> calls;
    void openProfile(const std::string& userID) override { calls.push_back("profile:" + userID); }
    void showRegistration() override { calls.push_back("registration"); }
    void showAlert(const std::string& title, const std::optional<std::string>&) override { calls.push_back("alert:" + title); }
    // The confirm block is dropped, so showing the sheet sends nothing; the complaint test calls
    // sendComplaint itself.
    void showComplaintSheet(std::function<void()>) override { calls.push_back("sheet"); }
    void openSpot(std::int64_t spotId) override { calls.push_back("spot:" + std::to_string(spotId)); }
};

class CountingDelegate : public KbkViewPostModuleDelegate {
public:
    std::vector<std::int64_t> counts;
    // A post without a count is recorded as -1, so it cannot pass for one with 0 comments.
    void didAddComment(const KbkPost& post) override { counts.push_back(post.commentsCount().value_or(-1)); }
};

// The rows after the post's own rows: l line, s separator, I input, S sending row, B send button,
// C comment, L loading row, E load error banner.
std::string tail(const std::vector<KLVBaseViewModelPtr>& rows) {
    // A row of an unexpected kind becomes '?' instead of being skipped, so a stray row makes the
    // comparison fail.
    std::string out;
    for (const auto& row : rows) {
        // The first match decides the letter, and identifiers come before types. An indented line
        // is a separator and one without left inset a full line; of the throbbers, the one with a
        // forced height of 62 is the sending row and any other the loading row.
        const auto& id = row->identifier();
        if (id.find(KbkPostViewModelID::reporter) != std::string::npos || id.find(KbkPostViewModelID::comment) != std::string::npos ||
            id.find(KbkPostViewModelID::photo) != std::string::npos)
            continue;
        if (id == KbkViewPostViewModelID::send) out += 'B';
        else if (id == KbkViewPostViewModelID::errorBanner) out += 'E';
        else if (id.find(KbkViewPostViewModelID::commentAuthor) != std::string::npos) out += 'C';
        else if (std::dynamic_pointer_cast<KLVTextViewViewModel>(row)) out += 'I';
        else if (auto line = std::dynamic_pointer_cast<KLVLineViewModel>(row)) out += line->style->contentInsets.left > 0 ? 's' : 'l';
        else if (auto throbber = std::dynamic_pointer_cast<KLVThrobberViewModel>(row)) out += throbber->style->forcedHeight == 62 ? 'S' : 'L';
        else out += '?';
    }
    return out;
}

class KbkViewPostTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (service) service->dropRequests();
    }

    // Ends with viewDidLoad, so whatever affects opening the screen has to be set before the call.
    void make(KbkPostPtr post) {
        if (service) service->dropRequests();
        service = std::make_shared<FakePostsService>();
        interactor = std::make_shared<KbkViewPostInteractor>(service);
        router = std::make_shared<FakePostRouter>();
        view = std::make_shared<FakePostView>();
        presenter = std::make_shared<KbkViewPostPresenter>(interactor, router, view, KbkViewPostModuleConfig(std::move(post)));
        presenter->builder.postBuilder.spotNameLookup = [](std::int64_t) { return std::nullopt; };
        // Reads the fixture's flag on each call, so a test may also change it after `make`.
        presenter->userIsRegistered = [this] { return registered; };
        presenter->delegate = delegate;
        interactor->output = presenter;
        presenter->viewDidLoad();
    }

    void type(const std::string& text) {
        for (const auto& row : view->rows)
            if (auto input = std::dynamic_pointer_cast<KLVTextViewViewModel>(row)) input->text = text;
    }
    // Null is an input without text, while "<no input>" means that the list has no input row, as
    // is the case during sending.
    std::optional<std::string> typed() const {
        for (const auto& row : view->rows)
            if (auto input = std::dynamic_pointer_cast<KLVTextViewViewModel>(row)) return input->text;
        return "<no input>";
    }
    void pressSend() {
        for (const auto& row : view->rows)
            if (row->identifier() == KbkViewPostViewModelID::send) fire(row, KLVFormActionEnum::select());
    }
    // The author row carries the comment's text in its details, so one row per comment gives both
    // the order and the content.
    std::vector<std::string> commentTexts() const {
        std::vector<std::string> out;
        for (const auto& row : view->rows)
            if (row->identifier().find(KbkViewPostViewModelID::commentAuthor) != std::string::npos)
                out.push_back(std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(row)->details.value_or(""));
        return out;
    }

    bool registered = true;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<FakePostsService> service;
    std::shared_ptr<KbkViewPostInteractor> interactor;
    std::shared_ptr<FakePostRouter> router;
    std::shared_ptr<FakePostView> view;
    std::shared_ptr<KbkViewPostPresenter> presenter;
};

TEST_F(KbkViewPostTest, CommentsLoadOnlyWhenThePostHasSome) {
    make(makePost(1, 0));
    // With a count of 0 there is nothing to fetch, so no request is made and no loading row
    // appears.
    EXPECT_TRUE(service->commentLoads.empty());
    EXPECT_EQ(tail(view->rows), "lIBl");

    make(makePost(std::nullopt, 3));
    EXPECT_TRUE(service->commentLoads.empty()) << "a post without id asks for nothing";
    EXPECT_EQ(tail(view->rows), "lIBl");

    make(makePost(1, 3));
    // The same rows plus the loading row at the end, which the three comments then replace.
    // Separators stand between comments only, hence "CsCsC".
    EXPECT_EQ(tail(view->rows), "lIBlL");
    ASSERT_EQ(service->commentLoads.size(), 1u);
    service->commentLoads[0]({makeComment("a", "u7"), makeComment("b"), makeComment("c")});
    EXPECT_EQ(tail(view->rows), "lIBlCsCsC");
    EXPECT_EQ(commentTexts(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(KbkViewPostTest, CommentRowsOpenTheirAuthorOnlyWithAUserId) {
    make(makePost(1, 2));
    service->commentLoads[0]({makeComment("a", "u7"), makeComment("b")});
    for (const auto& row : view->rows)
        if (row->identifier().find(KbkViewPostViewModelID::commentAuthor) != std::string::npos) fire(row, KLVFormActionEnum::select());
    // Both rows were tapped, but "b" has no user id, so a single profile opens.
    EXPECT_EQ(router->calls, std::vector<std::string>{"profile:u7"});
}

TEST_F(KbkViewPostTest, SendingTakesTheTextAsTypedAndBringsItBackOnFailure) {
    make(makePost(1, 0));
    pressSend();
    EXPECT_TRUE(service->sent.empty()) << "an empty input sends nothing";

    type("  ");
    pressSend();
    ASSERT_EQ(service->sent.size(), 1u);
    // Two spaces count as text and go out unchanged, so only a truly empty input holds the sending
    // back.
    EXPECT_EQ(service->sent[0].text, "  ");
    // The sending row takes the place of the input, while the button stays in the list.
    EXPECT_EQ(tail(view->rows), "lSBl");

    pressSend();  // a tap while sending does nothing and keeps the remembered text
    EXPECT_EQ(service->sent.size(), 1u);
    service->sent[0].failed(kbk_test::fakeError());
    EXPECT_EQ(tail(view->rows), "lIBl");
    // The input had left the list, so the text comes from what was remembered at sending. Had the
    // second tap stored the then absent input, it would be lost here.
    EXPECT_EQ(typed(), "  ");
    EXPECT_EQ(router->calls, std::vector<std::string>{"alert:" + localizedString("add_new_spot_save_error")});

    // Sends again without typing, which shows that the restored text is real input and not just
    // displayed.
    pressSend();
    ASSERT_EQ(service->sent.size(), 2u);
    EXPECT_EQ(service->sent[1].text, "  ");
}

TEST_F(KbkViewPostTest, ASentCommentComesFirstAndRaisesTheCount) {
    make(makePost(1, 2));
    type("hello");
    pressSend();
    // The older comments are still loading when the new one is sent, so both waiting rows are in
    // the list.
    EXPECT_EQ(tail(view->rows), "lSBlL");
    service->sent[0].done(makeComment("hello"));
    EXPECT_EQ(tail(view->rows), "lIBlC") << "the loading row goes away";
    // The input comes back with no text at all, ready for the next comment.
    EXPECT_EQ(typed(), std::nullopt);
    // The 2 comments the post came with plus the new one. The delegate is told once, with the
    // updated post.
    EXPECT_EQ(delegate->counts, std::vector<std::int64_t>{3});
    EXPECT_EQ(presenter->config.post->commentsCount(), 3);

    // The reply to the first load arrives last. Its comments go below the one just sent and do not
    // replace it.
    service->commentLoads[0]({makeComment("old 1"), makeComment("old 2")});
    EXPECT_EQ(commentTexts(), (std::vector<std::string>{"hello", "old 1", "old 2"}));
}

TEST_F(KbkViewPostTest, AfterAFailedLoadASentCommentReplacesTheBanner) {
    make(makePost(1, 2));
    service->commentLoadErrors[0](kbk_test::fakeError());
    // A failed load costs only the comments: the input and the button stay usable.
    EXPECT_EQ(tail(view->rows), "lIBlE");
    type("x");
    pressSend();
    service->sent[0].done(makeComment("x"));
    // One comment and no banner: a successful send clears the earlier load error from the list.
    EXPECT_EQ(tail(view->rows), "lIBlC");
}

TEST_F(KbkViewPostTest, UnregisteredUsersGetTheRegistrationAndKeepTheirText) {
    registered = false;
    make(makePost(1, 0));
    type("hi");
    pressSend();
    EXPECT_TRUE(service->sent.empty());
    EXPECT_EQ(router->calls, std::vector<std::string>{"registration"});
    // The registration check comes before the input is swapped for the sending row, so the text is
    // untouched when the user returns.
    EXPECT_EQ(typed(), "hi");
}

TEST_F(KbkViewPostTest, AComplaintShowsTheHudAndThenTheAnswer) {
    make(makePost(1, 0));
    presenter->sendComplaint();
    // The HUD stays up until the service answers, and the alert must not come before that.
    EXPECT_EQ(view->hud, 1);
    ASSERT_EQ(service->complaints.size(), 1u);
    service->complaints[0]();
    EXPECT_EQ(view->hud, 0);
    EXPECT_EQ(router->calls, std::vector<std::string>{"alert:" + localizedString("kbk_complaint_sent_message")});

    make(makePost(std::nullopt, 0));
    presenter->sendComplaint();
    EXPECT_TRUE(service->complaints.empty());
    // Without an id there is no request and so no reply that could hide the HUD, which is why it
    // must not be shown in the first place.
    EXPECT_EQ(view->hud, 0);
}

}  // namespace
}  // namespace kelvra

#include "app/posts/kbk_posts_routes.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// Builds one stack of each kind: a screen pushed on the home stack, a navigation controller
// presented from it, and a screen pushed inside that modal.
TEST(KbkPostsLeftButtonTest, ModalRootClosesAndPushedScreenGoesBack) {
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto home = std::make_shared<ViewController>();
    auto homeNav = std::make_shared<NavigationController>(home);
    window->setRootViewController(homeNav);
    window->makeKeyAndVisible();

    auto pushed = std::make_shared<ViewController>();
    homeNav->pushViewController(pushed, false);
    auto modalRoot = std::make_shared<ViewController>();
    auto modalNav = std::make_shared<NavigationController>(modalRoot);
    pushed->presentViewController(modalNav, false);
    // The checks below depend on the presentation, so the loop runs until the modal's root reports
    // the controller that presented it.
    RunLoop::runUntil([&] { return modalRoot->presentingViewController() != nullptr; }, 2);
    auto pushedOnModal = std::make_shared<ViewController>();
    modalNav->pushViewController(pushedOnModal, false);

    // Presenting a modal does not make a screen modal itself, so this one keeps its back button.
    EXPECT_FALSE(KbkPostsScreenShowsClose(*pushed));
    EXPECT_TRUE(KbkPostsScreenShowsClose(*modalRoot));
    // Being inside a modal is not enough: a screen above its root has somewhere to go back to, so
    // only the root closes.
    EXPECT_FALSE(KbkPostsScreenShowsClose(*pushedOnModal));
}

}  // namespace
}  // namespace kelvra

/*
 * Checks the community feed in two layers. The builder tests pass pages straight to the view model
 * builder and compare the resulting list; the fixture tests run the presenter and interactor
 * against a fake service, router and view. Lists are compared as short strings made by `shape`,
 * with `repeatPosts` giving the expected part for a run of posts. In the fixture tests a row
 * action or a pull leads to a page request, the test answers it by index, and the new list lands
 * in the fake view.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_event_logger_new.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/posts/components/kbk_community_cells.h"
#include "app/posts/kbk_posts_feed.h"
#include "app/styles/app_theme.h"
#include "platform/foundation/user_defaults.h"
#include "kbk_posts_fakes.h"

namespace kelvra {
namespace {

using kbk_test::FakePostsService;
using kbk_test::fire;
using kbk_test::makePost;
using kbk_test::makePosts;

class FakeFeedView : public KbkPostsFeedViewInput {
public:
    std::vector<KLVBaseViewModelPtr> rows;
    // Identifiers of rows the presenter asked to redraw, kept apart from full list changes.
    std::vector<std::string> reloaded;
    int endRefreshingCalls = 0;

    void setViewModels(const KLVViewModelArray& viewModels) override {
        rows = viewModels ? *viewModels : std::vector<KLVBaseViewModelPtr>{};
    }
    KLVViewModelArray viewModels() const override { return KLVMakeViewModelArray(rows); }
    void forcedReloadViewModelWithIdentifier(const std::string& identifier) override { reloaded.push_back(identifier); }
    void endRefreshing() override { ++endRefreshingCalls; }
};

class FakeFeedRouter : public KbkPostsFeedRouterInput {
public:
    // One log for all routes, so a test can check the order across different kinds of navigation
    // as well as their arguments.
    std::vector<std::string> calls;
    KbkPostPtr openedPost;

    void openAddPost(const std::optional<std::string>& spotId) override { calls.push_back("add:" + spotId.value_or("-")); }
    void openProfile(const std::string& userID) override { calls.push_back("profile:" + userID); }
    void openPost(const KbkPostPtr& post, std::weak_ptr<KbkViewPostModuleDelegate>) override {
        // Kept as a pointer so that a test can check it is the same object as the interactor's
        // stored post.
        openedPost = post;
        calls.push_back("post");
    }
    void showWelcomePopUp() override { calls.push_back("welcome"); }
    void openSpot(std::int64_t spotId) override { calls.push_back("spot:" + std::to_string(spotId)); }
};

// Counts of the feed's row kinds, in list order, as a short text: P post (its description row),
// s separator, e end line, L loading row, F first-load indicator, N no-posts banner, E error banner.
std::string shape(const std::vector<KLVBaseViewModelPtr>& rows) {
    // Rows of no listed kind, such as a post's reporter row, add nothing, so each post counts once
    // however many rows it has.
    std::string out;
    for (const auto& row : rows) {
        // Identifiers are tried before types, which leaves the 'F' for a throbber that is not the
        // loading row. Line rows are told apart by height alone: more than twice the theme's top
        // padding is a separator, anything lower the end line.
        const auto& id = row->identifier();
        if (id.find(KbkPostViewModelID::comment) != std::string::npos) out += 'P';
        else if (id == KbkPostsFeedViewModelID::loading) out += 'L';
        else if (id == KbkPostsFeedViewModelID::noPosts) out += 'N';
        else if (id == KbkPostsFeedViewModelID::error) out += 'E';
        else if (auto line = std::dynamic_pointer_cast<KLVLineViewModel>(row))
            out += line->style->lineHeight > 2 * KLVAppTheme::defaultTheme()->topPadding() ? 's' : 'e';
        else if (std::dynamic_pointer_cast<KLVThrobberViewModel>(row)) out += 'F';
    }
    return out;
}

// Separators stand only between posts: 3 gives "PsPsP", 1 gives "P" and 0 an empty text.
std::string repeatPosts(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += i ? "sP" : "P";
    return out;
}

TEST(KbkPostsFeedViewModelsBuilderTest, BuildsPagesOnTopOfTheCache) {
    const struct {
        const char* name;
        std::size_t cached;  // a first page of this size, 0: none
        std::optional<std::size_t> page;
        // Fifty posts make a full page and end in the loading row; fewer end in the end line.
        // Where two pages meet, a separator is expected before a full page and none before a short
        // one, so 50 cached posts plus 4 read as "...sP" followed directly by "PsP...".
        std::string expected;
    } cases[] = {
        {"not loaded yet", 0, std::nullopt, "F"},
        {"no posts at all", 0, 0, "N"},
        {"a short first page", 0, 3, repeatPosts(3) + "e"},
        {"a full first page", 0, 50, repeatPosts(50) + "L"},
        {"a full second page", 50, 50, repeatPosts(50) + "s" + repeatPosts(50) + "L"},
        {"a short last page", 50, 4, repeatPosts(50) + repeatPosts(4) + "e"},
        {"an empty last page", 50, 0, repeatPosts(50) + "e"},
    };
    for (const auto& c : cases) {
        KbkPostsFeedViewModelsBuilder builder;
        // Without spot names the rows depend only on the posts given here.
        builder.postBuilder.spotNameLookup = [](std::int64_t) { return std::nullopt; };
        // The builder remembers this page for the next call. Its ids start at 1000 and those of
        // the tested page at 1, so the two do not overlap.
        if (c.cached) builder.viewModels(makePosts(1000, c.cached));
        // No value means that nothing has loaded yet and gives the indicator, while an empty page
        // means that there are no more posts.
        const auto rows = c.page ? builder.viewModels(makePosts(1, *c.page)) : builder.viewModels(std::nullopt);
        EXPECT_EQ(shape(rows), c.expected) << c.name;
    }
}

TEST(KbkPostsFeedViewModelsBuilderTest, KeepsTheRowsOfEarlierPagesAsTheSameObjects) {
    KbkPostsFeedViewModelsBuilder builder;
    builder.postBuilder.spotNameLookup = [](std::int64_t) { return std::nullopt; };
    const auto first = builder.viewModels(makePosts(1, 50));
    const auto second = builder.viewModels(makePosts(51, 50));
    // Compares addresses, not contents. The last row is left out because it is the loading row,
    // which gives way to the separator once the second page arrives.
    for (std::size_t i = 0; i + 1 < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
    EXPECT_NE(first.back(), second[first.size() - 1]) << "the loading row is never cached";
}

class KbkPostsFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's address in the name keeps two fixtures alive at the same time from sharing
        // a file. A file left at that path is removed first, since a stored welcome flag would
        // change what the router logs.
        defaultsFile = std::filesystem::temp_directory_path() /
                       ("kbk_feed_defaults_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".plist");
        std::filesystem::remove(defaultsFile);
        defaults = std::make_unique<UserDefaults>(defaultsFile);
        make(std::nullopt);
    }
    void TearDown() override {
        service->dropRequests();
        std::filesystem::remove(defaultsFile);
    }

    // Replaces everything except the defaults, so a second call acts like opening the feed again
    // on the same device. viewDidLoad is left to the test, which can first adjust the presenter,
    // for example its clock.
    void make(std::optional<std::string> spotId) {
        if (service) service->dropRequests();
        service = std::make_shared<FakePostsService>();
        interactor = std::make_shared<KbkPostsFeedInteractor>(service);
        router = std::make_shared<FakeFeedRouter>();
        view = std::make_shared<FakeFeedView>();
        presenter = std::make_shared<KbkPostsFeedPresenter>(interactor, router, view, KbkPostsFeedModuleConfig(spotId));
        presenter->builder.postBuilder.spotNameLookup = [](std::int64_t) { return std::nullopt; };
        presenter->defaults = defaults.get();
        interactor->output = presenter;
    }

    // A request made during the reply is added to `pages` and may move its elements, so the block
    // that is running must not live inside that vector. An index that was not requested throws.
    void answer(std::size_t request, const std::vector<KbkPostPtr>& posts) {
        auto done = service->pages.at(request).done;  // the reply may ask for the next page
        done(posts);
    }

    // The post id is compared as a number, not as text, so asking for post 1 does not find post
    // 12. Rows without an id do not match.
    KLVBaseViewModelPtr row(const char* idPart, std::int64_t postId) const {
        for (const auto& r : view->rows)
            if (r->identifier().find(idPart) != std::string::npos && KbkPostViewModelHelper::postId(*r) == postId) return r;
        return nullptr;
    }
    KLVBaseViewModelPtr rowWithId(const char* identifier) const {
        for (const auto& r : view->rows)
            if (r->identifier() == identifier) return r;
        return nullptr;
    }

    std::filesystem::path defaultsFile;
    // The presenter gets only a bare pointer to this. Members are destroyed in reverse order, so
    // being declared above the presenter keeps it valid for the presenter's whole life.
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FakePostsService> service;
    std::shared_ptr<KbkPostsFeedInteractor> interactor;
    std::shared_ptr<FakeFeedRouter> router;
    std::shared_ptr<FakeFeedView> view;
    std::shared_ptr<KbkPostsFeedPresenter> presenter;
};

TEST_F(KbkPostsFeedTest, PagesFollowTheLoadingRowAndStopAfterAShortPage) {
    presenter->viewDidLoad();
    EXPECT_EQ(shape(view->rows), "F");
    ASSERT_EQ(service->pages.size(), 1u);
    EXPECT_EQ(service->pages[0].offset, 0);

    answer(0, makePosts(1, 50));
    EXPECT_EQ(shape(view->rows), repeatPosts(50) + "L");
    // The loading row coming into view is what asks for the next page. Scrolling can show it again
    // before the reply, hence the second call.
    fire(rowWithId(KbkPostsFeedViewModelID::loading), KLVFormActionEnum::willDisplay());
    fire(rowWithId(KbkPostsFeedViewModelID::loading), KLVFormActionEnum::willDisplay());
    ASSERT_EQ(service->pages.size(), 2u) << "no second request while one is in flight";
    EXPECT_EQ(service->pages[1].offset, 50);

    // Two known posts and two new ones: only the new ones are appended.
    answer(1, {makePost(3), makePost(51), makePost(50), makePost(52)});
    EXPECT_EQ(shape(view->rows), repeatPosts(50) + repeatPosts(2) + "e");
    EXPECT_EQ(service->pages.size(), 2u);
}

// The second reply is full with 50 posts, but all of them are known. An end line instead of a
// loading row shows that a full reply alone does not keep the paging going; otherwise the feed
// could ask on without adding anything.
TEST_F(KbkPostsFeedTest, APageOfKnownPostsAddsOnlyTheEndLine) {
    presenter->viewDidLoad();
    answer(0, makePosts(1, 50));
    fire(rowWithId(KbkPostsFeedViewModelID::loading), KLVFormActionEnum::willDisplay());
    answer(1, makePosts(1, 50));
    EXPECT_EQ(shape(view->rows), repeatPosts(50) + "e");
}

TEST_F(KbkPostsFeedTest, RefreshWhileALaterPageLoadsDropsThatReplyAndStartsAgain) {
    presenter->viewDidLoad();
    // Ids 100 to 149 here and 150 to 199 in the stale page share nothing with the final 1 to 3, so
    // any post left over would show up in the counts at the end.
    answer(0, makePosts(100, 50));
    fire(rowWithId(KbkPostsFeedViewModelID::loading), KLVFormActionEnum::willDisplay());
    ASSERT_EQ(service->pages.size(), 2u);

    presenter->didPullToRefresh();
    EXPECT_EQ(service->pages.size(), 2u) << "the pull sends nothing while a page is in flight";
    answer(1, makePosts(150, 50));
    ASSERT_EQ(service->pages.size(), 3u);
    EXPECT_EQ(service->pages[2].offset, 0) << "the stale page is dropped and the newest page asked for";

    answer(2, makePosts(1, 3));
    EXPECT_EQ(shape(view->rows), repeatPosts(3) + "e");
    // Counting starts afresh: one page loaded and three posts stored, not 53.
    EXPECT_EQ(interactor->currentPage, 1);
    EXPECT_EQ(interactor->postsById->size(), 3u);
}

TEST_F(KbkPostsFeedTest, RefreshWhileTheFirstPageLoadsKeepsThatPage) {
    presenter->viewDidLoad();
    // The page on its way is already the newest one, so the pull has nothing to discard.
    presenter->didPullToRefresh();
    answer(0, makePosts(1, 50));
    EXPECT_EQ(shape(view->rows), repeatPosts(50) + "L");
    fire(rowWithId(KbkPostsFeedViewModelID::loading), KLVFormActionEnum::willDisplay());
    // The next request continues at 50 instead of 0, which shows that the pull left no reset
    // behind.
    EXPECT_EQ(service->pages.back().offset, 50);
}

TEST_F(KbkPostsFeedTest, AFailedPageShowsTheBannerWhoseRetryAppendsToTheCache) {
    presenter->viewDidLoad();
    answer(0, makePosts(1, 50));
    fire(rowWithId(KbkPostsFeedViewModelID::loading), KLVFormActionEnum::willDisplay());
    service->pages[1].failed(kbk_test::fakeError());
    // The banner replaces the whole list on screen, but the builder keeps its cached rows for the
    // retry.
    EXPECT_EQ(shape(view->rows), "E");

    fire(rowWithId(KbkPostsFeedViewModelID::error), KLVFormActionEnum::infoBannerButtonDidPress());
    EXPECT_EQ(shape(view->rows), "F");
    ASSERT_EQ(service->pages.size(), 3u);
    // A failed page does not count as loaded, so the retry asks for the same offset again.
    EXPECT_EQ(service->pages[2].offset, 50);
    answer(2, makePosts(51, 2));
    EXPECT_EQ(shape(view->rows), repeatPosts(50) + repeatPosts(2) + "e");
}

TEST_F(KbkPostsFeedTest, AFailedRefreshKeepsTheResetForTheNextGoodPage) {
    presenter->viewDidLoad();
    answer(0, makePosts(1, 50));
    presenter->didPullToRefresh();
    // With no page in flight the pull sent its request at once, and this is its reply.
    service->pages[1].failed(kbk_test::fakeError());
    EXPECT_TRUE(interactor->needsResetPosts);
    fire(rowWithId(KbkPostsFeedViewModelID::error), KLVFormActionEnum::infoBannerButtonDidPress());
    // Ids 1 to 3 are known from the first load. Had the failure cleared the reset, they would be
    // dropped as duplicates and the 50 old posts would stay.
    answer(2, makePosts(1, 3));
    EXPECT_EQ(shape(view->rows), repeatPosts(3) + "e") << "the refreshed page replaces the list, known ids included";
}

TEST_F(KbkPostsFeedTest, NoPostsBannerOpensAddPostForTheSpot) {
    make("77");
    presenter->viewDidLoad();
    EXPECT_EQ(service->pages[0].spotId, "77");
    answer(0, {});
    ASSERT_EQ(shape(view->rows), "N");
    fire(rowWithId(KbkPostsFeedViewModelID::noPosts), KLVFormActionEnum::infoBannerButtonDidPress());
    // The last entry is checked because the welcome pop-up is already in the log. The spot id
    // comes from the module's configuration, as there is no post to take it from.
    EXPECT_EQ(router->calls.back(), "add:77");
}

TEST_F(KbkPostsFeedTest, AfterALikeTheOpenedPostIsTheStoredCopy) {
    presenter->viewDidLoad();
    answer(0, makePosts(1, 3));
    auto like = std::dynamic_pointer_cast<KlvKbkLikeCommentViewModel>(row(KbkPostViewModelID::likeComment, 2));
    ASSERT_TRUE(like);
    like->liked = true;  // the cell switches the row before it raises the action
    like->likesCount = 6;
    fire(like, KlvKbkLikeCommentActionsEnum::pressOnLike());
    EXPECT_EQ(service->likes, (std::vector<std::pair<bool, std::int64_t>>{{true, 2}}));

    fire(like, KlvKbkLikeCommentActionsEnum::pressOnComment());
    ASSERT_TRUE(router->openedPost);
    EXPECT_EQ(router->openedPost->liked(), true);
    // The stored post takes over the like flag, while its count is expected to stay at the 5 set
    // by makePost, even though the row shows 6.
    EXPECT_EQ(router->openedPost->likesCount(), 5);
    // Pointer equality: the opened post is the stored object itself and not one captured when the
    // rows were built.
    EXPECT_EQ(router->openedPost, interactor->postsById->at(2));
}

TEST_F(KbkPostsFeedTest, RowsOpenTheAuthorAndTheSpotAndPostsWithoutIdDoNothing) {
    presenter->viewDidLoad();
    answer(0, {makePost(std::nullopt), makePost(4)});
    fire(row(KbkPostViewModelID::reporter, 4), KLVFormActionEnum::select());
    fire(row(KbkPostViewModelID::reporter, 4), KlvKbkReporterActionsEnum::pressOnBottomDetails());
    // "welcome" comes first because viewDidLoad runs on empty defaults; the other two are the user
    // and the spot set by makePost for id 4.
    EXPECT_EQ(router->calls, (std::vector<std::string>{"welcome", "profile:u4", "spot:9"}));

    // The post without id is shown on the first page, but none of its rows reacts.
    int reporters = 0;
    for (const auto& r : view->rows) {
        if (r->identifier().find(KbkPostViewModelID::reporter) == std::string::npos) continue;
        ++reporters;
        if (!KbkPostViewModelHelper::postId(*r)) fire(r, KLVFormActionEnum::select());
    }
    // Makes sure that the row without an id was really in the list, or the unchanged call count
    // below would prove nothing.
    EXPECT_EQ(reporters, 2);
    EXPECT_EQ(router->calls.size(), 3u);
}

TEST_F(KbkPostsFeedTest, ACommentRaisesOnlyItsPostsRow) {
    presenter->viewDidLoad();
    // Ids 12 and 1 are chosen because the text "12" contains "1": matching rows by a bare part of
    // the identifier would raise both.
    answer(0, {makePost(12), makePost(1)});
    presenter->didAddComment(*makePost(1, 4));
    auto one = std::dynamic_pointer_cast<KlvKbkLikeCommentViewModel>(row(KbkPostViewModelID::likeComment, 1));
    auto twelve = std::dynamic_pointer_cast<KlvKbkLikeCommentViewModel>(row(KbkPostViewModelID::likeComment, 12));
    // The row goes up by one from its own 0, whereas the stored post takes the count of the post
    // passed in, which is 4.
    EXPECT_EQ(one->commentsCount, 1);
    EXPECT_EQ(twelve->commentsCount, 0);
    EXPECT_EQ(view->reloaded, std::vector<std::string>{one->identifier()});
    EXPECT_EQ(interactor->postsById->at(1)->commentsCount(), 4) << "the next opening sees the new count";
}

TEST_F(KbkPostsFeedTest, LeavingLogsWholeSecondsAndDistinctPostsSeen) {
    double clock = 1000.0;
    presenter->now = [&clock] { return clock; };
    // The presenter was built before its clock was replaced, so the opening time has to be moved
    // to the test clock by hand.
    presenter->openedAt = clock;
    presenter->viewDidLoad();
    answer(0, makePosts(1, 7));
    // Nine displays of seven posts: 2 and 5 come up twice and must count once.
    for (std::int64_t id : {1, 2, 3, 4, 5, 6, 7, 2, 5}) fire(row(KbkPostViewModelID::comment, id), KLVFormActionEnum::willDisplay());
    // 12.9 seconds have to be logged as 12; rounding would give 13.
    clock += 12.9;

    std::vector<std::pair<std::string, nlohmann::json>> events;
    (void)KLVEventLoggerNew::logger();
    KLVEventLoggerNew::setEventSink([&events](const std::string& name, Date, const nlohmann::json& params) {
        events.emplace_back(name, params);
    });
    presenter->logExit();
    // The sink is shared by the whole process and refers to the local `events`. It is taken out
    // before the assertions, so a failing one cannot leave it behind pointing at a dead variable.
    KLVEventLoggerNew::setEventSink(nullptr);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "community_exit");
    EXPECT_EQ(events[1].first, "community_screen_finished");
    EXPECT_EQ(events[1].second["time_on_screen"], 12);
    EXPECT_EQ(events[1].second["posts_viewed"], 7);
}

TEST_F(KbkPostsFeedTest, WelcomePopUpShowsOnceInTheLocalesLanguage) {
    presenter->viewDidLoad();
    EXPECT_EQ(router->calls, std::vector<std::string>{"welcome"});
    // Only the defaults file carries over, so whatever hides the pop-up now must have been stored
    // there by the first feed.
    make(std::nullopt);
    presenter->viewDidLoad();
    int shown = 0;
    // The comparison adds 1 or 0, which makes this a count of the pop-ups.
    for (const auto& call : router->calls) shown += call == "welcome";
    EXPECT_EQ(shown, 0) << "the second feed opens without the pop-up";
    EXPECT_TRUE(defaults->boolValue(KbkPostsFeedPresenter::kWelcomeShownKey).value_or(false));

    // "ru_RU" and "RU" have to give the same text, so neither the region nor the letter case may
    // decide the language.
    EXPECT_NE(KbkPostsFeedRouter::welcomeText("ru_RU").find("Добро пожаловать"), std::string::npos);
    EXPECT_NE(KbkPostsFeedRouter::welcomeText("RU").find("Добро пожаловать"), std::string::npos);
    EXPECT_NE(KbkPostsFeedRouter::welcomeText("en_US").find("Welcome to Kelvra Community!"), std::string::npos);
}

}  // namespace
}  // namespace kelvra

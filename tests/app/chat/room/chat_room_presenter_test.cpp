// The room presenter between a recording screen, a scripted interactor and a recording wireframe:
// the rows it builds, the title lines, history, errors, sending, navigation, analytics and the
// hops to the main thread.

#include <deque>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/chat/klv_chat_query.h"
#include "app/chat/room/klv_chat_room_presenter.h"
#include "app/ui_foundation/screens/klv_photos_viewer_view_controller.h"
#include "app/ui_foundation/screens/klv_routers.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

// Every call becomes one line in `calls`, in order of arrival, so a test can compare a whole
// sequence at once and a missing, extra or swapped call shows up. The rows and the viewer are kept
// as well, because the tests look into them after the call.
struct PresenterScreenLog final : ChatRoomViewInput {
    void setViewModels(const ChatViewModels& viewModels) override {
        rows = viewModels;
        calls.push_back("rows " + std::to_string(viewModels.size()));
    }
    void showGlobalError(const std::string& text) override { calls.push_back("error " + text); }
    void hideGlobalError() override { calls.push_back("hideError"); }
    void setChatName(const std::optional<std::string>& name) override { calls.push_back("name " + name.value_or("-")); }
    void setUsersInChatTitle(const std::string& text) override { calls.push_back("users " + text); }
    void setTypingUserNames(const std::optional<std::vector<std::string>>& names) override {
        // Three inputs stay apart here: no list gives "typing none", an empty list would give
        // "typing " with nothing after it, and each name gets its own brackets, so that a user
        // without a name still shows, as in "typing [Ann][]".
        std::string joined = names ? "" : "none";
        if (names)
            for (const auto& n : *names) joined += "[" + n + "]";
        calls.push_back("typing " + joined);
    }
    void scrollToBottom() override { calls.push_back("scrollToBottom"); }
    void restoreMessageText(const std::string& text) override { calls.push_back("restore " + text); }
    void presentPhotosViewer(const std::shared_ptr<KLVPhotosViewerViewController>& v) override {
        viewer = v;
        calls.push_back("viewer");
    }
    void popChatRoomScreen() override { calls.push_back("pop"); }

    std::vector<std::string> calls;
    ChatViewModels rows;
    std::shared_ptr<KLVPhotosViewerViewController> viewer;
};

// Commands are only recorded and nothing comes back by itself: a test plays the answers by calling
// the presenter's own didLoad, didFail and didUpdate methods. Messages go to `sent` and not to
// `calls`, so after a send `calls.back()` still names the last other command.
struct PresenterInteractorScript final : KLVChatRoomInteractorInput {
    void configureWithChatId(const std::string& chatId) override { calls.push_back("configure " + chatId); }
    void loadPrevPage() override { calls.push_back("loadPrevPage"); }
    void sendMessage(const KLVChatMessage& message) override { sent.push_back(message); }
    void leave() override { calls.push_back("leave"); }
    void toggleMute() override { calls.push_back("toggleMute"); }
    void abuseMessage(const std::string& key) override { calls.push_back("abuse " + key); }
    void didStartTyping() override { calls.push_back("startTyping"); }
    void didEndTyping() override { calls.push_back("endTyping"); }
    void resendFailedMessages() override { calls.push_back("resend"); }
    // Read at the moment of the call: a room starts without information, and a test may set `info`
    // halfway to change the next answer.
    std::optional<KLVChatInfo> chatInfo() const override { return info; }
    std::vector<KLVChatUser> typingUsers() const override { return {}; }

    std::vector<std::string> calls;
    std::vector<KLVChatMessage> sent;
    std::optional<KLVChatInfo> info;
};

// The destination and its id share one string, so the right screen opened for the wrong id fails a
// comparison too.
struct PresenterWireframeLog final : KLVChatRoomWireframe {
    void presentProfileScreenForUser(const std::string& userID) override { calls.push_back("profile " + userID); }
    void presentAddReportVcForSpotId(const std::string& spotID) override { calls.push_back("addReport " + spotID); }
    void presentForecastForSpotId(const std::string& spotID) override { calls.push_back("forecast " + spotID); }
    std::vector<std::string> calls;
};

struct PresenterPickerScript final : KLVImagePickerRouterInput {
    void presentPhotoSelectorWithDeleteAction(bool withDelete, const std::optional<std::string>& shownInfoKey,
                                              SelectImageBlock completionBlock) override {
        deleteAction = withDelete;
        infoKey = shownInfoKey;
        // The block is kept instead of run, so the test decides when the choice is made and with
        // what result, and can run it more than once.
        block = std::move(completionBlock);
    }
    // Starts as true so that a later false proves the presenter passed it; with false as the
    // start, a call that never came would look the same.
    bool deleteAction = true;
    std::optional<std::string> infoKey;
    SelectImageBlock block;
};

// Joins a real presenter to four recorders. The environment's lambdas hold `this`, so a fixture
// must stay where it was built and must not be copied. `presenter` is declared last and therefore
// released first, while the lists its callbacks write to still exist.
struct PresenterFixture {
    PresenterFixture() {
        // The strings are installed through a static call and not handed to the presenter, so they
        // would outlast the fixture if the destructor did not replace them with null.
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{KLVChatRoomPresenter::kUsersInChatFormatKey, "%d users, %d online"},
               {KLVChatRoomPresenter::kMessageNotSentKey, "Message not sent."},
               {KLVChatRoomPresenter::kMessageRefusedFormatKey, "Message not sent: %@"}}}})));
        KLVChatRoomPresenter::Environment environment;
        // Must equal the second field of the "c-me" record in PresenterMessages: that match is
        // what makes a row count as the device user's own.
        environment.session.userID = [] { return std::optional<std::string>("app-me"); };
        // Differs from the "Name On Server" in the user's record, so a row tells which of the two
        // sources its name came from.
        environment.session.chatName = [] { return std::string("Session Kiter"); };
        environment.session.setChatNickname = [this](const std::string& name) { nicknames.push_back(name); };
        environment.random = [this] {
            // A test that does not care about the draws leaves the script empty and gets zeros.
            // The suffix matters: both returns of the lambda must deduce the same unsigned type,
            // and a plain 0 would not compile.
            if (randoms.empty()) return 0u;
            const auto value = randoms.front();
            randoms.pop_front();
            return value;
        };
        environment.logEvent = [this](const std::string& event) { events.push_back(event); };
        // With `deferMain` off, the block runs inside the presenter's call and the test can look
        // at the screen at once. With it on, the block waits for runMain, which lets a test check
        // that nothing has reached the screen before the hop.
        environment.runOnMainThread = [this](std::function<void()> block) {
            if (deferMain) mainQueue.push_back(std::move(block));
            else block();
        };
        presenter = std::make_shared<KLVChatRoomPresenter>(std::move(environment));
        presenter->setInteractor(interactor);
        presenter->setView(screen);
        presenter->setWireframe(wireframe);
        presenter->setImagePickerRouter(picker);
        // Comes after the setters because it already calls out: the interactor receives "configure
        // chat-7", which is why that entry heads its `calls` in the exact comparisons below.
        presenter->configureWithChatId("chat-7", "spot-3");
    }
    ~PresenterFixture() { LocalizedStrings::install(nullptr); }

    void runMain() {
        while (!mainQueue.empty()) {
            // The block is moved out and its slot removed before it runs. It may queue further
            // blocks, and a growing vector would otherwise relocate the function being executed.
            // Blocks added this way run in the same loop, which ends only when the queue is empty.
            auto block = std::move(mainQueue.front());
            mainQueue.erase(mainQueue.begin());
            block();
        }
    }
    std::shared_ptr<ChatRoomMessageViewModel> row(std::size_t index) const {
        // An index past the last row throws, while a row of another type comes back as null, so a
        // test that reads through the result relies on the row being a message.
        return std::dynamic_pointer_cast<ChatRoomMessageViewModel>(screen->rows.at(index));
    }

    std::deque<std::uint32_t> randoms;
    std::vector<std::string> events;
    std::vector<std::string> nicknames;
    bool deferMain = false;
    std::vector<std::function<void()>> mainQueue;
    std::shared_ptr<PresenterScreenLog> screen = std::make_shared<PresenterScreenLog>();
    std::shared_ptr<PresenterInteractorScript> interactor = std::make_shared<PresenterInteractorScript>();
    std::shared_ptr<PresenterWireframeLog> wireframe = std::make_shared<PresenterWireframeLog>();
    std::shared_ptr<PresenterPickerScript> picker = std::make_shared<PresenterPickerScript>();
    std::shared_ptr<KLVChatRoomPresenter> presenter;
};

// Messages whose authors come from a users cache, as the room hands them out.
struct PresenterMessages {
    std::shared_ptr<KLVChatUsersCache> users = std::make_shared<KLVChatUsersCache>();
    std::vector<KLVChatMessagePtr> list;

    PresenterMessages() {
        // Messages name their author by the first field, and the application knows the same person
        // by the second: a message by "c-ann" gives a row whose authorID is "app-ann". Only Ann
        // has a picture address, so only her rows can show an avatar.
        users->addUsers({KLVChatUser{"c-me", "app-me", "Name On Server", std::nullopt, std::nullopt},
                         KLVChatUser{"c-ann", "app-ann", "Ann", "https://chat.test/ann.png", std::nullopt}});
    }
    // A null id makes a pending message. The numbers use the list's size before the message is
    // added: the first gets "ios-0", "text 0" and the base date, the second "ios-1", "text 1" and
    // a date one second later. The returned reference stays valid while the list grows, since the
    // list holds shared pointers.
    KLVChatMessage& add(std::optional<std::string> id, const std::string& author, bool photo = false) {
        auto message = std::make_shared<KLVChatMessage>();
        message->id = std::move(id);
        message->localId = "ios-" + std::to_string(list.size());
        message->authorId = author;
        message->text = "text " + std::to_string(list.size());
        message->createdDate = Date(1'700'000'000.0 + list.size());
        if (photo) message->attachments.push_back(KLVChatMessageImageAttachment::attachWithImage(Image::placeholder()));
        message->setUsersCache(users);
        list.push_back(message);
        return *message;
    }
};

// The cases fit a first draw turned into 3 + draw % 3, which stands when it is below the total: 6
// users and a draw of 2 give 5. For 4 users a draw of 1 gives 4, which is not below 4, so a second
// draw decides. An empty room gives 0 and takes no second draw.
TEST(KLVChatRoomPresenterTest, OnlineFigureStaysWithinSmallRoomsAndIsDrawnFromTheSource) {
    struct Case {
        std::uint64_t total;
        std::vector<std::uint32_t> randoms;
        std::uint64_t online;
    };
    // The last case uses the largest possible draw: 4294967295 is divisible by 3, so the remainder
    // is 0 and the figure 3. Read as a signed number it would be -1, and the remainder would turn
    // negative.
    const std::vector<Case> cases = {
        {0, {2}, 0},          {1, {0, 0}, 0},       {1, {0, 1}, 1},       {2, {0, 0}, 1},
        {3, {2, 1}, 2},       {4, {0}, 3},          {4, {1, 0}, 1},       {4, {2, 3}, 2},
        {6, {0}, 3},          {6, {1}, 4},          {6, {2}, 5},          {500, {0xFFFFFFFFu}, 3},
    };
    for (const auto& c : cases) {
        std::deque<std::uint32_t> script(c.randoms.begin(), c.randoms.end());
        // Taking from an empty deque is undefined, so each case must list at least as many draws
        // as the function asks for; the check after the call catches a list that is too long.
        const auto online = KLVChatRoomPresenter::onlineUsersFigure(c.total, [&script] {
            const auto value = script.front();
            script.pop_front();
            return value;
        });
        EXPECT_EQ(online, c.online) << "total " << c.total << ", first draw " << c.randoms[0];
        EXPECT_TRUE(script.empty()) << "every scripted draw is used for total " << c.total;
    }
}

TEST(KLVChatRoomPresenterTest, ChatInfoFillsBothTitleLinesOnTheMainThreadWithANewFigureEachTime) {
    PresenterFixture f;
    f.deferMain = true;
    // In a room of 40 both draws stand at once: 3 + 1 = 4, then 3 + 2 = 5. The two updates are
    // identical, so a figure remembered from the first would show 4 twice.
    f.randoms = {1, 2};
    f.presenter->didUpdateChatInfo(KLVChatInfo{"chat-7", "Beach chat", {}, 40, false});
    f.presenter->didUpdateChatInfo(KLVChatInfo{"chat-7", "Beach chat", {}, 40, false});
    EXPECT_TRUE(f.screen->calls.empty()) << "the screen is touched only on the main thread";
    f.runMain();
    EXPECT_EQ(f.screen->calls, (std::vector<std::string>{"name Beach chat", "users 40 users, 4 online",
                                                         "name Beach chat", "users 40 users, 5 online"}));
}

TEST(KLVChatRoomPresenterTest, RowsShowOwnMessagesWithTheSessionNameAndPendingOnesByLocalId) {
    PresenterFixture f;
    PresenterMessages m;
    // The three authors cover the three ways a row gets its name: from the cached record, from the
    // session for the user's own messages, and empty when the cache has no such author.
    m.add("s1", "c-ann");
    m.add(std::nullopt, "c-me");
    m.add("s3", "c-unknown");
    f.deferMain = true;
    f.presenter->didLoadMessages(m.list);
    EXPECT_TRUE(f.screen->calls.empty());
    f.runMain();
    // The error is hidden after the rows are set. This is the usual outcome of a list; after a
    // failed send the second call is left out.
    EXPECT_EQ(f.screen->calls, (std::vector<std::string>{"rows 3", "hideError"}));
    // The trigger is the index of the row whose display asks for older history, here the first
    // one.
    EXPECT_EQ(f.presenter->triggerIndexForLoad(), 0);

    const auto ann = f.row(0);
    EXPECT_EQ(ann->eventID, "s1");
    EXPECT_EQ(ann->authorID, "app-ann");
    EXPECT_EQ(ann->authorDisplayName, "Ann");
    EXPECT_EQ(ann->type, 0);
    EXPECT_TRUE(ann->avatarImageRef);
    ASSERT_TRUE(ann->date);
    EXPECT_EQ(ann->date->seconds, 1'700'000'000.0);

    const auto mine = f.row(1);
    EXPECT_EQ(mine->eventID, "ios-1") << "a pending row is known by its local id";
    EXPECT_EQ(mine->authorDisplayName, "Session Kiter") << "not the name the author record carries";
    EXPECT_EQ(mine->type, 1);
    EXPECT_FALSE(mine->avatarImageRef);

    const auto unknown = f.row(2);
    EXPECT_EQ(unknown->type, 0) << "an author the cache does not know is not the device user";
    EXPECT_EQ(unknown->authorDisplayName, "");

    // The report carries the row's eventID, so for a pending row the interactor has to find the
    // message by its local id.
    f.presenter->chatRoomViewDidTapAbuseOnMessageViewModel(mine);
    EXPECT_EQ(f.interactor->calls.back(), "abuse ios-1");
    EXPECT_EQ(f.events.back(), "chat_abuse_message");
}

TEST(KLVChatRoomPresenterTest, PhotoViewerOpensOnTheTappedPhotoAmongPhotoRowsOnly) {
    PresenterFixture f;
    PresenterMessages m;
    m.add("p1", "c-ann", true);
    m.add("t1", "c-ann");
    m.add("p2", "c-me", true);
    m.add("t2", "c-me");
    m.add("p3", "c-ann", true);
    // Photos stand at rows 0, 2 and 4. The tap on row 2 must therefore open index 1, its place
    // among the photos, and not 2, its place in the table.
    f.presenter->didLoadMessages(m.list);

    EXPECT_TRUE(f.row(0)->previewImageRef) << "a photo row shows its first attachment's preview";
    EXPECT_FALSE(f.row(1)->previewImageRef);
    f.presenter->chatRoomViewSelectedImageFromModel(f.row(1), std::nullopt, Rect());
    EXPECT_FALSE(f.screen->viewer) << "a text row opens nothing";

    f.presenter->chatRoomViewSelectedImageFromModel(f.row(2), std::nullopt, Rect());
    ASSERT_TRUE(f.screen->viewer);
    EXPECT_EQ(f.screen->viewer->images().size(), 3u);
    EXPECT_EQ(f.screen->viewer->initialPhotoIndex(), 1);
    // The size and the index alone would also pass with the images in a wrong order; comparing
    // with the tapped row's own reference ties index 1 to that photo.
    EXPECT_EQ(f.screen->viewer->images()[1], f.row(2)->originalImageRef);
    EXPECT_EQ(f.events.back(), "chat_image_message_open");
}

TEST(KLVChatRoomPresenterTest, LoadingErrorsShowOnlyWhileTheRoomIsEmptyAndRetryReloadsOnlyThen) {
    PresenterFixture f;
    f.presenter->viewDidLoad();
    EXPECT_EQ(f.screen->calls, std::vector<std::string>{"hideError"});
    EXPECT_EQ(f.interactor->calls.back(), "loadPrevPage");

    f.presenter->didFailLoadingMessagesWithError(Error::make("test", 1, "offline"));
    EXPECT_EQ(f.screen->calls.back(), "error offline");
    f.presenter->viewDidPressOnRetryButton();
    EXPECT_EQ(f.screen->calls.back(), "hideError");
    // One request came from viewDidLoad and one from the retry. The count stays at 2 to the end,
    // which shows that a retry in a filled room asks for nothing.
    EXPECT_EQ(std::count(f.interactor->calls.begin(), f.interactor->calls.end(), "loadPrevPage"), 2);

    PresenterMessages m;
    m.add("s1", "c-ann");
    f.presenter->didLoadMessages(m.list);
    // The delivery of the list recorded its own calls, so they are dropped before checking that
    // the error and the retry leave the screen alone.
    f.screen->calls.clear();
    f.presenter->didFailLoadingMessagesWithError(Error::make("test", 1, "offline"));
    f.presenter->viewDidPressOnRetryButton();
    EXPECT_TRUE(f.screen->calls.empty()) << "a room showing messages is never disturbed";
    EXPECT_EQ(std::count(f.interactor->calls.begin(), f.interactor->calls.end(), "loadPrevPage"), 2);
}

TEST(KLVChatRoomPresenterTest, AFailedSendStaysOnTheBannerUntilRetrySendsAgainAndARefusedTextReturnsToTheField) {
    PresenterFixture f;
    PresenterMessages m;
    m.add(std::nullopt, "c-me");
    f.presenter->didLoadMessages(m.list);
    f.screen->calls.clear();
    // The last argument separates two outcomes. With false the banner gives the general text and a
    // retry sends again; with true the message is refused for good, its text returns to the field
    // and the banner carries the reason.
    f.presenter->didFailSendingMessage(*m.list[0], klvChat_errorWithCode(401, "Unauthenticated."), false);
    f.presenter->didLoadMessages(m.list);
    EXPECT_EQ(f.screen->calls, (std::vector<std::string>{"error Message not sent.", "rows 1"}))
        << "a new list does not hide the failure";
    // The same button reloads history in an empty room. Here rows are showing and a send has
    // failed, so it hides the banner and resends.
    f.presenter->viewDidPressOnRetryButton();
    EXPECT_EQ(f.screen->calls.back(), "hideError");
    EXPECT_EQ(f.interactor->calls.back(), "resend");

    f.screen->calls.clear();
    const auto refusal = klvChat_errorWithCode(422, "The text may not be greater than 4096 characters.");
    f.presenter->didFailSendingMessage(KLVChatMessage::messageWithText("a long text"), refusal, true);
    f.presenter->didFailSendingMessage(KLVChatMessage::messageWithImage(Image::placeholder()), refusal, true);
    EXPECT_EQ(f.screen->calls,
              (std::vector<std::string>{"restore a long text", "error Message not sent: " + refusal.description,
                                        "error Message not sent: " + refusal.description}))
        << "a photo's stand-in text does not go to the field";
}

TEST(KLVChatRoomPresenterTest, AnUnreadableReplyShowsTheUserTextNotTheReadersWords) {
    PresenterFixture f;
    f.presenter->viewDidLoad();
    // The cut-off JSON yields the reader's own error. Both sides of the check look up the same
    // key, so the fixture does not need to install a text for it.
    f.presenter->didFailLoadingMessagesWithError(parseJson("{\"data\": [").error());
    EXPECT_EQ(f.screen->calls.back(), "error " + localizedString("cant_parse_server_response"));
}

TEST(KLVChatRoomPresenterTest, OlderHistoryIsAskedForWhenTheFirstRowShowsOnceMessagesArrived) {
    PresenterFixture f;
    f.presenter->viewWillDisplayCellAtIndex(IndexPath::forItem(0, 0));
    EXPECT_EQ(f.interactor->calls, std::vector<std::string>{"configure chat-7"}) << "no trigger before messages";

    PresenterMessages m;
    m.add("s1", "c-ann");
    f.presenter->didLoadMessages(m.list);
    // Row 1 asks for nothing. Both expected requests come from row 0, one before the empty list
    // and one after it.
    f.presenter->viewWillDisplayCellAtIndex(IndexPath::forItem(1, 0));
    f.presenter->viewWillDisplayCellAtIndex(IndexPath::forItem(0, 0));
    f.presenter->didLoadMessages({});
    f.presenter->viewWillDisplayCellAtIndex(IndexPath::forItem(0, 0));
    EXPECT_EQ(f.interactor->calls,
              (std::vector<std::string>{"configure chat-7", "loadPrevPage", "loadPrevPage"}))
        << "an empty list later leaves the trigger set";
}

TEST(KLVChatRoomPresenterTest, TypingNamesReachTheScreenOnTheMainThread) {
    PresenterFixture f;
    f.deferMain = true;
    // The second user has no name and must still take a place in the list, as an empty string. An
    // empty list of users, in the next call, reaches the screen as no list at all.
    f.presenter->didUpdateTypingUsers({KLVChatUser{"c-ann", std::nullopt, "Ann"}, KLVChatUser{"c-x", std::nullopt, std::nullopt}});
    f.presenter->didUpdateTypingUsers({});
    EXPECT_TRUE(f.screen->calls.empty());
    f.runMain();
    EXPECT_EQ(f.screen->calls, (std::vector<std::string>{"typing [Ann][]", "typing none"}));
}

TEST(KLVChatRoomPresenterTest, SendingTextsAndPhotosSkipsEmptyOnesAndLogs) {
    PresenterFixture f;
    // Setting up the presenter has already logged the screen event, without viewDidLoad, so it
    // heads the final list too.
    EXPECT_EQ(f.events, std::vector<std::string>{"screen_chat"});

    f.presenter->chatRoomViewDidSendMessageButtonPressedWithText("");
    EXPECT_TRUE(f.interactor->sent.empty());
    // Pressing send ends the typing state even when there is no text to send.
    EXPECT_EQ(f.interactor->calls.back(), "endTyping");
    f.presenter->chatRoomViewDidSendMessageButtonPressedWithText("wind is up");
    ASSERT_EQ(f.interactor->sent.size(), 1u);
    EXPECT_EQ(f.interactor->sent[0].text, "wind is up");
    EXPECT_TRUE(f.interactor->sent[0].localId);
    EXPECT_EQ(f.screen->calls.back(), "scrollToBottom");

    f.presenter->chatRoomViewDidTapOnAddPhotoButton();
    EXPECT_FALSE(f.picker->deleteAction);
    EXPECT_EQ(f.picker->infoKey, std::string(KLVImagePickerRouter::kOriginalImageKey));
    ASSERT_TRUE(f.picker->block);
    f.picker->block(std::nullopt, std::nullopt);
    EXPECT_EQ(f.interactor->sent.size(), 1u) << "no image, no message";
    f.picker->block(Image::placeholder(), std::nullopt);
    ASSERT_EQ(f.interactor->sent.size(), 2u);
    EXPECT_EQ(f.interactor->sent[1].attachments.size(), 1u);
    // Exactly one event for each message sent: the empty text and the choice without an image left
    // no trace.
    EXPECT_EQ(f.events, (std::vector<std::string>{"screen_chat", "chat_send_text_message", "chat_send_image_message"}));
}

TEST(KLVChatRoomPresenterTest, MenuNavigationAndNicknameGoWhereTheyShould) {
    PresenterFixture f;
    EXPECT_FALSE(f.presenter->isChatMuted()) << "no chat information yet";
    // The presenter is not told about this change, so the next answer can only be right if it asks
    // the interactor again.
    f.interactor->info = KLVChatInfo{"chat-7", "T", {}, 3, true};
    EXPECT_TRUE(f.presenter->isChatMuted());

    auto row = std::make_shared<ChatRoomMessageViewModel>();
    row->authorID = "app-ann";
    f.presenter->chatRoomViewDidTapOnAuthorInMessageViewModel(row);
    f.presenter->chatRoomViewDidSpotButtonPressed();
    f.presenter->chatRoomViewdDidTapOnAddReportButton();
    EXPECT_EQ(f.wireframe->calls, (std::vector<std::string>{"profile app-ann", "forecast spot-3", "addReport spot-3"}));

    f.presenter->chatRoomViewDidStartEditingMessage();
    f.presenter->chatRoomViewDidChangeNotificationButtonPressed();
    f.presenter->chatRoomViewDidLeaveChatButtonPressed();
    // The exact list also shows that the three navigation calls above went to the wireframe alone
    // and that leaving was asked for once.
    EXPECT_EQ(f.interactor->calls,
              (std::vector<std::string>{"configure chat-7", "startTyping", "toggleMute", "leave"}));
    EXPECT_EQ(f.screen->calls.back(), "pop");

    f.presenter->chatRoomViewDidEnterNickname("Kite Ann");
    EXPECT_EQ(f.nicknames, std::vector<std::string>{"Kite Ann"});
    // A new nickname goes to the session and is followed by another request for history.
    EXPECT_EQ(f.interactor->calls.back(), "loadPrevPage");
}

}  // namespace
}  // namespace kelvra

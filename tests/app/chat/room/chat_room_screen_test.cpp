// The room screen in a phone-size window with a recording presenter: where new rows leave the
// table, the drop-down menu, the scroll-down button's place, typing and sending with the nickname
// prompt.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/chat/room/chat_room_view.h"
#include "app/chat/room/views/chat_nickname_input_view.h"
#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/prompts/yq_prompt_view.h"
#include "app/ui_foundation/small_views/yq_dropdown_menu.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/edit_menu.h"
#include "platform/ui/growing_input_bar.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/text_input.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Answers only what the screen asks, the mute state, and records the rest. Typing events go to
// counters and not to `calls`: the tests compare `calls` exactly, and each typed text would
// otherwise add entries to it. The row events with empty bodies are not recorded at all.
class RecordingPresenter : public ChatRoomViewDelegate {
public:
    void viewDidLoad() override { calls.push_back("viewDidLoad"); }
    void chatRoomViewDidSendMessageButtonPressedWithText(const std::string& text) override { calls.push_back("send " + text); }
    void chatRoomViewDidStartEditingMessage() override { ++startedTyping; }
    void chatRoomViewDidEndEditingMessage() override { ++endedTyping; }
    void chatRoomViewDidEnterNickname(const std::string& nickname) override { calls.push_back("nickname " + nickname); }
    void chatRoomViewDidLeaveChatButtonPressed() override { calls.push_back("leave"); }
    void chatRoomViewDidChangeNotificationButtonPressed() override {
        calls.push_back("mute");
        muted = !muted;  // the room flips its chat info at once
    }
    void chatRoomViewDidSpotButtonPressed() override { calls.push_back("spot"); }
    bool isChatMuted() const override { return muted; }
    void chatRoomViewSelectedImageFromModel(const std::shared_ptr<ChatRoomMessageViewModel>&, const std::optional<Image>&,
                                            const Rect&) override {}
    void chatRoomViewDidTapAbuseOnMessageViewModel(const std::shared_ptr<ChatRoomMessageViewModel>&) override {}
    void chatRoomViewDidTapOnAuthorInMessageViewModel(const std::shared_ptr<ChatRoomMessageViewModel>&) override {}
    void chatRoomViewdDidTapOnAddReportButton() override { calls.push_back("report"); }
    void chatRoomViewDidTapOnAddPhotoButton() override { calls.push_back("photo"); }
    void viewWillDisplayCellAtIndex(const IndexPath&) override {}
    void viewDidPressOnRetryButton() override { calls.push_back("retry"); }

    std::vector<std::string> calls;
    int startedTyping = 0;
    int endedTyping = 0;
    bool muted = false;
};

// Id, author, side and text all follow from the number, so overlapping ranges describe the same
// messages: textRows(100, 31) is textRows(100, 30) plus the row "m130". The row objects are new on
// each call, so the screen cannot recognise a row by its pointer.
ChatViewModels textRows(int first, int count) {
    ChatViewModels rows;
    for (int i = first; i < first + count; ++i) {
        auto row = std::make_shared<ChatRoomMessageViewModel>();
        row->eventID = "m" + std::to_string(i);
        row->authorDisplayName = i % 2 ? "Ann" : "Ben";
        row->type = i % 2;
        row->text = "Message number " + std::to_string(i);
        rows.push_back(row);
    }
    return rows;
}

ChatViewModels concat(ChatViewModels a, const ChatViewModels& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ChatRoomScreenTest : public ::testing::Test {
protected:
    // The presenter and the name source are set before the window shows the screen, because
    // loading the view already calls viewDidLoad, which stands first in the recorded `calls`.
    void SetUp() override {
        screen->setPresenter(presenter);
        screen->setChatNameSource([this] { return chatName; });
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settle();
    }
    // Gives animations and timers still under way a second to finish while the screen and the
    // clock exist.
    void TearDown() override { settle(); }
    static void pump() {
        // One block may queue another, so it goes on until a pass runs nothing. The clock does not
        // move here: only work that is already due is done.
        while (RunLoop::runPending() > 0) {
        }
    }
    void settle(double seconds = 1) {
        // Time advances in steps of a sixtieth of a second, with the due work run after each, so
        // animations pass through their middle states as on a display. The product is cut to whole
        // frames: 0.3 s is 18 frames, 3.2 s is 192.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            clock.advance(1.0 / 60);
            pump();
        }
        window->layoutIfNeeded();
    }
    TableView& table() { return *screen->tableView(); }
    // Measured from the top of the visible part, so at the very end it equals the table's height
    // and not zero.
    double distanceFromEnd() { return table().contentSize().height - table().contentOffset().y; }
    // The reader drags away from the end (so the screen no longer follows it), then rests at `y`.
    void readAt(double y) {
        screen->scrollViewWillBeginDragging(table());
        // The offset has to change between the two drag calls, so that the drag ends far from the
        // end of the rows. The final position is set afterwards, outside the drag, and may be near
        // the end again.
        table().setContentOffset(Point(0, 0));
        screen->scrollViewDidEndDragging(table(), false);
        table().setContentOffset(Point(0, y));
    }
    void typeText(const std::string& text) {
        // Replaces the whole text and does not append to it. Pumping lets the bar and the screen
        // react without moving the clock, so the typing timer does not run on.
        screen->textInputView()->textView().setText(text);
        pump();
    }

    // Declared first, so the screen and the window are built under the virtual time and are gone
    // before it is.
    testing::ScopedVirtualClock clock{1'700'000'000.0};
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::shared_ptr<ChatRoomView> screen = std::make_shared<ChatRoomView>();
    std::shared_ptr<YQNavigationController> navigation = YQNavigationController::create(screen);
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    // Read through the lambda at each request, so a test can take the name away or give it back
    // while the screen is showing.
    std::string chatName = "Kiter";
};

TEST_F(ChatRoomScreenTest, NewRowsScrollToTheEndOnlyWhenTheReaderIsThere) {
    // The first list lands at the end at once, without animation.
    screen->setViewModels(textRows(100, 30));
    EXPECT_FALSE(table().isScrollAnimating());
    EXPECT_NEAR(table().contentOffset().y, table().maximumContentOffset().y, 0.5);

    // At the end (and the reader never dragged away): a new row scrolls there, animated.
    screen->setViewModels(textRows(100, 31));
    EXPECT_TRUE(table().isScrollAnimating());
    settle();
    EXPECT_NEAR(table().contentOffset().y, table().maximumContentOffset().y, 0.5);

    // Reading older rows: a drag leaves the end, so new rows keep the distance from the end...
    readAt(200);
    const double distance = distanceFromEnd();
    // The list grows by one row at the bottom, so keeping the distance means that the offset grows
    // by exactly that row's height.
    screen->setViewModels(textRows(100, 32));
    EXPECT_FALSE(table().isScrollAnimating());
    EXPECT_NEAR(distanceFromEnd(), distance, 0.01);

    // ...and older history loaded above leaves the rows on screen where they were.
    const double rowOnScreen = table().rectForRowAtIndexPath(IndexPath::forItem(5, 0)).minY() - table().contentOffset().y;
    // Ten rows are put on top, so the row that was at index 5 is now at 15. Keeping the distance
    // from the end serves here too: the height added above goes into the offset, and the rows on
    // screen do not move.
    screen->setViewModels(concat(textRows(90, 10), textRows(100, 32)));
    const double sameRowOnScreen =
        table().rectForRowAtIndexPath(IndexPath::forItem(15, 0)).minY() - table().contentOffset().y;
    EXPECT_NEAR(sameRowOnScreen, rowOnScreen, 0.01);
}

// Stored rows can come while the screen loads, before its table has a size: they still open at
// the end, measured at the table's real width.
TEST(ChatRoomScreenFirstLayout, RowsHandedBeforeTheFirstLayoutOpenAtTheEnd) {
    // Does not use the fixture, whose SetUp lays the screen out before a test can hand it rows.
    // Here the view is loaded, the rows are set, and only then does a window give the table its
    // size.
    testing::ScopedVirtualClock clock{1'700'000'000.0};
    auto screen = std::make_shared<ChatRoomView>();
    screen->setChatNameSource([] { return std::string("Kiter"); });
    (void)screen->view();
    screen->setViewModels(textRows(100, 30));
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    window->setRootViewController(YQNavigationController::create(screen));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    auto& table = *screen->tableView();
    EXPECT_NEAR(table.contentOffset().y, table.maximumContentOffset().y, 0.5);
    // A height measured before the layout would belong to another width; equality with the height
    // at the table's present width shows that the rows were measured again.
    EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(IndexPath::forItem(0, 0)).height(),
                     screen->messages()[0]->cachedHeightForWidth(table.bounds().width()));
}

TEST_F(ChatRoomScreenTest, WithinTenPointsOfTheEndNewRowsStillScroll) {
    screen->setViewModels(textRows(100, 30));
    const struct {
        double aboveEnd;
        bool scrolls;
    } cases[] = {{10, true}, {11, false}};
    for (const auto& c : cases) {
        // The visible end `aboveEnd` points above the content's end.
        readAt(table().contentSize().height - table().bounds().height() - c.aboveEnd);
        // The new row's number comes from the case, "m210" and then "m211", so the second list
        // does not repeat an id from the first.
        screen->setViewModels(concat(screen->messages(), textRows(200 + static_cast<int>(c.aboveEnd), 1)));
        // Position alone decides here: the drag in readAt left the end, yet resting 10 points
        // above it is near enough to follow again, and 11 is not.
        EXPECT_EQ(table().isScrollAnimating(), c.scrolls) << c.aboveEnd;
        // Ends the animation of the first case, which would otherwise still be seen as running in
        // the second.
        settle();
    }
}

TEST_F(ChatRoomScreenTest, ADragOfMoreThanFortyPointsClosesTheMenu) {
    screen->setViewModels(textRows(100, 40));
    settle();
    screen->showDropdownMenu();
    settle();
    ASSERT_NE(screen->dropdownMenu(), nullptr);

    // The table rests at its end, so the finger moves down and pulls older rows into view. The
    // point is 300 points below the table's visible top, converted to the window's coordinates, in
    // which handlePointer takes it.
    const Point from = table().convertPointToView(Point(180, table().contentOffset().y + 300), nullptr);
    window->handlePointer(PointerPhase::Down, from);
    const double start = table().contentOffset().y;
    bool sawForty = false;
    for (int i = 1; i <= 80 && screen->dropdownMenu(); ++i) {
        clock.advance(1.0 / 60);
        window->handlePointer(PointerPhase::Moved, Point(from.x, from.y + i));
        // The distance is read from the table's offset and not from the finger, so any movement
        // used up before the drag begins does not count.
        const double moved = std::abs(table().contentOffset().y - start);
        if (std::abs(moved - 40) < 0.5) sawForty = true;
        if (moved <= 40) { EXPECT_NE(screen->dropdownMenu(), nullptr) << moved; }
    }
    const double moved = std::abs(table().contentOffset().y - start);
    window->handlePointer(PointerPhase::Up, Point(from.x, from.y + 80));
    // Proves that the drag came to 40 points in small steps. Without this, a jump past the limit
    // could satisfy the checks that the menu was open up to it.
    EXPECT_TRUE(sawForty);
    EXPECT_EQ(screen->dropdownMenu(), nullptr);
    // The finger moves one point a frame, so the menu has to close on the first step past 40. The
    // distance was taken before the pointer went up at another place, which could have moved the
    // table again.
    EXPECT_GT(moved, 40);
    EXPECT_LT(moved, 42);
}

TEST_F(ChatRoomScreenTest, MenuOffersUnmuteAfterAMuteAndEachItemReachesThePresenter) {
    const auto titles = [this] {
        std::vector<std::string> out;
        for (const auto& item : screen->dropdownMenu()->itemViews()) out.push_back(item->title());
        return out;
    };
    screen->didDropdownMenuButtonPressed();
    ASSERT_NE(screen->dropdownMenu(), nullptr);
    // The 90% rows lie on an opaque ground that slides with them: no message shows through.
    const auto ground = screen->dropdownMenu()->itemsContainerView()->backgroundColor();
    ASSERT_TRUE(ground);
    EXPECT_DOUBLE_EQ(ground->alpha, 1);
    EXPECT_EQ(titles(), (std::vector<std::string>{localizedString("chat_leaveChatTitle"),
                                                  localizedString("chat_muteChatTitle"),
                                                  localizedString("title_open_spot")}));
    screen->dropdownMenu()->itemViews()[1]->didButtonPressed();
    EXPECT_EQ(screen->dropdownMenu(), nullptr);
    settle();

    screen->didDropdownMenuButtonPressed();
    // The title follows the presenter's state at the moment the menu is built: the press on the
    // mute item flipped `muted`, and the newly opened menu reads it.
    EXPECT_EQ(titles()[1], localizedString("chat_unmuteChatTitle"));
    screen->dropdownMenu()->itemViews()[2]->didButtonPressed();
    // The press on an item closed the menu, so this press opens a new one and does not close the
    // old; the next line depends on that.
    screen->didDropdownMenuButtonPressed();
    screen->dropdownMenu()->itemViews()[0]->didButtonPressed();
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"viewDidLoad", "mute", "spot", "leave"}));
}

TEST_F(ChatRoomScreenTest, ScrollDownButtonSitsAtTheTablesBottomRight) {
    const double W = 375;
    const double B = screen->view()->safeAreaInsets().bottom;
    const Rect closed = screen->chatDownButton()->frame();
    // The button is 40 points square with 8 points to the right and below, hence 48 from each
    // edge: x is 375 - 48 = 327. With the keyboard away, the bottom safe inset is taken off as
    // well.
    EXPECT_EQ(closed, Rect(W - 48, table().frame().maxY() - 48 - B, 40, 40));

    // With the keyboard up the bottom safe inset no longer counts.
    NotificationCenter::defaultCenter().post(
        KeyboardNotification::WillChangeFrame,
        {{KeyboardNotification::FrameEndKey, rectToJson(Rect(0, 812 - 291, 375, 291))},
         {KeyboardNotification::AnimationDurationKey, 0.25}});
    settle();
    EXPECT_NEAR(screen->textInputView()->frame().maxY(), 812 - 291, 0.01);
    EXPECT_EQ(screen->chatDownButton()->frame(), Rect(W - 48, table().frame().maxY() - 48, 40, 40));
}

TEST_F(ChatRoomScreenTest, ScrollDownButtonIgnoresRequestsWhileItFades) {
    auto button = screen->chatDownButton();
    screen->showChatDownButton();
    screen->hideChatDownButton();  // during the 0.2 s fade in: ignored
    // The wait of 18 frames outlasts the fade of 0.2 s, so an accepted hide request would show as
    // an alpha below 1.
    settle(0.3);
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    screen->setViewModels(textRows(100, 30));
    // With the fade over, requests count again: the tap goes to the end of the rows and fades the
    // button out.
    screen->didTapChatDownButton();
    settle(0.5);
    EXPECT_DOUBLE_EQ(button->alpha(), 0);
    EXPECT_NEAR(table().contentOffset().y, table().maximumContentOffset().y, 0.5);
}

TEST_F(ChatRoomScreenTest, BlanksKeepSendDisabledYetStartTyping) {
    const struct {
        std::string text;
        bool sendEnabled;
    } cases[] = {{"   \n ", false}, {"  hi ", true}, {"", false}};
    for (const auto& c : cases) {
        const int started = presenter->startedTyping;
        typeText(c.text);
        EXPECT_EQ(screen->textInputView()->rightButton().isEnabled(), c.sendEnabled) << '"' << c.text << '"';
        // Blanks count as typing because the text changed, though they cannot be sent. An emptied
        // field does not report a new start.
        EXPECT_EQ(presenter->startedTyping, started + (c.text.empty() ? 0 : 1)) << '"' << c.text << '"';
    }
    // The typing state ends 3 s after the last change.
    typeText("x");
    // Taken after the text is set, since the earlier cases may have ended their typing too; only
    // the timer of the last change is counted.
    const int ended = presenter->endedTyping;
    // A little more than the 3 s the timer needs, with no further typing to start it anew.
    settle(3.2);
    EXPECT_EQ(presenter->endedTyping, ended + 1);
}

TEST_F(ChatRoomScreenTest, ATextThatWasNotSentComesBackBeforeWhatIsTypedAndCanBeSent) {
    screen->restoreMessageText("first try");
    pump();
    EXPECT_EQ(screen->textInputView()->textView().text(), "first try");
    EXPECT_TRUE(screen->textInputView()->rightButton().isEnabled());
    // Replaces the restored "first try", so only this text stands after the second one that comes
    // back, on a line of its own.
    typeText("and more");
    screen->restoreMessageText("second try");
    pump();
    EXPECT_EQ(screen->textInputView()->textView().text(), "second try\nand more");
}

TEST_F(ChatRoomScreenTest, SendingAsksForANicknameFirstWhenTheUserHasNone) {
    chatName = "";
    typeText("  hello there \n");
    screen->didCommitTextEditing();
    auto prompt = screen->nicknamePrompt();
    ASSERT_NE(prompt, nullptr);
    // Nothing is sent while the prompt is open: the entry from loading is still the only one.
    EXPECT_EQ(presenter->calls, std::vector<std::string>{"viewDidLoad"});

    // A blank name keeps the prompt; a name with blanks around it is stored trimmed, then the text goes.
    auto form = prompt->promptView();
    form->nameTextField()->insertText("   ");
    form->p_okButtonDidPressed();
    EXPECT_EQ(presenter->calls, std::vector<std::string>{"viewDidLoad"});
    // Removes the blanks left from the first attempt, so that the trimming is checked on exactly
    // the text inserted next.
    form->nameTextField()->setText("");
    form->nameTextField()->insertText("  Kite Ann  ");
    form->p_okButtonDidPressed();
    // The nickname has to reach the presenter before the message, or the message would go out
    // without a name. The text is trimmed as well: "  hello there \n" arrives as "hello there".
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"viewDidLoad", "nickname Kite Ann", "send hello there"}));
    EXPECT_EQ(screen->textInputView()->textView().text(), "");
    EXPECT_EQ(screen->nicknamePrompt(), nullptr);
    settle();
}

TEST_F(ChatRoomScreenTest, CancellingTheNicknamePromptSendsNothing) {
    chatName = "";
    typeText("hello");
    screen->didCommitTextEditing();
    ASSERT_NE(screen->nicknamePrompt(), nullptr);
    screen->nicknamePrompt()->promptView()->p_cancelButtonDidPressed();
    settle();
    EXPECT_EQ(presenter->calls, std::vector<std::string>{"viewDidLoad"});
    // The text stays in the field after a cancel, which is why committing again below sends it
    // without typing it anew.
    EXPECT_EQ(screen->textInputView()->textView().text(), "hello");

    // With a chat name the text goes at once.
    chatName = "Kiter";
    screen->didCommitTextEditing();
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"viewDidLoad", "send hello"}));
}

TEST_F(ChatRoomScreenTest, CopyTakesTheImageAddressElseTheText) {
    auto rows = textRows(100, 2);
    auto photo = std::static_pointer_cast<ChatRoomMessageViewModel>(rows[1]);
    // The photo row has a text of its own, so the check can tell that the address is preferred and
    // not merely used when there is no text.
    photo->text = "Attachment";
    photo->imageURL = "https://chat.example/files/f-1.jpg";
    screen->setViewModels(rows);
    settle();
    const struct {
        long row;
        std::string copied;
    } cases[] = {{0, "Message number 100"}, {1, "https://chat.example/files/f-1.jpg"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(screen->showEditMenuForRowAtIndexPath(IndexPath::forItem(c.row, 0))) << c.row;
        // Of the standard actions only Copy (the report item is the cell's, from the touch).
        std::vector<std::string> standard;
        for (const auto& item : EditMenu::shared().visibleItems())
            if (item.action != ChatRoomMessageCell::kAbuseAction) standard.push_back(item.action);
        EXPECT_EQ(standard, (std::vector<std::string>{EditMenuAction::Copy}));
        EXPECT_TRUE(EditMenu::shared().perform(EditMenuAction::Copy));
        EXPECT_EQ(Pasteboard::general().string(), c.copied) << c.row;
    }
    // The menu is shared by the whole process and would stay open into the next test.
    EditMenu::shared().hide();
}

std::shared_ptr<ChatRoomMessageViewModel> longRow(const std::string& id, std::size_t bytes) {
    auto row = std::make_shared<ChatRoomMessageViewModel>();
    row->eventID = id;
    row->authorDisplayName = "Ann";
    while (row->text.size() < bytes) row->text += "The wind picked up at noon and the kites went out again. ";
    return row;
}

// A room with a 256 KiB message at its end opens on the message's end (its "show more" link), and
// draws what the screen shows of it: the frame and images of the parts of its views on screen,
// not of the whole message.
TEST_F(ChatRoomScreenTest, AVeryLongMessageOpensAtItsEndAndCostsTheScreensPixelsOnly) {
    screen->setViewModels(concat(textRows(100, 3), {longRow("long", 256 * 1024)}));
    settle();
    // Makes sure that the row does not fit on the screen; otherwise opening at its end would prove
    // nothing.
    EXPECT_GT(table().rectForRowAtIndexPath(IndexPath::forItem(3, 0)).height(), table().bounds().height());
    EXPECT_NEAR(table().contentOffset().y, table().maximumContentOffset().y, 0.5);
    // The counts are running totals, so only the difference between the two readings belongs to
    // this one drawing.
    const OffscreenBufferCounts before = offscreenBufferCounts();
    const Image shown = window->renderImage(2);
    const OffscreenBufferCounts after = offscreenBufferCounts();
    EXPECT_EQ(shown.pixelWidth(), 750);
    // At scale 2 the screen has 750 x 1624 pixels, about 4.6 MiB at four bytes each. The limit
    // leaves room for roughly ten such buffers, but not for images as tall as the whole message.
    EXPECT_LT(after.bytes - before.bytes, 48u * 1024 * 1024);
}

// "Show more" shows the next part of the row where it is, and a new list of rows (a new message)
// keeps what the reader opened.
TEST_F(ChatRoomScreenTest, ShowMoreOpensTheRowInPlaceAndNewListsKeepIt) {
    screen->setViewModels(concat(textRows(100, 3), {longRow("long", 20'000)}));
    settle();
    const IndexPath path = IndexPath::forItem(3, 0);
    const double closedHeight = table().rectForRowAtIndexPath(path).height();
    auto cell = std::dynamic_pointer_cast<ChatRoomMessageCell>(table().cellForRowAtIndexPath(path));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->showMoreRange());
    const std::size_t closedLength = cell->messageView()->attributedText().length();
    cell->showMore();
    window->layoutIfNeeded();
    EXPECT_EQ(std::static_pointer_cast<ChatRoomMessageViewModel>(screen->messages()[3])->shownTextLength,
              2 * kChatMessageShownTextStep);
    // Less than double is accepted, because the parts of a row that are not text need not grow
    // with it.
    EXPECT_GT(table().rectForRowAtIndexPath(path).height(), closedHeight * 1.8);
    // Fetched again, because the table may show the row in another cell after the change.
    cell = std::dynamic_pointer_cast<ChatRoomMessageCell>(table().cellForRowAtIndexPath(path));
    ASSERT_TRUE(cell);
    EXPECT_GT(cell->messageView()->attributedText().length(), closedLength + 3000);

    // The long row is a new object that knows nothing of what was opened. The screen has to carry
    // the shown length over from the old row, with which it shares the id "long".
    screen->setViewModels(concat(textRows(100, 3), {longRow("long", 20'000), textRows(200, 1)[0]}));
    EXPECT_EQ(std::static_pointer_cast<ChatRoomMessageViewModel>(screen->messages()[3])->shownTextLength,
              2 * kChatMessageShownTextStep);
}

TEST_F(ChatRoomScreenTest, ErrorBannerFadesInWithRetryAndOut) {
    auto banner = screen->globalErrorView();
    ASSERT_TRUE(banner->isHidden());
    // The banner starts hidden and fades in, so its alpha and frame are checked only after a
    // second has passed.
    screen->showGlobalError("The chat could not be loaded");
    settle();
    EXPECT_FALSE(banner->isHidden());
    EXPECT_DOUBLE_EQ(banner->alpha(), 1);
    EXPECT_EQ(banner->frame(), screen->view()->bounds());
    EXPECT_EQ(banner->detailsLabel()->text(), "The chat could not be loaded");
    banner->actionButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // The recorder does nothing more on a retry, so the test then takes the banner away itself, as
    // a presenter would.
    EXPECT_EQ(presenter->calls.back(), "retry");

    screen->hideGlobalError();
    settle();
    EXPECT_TRUE(banner->isHidden());
}

}  // namespace
}  // namespace kelvra

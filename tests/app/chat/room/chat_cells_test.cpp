// The chat room's cells: the time label rules, the bubble's name line and body (text or photo)
// measured for a table width, the layout on both sides, the row height cache, the preview and
// upload states of the photo area, and the long-press menu, plus a picture of the cells.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/categories/localized_string.h"
#include "app/chat/room/cells/chat_room_cell_sizer.h"
#include "app/chat/room/klv_chat_room_view_model_builder.h"
#include "app/core/yq_session.h"
#include "chat_views_test_support.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/time_zone.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screens.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using testing::ScriptedImageRef;

// Drives chat room cells directly: a test builds a row, hands it to setViewModel and reads back
// label texts, frames, image state or calls to blocks and delegates. Row dates are counted back
// from the constant below, which also starts the fixture's virtual clock, so an age in seconds
// means the same to both. Pictures arrive only when a test tells a ScriptedImageRef to give or
// fail, and work left for the main queue runs in pump(). Locale, time zone, session time unit,
// link opener and edit menu are shared by the whole process, so the tests that change them reset
// them afterwards.
constexpr double kNow = 1'700'000'000.0;

// The age is in seconds before kNow, so the default makes a message one minute old. Fields not set
// here keep the view model's defaults; photo tests add the image reference and size themselves.
std::shared_ptr<ChatRoomMessageViewModel> chatMessageRow(const std::string& id, std::int32_t type,
                                                         const std::string& name, const std::string& text,
                                                         double age = 60) {
    auto row = std::make_shared<ChatRoomMessageViewModel>();
    row->eventID = id;
    row->type = type;
    row->authorDisplayName = name;
    row->text = text;
    row->date = Date::fromTimeIntervalSince1970(kNow - age);
    return row;
}

// Carries a local picture but no imageURL. That is what makes the cell show it as uploading: once
// a URL is set on such a row, the cell shows it as uploaded.
std::shared_ptr<ChatRoomOutgoingMessageViewModel> chatUploadRow(const std::string& id) {
    auto row = std::make_shared<ChatRoomOutgoingMessageViewModel>();
    row->eventID = id;
    row->type = ChatRoomMessageViewModel::kTypeOutgoing;
    row->authorDisplayName = "Me";
    row->date = Date::fromTimeIntervalSince1970(kNow);
    row->setOutgoingImage(Image::withColor(Color::fromHex(0x3377AA), Size(80, 60), 1));
    return row;
}

class ChatCellsTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so queued work that still refers to the cell finds it
    // alive. The menu is a shared object and would otherwise carry this test's items into the next
    // one.
    ~ChatCellsTest() override {
        pump();
        EditMenu::shared().reset();
    }
    // Declared before the cell, so the cell is both created and destroyed under virtual time.
    testing::ScopedVirtualClock clock{kNow};
    std::shared_ptr<ChatRoomMessageCell> cell = View::create<ChatRoomMessageCell>();
};

// The cases bracket the limit for "recent" between one hour and two days. The last one is as fresh
// as the first, yet has the date, because it is incoming.
TEST_F(ChatCellsTest, OwnRecentMessagesShowTheTimeOnlyEverythingElseDateAndTimeInTheSessionsClock) {
    // Month name, field order and hour depend on locale and zone, so both are pinned; otherwise
    // the expected strings would hold on some machines only.
    Locale::installCurrent(Locale("en_US"));
    TimeZone::installSystem(*TimeZone::named("UTC"));
    const struct {
        std::int32_t type;
        double age;
        // 0 gives the 24-hour clock, 1 the 12-hour one with AM or PM: 3600 seconds before 22:13
        // reads "21:13" or "09:13 PM".
        std::int64_t timeUnit;
        const char* text;
    } cases[] = {
        // Now is 14 Nov 2023 22:13 UTC.
        {ChatRoomMessageViewModel::kTypeOutgoing, 3600, 0, "21:13"},
        {ChatRoomMessageViewModel::kTypeOutgoing, 3600, 1, "09:13 PM"},
        {ChatRoomMessageViewModel::kTypeOutgoing, 2 * 86400, 0, "Nov 12, 2023, 22:13"},
        {ChatRoomMessageViewModel::kTypeOutgoing, 2 * 86400, 1, "Nov 12, 2023, 10:13 PM"},
        {ChatRoomMessageViewModel::kTypeIncoming, 3600, 1, "Nov 14, 2023, 09:13 PM"},
    };
    for (const auto& c : cases) {
        // Set before the row is handed over, because the label is read right after setViewModel
        // and has to reflect this case's unit.
        YQSession::session()->setTimeUnit(c.timeUnit);
        auto row = chatMessageRow("m", c.type, "Ann", "hi", c.age);
        cell->setViewModel(row);
        EXPECT_EQ(cell->dateLabel()->text(), c.text) << "type " << c.type << " age " << c.age;
    }
    // The loop uses EXPECT, not ASSERT, so a mismatch still gets here and the shared settings do
    // not leak into later tests.
    YQSession::session()->setTimeUnit(0);
    TimeZone::installSystem(std::nullopt);
    Locale::installCurrent(std::nullopt);
}

// A message whose date could not be read has none: its row shows no time (never 1 Jan 1970).
TEST_F(ChatCellsTest, ARowWithoutADateShowsNoTime) {
    // createdDate stays unset, and the row comes from the real builder rather than the helper
    // above, which would give it a date.
    KLVChatMessage message;
    message.id = "m1";
    message.text = "hi";
    const auto row = std::dynamic_pointer_cast<ChatRoomMessageViewModel>(
        KLVChatRoomViewModelBuilder(KLVChatRoomSessionSource{}).viewModelsForMessages({std::make_shared<const KLVChatMessage>(message)}).at(0));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->date);
    // A dated row goes first, so the empty label below proves that the old time is cleared on
    // reuse and not merely that a new cell starts blank.
    cell->setViewModel(chatMessageRow("m0", ChatRoomMessageViewModel::kTypeIncoming, "Ann", "dated"));
    EXPECT_FALSE(cell->dateLabel()->text().empty());
    cell->setViewModel(row);
    EXPECT_EQ(cell->dateLabel()->text(), "");
}

// The bubble is at most 224 wide. 2000x1000 scales by 0.112 to 224x112. 500x3000 would be 1344
// tall at that width, so the height stops at 448, twice the width; the width of about 75 that goes
// with it is raised to 100. 50x40 is not enlarged to the bubble, only raised to 100 on each side.
TEST_F(ChatCellsTest, PhotoBodyScalesToTheBubbleAndKeepsTheMinimum) {
    cell->setIsForCalculateLayout(true);
    const struct {
        std::optional<double> width, height;
        Size body;
    } cases[] = {
        {2000, 1000, Size(224, 112)},
        {500, 3000, Size(100, 448)},
        {50, 40, Size(100, 100)},
        // Without a size the hidden text's fitting size counts, raised to the minimum.
        {std::nullopt, std::nullopt, Size(100, 100)},
    };
    for (const auto& c : cases) {
        auto row = chatMessageRow("p", ChatRoomMessageViewModel::kTypeIncoming, "Ann", "ok");
        // The reference makes this a photo row. It never answers here, so the size can come only
        // from the row's width and height fields.
        row->previewImageRef = std::make_shared<ScriptedImageRef>();
        row->imageWidth = c.width;
        row->imageHeight = c.height;
        cell->setViewModel(row);
        const Size body = cell->messageOrImageSizeThatFits(0.7 * 320);
        EXPECT_EQ(body.width, c.body.width);
        EXPECT_EQ(body.height, c.body.height);
    }
}

// The name shares its line with the time, so 70 of the 224 points are kept free and a long name
// gets 154.
TEST_F(ChatCellsTest, NameLineIsCutForTheTimeAndAnEmptyNameLeavesTheTimesHeight) {
    cell->setViewModel(chatMessageRow("n", ChatRoomMessageViewModel::kTypeIncoming,
                                      "A very long author name that would never fit on the line", "hi"));
    EXPECT_EQ(cell->nickSizeThatFits(224).width, 224 - 70);

    cell->setViewModel(chatMessageRow("e", ChatRoomMessageViewModel::kTypeIncoming, "", "hi"));
    // Without a name the line must not collapse, since the time still stands on it: the width
    // drops to zero while the height is taken from the date label.
    const Size empty = cell->nickSizeThatFits(224);
    EXPECT_EQ(empty.width, 0);
    // 1e7 stands for unlimited room, and the rounding up matches the whole-point height the cell
    // returns.
    EXPECT_EQ(empty.height, std::ceil(cell->dateLabel()->sizeThatFits(Size(1e7, 1e7)).height));
    EXPECT_GT(empty.height, 0);
}

TEST_F(ChatCellsTest, IncomingBubblesSitRightOfTheAvatarOwnOnesAtTheRightEdge) {
    constexpr double kWidth = 320;
    // Follows the order a table uses: set the row, measure, apply the frame, lay out. Both sides
    // go through the same cell, so the second call also checks that nothing of the incoming layout
    // stays behind.
    auto lay = [&](std::int32_t type) {
        cell->setViewModel(chatMessageRow("l", type, "Ann", "Hello there"));
        const Size fitting = cell->sizeThatFits(Size(kWidth, 0));
        cell->setFrame(Rect(0, 0, kWidth, fitting.height));
        cell->layoutIfNeeded();
        return fitting.height;
    };

    const double incomingHeight = lay(ChatRoomMessageViewModel::kTypeIncoming);
    ASSERT_EQ(cell->avatarView()->superview(), cell.get());
    // The avatar spans x 5 to 35 and ends 2 points above the cell's bottom edge; the bubble starts
    // 2 points after it, at 37.
    EXPECT_EQ(cell->avatarView()->frame(), Rect(5, incomingHeight - 32, 30, 30));
    Rect bubble = cell->bgImageView()->frame();
    EXPECT_EQ(bubble.origin.x, 37);
    EXPECT_EQ(bubble.origin.y, 2);
    EXPECT_EQ(bubble.origin.y + bubble.size.height + 2, incomingHeight);
    EXPECT_EQ(cell->nicknameLabel()->frame().origin.x, bubble.origin.x + 15);

    const double ownHeight = lay(ChatRoomMessageViewModel::kTypeOutgoing);
    // Own rows have no avatar, so the view left by the incoming row has to be taken out of the
    // cell, not just moved.
    EXPECT_EQ(cell->avatarView()->superview(), nullptr);
    bubble = cell->bgImageView()->frame();
    EXPECT_EQ(bubble.origin.x + bubble.size.width, kWidth - 10);
    EXPECT_EQ(bubble.origin.y + bubble.size.height + 10, ownHeight);
    // Name, text and so the bubble's height are the same on both sides. Only the margins differ:
    // 10 above and below instead of 2, which is 20 - 4 = 16.
    EXPECT_EQ(ownHeight - incomingHeight, 16);
    const Rect name = cell->nicknameLabel()->frame();
    // The text inset is 10 here but 15 on the incoming side. The time starts exactly where the
    // name ends, and the body follows 5 points below the name line.
    EXPECT_EQ(name.origin.x, bubble.origin.x + 10);
    EXPECT_EQ(cell->dateLabel()->frame().origin.x, name.origin.x + name.size.width);
    EXPECT_EQ(cell->messageView()->frame().origin.y, name.origin.y + name.size.height + 5);
}

TEST_F(ChatCellsTest, SizerMeasuresEachRowOncePerWidthAndPicksTheCellByKind) {
    ChatRoomCellSizer sizer;
    auto row = chatMessageRow("s", ChatRoomMessageViewModel::kTypeIncoming, "Ann", "short");
    const double height = sizer.heightForRow(row, 320);
    EXPECT_GT(height, 0);
    // The row keeps its height as a float, so the measured double is narrowed before the two are
    // compared.
    EXPECT_EQ(row->cachedHeightForWidth(320), static_cast<float>(height));

    // The cache answers for exactly the width it was measured at.
    row->text = std::string(400, 'x');
    // The text has grown to 400 characters, yet the old height comes back: the cache looks at the
    // width, not at the content. Code that changes a measured row has to keep this in mind.
    EXPECT_EQ(sizer.heightForRow(row, 320), height);
    // Half a point of difference is enough to miss the cache and measure the new text.
    EXPECT_GT(sizer.heightForRow(row, 320.5), height);

    auto joined = std::make_shared<ChatRoomUserEntranceStatusViewModel>();
    joined->eventID = "j";
    joined->userDisplayName = "Bob";
    EXPECT_EQ(chatRoomCellReuseIdentifierForRow(*joined), ChatRoomUserEntranceStateCell::kReuseIdentifier);
    EXPECT_EQ(chatRoomCellReuseIdentifierForRow(*row), ChatRoomMessageCell::kReuseIdentifier);
    auto entrance = std::dynamic_pointer_cast<ChatRoomUserEntranceStateCell>(makeChatRoomCellForRow(*joined));
    ASSERT_TRUE(entrance);
    entrance->setViewModel(joined);
    // A notice is as tall as its label at the full table width plus 16 points of padding.
    EXPECT_EQ(sizer.heightForRow(joined, 320), entrance->label()->sizeThatFits(Size(320, 0)).height + 16);
}

TEST(ChatEntranceCellTest, NoticeSaysWhoJoinedOrLeft) {
    auto cell = View::create<ChatRoomUserEntranceStateCell>();
    auto row = std::make_shared<ChatRoomUserEntranceStatusViewModel>();
    row->userDisplayName = "Ann";
    for (bool joined : {true, false}) {
        // The same row object is changed and set again, so the cell has to rebuild its text even
        // when the pointer has not changed.
        row->isJoined = joined;
        cell->setViewModel(row);
        EXPECT_EQ(cell->label()->text(), joined ? "Ann joined chat." : "Ann left chat.");
    }
}

// Follows one photo row through loading, failure and arrival. The scripted answers take effect at
// once, with no pump() between answer and check.
TEST_F(ChatCellsTest, PreviewSpinsWhileLoadingAndAfterAFailureAndShowsOnArrival) {
    auto ref = std::make_shared<ScriptedImageRef>();
    auto row = chatMessageRow("p", ChatRoomMessageViewModel::kTypeIncoming, "Ann", "");
    row->previewImageRef = ref;
    cell->setViewModel(row);
    EXPECT_EQ(cell->imageState(), kChatImageStatePreviewLoading);
    EXPECT_TRUE(cell->activityView()->isAnimating());
    EXPECT_TRUE(cell->messageView()->isHidden());

    ref->fail();
    EXPECT_EQ(cell->imageState(), kChatImageStatePreviewFailed);
    // The spinner keeps turning after a failure, so on screen a failed preview looks like one
    // still loading; only imageState tells them apart.
    EXPECT_TRUE(cell->activityView()->isAnimating());
    EXPECT_FALSE(cell->activityView()->isHidden());
    EXPECT_FALSE(cell->cellImageView()->image());

    // A failure is not final for the row: after it is set again, the picture given next is shown.
    cell->setViewModel(row);
    const Image photo = Image::withColor(Color::greenColor(), Size(40, 40), 1);
    ref->give(photo);
    EXPECT_EQ(cell->imageState(), kChatImageStatePreviewShown);
    EXPECT_FALSE(cell->activityView()->isAnimating());
    EXPECT_TRUE(cell->activityView()->isHidden());
    EXPECT_TRUE(cell->cellImageView()->image()->isSameImage(photo));
}

// Cells are recycled while loads are under way. Without the guard tested here, a slow photo of
// Ann's could appear on Bob's text message.
TEST_F(ChatCellsTest, ReusedCellCancelsTheOldPreviewAndIgnoresItsLateAnswer) {
    auto oldRef = std::make_shared<ScriptedImageRef>();
    auto row = chatMessageRow("old", ChatRoomMessageViewModel::kTypeIncoming, "Ann", "");
    row->previewImageRef = oldRef;
    cell->setViewModel(row);

    cell->prepareForReuse();
    EXPECT_EQ(oldRef->cancels, 1);
    cell->setViewModel(chatMessageRow("new", ChatRoomMessageViewModel::kTypeIncoming, "Bob", "text"));
    // Both prepareForReuse and the next setViewModel cancel, so one reference may be cancelled
    // twice and has to put up with it.
    EXPECT_EQ(oldRef->cancels, 2);
    EXPECT_EQ(cell->imageState(), kChatImageStateNoImage);
    EXPECT_FALSE(cell->cellImageView()->superview());

    // The scripted reference still delivers after being cancelled, like a load that had already
    // finished. The cell has to drop the answer by itself.
    oldRef->give(Image::withColor(Color::greenColor(), Size(40, 40), 1));
    EXPECT_EQ(cell->imageState(), kChatImageStateNoImage);
    EXPECT_FALSE(cell->cellImageView()->image());
}

TEST_F(ChatCellsTest, SizingCellsLoadNoPictures) {
    auto preview = std::make_shared<ScriptedImageRef>();
    auto avatar = std::make_shared<ScriptedImageRef>();
    auto row = chatMessageRow("p", ChatRoomMessageViewModel::kTypeIncoming, "Ann", "");
    row->previewImageRef = preview;
    row->avatarImageRef = avatar;
    // Must come before setViewModel, which is where loading would start. A sizing cell needs only
    // the row's dimensions.
    cell->setIsForCalculateLayout(true);
    cell->setViewModel(row);
    EXPECT_EQ(preview->asked + avatar->asked, 0);
}

TEST_F(ChatCellsTest, ProgressOfNothingIsZeroAndTheFirstReportWidensTheView) {
    EXPECT_EQ(cell->progressView()->frame().size, Size(60, 60));
    // A total of zero would make the fraction 0/0, so it has to be caught and shown as 0. Even
    // this empty report widens the view from 60 to 90.
    cell->setProgress(0, 0);
    EXPECT_EQ(cell->progressView()->frame().size, Size(90, 60));
    EXPECT_EQ(cell->progressView()->progress(), 0.0);
    EXPECT_EQ(cell->progressView()->fileSize(), 0.0);

    // 300 of 1200 bytes is 0.25. The file size shown is the total, not the part already sent.
    cell->setProgress(300, 1200);
    EXPECT_EQ(cell->progressView()->progress(), 0.25);
    EXPECT_EQ(cell->progressView()->fileSize(), 1200.0);
}

TEST_F(ChatCellsTest, UploadProgressReachesOnlyTheCellStillShowingTheRow) {
    auto upload = chatUploadRow("local-1");
    // Bytes stored before the cell sees the row stand for an upload already under way: 100 of 400
    // has to show as 0.25 without a new report.
    upload->setLoadedBytes(100);
    upload->setTotalBytes(400);
    cell->setViewModel(upload);
    EXPECT_EQ(cell->imageState(), kChatImageStateUploading);
    EXPECT_FALSE(cell->progressView()->isHidden());
    EXPECT_TRUE(cell->progressView()->uploading());
    EXPECT_TRUE(cell->cellImageView()->image()->isSameImage(*upload->outgoingImage()));

    pump();  // the stored progress shows from the main queue
    EXPECT_EQ(cell->progressView()->progress(), 0.25);

    // Unlike the stored progress, a live report reaches the cell directly, with no pump().
    upload->reportProgress(200, 400);
    EXPECT_EQ(cell->progressView()->progress(), 0.5);
    EXPECT_EQ(upload->loadedBytes(), 200);

    // Completion arrives through the block with the picture's address, and the cell changes over
    // on the main queue. It also clears the row's byte count.
    upload->uploadCompletedBlock()(std::string("https://img.example/1.jpg"));
    pump();
    EXPECT_EQ(cell->imageState(), kChatImageStateUploaded);
    EXPECT_TRUE(cell->progressView()->isHidden());
    EXPECT_FALSE(cell->progressView()->uploading());
    EXPECT_EQ(upload->loadedBytes(), std::nullopt);

    // Re-used for another upload: the first row's reports no longer reach the cell.
    auto other = chatUploadRow("local-2");
    cell->setViewModel(other);
    pump();
    upload->reportProgress(399, 400);
    pump();
    EXPECT_EQ(cell->imageState(), kChatImageStateUploading);
    // The first row's late report would read 399/400, nearly full. The second row has no bytes
    // yet, so anything but 0 means the reports got mixed up.
    EXPECT_EQ(cell->progressView()->progress(), 0.0);

    // With a URL set, the row goes straight to the uploaded state, with no progress phase in
    // between.
    upload->imageURL = "https://img.example/2.jpg";
    cell->setViewModel(upload);
    EXPECT_EQ(cell->imageState(), kChatImageStateUploaded);
}

TEST(ChatTextLinksTest, AddressesAreFoundWithoutTrailingPunctuation) {
    const struct {
        std::string text;
        std::vector<ChatTextLink> links;
    } cases[] = {
        {"see https://kite.example/a?b=1.", {{{4, 26}, "https://kite.example/a?b=1"}}},
        {"(www.wind.example) and HTTP://x.example", {{{1, 16}, "https://www.wind.example"}, {{23, 16}, "HTTP://x.example"}}},
        {"no link: mailto:me@example.com javascript:alert(1) http:// www.", {}},
        // UTF-16 positions after a character outside the basic plane.
        {"\U0001F30A https://s.example", {{{3, 17}, "https://s.example"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatRoomMessageCell::detectLinks(c.text), c.links) << c.text;
}

TEST_F(ChatCellsTest, TappingALinkOpensItThroughTheSystemOpener) {
    std::vector<std::string> opened;
    // Records the address instead of leaving the test, and returns true to report it as opened.
    Application::shared().setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    cell->setViewModel(chatMessageRow("u", ChatRoomMessageViewModel::kTypeIncoming, "Ann", "https://kite.example forecast"));
    cell->setFrame(Rect(0, 0, 320, cell->sizeThatFits(Size(320, 0)).height));
    // The tap is matched against laid-out text, so the cell needs its frame and a layout pass
    // before any point is tried.
    cell->layoutIfNeeded();
    const double lineMiddle = 10;
    EXPECT_TRUE(cell->openLinkAtPoint(Point(20, lineMiddle)));
    // This point is on the same line but at the far right, beyond the link, so the tap is declined
    // and nothing more is opened.
    EXPECT_FALSE(cell->openLinkAtPoint(Point(cell->messageView()->bounds().size.width - 2, lineMiddle)));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://kite.example"}));
    // The opener refers to a local vector, so it has to be removed before the test returns.
    Application::shared().setURLOpener(nullptr);
}

TEST(ChatLongTextTest, TheShownStartEndsAtABlankOfItsLastTenthAndNeverInsideACharacter) {
    const struct {
        std::string text;
        std::size_t characters;
        // A byte offset, while the limit above counts characters. With a limit of 10, "aaaa bbbb
        // cccc" is cut after the second blank; the last tenth is that one character, so the end
        // moves back to 9. With 20, the last two characters are both "c" and the cut stays at 20.
        std::size_t end;
    } cases[] = {
        {"short", 10, 5},
        {"aaaa bbbb cccc", 10, 9},         // back to the blank, which is not shown
        {"aaaa bbbb cccccccccccc", 20, 20},  // no blank in the last tenth: the word is cut
        {"abc   \n ", 3, 8},                // only blanks follow: all of it
        {"\u00E9\u00E9\u00E9x", 2, 4},       // two characters of two bytes each
        {"\U0001F30A\U0001F30Ax", 1, 4},
        {"abc", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatRoomMessageCell::shownTextEnd(c.text, c.characters), c.end) << c.text;
}

// A 10,000-character message shows 4,000 at a time: its start, "…" and the "show more" link,
// whose tap asks the owner for more; the whole text once the row shows enough.
TEST_F(ChatCellsTest, ALongTextShowsItsStartWithShowMoreAndOpensAPartAtATime) {
    // The sentence is 20 bytes long, so the loop stops at exactly 10,000 and a blank falls on each
    // multiple of 20. The cut at 4000 therefore steps back one to 3999, and the one at 8000 to
    // 7999.
    std::string text;
    while (text.size() < 10'000) text += "Kites over the bay. ";
    auto row = chatMessageRow("long", ChatRoomMessageViewModel::kTypeIncoming, "Ann", text);
    std::vector<std::string> asked;
    cell->setShowMoreTapBlock([&](const auto& r) { asked.push_back(r->eventID); });
    const std::string more = YQLocalizedString::stringForKey(kChatShowMoreKey);
    // Getting the key back would mean the text has no translation, and the expected strings below
    // would then match a raw key.
    ASSERT_NE(more, kChatShowMoreKey);
    const struct {
        std::size_t shown;
        std::string expected;
    } cases[] = {
        {4000, text.substr(0, 3999) + "\u2026\n" + more},
        {8000, text.substr(0, 7999) + "\u2026\n" + more},
        {12000, text},
    };
    double previousHeight = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        row->shownTextLength = c.shown;
        cell->setViewModel(row);
        EXPECT_EQ(cell->messageView()->attributedText().string(), c.expected);
        EXPECT_EQ(cell->showMoreRange().has_value(), c.shown < text.size());
        const double height = cell->sizeThatFits(Size(320, 0)).height;
        EXPECT_GT(height, previousHeight);
        previousHeight = height;
    }

    // The loop ended with the whole text shown, which has no link, so the row goes back to its
    // first part.
    row->shownTextLength = 4000;
    cell->setViewModel(row);
    cell->setFrame(Rect(0, 0, 320, cell->sizeThatFits(Size(320, 0)).height));
    cell->layoutIfNeeded();
    const Size body = cell->messageView()->bounds().size;
    EXPECT_FALSE(cell->openLinkAtPoint(Point(1, 1)));
    // "Show more" stands alone on the last line, so this point near the bottom right hits it,
    // while the one at the top left is plain message text.
    EXPECT_TRUE(cell->openLinkAtPoint(Point(body.width - 1, body.height - 4)));
    EXPECT_EQ(asked, (std::vector<std::string>{"long"}));
}

TEST_F(ChatCellsTest, LongPressOffersReportAbuseWhichReportsTheRowOnce) {
    auto row = chatMessageRow("a", ChatRoomMessageViewModel::kTypeIncoming, "Ann", "rude");
    cell->setViewModel(row);
    std::vector<std::shared_ptr<ChatRoomMessageViewModel>> reported;
    cell->setAbuseTapBlock([&](const auto& r) { reported.push_back(r); });

    // Starting a touch is enough to put the cell's item into the shared menu; the menu itself is
    // opened further down.
    cell->touchesBegan({}, nullptr);
    const std::string title = YQLocalizedString::stringForKey("chat_report_abuse");
    EXPECT_NE(title, "chat_report_abuse");
    EXPECT_EQ(EditMenu::shared().menuItems(), (std::vector<EditMenuItem>{{title, "abuse:"}}));
    // The cell does not answer for copying. That comes from the table, the second target, so the
    // menu shows two items only when both targets are passed.
    EXPECT_FALSE(cell->canPerformAction(EditMenuAction::Copy));

    // The table adds its copy action to the same menu.
    int copies = 0;
    auto table = EditMenuActions::make([](std::string_view a) { return a == EditMenuAction::Copy; },
                                       [&](std::string_view) { ++copies; });
    ASSERT_TRUE(EditMenu::shared().showMenu(*cell, cell->bounds(), {cell, table}));
    EXPECT_EQ(EditMenu::shared().visibleItems().size(), 2u);
    EXPECT_TRUE(EditMenu::shared().perform("abuse:"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front(), row);
    // Each action goes to the target that accepts it: choosing the report must not set off the
    // table's copy as well.
    EXPECT_EQ(copies, 0);
}

TEST_F(ChatCellsTest, TapsReachTheDelegateAndThePhotoTapIsPosted) {
    struct Recorder : ChatRoomCellDelegate {
        std::vector<std::string> events;
        void chatRoomCellDidRequestAbuse(const std::shared_ptr<ChatRoomMessageViewModel>& r) override {
            events.push_back("abuse " + r->eventID);
        }
        void chatRoomCellDidTapAuthor(const std::shared_ptr<ChatRoomMessageViewModel>& r) override {
            events.push_back("author " + r->eventID);
        }
        void chatRoomCellDidTapShowMore(const std::shared_ptr<ChatRoomMessageViewModel>& r) override {
            events.push_back("more " + r->eventID);
        }
    };
    // All three callbacks write to one list, so the final comparison checks the order and the
    // number of calls as well as the row passed along.
    auto recorder = std::make_shared<Recorder>();
    bindChatRoomCellDelegate(*cell, recorder);
    cell->setViewModel(chatMessageRow("t", ChatRoomMessageViewModel::kTypeIncoming, "Ann", "hi"));
    cell->didPressOnAuthor();
    cell->abuse();
    cell->showMore();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"author t", "abuse t", "more t"}));

    const void* posted = nullptr;
    // Only the address of this variable matters: it identifies the observer and has to be the same
    // on removal. Removal comes before the test ends because the block writes to a local.
    int token = 0;
    NotificationCenter::defaultCenter().addObserver(&token, kChatRoomCellImageSelectedNotification,
                                                    [&](const Notification& n) { posted = n.sender; });
    cell->imageSelected();
    NotificationCenter::defaultCenter().removeObserver(&token);
    EXPECT_EQ(posted, cell.get());
}

// Both sides, a photo, an upload, avatars and a notice, drawn for people to look at.
TEST_F(ChatCellsTest, DrawsAConversation) {
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 560));
    window->setBackgroundColor(Color::fromHex(0xE9EEF2));
    window->makeKeyAndVisible();

    auto photo = chatMessageRow("3", ChatRoomMessageViewModel::kTypeIncoming, "Bob Marley", "");
    photo->previewImageRef = std::make_shared<KLVImageRefImage>(Image::withColor(Color::fromHex(0x2E8B57), Size(200, 120), 1));
    // The stated size has the same 5:3 shape as the 200x120 picture, so it fills the photo area
    // undistorted.
    photo->imageWidth = 2000;
    photo->imageHeight = 1200;
    auto joined = std::make_shared<ChatRoomUserEntranceStatusViewModel>();
    joined->userDisplayName = "Cy";
    joined->isJoined = true;
    auto upload = chatUploadRow("5");
    upload->setLoadedBytes(300'000);
    upload->setTotalBytes(1'200'000);
    const ChatViewModels rows = {
        chatMessageRow("1", ChatRoomMessageViewModel::kTypeIncoming, "Ann Lee", "Wind is picking up at the north beach!", 7200),
        chatMessageRow("2", ChatRoomMessageViewModel::kTypeOutgoing, "Me", "On my way, 12 m kite ready.", 3600),
        photo, joined, upload,
    };
    ChatRoomCellSizer sizer;
    double y = 0;
    std::vector<std::shared_ptr<ChatRoomCell>> cells;
    // Stacks the cells as a table would, each at the height the sizer gives, so a wrong height
    // shows up in the picture as an overlap or a gap.
    for (const auto& row : rows) {
        auto shown = makeChatRoomCellForRow(*row);
        shown->setViewModel(row);
        const double height = sizer.heightForRow(row, 320);
        shown->setFrame(Rect(0, y, 320, height));
        y += height;
        window->addSubview(shown);
        cells.push_back(shown);
    }
    window->layoutIfNeeded();
    // The upload's stored progress comes from the main queue, so it has to run before drawing.
    // Moving the clock by 0.3 seconds lets timed work fall due for the second pass.
    pump();
    clock.advance(0.3);
    pump();
    // Rows below 560 would lie outside the window and be missing from the picture. Beyond this,
    // only the saving is checked, not the pixels.
    EXPECT_LE(y, 560);
    EXPECT_TRUE(testing::saveScreen("chat_cells.png", window->renderImage(2).pngData()));
}

}  // namespace
}  // namespace kelvra

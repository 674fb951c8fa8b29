// The chat room's small views: the author avatar (initials by grapheme, name colour, a picture that
// covers them once loaded), the nickname prompt and the two-line title with its typing lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/chat/room/views/chat_avatar_view.h"
#include "app/chat/room/views/chat_nickname_input_view.h"
#include "app/chat/room/views/chat_title_view.h"
#include "app/forecast/color_utils.h"
#include "chat_views_test_support.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using testing::ScriptedImageRef;

// Each case goes through the static function alone, without a view. Blanks at the ends or in a row
// yield no empty words, the letters are upper-cased, and a fifth word is dropped: "one two three
// four five" gives OTTF.
TEST(ChatAvatarInitialsTest, FirstGraphemeOfUpToFourBlankSeparatedWords) {
    const struct {
        std::string nickname;
        std::string initials;
    } cases[] = {
        {"ann bee cat dog", "ABCD"},
        {"ann  bee", "AB"},
        {"one two three four five", "OTTF"},
        {"  kite   surfer  ", "KS"},
        {"", ""},
        // A base letter with a combining accent, and a flag of two regional indicators: whole.
        {"e\u0301mile zoe", "E\u0301Z"},
        {"\U0001F1EB\U0001F1F7 wind", "\U0001F1EB\U0001F1F7W"},
        {"\u00F1andu", "\u00D1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatAvatarView::shortNickByNickname(c.nickname), c.initials) << '"' << c.nickname << '"';
    }
}

// Two scripted references let a test decide when, and in which order, the pictures arrive. The
// picture is a plain red square, enough to be recognised by isSameImage.
class ChatAvatarViewTest : public ::testing::Test {
protected:
    std::shared_ptr<ChatAvatarView> avatar = View::create<ChatAvatarView>();
    std::shared_ptr<ScriptedImageRef> first = std::make_shared<ScriptedImageRef>();
    std::shared_ptr<ScriptedImageRef> second = std::make_shared<ScriptedImageRef>();
    Image picture = Image::withColor(Color::redColor(), Size(30, 30), 1);
};

TEST_F(ChatAvatarViewTest, InitialsOnTheNameColourStayWhenThePictureFails) {
    avatar->setNickname("Ann Lee");
    avatar->setAvatarRef(first);
    first->fail();
    EXPECT_EQ(avatar->nickLabel()->text(), "AL");
    // The colour comes from the full nickname, not from the initials, so "Ann Lee" and "Amy Low"
    // are looked up separately although both show AL.
    EXPECT_EQ(avatar->backgroundColor(), colorByString(std::string("Ann Lee")));
    EXPECT_TRUE(avatar->imageView()->isHidden());

    avatar->setFrame(Rect(0, 0, 30, 30));
    // Forces the layout now, so that the corner radius can be read for the new frame: half of the
    // 30-point side is 15, which makes a circle.
    avatar->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(avatar->layer().cornerRadius(), 15);
}

TEST_F(ChatAvatarViewTest, APictureCoversTheInitialsAndALateOneFromAnOldReferenceIsIgnored) {
    avatar->setNickname("Ann");
    avatar->setAvatarRef(first);
    avatar->setAvatarRef(second);
    // Setting the second reference cancels the first exactly once.
    EXPECT_EQ(first->cancels, 1);
    // The scripted reference still holds its success block after a cancel, so this answer does
    // reach the view's block. The view itself has to notice that the reference is no longer
    // current.
    first->give(picture);
    EXPECT_TRUE(avatar->imageView()->isHidden());

    second->give(picture);
    EXPECT_FALSE(avatar->imageView()->isHidden());
    EXPECT_TRUE(avatar->imageView()->image()->isSameImage(picture));

    // A new name cancels the current picture's loading.
    avatar->setNickname("Bob");
    // The cancel is sent even though the second picture has already been delivered.
    EXPECT_EQ(second->cancels, 1);
}

TEST(ChatTitleViewTest, TypingLinesReplaceTheUsersLineWhileSomeoneTypes) {
    auto title = View::create<ChatTitleView>();
    // Before any title is set the second line holds a single blank, not an empty string.
    EXPECT_EQ(title->secondLineText(), " ");
    title->setSecondLineTitle("12 users, 3 online");
    // The steps run in order on one view. One name is shown as it is, several become a count, and
    // the empty list brings back the users line set before, which typing must not overwrite.
    const struct {
        std::vector<std::string> typing;
        std::string line;
    } steps[] = {
        {{"Ann"}, "Ann is typing.."},
        {{"Ann", "Bob", "Cy"}, "3 users are typing.."},
        {{}, "12 users, 3 online"},
    };
    for (const auto& step : steps) {
        title->setTypingUsers(step.typing);
        EXPECT_EQ(title->secondLineText(), step.line);
    }
}

TEST(ChatTitleViewTest, FittingSizeCountsTheWiderLineButOnlyTheFirstLinesHeight) {
    auto title = View::create<ChatTitleView>();
    title->setFirstLineText("Spot");
    title->setSecondLineTitle("a much longer second line than the first");
    const Size unbounded(1e6, 1e6);
    const Size first = title->firstLineLabel().sizeThatFits(unbounded);
    const Size second = title->secondLineLabel().sizeThatFits(unbounded);
    // Guards the test's own premise: if the second line were not the wider one, the width check
    // below could not show which line decides.
    ASSERT_GT(second.width, first.width);

    const Size fitting = title->sizeThatFits(Size(320, 44));
    EXPECT_DOUBLE_EQ(fitting.width, second.width);
    // The second line's height is deliberately absent from this sum. The spacing is read from the
    // view, while 4 and 8 are fixed amounts that must change together with the view.
    EXPECT_DOUBLE_EQ(fitting.height, first.height + title->interlineSpacing() + 4 + 8);
}

class ChatNicknameInputViewTest : public ::testing::Test {
protected:
    // The member initialisers have already run, so the window and the prompt exist here. Both
    // blocks write to the same list, which keeps the order of the calls.
    ChatNicknameInputViewTest() {
        window->makeKeyAndVisible();
        prompt->setCompletionBlock([this](const std::string& text) { events.push_back("name " + text); });
        prompt->setCancelBlock([this] { events.push_back("cancel"); });
    }

    testing::ScopedVirtualClock clock{1'700'000'000.0};
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    // Created with the window, so it has to be declared after it.
    std::shared_ptr<ChatNicknameInputView> prompt =
        YQModalPromptView::createWithWindow<ChatNicknameInputView>(window);
    std::vector<std::string> events;
};

TEST_F(ChatNicknameInputViewTest, AsksForTheNicknameAndReportsTextOrCancel) {
    auto form = prompt->promptView();
    EXPECT_EQ(prompt->contentView(), form);
    EXPECT_EQ(form->title(), "Nickname");
    EXPECT_EQ(form->header(), "You should enter you nickname. This name will be visible for chat participants.");
    EXPECT_EQ(form->placeholder(), "Your nickname");

    prompt->show();
    form->nameTextField()->insertText("  Kite Ann ");
    // Both buttons are pressed on the same form: OK does not disconnect it, and the cancel that
    // follows is still reported.
    form->p_okButtonDidPressed();
    form->p_cancelButtonDidPressed();
    // The text goes over as typed: trimming is the screen's work.
    EXPECT_EQ(events, (std::vector<std::string>{"name   Kite Ann ", "cancel"}));
    pump();
}

TEST_F(ChatNicknameInputViewTest, TheFormDoesNotKeepThePromptAlive) {
    auto form = prompt->promptView();
    std::weak_ptr<ChatNicknameInputView> weakPrompt = prompt;
    // The prompt was never shown, so the fixture holds the reference under test. If the form held
    // the prompt strongly, the weak pointer would not expire while `form` lives.
    prompt.reset();
    EXPECT_TRUE(weakPrompt.expired());
    // The form outlives its prompt here, and a press must then find no owner and do nothing.
    form->p_cancelButtonDidPressed();
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace kelvra

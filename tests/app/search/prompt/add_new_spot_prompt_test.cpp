// The add-new-spot prompt: the add-new-spot texts on the name form, the name handed over only for
// a non-empty field, cancel, and its picture for the documentation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/categories/localized_string.h"
#include "app/search/klv_add_new_spot_prompt_view.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screens.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Drives the prompt in a real window and records what its two callbacks deliver. The fixture sets
// the callbacks before it shows the prompt, then lets the appearance run out on a virtual clock.
// Tests type into the field, press Return or call the button handlers, and read the order of
// outcomes from one list of events.
class AddNewSpotPromptTest : public ::testing::Test {
protected:
    AddNewSpotPromptTest() {
        window->makeKeyAndVisible();
        prompt->setContentInset(EdgeInsets(72, 30, 50, 30));
        prompt->setCompletionBlock([this](const std::string& name) { events.push_back("name " + name); });
        prompt->setCancelBlock([this] { events.push_back("cancel"); });
        prompt->show();
        settle(0.6);
    }
    void settle(double seconds) {
        // Thirty small steps, 0.02 s each for settle(0.6), with a pump after each so that work
        // falling due on the way runs in turn.
        for (int i = 0; i < 30; ++i) {
            clock.advance(seconds / 30);
            pump();
        }
    }
    TextField& field() { return *prompt->promptView()->nameTextField(); }

    // Declared first, so the virtual time is in force before the window and the prompt are built,
    // and outlasts them.
    testing::ScopedVirtualClock clock{1'700'000'000.0};
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<KLVAddNewSpotPromptView> prompt = YQModalPromptView::createWithWindow<KLVAddNewSpotPromptView>(window);
    std::vector<std::string> events;
};

TEST_F(AddNewSpotPromptTest, TheFormCarriesTheAddNewSpotTexts) {
    auto form = prompt->promptView();
    EXPECT_EQ(form->title(), YQLocalizedString::stringForKey("add_new_spot_title"));
    EXPECT_EQ(form->header(), YQLocalizedString::stringForKey("add_new_spot_header"));
    EXPECT_EQ(form->placeholder(), YQLocalizedString::stringForKey("add_new_spot_name"));
    EXPECT_EQ(prompt->contentView(), form);
}

TEST_F(AddNewSpotPromptTest, ReturnHandsOverOnlyANonEmptyName) {
    (void)field().handleKeyPress(KeyPress::press(Key::Return));
    field().insertText("R");
    // Typing and deleting leaves a field that was edited but is empty, which must count like an
    // untouched one.
    field().deleteBackward();
    EXPECT_FALSE(prompt->promptView()->okButtonEnabled());
    // Called directly, past the disabled button: the handler itself must hand over nothing.
    prompt->promptView()->p_okButtonDidPressed();
    EXPECT_TRUE(events.empty());

    field().insertText("Secret Reef");
    EXPECT_TRUE(prompt->promptView()->okButtonEnabled());
    (void)testing::saveScreen("add_spot_prompt.png", window->renderImage(2).pngData());
    (void)field().handleKeyPress(KeyPress::press(Key::Return));
    prompt->promptView()->p_cancelButtonDidPressed();
    EXPECT_EQ(events, (std::vector<std::string>{"name Secret Reef", "cancel"}));
}

}  // namespace
}  // namespace kelvra

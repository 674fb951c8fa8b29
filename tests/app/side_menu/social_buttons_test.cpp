// The bar of social buttons: even spacing between the margins (54.5 points at the phone's menu
// width, none when too narrow), its height, rebuilding only for a new colour, and the handler that
// falls back to the web page when the network's application link cannot be opened.
#include "app/side_menu/klv_menu_social_buttons_view.h"
#include "platform/ui/application.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

// Checks the bar of three buttons on its own, without a menu or a window, and then the handler
// behind it. laidOut() gives each width a new bar, so no case inherits the layout of another. A
// press travels from the button to the bar's delegate as a tag, and the handler turns the tag into
// a pair of links. The tag is also the button's position, which lets the tests use it as an index.
std::vector<Rect> laidOut(double width) {
    auto bar = View::create<KLVMenuSocialButtonsView>();
    bar->setFrame(Rect(0, 0, width, 56));
    bar->layoutIfNeeded();
    std::vector<Rect> frames;
    for (const auto& b : bar->buttons()) frames.push_back(b->frame());
    return frames;
}

TEST(SocialButtonsView, SpreadsThreeButtonsBetweenTheMargins) {
    auto bar = View::create<KLVMenuSocialButtonsView>();
    EXPECT_EQ(bar->sizeThatFits(Size(325, 1e9)), Size(325, 56));
    ASSERT_EQ(bar->buttons().size(), 3u);
    for (long i = 0; i < 3; ++i) EXPECT_EQ(bar->buttons()[static_cast<std::size_t>(i)]->tag(), i);

    // The third button at width 325 starts at 24 + 2 * 110.5 = 245 and ends at 301, which leaves
    // the right margin of 24. At 216 the margins and buttons use up everything: 48 + 168.
    struct Case {
        double width;
        std::vector<double> xs;
    } cases[] = {
        {325, {24, 24 + 56 + 54.5, 24 + 2 * (56 + 54.5)}},  // gap (325 - 48 - 168) / 2
        {216, {24, 80, 136}},                              // exactly no gap
        {150, {24, 80, 136}},                              // too narrow: no gap, overflows right
    };
    for (const auto& c : cases) {
        auto frames = laidOut(c.width);
        ASSERT_EQ(frames.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(frames[i].origin.x, c.xs[i]) << c.width << " #" << i;
            EXPECT_EQ(frames[i].size, Size(56, 56));
            EXPECT_DOUBLE_EQ(frames[i].origin.y, 0);
        }
    }
    // This bar has not been laid out yet, so its insets are still zero. Layout sets 16 on each
    // side, which leaves 56 - 32 = 24 points for the icon.
    EXPECT_EQ(bar->buttons()[0]->imageEdgeInsets(), (EdgeInsets{0, 0, 0, 0}));
    bar->setFrame(Rect(0, 0, 325, 56));
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->buttons()[0]->imageEdgeInsets(), (EdgeInsets{16, 16, 16, 16}));
}

TEST(SocialButtonsView, OnlyANewColourRebuildsTheButtons) {
    auto bar = View::create<KLVMenuSocialButtonsView>();
    const auto first = bar->buttons();
    // Setting the colour it already has must keep the same button objects, which the pointer
    // comparison shows.
    bar->setIconsColor(bar->iconsColor());
    EXPECT_EQ(bar->buttons(), first);
    bar->setIconsColor(Color::fromHex(0x123456));
    ASSERT_EQ(bar->buttons().size(), 3u);
    EXPECT_NE(bar->buttons()[0], first[0]);
    // The old buttons leave the bar. They can still be examined because the copied vector keeps
    // them alive.
    EXPECT_FALSE(first[0]->superview());
    EXPECT_EQ(bar->buttons()[0]->imageView().tintColor(), Color::fromHex(0x123456));
}

class Recording : public KLVMenuSocialButtonsViewDelegate {
public:
    void socialButtonsViewDidPressOnSocialButton(KLVMenuSocialButtonsView&, unsigned long tag) override {
        tags.push_back(tag);
    }
    std::vector<unsigned long> tags;
};

TEST(SocialButtonsHandler, PressesOpenTheWebPageWhenTheAppLinkCannotBeOpened) {
    auto bar = View::create<KLVMenuSocialButtonsView>();
    auto recording = std::make_shared<Recording>();
    bar->delegate = recording;
    // The third button must report tag 2.
    bar->buttons()[2]->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(recording->tags, (std::vector<unsigned long>{2}));

    std::vector<std::string> opened;
    Application::shared().setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto handler = std::make_shared<KLVMenuSocialButtonsHandler>();
    bar->delegate = handler;
    for (auto& b : bar->buttons()) b->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    handler->socialButtonsViewDidPressOnSocialButton(*bar, 3);  // no such network
    Application::shared().setURLOpener(nullptr);

    // Three presses give three addresses; the unknown tag 3 adds none. Each address is the web
    // one, so the application links never reached the opener.
    ASSERT_EQ(opened.size(), 3u);
    for (unsigned long tag = 0; tag < 3; ++tag) {
        auto links = KLVMenuSocialButtonsHandler::linksForTag(tag);
        ASSERT_TRUE(links);
        EXPECT_EQ(opened[tag], links->web);
        EXPECT_EQ(links->web.rfind("https://", 0), 0u);
    }
    // A search backwards from position 0 can match only at the start, so each of these is a test
    // for a prefix.
    EXPECT_EQ(KLVMenuSocialButtonsHandler::linksForTag(0)->app.rfind("fb://profile/", 0), 0u);
    EXPECT_EQ(KLVMenuSocialButtonsHandler::linksForTag(1)->app.rfind("instagram://user?username=", 0), 0u);
    EXPECT_EQ(KLVMenuSocialButtonsHandler::linksForTag(2)->app.rfind("twitter://user?screen_name=", 0), 0u);
    // Text that is no address is refused with false.
    EXPECT_FALSE(KLVMenuSocialButtonsHandler::p_openURString("not a url"));
}

}  // namespace
}  // namespace kelvra

// The release notes' views: the entry point shows nothing, the actions view in each state (what it
// shows, what it removes for good, the tap), the hint of the like state, and the notes view's
// geometry.

#include <limits>
#include <string>

#include "../../form/form_fixture.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/onboarding/release_notes/klv_release_notes.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

// Builds the expected text from the same localized strings as the view, so the tests do not depend
// on the language they run in.
std::string upper(const char* key) { return text::uppercase(localizedString(key)); }

// A label may carry its text in either form; the attributed one is taken first when it is set.
std::string labelText(const Label& label) {
    const auto& text = label.attributedText();
    return text ? text->string() : label.text();
}

class ReleaseNotesTest : public formtest::FormFixture {
protected:
    // The state is set before measuring, because it decides which parts remain and so how high the
    // view is. The view gets the full 375 points of width and exactly its fitting height.
    std::shared_ptr<ReleaseNotesActionsView> actions(std::uint32_t state, std::function<void()> tap = {}) {
        auto view = View::create<ReleaseNotesActionsView>();
        view->configureForState(state, std::move(tap));
        view->setFrame(Rect(0, 100, 375, view->sizeThatFits(Size(375, 0)).height));
        window->addSubview(view);
        window->layoutIfNeeded();
        return view;
    }
};

TEST_F(ReleaseNotesTest, TheEntryPointShowsNothing) {
    auto home = std::make_shared<ViewController>();
    window->setRootViewController(home);
    window->layoutIfNeeded();
    // Counted after the first layout, so views that layout itself adds are not taken for release
    // notes.
    const auto before = home->view()->subviews().size();
    // Repeated calls and a null controller are both accepted, and the pump afterwards gives a
    // postponed presentation the chance to show up.
    for (int i = 0; i < 3; ++i) ReleaseNotesViewController::showFromViewControllerIfNeeded(home.get());
    ReleaseNotesViewController::showFromViewControllerIfNeeded(nullptr);
    pump();
    EXPECT_EQ(home->presentedViewController(), nullptr);
    EXPECT_EQ(home->view()->subviews().size(), before);
}

// The container column decides two things at once. State 3 is given a tap block like the others,
// but has no button to run it and so keeps none.
TEST_F(ReleaseNotesTest, EachStateShowsItsTitleAndButton) {
    struct Case {
        std::uint32_t state;
        std::string title, buttonTitle;
        bool logo, container;
    };
    const Case cases[] = {
        {1, "", upper("release_notes_like_it"), true, true},
        {2, upper("release_notes_thank_you"), upper("release_notes_rate_version"), true, true},
        {3, upper("release_notes_thank_you"), "", false, false},
    };
    for (const auto& c : cases) {
        auto view = actions(c.state, [] {});
        EXPECT_EQ(view->state(), c.state);
        EXPECT_EQ(labelText(*view->titleLabel()), c.title) << c.state;
        EXPECT_EQ(view->buttonAndHintContainerView()->superview() == view.get(), c.container) << c.state;
        EXPECT_EQ(view->buttonLogo().has_value(), c.logo) << c.state;
        EXPECT_EQ(static_cast<bool>(view->tapBlock()), c.container) << c.state;
        if (c.container) {
            EXPECT_EQ(labelText(*view->buttonTitleLabel()), c.buttonTitle);
            // The button covers the whole of its view, so a tap anywhere on the drawn button
            // counts.
            EXPECT_EQ(view->button()->frame(), view->buttonView()->bounds());
            EXPECT_EQ(view->buttonView()->frame().size.height, 40);
        }
        // A hint label that was never made and one that is made but not in the view both count as
        // no hint.
        EXPECT_TRUE(!view->hintLabel() || !view->hintLabel()->superview()) << "no state sets a hint";
    }
}

// The like state has an empty title, so the 4 points below the title and the 4 above the button
// fall away; otherwise 8 points of blank space would stay on top.
TEST_F(ReleaseNotesTest, TheLikeStateHasNoTitleMargins) {
    auto like = actions(1);
    EXPECT_EQ(like->titleLabel()->yoga().marginBottom(), 0);
    EXPECT_EQ(like->buttonAndHintContainerView()->yoga().marginTop(), 0);
    // Leaves half a point for rounding in the layout of an empty label.
    EXPECT_LE(like->titleLabel()->frame().size.height, 0.5);
    EXPECT_LT(like->buttonView()->frame().size.width, 375) << "the like button keeps to its content";

    auto rate = actions(2);
    EXPECT_EQ(rate->titleLabel()->yoga().marginBottom(), 4);
    EXPECT_EQ(rate->buttonAndHintContainerView()->yoga().marginTop(), 4);
    EXPECT_EQ(rate->buttonView()->frame().size.width, 375);
}

// Configuring a view again cannot bring back what an earlier state took out: after state 3, state
// 1 has no button container. A view meant to show another state has to be made anew.
TEST_F(ReleaseNotesTest, RemovedPartsStayRemovedAndOtherStatesChangeNothing) {
    auto view = actions(3);
    view->configureForState(1, [] {});
    EXPECT_EQ(view->buttonAndHintContainerView()->superview(), nullptr);

    view = actions(2, [] {});
    const std::string title = labelText(*view->titleLabel());
    // State 9 is none of the known ones. Its number is stored, but the title stays, and so does
    // the tap block although an empty one is passed.
    view->configureForState(9, {});
    EXPECT_EQ(view->state(), 9u);
    EXPECT_EQ(labelText(*view->titleLabel()), title);
    EXPECT_TRUE(view->tapBlock());
}

// The state set earlier decides whether a hint is shown: the same call with a hint text makes a
// label in state 1 and none in state 2.
TEST_F(ReleaseNotesTest, AHintShowsBesideTheLikeButtonOnly) {
    auto like = actions(1);
    like->configureWithTitle(std::nullopt, "LIKE", std::nullopt, "Tap if you like it", {});
    ASSERT_TRUE(like->hintLabel());
    // The hint sits in the button's container, so it goes when the container is removed.
    EXPECT_EQ(like->hintLabel()->superview(), like->buttonAndHintContainerView().get());
    EXPECT_EQ(labelText(*like->hintLabel()), "Tap if you like it");
    EXPECT_EQ(like->buttonLogoImageView()->superview(), nullptr) << "no logo: its view goes";

    auto rate = actions(2);
    rate->configureWithTitle("T", "RATE", std::nullopt, "ignored", {});
    EXPECT_EQ(rate->hintLabel(), nullptr);
}

// The tap block runs at once, without waiting for the pulse. One frame later the view is drawn
// smaller than its size, and after a further 0.4 s it is back at exactly 1.
TEST_F(ReleaseNotesTest, TheButtonPulsesTheViewAndRunsTheTapBlock) {
    int taps = 0;
    auto view = actions(1, [&] { ++taps; });
    view->button()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1);
    step(1.0 / 60);
    EXPECT_LT(view->presentationTransform().a, 1);
    step(0.4);
    EXPECT_EQ(view->presentationTransform().a, 1);
}

// With 20 points on each side, a width of 375 leaves 335 for the picture and the text. The height
// is the picture, 20 points, the text and 20 more, hence text + h + 40.
TEST_F(ReleaseNotesTest, TheNotesViewFitsItsPictureAndText) {
    auto notes = View::create<ReleaseNotesView>();
    const double h = notes->imageHeightForWidth(335);
    ASSERT_GT(h, 0);
    // The picture's height is a whole number of points, rounded up.
    EXPECT_EQ(h, std::ceil(h));
    // The height is left without a limit, so the text wraps to as many lines as it needs.
    const double text = notes->textLabel()->sizeThatFits(Size(335, std::numeric_limits<double>::max())).height;
    EXPECT_GT(text, 0);
    const Size size = notes->sizeThatFits(Size(375, 0));
    EXPECT_EQ(size, Size(375, text + h + 40));

    notes->setFrame(Rect(Point(), size));
    window->addSubview(notes);
    window->layoutIfNeeded();
    EXPECT_EQ(notes->imagesCell()->frame(), Rect(20, 0, 335, h));
    EXPECT_EQ(notes->textLabel()->frame().origin, Point(20, h + 20));
    // The cell's item height must follow the measured one, or the picture would not fill its
    // frame.
    EXPECT_EQ(notes->imagesCell()->style()->itemHeight, h);
}

}  // namespace
}  // namespace kelvra

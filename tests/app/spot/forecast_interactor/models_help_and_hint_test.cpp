/*
 * Checks the web request for the models help page and the animation that hints at a button. The
 * request cases compare the address and headers built from plain inputs. The hint tests run on a
 * virtual clock: they start the animation, advance the time by hand and read either the button's
 * transform on the way or the number of completed runs kept in the user defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/spot/forecast/klv_button_hint_animator.h"
#include "app/spot/forecast/klv_models_helper_view_controller.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/button.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra::testing {
namespace {

std::string header(const WebRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers)
        if (key == name) return value;
    // Tells a missing header from one sent with an empty value; the cases with an empty identifier
    // expect the header to be present and empty.
    return "<none>";
}

TEST(ModelsHelpRequest, CarriesTheAppIdentityLanguageAndUser) {
    struct Case {
        const char* name;
        KlvModelsHelperViewController::RequestInputs inputs;
        std::string version;
        std::string query;
    };
    // The inputs are given by position: version, build, identifier, language, user and base
    // address. An empty build still leaves its brackets, "2.7 ()", and an empty user still leaves
    // "userID=". In "a&b=c" the & must become %26 and the = must become %3D, or the rest of the id
    // would be read as another parameter.
    const Case cases[] = {
        {"full", {"2.7", "311", "app.kelvra.pro", "de", "u-42", "http://127.0.0.1:9/rpc"}, "2.7 (311)",
         "?language=de&userID=u-42&method=modelsHelp"},
        {"no build", {"2.7", "", "app.kelvra.pro", "en", "u-42", "http://127.0.0.1:9/rpc"}, "2.7 ()",
         "?language=en&userID=u-42&method=modelsHelp"},
        {"no user", {"2.7", "311", "", "en", "", "http://127.0.0.1:9/rpc"}, "2.7 (311)",
         "?language=en&userID=&method=modelsHelp"},
        {"user id is escaped", {"2.7", "311", "", "en", "a&b=c", "http://127.0.0.1:9/rpc"}, "2.7 (311)",
         "?language=en&userID=a%26b%3Dc&method=modelsHelp"},
    };
    for (const auto& c : cases) {
        const auto request = KlvModelsHelperViewController::makeRequest(c.inputs);
        // Stops before an empty result is dereferenced below.
        ASSERT_TRUE(request) << c.name;
        EXPECT_EQ(request->url, "http://127.0.0.1:9/rpc" + c.query) << c.name;
        EXPECT_EQ(header(*request, "App-Platform"), "ios") << c.name;
        EXPECT_EQ(header(*request, "App-Version"), c.version) << c.name;
        EXPECT_EQ(header(*request, "App-Identifier"), c.inputs.identifier) << c.name;
    }
}

class HintTest : public ::testing::Test {
protected:
    // Runs the hint and lets the animation end (or not).
    void run(const char* buttonClass, const char* screenClass, bool interrupt = false) {
        animator.showHint(*button, buttonClass, screenClass);
        // Removed before the clock has moved, so the animation is cut off at its very start.
        if (interrupt) button->removeAllAnimations();
        // 30 steps of 0.05 make 1.5 seconds, enough for the hint to end. The queue is drained
        // after each step because one callback may queue another.
        for (int i = 0; i < 30; ++i) {
            clock.advance(0.05);
            while (RunLoop::runPending() > 0) {
            }
        }
    }

    // Comes before the animator and the button, so that both live entirely under the virtual
    // clock.
    ScopedVirtualClock clock;
    TempDir dir{"kelvra-hint"};
    UserDefaults defaults{dir / "defaults.json"};
    KlvButtonHintAnimator animator{&defaults};
    std::shared_ptr<Button> button = View::create<Button>();
};

TEST_F(HintTest, FifthRunIsTheLastAndEachScreenClassCountsApart) {
    (void)defaults.setInteger(KlvButtonHintAnimator::kSpotFavoriteHintKey, 4);
    // The stored count starts at 4, so this run brings it to 5 and the button ends untransformed.
    run("KLVNewButton", "KelvraPRO.KlvSpotViewController");
    EXPECT_EQ(defaults.integer(KlvButtonHintAnimator::kSpotFavoriteHintKey), std::optional<std::int64_t>(5));
    EXPECT_EQ(button->transform(), AffineTransform::identity());

    // With 5 runs stored the hint is used up, and the count must not reach 6.
    run("KLVNewButton", "KelvraPRO.KlvSpotViewController");
    EXPECT_EQ(defaults.integer(KlvButtonHintAnimator::kSpotFavoriteHintKey), std::optional<std::int64_t>(5));

    // The same button class on another screen has its own count, which goes from none to 1.
    run("KLVNewButton", "KelvraPRO.KlvOtherViewController");
    EXPECT_EQ(animator.completedRuns("KLVNewButton", "KelvraPRO.KlvOtherViewController"), 1);
}

TEST_F(HintTest, AnInterruptedRunDoesNotCount) {
    run("KLVNewButton", "Screen", /*interrupt=*/true);
    EXPECT_EQ(animator.completedRuns("KLVNewButton", "Screen"), 0);
}

// Cubic calculation mode: the button moves along one smooth curve through the poses, so it does
// not change direction abruptly at a pose as straight segments would.
TEST_F(HintTest, PassesThePosesOnOneSmoothCurve) {
    animator.showHint(*button, "KLVNewButton", "Screen");
    constexpr double h = 1e-5;
    // Samples just before, at and just after the first pose, at 0.18 seconds.
    clock.advance(0.18 - h);
    const double before = button->presentationTransform().a;
    clock.advance(h);
    const double at = button->presentationTransform().a;
    clock.advance(h);
    const double after = button->presentationTransform().a;
    // The pose is a scale of 1.15 turned by pi/15, or 12 degrees, so a is 1.15 * 0.978, about
    // 1.125.
    EXPECT_NEAR(at, 1.15 * std::cos(std::numbers::pi / 15), 1e-9);
    // Compares the slope on both sides of the pose; a corner in the path would make them differ by
    // far more than 0.01.
    EXPECT_NEAR((at - before) / h, (after - at) / h, 0.01);
}

TEST_F(HintTest, WobblesThroughBothTiltsBeforeComingToRest) {
    animator.showHint(*button, "KLVNewButton", "Screen");
    clock.advance(0.18);
    RunLoop::runPending();
    const auto grown = button->presentationTransform();
    // In a scaled rotation a is s * cos and b is s * sin, so hypot gives the scale s whatever the
    // tilt.
    EXPECT_NEAR(std::hypot(grown.a, grown.b), 1.15, 0.02);
    EXPECT_LT(grown.b, 0);  // tilted left
    // 0.18 + 0.48 puts the clock at 0.66 seconds, at the small pose.
    clock.advance(0.48);
    RunLoop::runPending();
    const auto shrunk = button->presentationTransform();
    EXPECT_NEAR(std::hypot(shrunk.a, shrunk.b), 0.65, 0.02);
    EXPECT_GT(shrunk.b, 0);  // tilted right
}

}  // namespace
}  // namespace kelvra::testing

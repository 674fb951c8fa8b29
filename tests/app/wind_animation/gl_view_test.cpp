/*
 * Drives a GL view by hand through its life: creation, display link ticks, layout, presenting,
 * context switches and work on another thread. A counting subclass records each frame, so the
 * tests compare frame counts before and after an event instead of looking at pixels. The view has
 * its own GL context, distinct from the fixture's, and many checks are about which of the two is
 * current afterwards. Ticks need startAnimation first, because the display link does not exist
 * before it. The last test runs without the fixture, with GL contexts made unavailable.
 */
#include "app/wind_animation/gl_view.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/wind_animation/forecast_animation_background_drawer.h"
#include "app/wind_animation/forecast_animation_drawer.h"
#include "gl_test_context.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

class CountingGLView : public GLView {
public:
    using GLView::GLView;
    void drawOpenGL() override {
        ++frames;
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        // Framebuffer 0 is the default one, so a non-zero binding shows that the view bound its
        // own drawable before calling this method.
        boundDrawable = framebuffer != 0;
    }
    int frames = 0;
    bool boundDrawable = false;
};

class GLViewTest : public testing::GLContextTest {
protected:
    void SetUp() override {
        testing::GLContextTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before a view is made without a usable context.
        if (IsSkipped() || HasFatalFailure()) return;
        // Two pixels per point: the 100 × 50 view gets a 200 × 100 drawable. The screen is shared,
        // so TearDown removes the override for later tests.
        Screen::mainScreen().setScale(2);
        view = GLView::initWithFrame<CountingGLView>(Rect(0, 0, 100, 50));
        ASSERT_TRUE(view);
    }
    void TearDown() override {
        // The view is null when SetUp stopped early or when a test released it.
        if (view) view->stopAnimation();
        Screen::mainScreen().setScale(std::nullopt);
        testing::GLContextTest::TearDown();
    }
    // Fires the link directly, so frames don't depend on real time. Calling it before
    // startAnimation would dereference a null link.
    void tick() { view->displayLink()->fire(1.0, 1.0 / 60); }

    std::shared_ptr<CountingGLView> view;
};

TEST_F(GLViewTest, MadeWithItsOwnContextCurrentActiveAndNotAnimating) {
    EXPECT_NE(view->context(), context);
    EXPECT_EQ(GLContext::currentContext(), view->context());
    EXPECT_TRUE(view->isActive());
    EXPECT_FALSE(view->isAnimating());
    EXPECT_FALSE(view->isOpaque());
    EXPECT_EQ(view->displayLink(), nullptr);
}

TEST_F(GLViewTest, StartingTwiceMakesOneLinkAndStoppingWithoutOneDoesNothing) {
    view->stopAnimation();
    EXPECT_FALSE(view->isAnimating());
    view->startAnimation();
    // Kept beyond stopAnimation, which drops the view's link, to check that the link was also
    // invalidated and not merely forgotten.
    const auto link = view->displayLink();
    ASSERT_TRUE(link);
    view->setCommonModesEnabled(true);  // one run-loop mode: nothing changes
    view->startAnimation();
    EXPECT_EQ(view->displayLink(), link);
    EXPECT_TRUE(view->isAnimating());
    view->stopAnimation();
    EXPECT_FALSE(link->isValid());
    EXPECT_EQ(view->displayLink(), nullptr);
}

TEST_F(GLViewTest, InactiveTicksDrawNothingAndTheNextActiveTickDraws) {
    view->layoutIfNeeded();  // the drawable, and one frame
    ASSERT_EQ(view->frames, 1);
    view->startAnimation();
    tick();
    EXPECT_EQ(view->frames, 2);
    EXPECT_TRUE(view->boundDrawable);
    // Losing the active state leaves the link running and only makes its ticks draw nothing, so
    // drawing resumes without a new startAnimation.
    NotificationCenter::defaultCenter().post(Application::kWillResignActiveNotification);
    EXPECT_FALSE(view->isActive());
    tick();
    tick();
    EXPECT_EQ(view->frames, 2) << "the link keeps firing, no GL call is made";
    EXPECT_TRUE(view->displayLink()->isValid());
    NotificationCenter::defaultCenter().post(Application::kDidBecomeActiveNotification);
    // Becoming active doesn't draw by itself; the frame comes with the next tick.
    EXPECT_EQ(view->frames, 2);
    tick();
    EXPECT_EQ(view->frames, 3);
}

TEST_F(GLViewTest, ALayoutAtANewSizeMakesANewDrawableAndDrawsOnce) {
    view->layoutIfNeeded();
    EXPECT_EQ(view->drawableWidth(), 200);
    EXPECT_EQ(view->drawableHeight(), 100);
    const int before = view->frames;
    // 150 × 80 points at scale 2 make 300 × 160 pixels.
    view->setFrame(Rect(0, 0, 150, 80));
    view->layoutIfNeeded();
    EXPECT_EQ(view->drawableWidth(), 300);
    EXPECT_EQ(view->drawableHeight(), 160);
    EXPECT_EQ(view->frames, before + 1);
    EXPECT_EQ(GLContext::currentContext(), view->context());
    view->bindDrawable();
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(GLViewTest, TheLinkHoldsTheViewWeakly) {
    view->startAnimation();
    const auto link = view->displayLink();
    std::weak_ptr<CountingGLView> weak = view;
    // Drops the last strong reference. If the link held the view strongly, the weak pointer would
    // not expire and the view would animate for ever.
    view.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(link->isValid()) << "invalidated with the view";
    // The link outlives the view through the local pointer, so this late tick arrives with no view
    // left to draw.
    link->fire(2.0, 1.0 / 60);
}

TEST_F(GLViewTest, SwitchingBackWithNothingStoredKeepsTheCurrentContext) {
    // Creating the view left its own context current, so the fixture's is put back first to tell
    // the two apart.
    ASSERT_TRUE(GLContext::setCurrentContext(context));
    view->switchToOldContext();
    EXPECT_EQ(GLContext::currentContext(), context);
    // Switching to the view's context stores the one that was current, which the switch back then
    // restores. The two calls belong together as a pair.
    view->switchToMainContext();
    EXPECT_EQ(GLContext::currentContext(), view->context());
    EXPECT_EQ(view->oldContext(), context);
    view->switchToOldContext();
    EXPECT_EQ(GLContext::currentContext(), context);

    ForecastAnimationDrawer drawer(view);
    drawer.switchToOldEAGLContext();
    EXPECT_EQ(GLContext::currentContext(), context);
    EXPECT_EQ(drawer.drawToTexture(), nullptr);
    // A drawer whose view is gone switches to nothing.
    ForecastAnimationDrawer orphan(nullptr);
    orphan.switchToMainEAGLContext();
    EXPECT_EQ(GLContext::currentContext(), context);
}

TEST_F(GLViewTest, PresentingPutsTheDrawableIntoTheViewsContent) {
    view->layoutIfNeeded();
    view->bindDrawable();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view->presentDrawable();
    const Image& shown = view->presentedImage();
    ASSERT_EQ(shown.pixelWidth(), 200);
    EXPECT_DOUBLE_EQ(shown.scale(), 2);
    // The alpha is set after presenting, so it has to be applied when the snapshot is composed.
    // Pixel (100, 50) is the centre of the 200 × 100 image, and its blue stays 1 because only the
    // alpha is halved.
    view->setAlpha(0.5);
    const Image snapshot = view->snapshotImage(2);
    const Color centre = *snapshot.pixelColor(100, 50);
    EXPECT_NEAR(centre.blue, 1, 1.0 / 255);
    EXPECT_NEAR(centre.alpha, 0.5, 1.0 / 255) << "composited at the view's alpha";
}

// Work handed to the render queue runs elsewhere with the view's context, which the main thread
// lets go of meanwhile; ticks in between draw nothing, and a direct frame waits for the work.
TEST_F(GLViewTest, WorkOffTheMainThreadHoldsTheContextUntilItsDoneRuns) {
    view->layoutIfNeeded();
    view->startAnimation();
    const int frames = view->frames;
    std::thread::id workThread;
    std::shared_ptr<GLContext> workContext;
    GLint workFramebuffer = 0;
    std::vector<std::string> order;
    // The closures capture locals by reference, so the test has to wait for the work before it
    // returns or reads what they wrote.
    view->renderOffMainThread(
        [&] {
            workThread = std::this_thread::get_id();
            workContext = GLContext::currentContext();
            view->bindDrawable();
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &workFramebuffer);
            order.push_back("work");
        },
        [&] { order.push_back("done"); });
    EXPECT_TRUE(view->isRenderingOffMainThread());
    EXPECT_NE(GLContext::currentContext(), view->context()) << "let go on the main thread";
    tick();
    EXPECT_EQ(view->frames, frames) << "a tick while the work is out draws nothing";
    // The done closure runs on the main thread, which must therefore turn its run loop here;
    // blocking without it would leave the view marked as rendering.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !view->isRenderingOffMainThread(); }, 10));
    EXPECT_EQ(order, (std::vector<std::string>{"work", "done"}));
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(workContext, view->context());
    EXPECT_NE(workFramebuffer, 0) << "the view's drawable, bound there";
    EXPECT_EQ(GLContext::currentContext(), view->context()) << "current on the main thread again";
    // The animation engine's own ticks may come while the run loop waits (a slow build waits
    // longer): frames are counted from just before the tick that is looked at.
    int before = view->frames;
    tick();
    EXPECT_EQ(view->frames, before + 1);

    view->renderOffMainThread([&] { order.push_back("work"); }, [&] { order.push_back("done"); });
    before = view->frames;
    // Unlike a tick, which gives up its frame while work is out, a direct draw waits for the work,
    // runs its done closure and then draws.
    view->drawView();
    EXPECT_EQ(order.size(), 4u) << "the direct frame waited for the work and its done";
    EXPECT_EQ(view->frames, before + 1);
    EXPECT_FALSE(view->isRenderingOffMainThread());
    // A done closure still queued from the hand-over would run now and make a fifth entry.
    MainQueue::shared().drain();
    EXPECT_EQ(order.size(), 4u) << "done runs once";
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

TEST(GLViewWithoutEGL, YieldsNoViewAndTheDrawerDrawsNothing) {
    // The switch is global, so the checks below are EXPECTs, which carry on after a failure and
    // let the last two lines restore the switch and the previous context.
    GLContext::setUnavailableForTesting(true);
    EXPECT_EQ(GLView::initWithFrame(Rect(0, 0, 100, 50)), nullptr);
    EXPECT_FALSE(GLContext::unavailableReason().empty());
    // A drawer without a view or a context: geometry is built, nothing is drawn, nothing crashes.
    const std::shared_ptr<GLContext> previous = GLContext::currentContext();
    GLContext::setCurrentContext(nullptr);
    ForecastAnimationBackgroundDrawer drawer(nullptr);
    EXPECT_FALSE(drawer.shader()->isValid());
    drawer.setBgColorFunctor(testing::solidColor(Color(1, 0, 0, 1)));
    drawer.setMapViewport(EdgeInsets{0, 0, 50, 100}, EdgeInsets{}, 1, 1,
                          testing::windFrame(4, 2, 10, [](std::uint32_t) -> std::uint8_t { return 9; }),
                          map::Projection(map::CameraPosition::cameraWithTarget({0, 0}, 2), Size(100, 50)));
    EXPECT_FALSE(drawer.drawIntoViewport());
    // A failed draw must not clear the redraw flag, or the field would stay missing once drawing
    // becomes possible.
    EXPECT_TRUE(drawer.shouldRedraw()) << "the redraw stays pending";
    GLContext::setUnavailableForTesting(false);
    GLContext::setCurrentContext(previous);
}

}  // namespace
}  // namespace kelvra

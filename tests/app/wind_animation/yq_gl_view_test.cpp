/*
 * Checks a GL view's frame-count label and its touch handling, then the helper that reads the GL
 * error flag. The label test takes one view through off, on and off again, so its steps depend on
 * their order. The error test needs a current GL context, which its fixture supplies.
 */
#include "app/wind_animation/yq_gl_view.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "app/analytics/klv_log.h"
#include "gl_test_context.h"
#include "platform/foundation/timer.h"
#include "platform/ui/label.h"

namespace kelvra {
namespace {

TEST(YQGLView, ShowsTheCountOnItsBottomEdgeAndStopsWhenTurnedOff) {
    auto view = View::create<YQGLView>(Rect(0, 0, 300, 400));
    view->fps = 7;
    view->setShowFPS(false);  // unchanged: nothing happens
    EXPECT_EQ(view->fps, 7);
    EXPECT_EQ(view->fpsLabel(), nullptr);

    // Turning the display on discards the 7 set above: the label already reads 0 when the call
    // returns.
    view->setShowFPS(true);
    const auto label = view->fpsLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->superview(), view.get());
    EXPECT_EQ(label->text(), "FPS: 0") << "the timer fires at once";
    EXPECT_DOUBLE_EQ(label->frame().maxY(), 400);
    EXPECT_DOUBLE_EQ(label->frame().minX(), 0);
    const auto timer = view->fpsTimer();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->repeats());
    EXPECT_DOUBLE_EQ(timer->interval(), 1.0);

    // An update writes the count to the label and then clears it: 42 is shown, 0 is left.
    view->fps = 42;
    view->updateFPS();
    EXPECT_EQ(label->text(), "FPS: 42");
    EXPECT_EQ(view->fps, 0);

    view->setShowFPS(false);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(label->superview(), nullptr);
    EXPECT_EQ(view->fpsLabel(), nullptr);
}

TEST(YQGLView, TouchesPassThroughButNotOnSubviews) {
    auto view = View::create<YQGLView>(Rect(0, 0, 300, 400));
    EXPECT_EQ(view->hitTest(Point(150, 100), nullptr), nullptr);
    auto button = View::create(Rect(10, 10, 50, 50));
    view->addSubview(button);
    EXPECT_EQ(view->hitTest(Point(20, 20), nullptr), button.get());
}

using YQGLERRORTest = testing::GLContextTest;

TEST_F(YQGLERRORTest, ReturnsAndLogsTheErrorFlag) {
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    EXPECT_EQ(YQGLERROR::GLERROR(), 0u);
    glBindTexture(0x1234, 0);  // not a target
    // GL_INVALID_ENUM is 0x0500, logged in hex as 500. The call before it returned 0 and logged
    // nothing, hence a single record.
    EXPECT_EQ(YQGLERROR::GLERROR(), static_cast<std::uint32_t>(GL_INVALID_ENUM));
    ASSERT_EQ(log->records().size(), 1u);
    EXPECT_EQ(log->records()[0].message, "error: 500");
    KlvLog::setDefault(nullptr);
}

}  // namespace
}  // namespace kelvra

#pragma once
// A fixture for tests that draw with GL: a fresh OpenGL ES 2 context, current for the test.
// Where EGL cannot start the test is skipped, but fails under CI (CI set), where the packages of
// scripts/bootstrap must make it start.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/gl/gl_context.h"

namespace kelvra::testing {

class GLContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = GLContext::create();
        if (!context) {
            const char* ci = std::getenv("CI");
            if (ci != nullptr && *ci != '\0') {
                FAIL() << "EGL cannot start under CI: " << GLContext::unavailableReason();
            }
            GTEST_SKIP() << "no EGL here: " << GLContext::unavailableReason();
        }
        ASSERT_TRUE(GLContext::setCurrentContext(context));
    }
    void TearDown() override { GLContext::setCurrentContext(nullptr); }

    std::shared_ptr<GLContext> context;
};

}  // namespace kelvra::testing

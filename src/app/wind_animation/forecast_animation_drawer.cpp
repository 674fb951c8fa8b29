/*
 * Brackets GL work between a switch to the view's context and a switch back. Both calls share one
 * stored context, so they must come in pairs and not nest: a second switch to the view's context
 * would overwrite the one to return to. Once the weakly held view is gone, the first call leaves
 * the current context as it is.
 */
#include "app/wind_animation/forecast_animation_drawer.h"

#include <cstdio>

#include "app/analytics/klv_log.h"
#include "app/wind_animation/gl_view.h"
#include "platform/gl/gl_context.h"

namespace kelvra {

ForecastAnimationDrawer::ForecastAnimationDrawer(const std::shared_ptr<GLView>& glView, std::string className)
    : glView_(glView), className_(std::move(className)) {}

ForecastAnimationDrawer::~ForecastAnimationDrawer() {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "%@ deallocated", description());
}

std::string ForecastAnimationDrawer::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className_ + ": " + address + ">";
}

void ForecastAnimationDrawer::switchToMainEAGLContext() {
    oldEAGLContext_ = GLContext::currentContext();
    if (auto view = glView_.lock(); view && view->context()) GLContext::setCurrentContext(view->context());
}

void ForecastAnimationDrawer::switchToOldEAGLContext() {
    if (oldEAGLContext_) GLContext::setCurrentContext(oldEAGLContext_);
}

}  // namespace kelvra

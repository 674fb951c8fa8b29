/*
 * Creates OpenGL ES 2 contexts on one surfaceless EGL display and keeps track of which one is
 * current on each thread. create goes through isAvailable, which starts the shared display on
 * first use; a failure on that path leaves a text for unavailableReason. setCurrentContext changes
 * EGL's binding and the thread's own record together, and performInContext builds on it to borrow
 * a thread for one piece of work.
 */
#include "platform/gl/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/foundation/diagnostic_log.h"

namespace kelvra {

namespace {

// Either `display` is usable or `reason` tells which step failed.
struct SharedDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string reason;
};

std::mutex& glReasonMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& glLastReason() {
    static std::string reason;
    return reason;
}

void setGLReason(std::string reason) {
    std::lock_guard lock(glReasonMutex());
    glLastReason() = std::move(reason);
}

// eglGetError also resets the thread's error, so call this once, directly after the failing call.
std::string eglErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// The one display, started on first use and kept for the life of the process.
const SharedDisplay& sharedDisplay() {
    // The static's initializer runs once even when threads race for it. A failure is kept too:
    // later calls see the same reason and do not try again.
    static const SharedDisplay shared = [] {
        SharedDisplay s;
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr) {
            s.reason = "EGL has no eglGetPlatformDisplayEXT";
            return s;
        }
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) {
            s.reason = eglErrorText("eglGetPlatformDisplayEXT(surfaceless)");
            return s;
        }
        EGLint major = 0;
        EGLint minor = 0;
        if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
            s.reason = eglErrorText("eglInitialize");
            return s;
        }
        if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
            s.reason = eglErrorText("eglBindAPI(OpenGL ES)");
            return s;
        }
        // Set only after every step has succeeded, since callers take a display other than
        // EGL_NO_DISPLAY as ready for use.
        s.display = display;
        return s;
    }();
    return shared;
}

// Non-owning: being current does not keep a context alive, so whoever uses it must hold a
// shared_ptr.
thread_local GLContext* tlsCurrentContext = nullptr;
std::atomic<bool> glRefusedForTesting{false};

}  // namespace

void GLContext::setUnavailableForTesting(bool unavailable) { glRefusedForTesting = unavailable; }

bool GLContext::isAvailable() {
    // Tested before sharedDisplay, so a refusal does not start EGL. setCurrentContext does not
    // look at this flag, so contexts made earlier can still be made current.
    if (glRefusedForTesting) {
        setGLReason("EGL turned off for testing");
        return false;
    }
    const SharedDisplay& shared = sharedDisplay();
    if (shared.display == EGL_NO_DISPLAY) setGLReason(shared.reason);
    return shared.display != EGL_NO_DISPLAY;
}

// Returns a copy taken under the lock. The text is that of the latest recorded failure and is not
// cleared by a later success, so it means something only after a refusal.
std::string GLContext::unavailableReason() {
    std::lock_guard lock(glReasonMutex());
    return glLastReason();
}

std::shared_ptr<GLContext> GLContext::create() {
    if (!isAvailable()) {
        diagnosticLog(DiagnosticLevel::error, "GL: no EGL display: " + unavailableReason());
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // No config: the contexts draw into framebuffer objects only (EGL_KHR_no_config_context).
    EGLContext handle = eglCreateContext(sharedDisplay().display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (handle == EGL_NO_CONTEXT) {
        setGLReason(eglErrorText("eglCreateContext(OpenGL ES 2)"));
        diagnosticLog(DiagnosticLevel::error, "GL: " + unavailableReason());
        return nullptr;
    }
    return std::make_shared<GLContext>(Key{}, handle);
}

GLContext::~GLContext() {
    const EGLDisplay display = sharedDisplay().display;
    // EGL puts off destroying a context while it is current, so it is released first; clearing the
    // record keeps currentContext from following a dead pointer.
    if (tlsCurrentContext == this) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        tlsCurrentContext = nullptr;
    }
    eglDestroyContext(display, static_cast<EGLContext>(handle_));
}

std::shared_ptr<GLContext> GLContext::currentContext() {
    // lock() answers null once the last owner is gone, even while the destructor is still running.
    return tlsCurrentContext != nullptr ? tlsCurrentContext->weak_from_this().lock() : nullptr;
}

bool GLContext::setCurrentContext(const std::shared_ptr<GLContext>& context) {
    // Skips a needless switch; clearing when nothing is current also ends here, without starting
    // the display.
    if (context.get() == tlsCurrentContext) return true;
    const SharedDisplay& shared = sharedDisplay();
    if (shared.display == EGL_NO_DISPLAY) return context == nullptr;
    const EGLContext handle = context ? static_cast<EGLContext>(context->handle_) : EGL_NO_CONTEXT;
    if (eglMakeCurrent(shared.display, EGL_NO_SURFACE, EGL_NO_SURFACE, handle) != EGL_TRUE) {
        diagnosticLog(DiagnosticLevel::error, "GL: " + eglErrorText("eglMakeCurrent"));
        return false;
    }
    // Recorded only after EGL has agreed, so a failed switch leaves the former context on record.
    tlsCurrentContext = context.get();
    return true;
}

void GLContext::performInContext(const std::weak_ptr<GLContext>& context, const std::function<void()>& work) {
    // The strong reference keeps the context alive until `work` returns. If it is already gone, or
    // cannot be made current, `work` is skipped and the caller is not told.
    const std::shared_ptr<GLContext> target = context.lock();
    if (!target) return;
    const std::shared_ptr<GLContext> previous = currentContext();
    if (previous != target && !setCurrentContext(target)) return;
    work();
    // A nested call for the same context switches nothing, so the outer call keeps its binding. A
    // null `previous` leaves the thread with no context, as it was before.
    if (previous != target) setCurrentContext(previous);
}

}  // namespace kelvra

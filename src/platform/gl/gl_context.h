#pragma once
// OpenGL ES 2 contexts, as the phone's EAGL contexts: one per drawing view, current per thread.
//
// All contexts share one EGL display on the surfaceless platform: there is no window surface, and
// what a context draws goes into framebuffers of its own (read back with readFramebufferImage).
// Where EGL cannot start (no library, no driver) `create` answers nothing and `unavailableReason`
// says why; nothing else fails.
//
// A context is current on the thread that made it current until another one is made current or it
// is cleared. A context that goes away while current is cleared first.

#include <functional>
#include <memory>
#include <string>

namespace kelvra {

class GLContext : public std::enable_shared_from_this<GLContext> {
public:
    // A new OpenGL ES 2 context; nothing when EGL or the context cannot be made.
    static std::shared_ptr<GLContext> create();
    // Whether the shared display could be started (starts it on first call).
    static bool isAvailable();
    // Why the display or the last context could not be made; empty when they could.
    static std::string unavailableReason();
    // Tests: behave as a machine without EGL (no new contexts) while set.
    static void setUnavailableForTesting(bool unavailable);

    // The context current on this thread (nothing when none, or one not made here).
    static std::shared_ptr<GLContext> currentContext();
    // Makes `context` current on this thread; nothing clears the current context. False when
    // EGL refuses (the current context is then unchanged).
    static bool setCurrentContext(const std::shared_ptr<GLContext>& context);

    // Runs `work` with the context current and restores the context that was current before.
    // Nothing runs when the context is gone or cannot be made current: its GL objects went with it.
    static void performInContext(const std::weak_ptr<GLContext>& context, const std::function<void()>& work);

    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    struct Key {};
    GLContext(Key, void* handle) : handle_(handle) {}

private:
    void* handle_;  // EGLContext
};

}  // namespace kelvra

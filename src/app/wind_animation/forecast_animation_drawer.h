#pragma once
// The base of the wind animation's drawers: each draws into a texture of its own with the GL
// view's context, and switches to that context around GL work that may run while another one is
// current.

#include <memory>
#include <string>

namespace kelvra {

class GLContext;
class GLView;
class ForecastAnimationTexture;

class ForecastAnimationDrawer {
public:
    // Keeps the view weakly; `className` names the drawer in its log lines.
    explicit ForecastAnimationDrawer(const std::shared_ptr<GLView>& glView,
                                     std::string className = "ForecastAnimationDrawer");
    virtual ~ForecastAnimationDrawer();
    ForecastAnimationDrawer(const ForecastAnimationDrawer&) = delete;
    ForecastAnimationDrawer& operator=(const ForecastAnimationDrawer&) = delete;

    std::shared_ptr<GLView> glView() const { return glView_.lock(); }
    const std::shared_ptr<GLContext>& oldEAGLContext() const { return oldEAGLContext_; }

    // The texture drawn into, or nothing when there is nothing to show (always nothing here).
    virtual std::shared_ptr<ForecastAnimationTexture> drawToTexture() { return nullptr; }
    // Stores the current context, then makes the view's context current (when there is one).
    void switchToMainEAGLContext();
    // Makes the stored context current again (when there is one).
    void switchToOldEAGLContext();

    // "<ClassName: 0x…>"
    std::string description() const;

private:
    std::weak_ptr<GLView> glView_;
    std::shared_ptr<GLContext> oldEAGLContext_;
    std::string className_;
};

}  // namespace kelvra

#pragma once
// A view that draws with OpenGL ES 2, as the phone's EAGL-layer view: its own context, a drawable
// (an offscreen framebuffer of bounds × screen scale pixels with RGBA8 colour and 16-bit depth),
// and a display link that calls drawOpenGL once per frame while the application is active.
//
// presentDrawable reads the drawable back into the view's content, which the view tree then
// composites like any layer: at the view's alpha, under the views above it, in snapshots.
//
// The view's context is made current at creation and at every layout and stays current on the main
// thread between frames; work that may run while another context is current switches around it
// (switchToMainContext / switchToOldContext). Main thread only, but for the work a view hands to its
// render queue (renderOffMainThread), which holds the context while it runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/display_link.h"
#include "platform/ui/view.h"

namespace kelvra {

class DispatchQueue;
class GLContext;

class GLView : public View {
public:
    // A view of type T (GLView or a subclass, constructed from the frame and `args`) with its
    // context made current; nothing when no OpenGL ES 2 context can be made or made current.
    template <class T = GLView, class... Args>
    static std::shared_ptr<T> initWithFrame(const Rect& frame, Args&&... args) {
        auto view = std::make_shared<T>(frame, std::forward<Args>(args)...);
        if (!view->setUpContext()) return nullptr;
        return view;
    }

    explicit GLView(const Rect& frame);
    ~GLView() override;

    // Draws a frame into the bound drawable; empty here.
    virtual void drawOpenGL() {}
    // A display link's frame: drawOpenGL here. A view may instead present the frame it began at the
    // previous tick and begin the next, so that GL finishes the drawing between ticks, off the main
    // thread's time.
    virtual void drawLinkedOpenGL() { drawOpenGL(); }
    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;

    const std::shared_ptr<GLContext>& context() const { return context_; }
    const std::shared_ptr<GLContext>& oldContext() const { return oldContext_; }
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    bool isAnimating() const { return isAnimating_; }
    // Kept for callers that choose the run-loop modes: the program's run loop has one mode, so
    // it changes nothing.
    bool isCommonModesEnabled() const { return isCommonModesEnabled_; }
    void setCommonModesEnabled(bool enabled) { isCommonModesEnabled_ = enabled; }
    const std::shared_ptr<DisplayLink>& displayLink() const { return displayLink_; }
    // NO while the application is not active: ticks then draw nothing.
    bool isActive() const { return isActive_; }

    void createBuffers();
    void destroyBuffers();
    void bindDrawable();
    // Reads the drawable back into the view's content and marks the view for display.
    void presentDrawable();
    // Memory for a frame made on the CPU: drawableWidth × drawableHeight premultiplied words
    // 0xAARRGGBB, rows top-down; that of a frame made earlier once its image is gone (contents left
    // over), else new. Any thread.
    std::vector<std::uint32_t> takeFrameBuffer();
    // Such a frame as an image, its memory back to takeFrameBuffer when the image goes. Any thread.
    Image frameImage(std::vector<std::uint32_t> argb) const;
    // A frame made on the CPU as the view's content.
    void presentPixels(std::vector<std::uint32_t> argb);
    void presentImage(Image image);
    double pixelScale() const { return pixelScale_; }
    // The last presented frame (empty before the first).
    const Image& presentedImage() const { return presentedImage_; }
    // bindDrawable and drawOpenGL when active.
    void drawView();
    // bindDrawable and drawLinkedOpenGL when active; the display link's action.
    void drawLinkedView();
    // Starts the display link (once); the link holds the view weakly.
    void startAnimation();
    void stopAnimation();
    void switchToMainContext();
    void switchToOldContext();

    // Runs `work` on the view's render queue with the view's context current there (the main
    // thread lets go of it first), then `done` on the main queue. One piece of work at a time: a
    // call while one is out waits for it first. Until `done` has run the main thread leaves the
    // context and whatever `work` reads alone; layout, drawView and the view's end wait for it.
    void renderOffMainThread(std::function<void()> work, std::function<void()> done);
    bool isRenderingOffMainThread() const { return rendering_ != nullptr; }
    // Blocks until the work out (if any) has finished, and runs its `done` now.
    void waitForRendering();

    std::string debugName() const override { return "GLView"; }

protected:
    bool setUpContext();
    // The frame a layout draws into its new drawable: drawView here.
    virtual void drawAfterLayout() { drawView(); }

private:
    std::shared_ptr<GLContext> context_;
    std::shared_ptr<GLContext> oldContext_;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    bool isAnimating_ = false;
    bool isCommonModesEnabled_ = false;
    bool isActive_ = true;
    std::shared_ptr<DisplayLink> displayLink_;
    std::uint32_t framebuffer_ = 0;
    std::uint32_t colorRenderbuffer_ = 0;
    std::uint32_t depthRenderbuffer_ = 0;
    double pixelScale_ = 1;
    Image presentedImage_;
    struct SpareFrames;
    std::shared_ptr<SpareFrames> spareFrames_;
    struct RenderJob;
    void completeRendering(const std::shared_ptr<RenderJob>& job);
    std::shared_ptr<RenderJob> rendering_;
    std::shared_ptr<DispatchQueue> renderQueue_;
};

}  // namespace kelvra

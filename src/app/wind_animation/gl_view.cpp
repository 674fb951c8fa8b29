#include "app/wind_animation/gl_view.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

#include <malloc.h>

#include "app/analytics/klv_log.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_framebuffer.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image_words.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"

namespace kelvra {

namespace {

// Points × scale as whole pixels, within what a renderbuffer takes.
int glViewPixels(double points, double scale) {
    const double pixels = std::round(points * scale);
    if (!(pixels > 0)) return 0;
    return pixels > 16384 ? 16384 : static_cast<int>(pixels);
}

}  // namespace

struct GLView::RenderJob {
    std::mutex mutex;
    std::condition_variable finished;
    bool isFinished = false;
    std::function<void()> done;
};

// The memory of presented frames whose images are gone, for the frames after them (two at most:
// one image shown, one being made).
struct GLView::SpareFrames {
    std::mutex mutex;
    std::vector<std::vector<std::uint32_t>> spares;
};

GLView::GLView(const Rect& frame) : View(frame), spareFrames_(std::make_shared<SpareFrames>()) {}

bool GLView::setUpContext() {
    setOpaque(false);
    pixelScale_ = Screen::mainScreen().scale();
    context_ = GLContext::create();
    if (!context_ || !GLContext::setCurrentContext(context_)) {
        context_.reset();
        return false;
    }
    isAnimating_ = false;
    isActive_ = true;
    auto self = std::static_pointer_cast<GLView>(shared_from_this());
    NotificationCenter::defaultCenter().addObserver<GLView>(
        self, Application::kWillResignActiveNotification,
        [](GLView& view, const Notification&) { view.isActive_ = false; });
    NotificationCenter::defaultCenter().addObserver<GLView>(
        self, Application::kDidBecomeActiveNotification,
        [](GLView& view, const Notification&) { view.isActive_ = true; });
    return true;
}

GLView::~GLView() {
    // A subclass waits for its work before its members go; here only the context is held back.
    if (rendering_) {
        std::unique_lock lock(rendering_->mutex);
        rendering_->finished.wait(lock, [this] { return rendering_->isFinished; });
    }
    NotificationCenter::defaultCenter().removeObserver(this);
    if (context_) {
        GLContext::performInContext(context_, [this] { destroyBuffers(); });
        if (GLContext::currentContext() == context_) GLContext::setCurrentContext(nullptr);
    }
    if (displayLink_) displayLink_->invalidate();
}

void GLView::createBuffers() {
    const int width = glViewPixels(bounds().size.width, pixelScale_);
    const int height = glViewPixels(bounds().size.height, pixelScale_);
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colorRenderbuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    // The layer's storage: an offscreen colour buffer of the view's size in pixels.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer_);
    GLint w = 0;
    GLint h = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    drawableWidth_ = w;
    drawableHeight_ = h;
    glGenRenderbuffers(1, &depthRenderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, drawableWidth_, drawableHeight_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer_);
}

void GLView::destroyBuffers() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (colorRenderbuffer_ != 0) glDeleteRenderbuffers(1, &colorRenderbuffer_);
    framebuffer_ = 0;
    colorRenderbuffer_ = 0;
    if (depthRenderbuffer_ != 0) {
        glDeleteRenderbuffers(1, &depthRenderbuffer_);
        depthRenderbuffer_ = 0;
    }
}

void GLView::layoutSubviews() {
    View::layoutSubviews();
    waitForRendering();
    if (!context_ || !GLContext::setCurrentContext(context_)) return;
    destroyBuffers();
    createBuffers();
    drawAfterLayout();
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    GLint width = 0;
    GLint height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Failed to make complete framebuffer object %x", status);
    }
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "drawable %dx%d", width, height);
    glViewport(0, 0, width, height);
}

void GLView::bindDrawable() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, drawableWidth_, drawableHeight_);
}

void GLView::presentDrawable() {
    if (!context_) return;
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    presentedImage_ = readFramebufferImage(drawableWidth_, drawableHeight_, pixelScale_);
    setNeedsDisplay();
}

std::vector<std::uint32_t> GLView::takeFrameBuffer() {
    const std::size_t words = static_cast<std::size_t>(drawableWidth_) * static_cast<std::size_t>(drawableHeight_);
    {
        const std::lock_guard lock(spareFrames_->mutex);
        auto& spares = spareFrames_->spares;
        while (!spares.empty()) {
            std::vector<std::uint32_t> spare = std::move(spares.back());
            spares.pop_back();
            if (spare.size() == words) return spare;
        }
    }
    return std::vector<std::uint32_t>(words);
}

Image GLView::frameImage(std::vector<std::uint32_t> argb) const {
    const std::weak_ptr<SpareFrames> spareFrames = spareFrames_;
    return imageFromPremultipliedWords(drawableWidth_, drawableHeight_, std::move(argb), pixelScale_,
                                        [spareFrames](std::vector<std::uint32_t> words) {
                                            const auto spares = spareFrames.lock();
                                            if (!spares) return;
                                            const std::lock_guard lock(spares->mutex);
                                            if (spares->spares.size() < 2) spares->spares.push_back(std::move(words));
                                        });
}

void GLView::presentPixels(std::vector<std::uint32_t> argb) { presentImage(frameImage(std::move(argb))); }

void GLView::presentImage(Image image) {
    presentedImage_ = std::move(image);
    setNeedsDisplay();
}

void GLView::drawRect(const Rect&) {
    GraphicsContext* graphics = currentGraphicsContext();
    if (graphics == nullptr || presentedImage_.isNull()) return;
    graphics->drawImage(presentedImage_, Rect(Point(0, 0), bounds().size));
}

void GLView::drawView() {
    waitForRendering();
    if (!isActive_ || !context_) return;
    if (GLContext::currentContext() != context_ && !GLContext::setCurrentContext(context_)) return;
    bindDrawable();
    drawOpenGL();
}

void GLView::drawLinkedView() {
    // A frame still drawn off the main thread: this tick is skipped.
    if (!isActive_ || !context_ || rendering_) return;
    if (GLContext::currentContext() != context_ && !GLContext::setCurrentContext(context_)) return;
    bindDrawable();
    drawLinkedOpenGL();
}

void GLView::startAnimation() {
    if (isAnimating_) return;
    std::weak_ptr<View> weak = weak_from_this();
    displayLink_ = DisplayLink::create([weak](DisplayLink&) {
        if (auto view = std::static_pointer_cast<GLView>(weak.lock())) view->drawLinkedView();
    });
    // One run-loop mode here: isCommonModesEnabled chooses nothing.
    displayLink_->addToMainRunLoop();
    isAnimating_ = true;
}

void GLView::stopAnimation() {
    if (!isAnimating_) return;
    displayLink_->invalidate();
    displayLink_.reset();
    isAnimating_ = false;
}

void GLView::renderOffMainThread(std::function<void()> work, std::function<void()> done) {
    waitForRendering();
    if (!context_) return;
    // A context is current on one thread at a time.
    if (GLContext::currentContext() == context_) GLContext::setCurrentContext(nullptr);
    auto job = std::make_shared<RenderJob>();
    job->done = std::move(done);
    rendering_ = job;
    if (!renderQueue_) {
        renderQueue_ = SerialQueue::create("GLView.render", QualityOfService::UserInteractive);
        // A render queue makes and lets go of buffers of a screen's size every frame. The allocator
        // keeps such blocks for the next frame instead of handing their pages back and faulting
        // them in again, which costs more than drawing the frame (several times over on a worker
        // thread's arena).
        static std::once_flag keepBlocks;
        std::call_once(keepBlocks, [] {
            mallopt(M_MMAP_THRESHOLD, 32 << 20);
            mallopt(M_TRIM_THRESHOLD, 64 << 20);
        });
    }
    // The work holds the view, and lets go of it on the main thread: the view never ends elsewhere.
    auto self = std::static_pointer_cast<GLView>(shared_from_this());
    renderQueue_->async([job, self = std::move(self), context = context_, work = std::move(work)]() mutable {
        if (GLContext::setCurrentContext(context)) {
            work();
            GLContext::setCurrentContext(nullptr);
        }
        work = nullptr;
        context.reset();
        // Posted before the wait ends, so that the task is waiting by then (it then does nothing).
        MainQueue::shared().async([view = std::move(self), job] { view->completeRendering(job); });
        {
            const std::lock_guard lock(job->mutex);
            job->isFinished = true;
        }
        job->finished.notify_all();
    });
}

void GLView::waitForRendering() {
    if (!rendering_) return;
    const auto job = rendering_;
    {
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->isFinished; });
    }
    completeRendering(job);
}

void GLView::completeRendering(const std::shared_ptr<RenderJob>& job) {
    // Run once: by the main-queue task the work posted, or by a wait before it.
    if (rendering_ != job) return;
    rendering_.reset();
    // The context is current on the main thread between frames, as before the work.
    if (!GLContext::currentContext()) GLContext::setCurrentContext(context_);
    auto done = std::move(job->done);
    if (done) done();
}

void GLView::switchToMainContext() {
    oldContext_ = GLContext::currentContext();
    GLContext::setCurrentContext(nullptr);
    GLContext::setCurrentContext(context_);
}

void GLView::switchToOldContext() {
    if (oldContext_) GLContext::setCurrentContext(oldContext_);
}

}  // namespace kelvra

#include "app/wind_animation/forecast_animation_view.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "app/analytics/klv_log.h"
#include "app/wind_animation/forecast_animation_background_drawer.h"
#include "app/wind_animation/forecast_animation_texture.h"
#include "app/wind_animation/forecast_animation_wind_drawer.h"
#include "app/wind_animation/forecast_animation_wind_tail_drawer.h"
#include "app/wind_animation/overlay_pixels.h"
#include "platform/foundation/dispatch.h"
#include "app/wind_animation/yq_shader.h"
#include "platform/foundation/device_profile.h"
#include "platform/gl/gl_context.h"

namespace kelvra {

namespace {

// The hardware identifiers of the models too slow for the tail drawer.
constexpr std::array<std::string_view, 33> kOldDeviceModels = {
    "iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone3,2", "iPhone3,3", "iPhone4,1", "iPhone5,1",
    "iPhone5,2", "iPhone5,3", "iPhone5,4", "iPod1,1",   "iPod2,1",   "iPod3,1",   "iPod4,1",   "iPad1,1",
    "iPad1,2",   "iPad2,1",   "iPad2,2",   "iPad2,3",   "iPad2,4",   "iPad2,5",   "iPad2,6",   "iPad2,7",
    "iPad3,1",   "iPad3,2",   "iPad3,3",   "iPad3,4",   "iPad3,5",   "iPad3,6",   "iPad4,4",   "iPad4,5",
    "iPad4,6"};

}  // namespace

ForecastAnimationView::ForecastAnimationView(const Rect& frame) : GLView(frame) {}

ForecastAnimationView::~ForecastAnimationView() {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Forecast animation view deallocated");
    stopAnimation();
    // The drawers' GL objects go in the view's context.
    GLContext::performInContext(context(), [this] {
        windDrawer_.reset();
        windWithTailDrawer_.reset();
        backgroundDrawer_.reset();
        particlesFence_.reset();
        if (readFramebuffer_ != 0) glDeleteFramebuffers(1, &readFramebuffer_);
    });
}

bool ForecastAnimationView::isOldDevice() {
    const std::string model = DeviceProfile::current().machineIdentifier;
    const bool old = std::find(kOldDeviceModels.begin(), kOldDeviceModels.end(), model) != kOldDeviceModels.end();
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, old ? "Showind old flight objects" : "Showing new flight objects");
    return old;
}

bool ForecastAnimationView::setUpContext() {
    if (!GLView::setUpContext()) return false;
    shouldShowOldFlightObjects_ = isOldDevice();
    switchToMainContext();
    prepareLayers();
    switchToOldContext();
    return true;
}

void ForecastAnimationView::prepareLayers() {
    const auto self = std::static_pointer_cast<GLView>(shared_from_this());
    backgroundDrawer_ = std::make_unique<ForecastAnimationBackgroundDrawer>(self);
    backgroundDrawer_->setBgColorFunctor(colorFunctor_);
    if (shouldShowOldFlightObjects_) {
        windDrawer_ = std::make_unique<ForecastAnimationWindDrawer>(self);
        windDrawer_->delegate = animationDelegate_;
    } else {
        windWithTailDrawer_ = std::make_unique<ForecastAnimationWindTailDrawer>(self);
        windWithTailDrawer_->delegate = animationDelegate_;
    }
}

void ForecastAnimationView::setColorFunctor(KLVColorFunctor colorFunctor) {
    // Functions cannot be compared: only nothing after nothing counts as the same.
    if (!colorFunctor && !colorFunctor_) return;
    colorFunctor_ = std::move(colorFunctor);
    if (backgroundDrawer_) backgroundDrawer_->setBgColorFunctor(colorFunctor_);
}

void ForecastAnimationView::setAnimationDelegate(ForecastAnimationViewDelegate* delegate) {
    animationDelegate_ = delegate;
    if (windDrawer_) windDrawer_->delegate = delegate;
    if (windWithTailDrawer_) windWithTailDrawer_->delegate = delegate;
}

void ForecastAnimationView::setMapViewport(const EdgeInsets& viewport, const EdgeInsets& boundingBox, double dx,
                                           double dy, std::shared_ptr<GFSMapData> mapData,
                                           std::optional<map::Projection> mapProjection) {
    mapViewport_ = viewport;
    boundingBox_ = boundingBox;
    dx_ = dx;
    dy_ = dy;
    mapData_ = std::move(mapData);
    mapProjection_ = std::move(mapProjection);
    presentRequested_ = true;
    setLayersParams();
}

void ForecastAnimationView::setLayersParams() {
    if (mapViewport_ == EdgeInsets{}) return;
    if (backgroundDrawer_)
        backgroundDrawer_->setMapViewport(mapViewport_, boundingBox_, dx_, dy_, mapData_, mapProjection_);
    if (windDrawer_) windDrawer_->setMapViewport(mapViewport_, boundingBox_, dx_, dy_, mapData_);
    if (windWithTailDrawer_) windWithTailDrawer_->setMapViewport(mapViewport_, boundingBox_, dx_, dy_, mapData_);
}

void ForecastAnimationView::drawOpenGL() {
    // A frame asked for now replaces one still being drawn.
    particlesPending_ = false;
    beginFrame();
    if (particlesPending_) finishFrame(false);
}

void ForecastAnimationView::drawLinkedOpenGL() {
    // The particles drawn at an earlier tick are read back once GL has drawn them (a busy machine
    // skips ticks rather than wait) and composed off the main thread; the next are drawn by GL
    // until a later tick.
    if (particlesPending_) {
        if (particlesFence_ && !particlesFence_->isDone()) return;
        if (!hasParticleBuffer()) return;
        finishFrame(true);
    }
    beginFrame();
    particlesFence_.reset();
    if (particlesPending_) {
        particlesFence_ = GLFence::insert();
        if (!particlesFence_) glFlush();
    }
}

void ForecastAnimationView::beginFrame() {
    if (!isReadyForRender() || isDrawing_) return;
    // A still field already presented is not composed again: the display link then costs nothing
    // until the viewport changes or a frame is asked for.
    const bool still = !shouldShowWindAnimation && !lastFrameHadParticles_;
    if (still && !presentRequested_ && !(backgroundDrawer_ && backgroundDrawer_->shouldRedraw())) return;
    presentRequested_ = false;
    lastFrameHadParticles_ = shouldShowWindAnimation;
    isDrawing_ = true;
    bindDrawable();
    frameHasField_ = backgroundDrawer_ && backgroundDrawer_->drawIntoViewport() &&
                     backgroundDrawer_->fieldWidth() == drawableWidth() &&
                     backgroundDrawer_->fieldHeight() == drawableHeight();
    std::shared_ptr<ForecastAnimationTexture> texture;
    if (shouldShowWindAnimation) {
        if (windDrawer_) texture = windDrawer_->drawToTexture();
        if (windWithTailDrawer_) texture = windWithTailDrawer_->drawToTexture();
    }
    bindDrawable();
    updateShownField(frameHasField_, texture != nullptr);
    isDrawing_ = false;
    if (texture && texture->texture != 0) {
        particlesTexture_ = texture->texture;
        particlesPending_ = true;
        return;
    }
    ++framesBegun_;
    presentedFrame_ = framesBegun_;
    if (frameHasField_ && shownField_) {
        presentPixels(*shownField_);
    } else {
        frame_.assign(static_cast<std::size_t>(drawableWidth()) * static_cast<std::size_t>(drawableHeight()) * 4, 0);
        presentPixels(frame_);
    }
}

bool ForecastAnimationView::hasParticleBuffer() {
    const std::size_t size = static_cast<std::size_t>(drawableWidth()) * static_cast<std::size_t>(drawableHeight()) * 4;
    if (size != particleBufferSize_) {
        spareParticles_.clear();
        particleBufferSize_ = size;
        particleBuffersMade_ = 0;
    }
    if (!spareParticles_.empty()) return true;
    if (particleBuffersMade_ >= kSpareParticleBuffers) return false;  // all with compositions under way
    // Fresh pages cost far more than the read-back itself on a busy machine: a worker makes and
    // touches the buffer, and a later tick reads into it.
    ++particleBuffersMade_;
    std::weak_ptr<View> weak = weak_from_this();
    globalQueue(QualityOfService::UserInteractive).async([weak, size] {
        auto buffer = std::make_shared<std::vector<std::uint8_t>>(size);
        MainQueue::shared().async([weak, buffer] {
            auto view = std::static_pointer_cast<ForecastAnimationView>(weak.lock());
            if (view && buffer->size() == view->particleBufferSize_) view->spareParticles_.push_back(std::move(*buffer));
        });
    });
    return false;
}

void ForecastAnimationView::finishFrame(bool offMainThread) {
    particlesPending_ = false;
    // A buffer of an earlier frame (fresh pages cost more than the read-back).
    std::vector<std::uint8_t> particles;
    if (!spareParticles_.empty()) {
        particles = std::move(spareParticles_.back());
        spareParticles_.pop_back();
    }
    const bool read = readParticles(particlesTexture_, particles);
    bindDrawable();
    if (!read) return;
    const int width = drawableWidth();
    const int height = drawableHeight();
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // The field as shown stays as it is while a composition reads it (see updateShownField).
    std::shared_ptr<const std::vector<std::uint8_t>> shown;
    if (frameHasField_ && shownField_ && shownField_->size() == size) shown = shownField_;
    const std::uint64_t frame = ++framesBegun_;
    auto compose = [particles = std::move(particles), shown, width, height, size,
                          scale = pixelScale()]() mutable {
        std::vector<std::uint8_t> pixels(size);
        KLVComposeParticles(particles, shown ? std::span<const std::uint8_t>(*shown) : std::span<const std::uint8_t>(),
                            pixels, width, height);
        return std::pair{Image::fromRGBA(width, height, pixels, scale), std::move(particles)};
    };
    if (!offMainThread) {
        auto [image, buffer] = compose();
        if (buffer.size() == particleBufferSize_) spareParticles_.push_back(std::move(buffer));
        presentedFrame_ = frame;
        presentImage(std::move(image));
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    globalQueue(QualityOfService::UserInteractive).async([weak, frame, compose = std::move(compose)]() mutable {
        auto composed = std::make_shared<decltype(compose())>(compose());
        MainQueue::shared().async([weak, frame, composed] {
            auto view = std::static_pointer_cast<ForecastAnimationView>(weak.lock());
            if (!view) return;
            if (composed->second.size() == view->particleBufferSize_)
                view->spareParticles_.push_back(std::move(composed->second));
            // A later frame already shown (one asked for directly) is not replaced by an older one.
            if (frame <= view->presentedFrame_) return;
            view->presentedFrame_ = frame;
            view->presentImage(std::move(composed->first));
        });
    });
}

void ForecastAnimationView::updateShownField(bool hasField, bool underParticles) {
    if (!hasField) {
        shownField_.reset();
        return;
    }
    const int width = drawableWidth();
    const int height = drawableHeight();
    const auto& change = backgroundDrawer_->lastChange();
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const bool whole = !shownField_ || shownField_->size() != size || shownUnderParticles_ != underParticles ||
                       (change.changed && change.shiftX == 0 && change.shiftY == 0);
    if (!whole && !change.changed) return;
    // A composition off the main thread may still read the field as shown: it is then left to it,
    // and the field continues in the buffer that the composition before let go of (fresh pages
    // cost more than the copy).
    if (!shownField_ || shownField_.use_count() > 1) {
        auto next = spareShownField_ && spareShownField_.use_count() == 1
                        ? std::move(spareShownField_)
                        : std::make_shared<std::vector<std::uint8_t>>();
        if (shownField_) {
            next->assign(shownField_->begin(), shownField_->end());
            spareShownField_ = std::move(shownField_);
        }
        shownField_ = std::move(next);
    }
    std::vector<std::uint8_t>& shown = *shownField_;
    shownUnderParticles_ = underParticles;
    if (whole) {
        shown.resize(size);
        KLVShowField(backgroundDrawer_->fieldPixels(), shown, width, height, {0, 0, width, height}, underParticles);
        return;
    }
    // The field's rows run up, the frame's down.
    KLVShiftPixels(shown, width, height, change.shiftX, -change.shiftY);
    for (const KLVPixelRect& rect : change.drawn)
        KLVShowField(backgroundDrawer_->fieldPixels(), shown, width, height, rect, underParticles);
}

bool ForecastAnimationView::readParticles(std::uint32_t texture, std::vector<std::uint8_t>& pixels) {
    const std::size_t size = static_cast<std::size_t>(drawableWidth()) * static_cast<std::size_t>(drawableHeight()) * 4;
    if (texture == 0 || size == 0) return false;
    if (readFramebuffer_ == 0) glGenFramebuffers(1, &readFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    pixels.resize(size);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, drawableWidth(), drawableHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return true;
}

View* ForecastAnimationView::hitTest(Point point, const Event* event) {
    View* hit = GLView::hitTest(point, event);
    return hit == this ? nullptr : hit;
}

}  // namespace kelvra

/*
 * Composes the wind animation's frames from a colour field and particles, and presents each as an
 * image. A frame passes from wantsFrame, which decides whether one is needed, through drawFrame,
 * which draws the field, adds the particles and leaves the result in frameImage_, to presentImage.
 * With the tail drawer, linked frames run drawFrame off the main thread; isDrawing_ then holds
 * back further frames, and colour and viewport changes wait until that frame is done. Slow devices
 * get the trail drawer instead, whose frames are drawn synchronously.
 */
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
    // The order matters: stopping first keeps new frames from being started, and waiting then lets
    // one under way finish, since its callbacks use this object and its drawers through a plain
    // pointer.
    stopAnimation();
    waitForRendering();
    // The drawers' GL objects go in the view's context.
    GLContext::performInContext(context(), [this] {
        windDrawer_.reset();
        windWithTailDrawer_.reset();
        backgroundDrawer_.reset();
        if (readFramebuffer_ != 0) glDeleteFramebuffers(1, &readFramebuffer_);
    });
}

bool ForecastAnimationView::isOldDevice() {
    const std::string model = DeviceProfile::current().machineIdentifier;
    // The match is exact, so a model that is not in the list counts as new and gets the tail
    // drawer.
    const bool old = std::find(kOldDeviceModels.begin(), kOldDeviceModels.end(), model) != kOldDeviceModels.end();
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, old ? "Showind old flight objects" : "Showing new flight objects");
    return old;
}

bool ForecastAnimationView::setUpContext() {
    // The base must have made the context before the drawers are built, because their constructors
    // load textures into it.
    if (!GLView::setUpContext()) return false;
    shouldShowOldFlightObjects_ = isOldDevice();
    switchToMainContext();
    prepareLayers();
    switchToOldContext();
    return true;
}

void ForecastAnimationView::prepareLayers() {
    // shared_from_this needs a view already owned by a shared_ptr, so this cannot run from the
    // constructor. The drawers keep only a weak reference, which avoids an ownership cycle with
    // the view.
    const auto self = std::static_pointer_cast<GLView>(shared_from_this());
    backgroundDrawer_ = std::make_unique<ForecastAnimationBackgroundDrawer>(self);
    backgroundDrawer_->setBgColorFunctor(colorFunctor_);
    // Just one of the two particle drawers is made; the rest of the class tells the modes apart by
    // which pointer is set.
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
    // The drawers are left alone while a frame is drawn off the main thread.
    if (isRenderingOffMainThread()) colorChangeDeferred_ = true;
    else if (backgroundDrawer_) backgroundDrawer_->setBgColorFunctor(colorFunctor_);
}

void ForecastAnimationView::setAnimationDelegate(ForecastAnimationViewDelegate* delegate) {
    // Kept here as well, so that a delegate set before the drawers exist reaches them in
    // prepareLayers.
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
    // Lets wantsFrame pass once even when the field is still; otherwise the new viewport might not
    // be shown while the wind is off. If several viewports arrive during one off-thread frame,
    // only the last is applied.
    presentRequested_ = true;
    if (isRenderingOffMainThread()) viewportChangeDeferred_ = true;
    else setLayersParams();
}

void ForecastAnimationView::setLayersParams() {
    // A default viewport means none has been set yet, so the drawers are left as they are.
    if (mapViewport_ == EdgeInsets{}) return;
    if (backgroundDrawer_)
        backgroundDrawer_->setMapViewport(mapViewport_, boundingBox_, dx_, dy_, mapData_, mapProjection_);
    if (windDrawer_) windDrawer_->setMapViewport(mapViewport_, boundingBox_, dx_, dy_, mapData_);
    if (windWithTailDrawer_) windWithTailDrawer_->setMapViewport(mapViewport_, boundingBox_, dx_, dy_, mapData_);
}

void ForecastAnimationView::drawOpenGL() {
    if (!wantsFrame()) return;
    // Makes wantsFrame refuse a second frame if drawing is asked for again before this one is
    // done.
    isDrawing_ = true;
    drawFrame(shouldShowWindAnimation ? FrameParticles::drawAndMove : FrameParticles::none);
    isDrawing_ = false;
    presentImage(std::move(frameImage_));
}

void ForecastAnimationView::drawLinkedOpenGL() {
    // The trail drawer moves its particles in its GL pass: its frames stay on the main thread.
    if (windDrawer_) {
        drawOpenGL();
        return;
    }
    // The particles move on here, with the map's wind; the field, the tails' GL pass, the
    // read-back and the composition run on the render queue, and the frame is presented when they
    // are done. Ticks in between are skipped.
    if (!wantsFrame()) return;
    auto particles = FrameParticles::none;
    if (shouldShowWindAnimation && windWithTailDrawer_ && windWithTailDrawer_->isReadyForRendering()) {
        // The particles move before the frame is handed over, and drawOnly keeps drawFrame from
        // moving them a second time. In the synchronous path drawFrame draws first and moves them
        // afterwards.
        windWithTailDrawer_->stepForNextFrame();
        particles = FrameParticles::drawOnly;
    }
    if (backgroundDrawer_) backgroundDrawer_->prepareWorldTexture();
    // Set before the hand-over and cleared in the completion, so at most one frame is under way.
    // The completion presents first and then applies the deferred changes, which the next frame
    // will use.
    isDrawing_ = true;
    renderOffMainThread([this, particles] { drawFrame(particles); },
                        [this] {
                            isDrawing_ = false;
                            // Nothing drawn (the context could not be had there): the last frame stays.
                            if (!frameImage_.isNull()) presentImage(std::move(frameImage_));
                            applyDeferredChanges();
                        });
}

void ForecastAnimationView::drawAfterLayout() {
    // While the display link runs with the tail drawer, a layout only asks the next tick for a
    // frame. Otherwise it draws at once, since no tick may come.
    if (isAnimating() && !windDrawer_) {
        presentRequested_ = true;
        return;
    }
    drawView();
}

bool ForecastAnimationView::wantsFrame() {
    if (!isReadyForRender() || isDrawing_) return false;
    // A still field already presented is not composed again: the display link then costs nothing
    // until the viewport changes or a frame is asked for.
    const bool still = !shouldShowWindAnimation && !lastFrameHadParticles_;
    if (still && !presentRequested_ && !(backgroundDrawer_ && backgroundDrawer_->shouldRedraw())) return false;
    // Cleared only when a frame goes ahead: a request made during drawing returns at the first
    // check and survives for a later tick.
    presentRequested_ = false;
    // When the wind is switched off this is still true from the last frame, so one more frame is
    // composed, without particles. That frame sets it to false, and from the next tick on a still
    // field costs nothing.
    lastFrameHadParticles_ = shouldShowWindAnimation;
    return true;
}

void ForecastAnimationView::applyDeferredChanges() {
    if (colorChangeDeferred_ && backgroundDrawer_) backgroundDrawer_->setBgColorFunctor(colorFunctor_);
    if (viewportChangeDeferred_) setLayersParams();
    colorChangeDeferred_ = viewportChangeDeferred_ = false;
}

void ForecastAnimationView::drawFrame(FrameParticles particles) {
    bindDrawable();
    // The field counts only at exactly the drawable's size, because its pixels are read with the
    // drawable's width and height below. Otherwise the frame is composed without it.
    frameHasField_ = backgroundDrawer_ && backgroundDrawer_->drawIntoViewport() &&
                     backgroundDrawer_->fieldWidth() == drawableWidth() &&
                     backgroundDrawer_->fieldHeight() == drawableHeight();
    const int width = drawableWidth();
    const int height = drawableHeight();
    // The trail drawer's particles come as a texture; the tails are drawn on the CPU, straight
    // into pixels laid out as that texture would be.
    std::shared_ptr<ForecastAnimationTexture> texture;
    std::span<const std::uint8_t> tails;
    if (particles == FrameParticles::drawAndMove) {
        if (windDrawer_) texture = windDrawer_->drawToTexture();
        if (windWithTailDrawer_ && windWithTailDrawer_->isReadyForRendering()) {
            windWithTailDrawer_->createFlightObjectsIfNeeded();
            tails = windWithTailDrawer_->drawTails(width, height);
            windWithTailDrawer_->stepForNextFrame();
        }
    } else if (particles == FrameParticles::drawOnly && windWithTailDrawer_) {
        tails = windWithTailDrawer_->drawTails(width, height);
    }
    bindDrawable();
    const bool hasTails = !tails.empty();
    // Must come before the span below is taken, since it can resize or drop the vector that span
    // points into.
    updateShownField(frameHasField_, texture != nullptr || hasTails);
    const std::size_t words = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::span<const std::uint32_t> field = frameHasField_ && shownField_ && shownField_->size() == words
                                                     ? std::span<const std::uint32_t>(*shownField_)
                                                     : std::span<const std::uint32_t>();
    std::vector<std::uint32_t> frame = takeFrameBuffer();
    bool composed = false;
    if (texture) {
        composed = composeParticles(texture->texture, field, frame);
    } else if (hasTails && frame.size() >= words) {
        const KLVDrawnColumns drawn = windWithTailDrawer_->drawnColumns();
        KLVComposeParticles(tails, field, frame, width, height, &drawn);
        composed = true;
    }
    // composeParticles leaves its own read framebuffer bound, so the drawable is bound again. If
    // the particles could not be composed, the frame falls back to the field alone, or to fully
    // zero pixels without a field.
    bindDrawable();
    if (!composed && !field.empty()) std::copy(field.begin(), field.end(), frame.begin());
    else if (!composed) std::fill(frame.begin(), frame.end(), 0u);
    frameImage_ = frameImage(std::move(frame));
}

void ForecastAnimationView::updateShownField(bool hasField, bool underParticles) {
    if (!hasField) {
        // Dropping the kept pixels makes the next field be converted whole instead of shifted from
        // an outdated one.
        shownField_.reset();
        return;
    }
    const int width = drawableWidth();
    const int height = drawableHeight();
    const auto& change = backgroundDrawer_->lastChange();
    const std::size_t words = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The kept pixels can be reused only if they have the same size and were made for the same
    // underParticles value. A change without any shift also counts as a full redraw, as there is
    // nothing to move.
    const bool whole = !shownField_ || shownField_->size() != words || shownUnderParticles_ != underParticles ||
                       (change.changed && change.shiftX == 0 && change.shiftY == 0);
    if (!whole && !change.changed) return;
    if (!shownField_) shownField_.emplace();
    std::vector<std::uint32_t>& shown = *shownField_;
    shownUnderParticles_ = underParticles;
    if (whole) {
        shown.resize(words);
        KLVShowField(backgroundDrawer_->fieldPixels(), shown, width, height, {0, 0, width, height}, underParticles);
        return;
    }
    // The field's rows run up, the frame's down.
    KLVShiftPixels(std::span(reinterpret_cast<std::uint8_t*>(shown.data()), shown.size() * sizeof shown[0]), width,
                   height, change.shiftX, -change.shiftY);
    // Only the newly drawn parts are converted, after the shift; done before it, they would be
    // moved out of place.
    for (const KLVPixelRect& rect : change.drawn)
        KLVShowField(backgroundDrawer_->fieldPixels(), shown, width, height, rect, underParticles);
}

bool ForecastAnimationView::composeParticles(std::uint32_t texture, std::span<const std::uint32_t> field,
                                             std::span<std::uint32_t> frame) {
    const int width = drawableWidth();
    const int height = drawableHeight();
    // Besides refusing a missing texture, this guards the code below: the band size divides by the
    // width, and std::clamp needs a height of at least 1.
    if (texture == 0 || width <= 0 || height <= 0) return false;
    if (readFramebuffer_ == 0) glGenFramebuffers(1, &readFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    // RGBA rows are always a multiple of 4 bytes, so this alignment adds no padding and the rows
    // lie end to end in particles_.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    const std::size_t rowWords = static_cast<std::size_t>(width);
    // Reading in bands keeps particles_ small. The lower bound of 1 still reads a row at a time
    // when a single row exceeds kBandWords.
    const int bandRows = std::clamp(static_cast<int>(kBandWords / rowWords), 1, height);
    particles_.resize(rowWords * static_cast<std::size_t>(bandRows) * 4);
    // With a height of 10 and bands of 4, the GL rows 0–3, 4–7 and 8–9 go to the frame's rows 6–9,
    // 2–5 and 0–1; the last band is cut to the 2 rows left.
    for (int glRow = 0; glRow < height; glRow += bandRows) {
        const int rows = std::min(bandRows, height - glRow);
        glReadPixels(0, glRow, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, particles_.data());
        // GL rows glRow … glRow + rows − 1 are the frame's rows from the bottom up.
        const std::size_t first = static_cast<std::size_t>(height - glRow - rows) * rowWords;
        const std::size_t words = static_cast<std::size_t>(rows) * rowWords;
        // An empty field is passed on as it is, because taking a subspan beyond its end would be
        // undefined.
        KLVComposeParticles(std::span<const std::uint8_t>(particles_).first(words * 4),
                            field.empty() ? field : field.subspan(first, words), frame.subspan(first, words), width,
                            rows);
    }
    return true;
}

View* ForecastAnimationView::hitTest(Point point, const Event* event) {
    View* hit = GLView::hitTest(point, event);
    // A hit on the view itself becomes none, so touches pass through the animation, while its
    // subviews can still be hit.
    return hit == this ? nullptr : hit;
}

}  // namespace kelvra

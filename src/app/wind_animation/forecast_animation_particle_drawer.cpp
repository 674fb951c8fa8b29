/*
 * Loads a sprite texture in the view's context, deletes the GL objects in the destructor, and
 * turns each new viewport into the projection the particles are drawn with.
 */
#include "app/wind_animation/forecast_animation_particle_drawer.h"

#include <GLES2/gl2.h>

#include "app/wind_animation/particle_image_texture.h"
#include "platform/gl/gl_context.h"

namespace kelvra {

ForecastAnimationParticleDrawer::ForecastAnimationParticleDrawer(const std::shared_ptr<GLView>& glView,
                                                                 std::string className, const char* imageName,
                                                                 bool premultipliedImage)
    : ForecastAnimationDrawer(glView, std::move(className)) {
    switchToMainEAGLContext();
    oneFlightObjectTexture_ = KLVLoadParticleImageTexture(imageName, premultipliedImage);
    switchToOldEAGLContext();
}

ForecastAnimationParticleDrawer::~ForecastAnimationParticleDrawer() {
    // When the view itself is being destroyed its weak pointer has already expired, so this
    // switches nothing; the view's destructor therefore makes its context current before it resets
    // the drawers. With no context current at all, the GL deletes below are skipped.
    switchToMainEAGLContext();
    if (GLContext::currentContext()) {
        if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
        if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
        if (oneFlightObjectTexture_ != 0) glDeleteTextures(1, &oneFlightObjectTexture_);
    }
    switchToOldEAGLContext();
}

void ForecastAnimationParticleDrawer::setMapViewport(const EdgeInsets& viewport, const EdgeInsets& boundingBox,
                                                     double dx, double dy, const std::shared_ptr<GFSMapData>&) {
    mapViewport_ = viewport;
    boundingBox_ = boundingBox;
    dx_ = dx;
    dy_ = dy;
    projection_ = KLVParticleProjection(viewport);
    hasProjection_ = true;
}

}  // namespace kelvra

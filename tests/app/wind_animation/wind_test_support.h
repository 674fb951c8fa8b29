#pragma once
// Frames, colour functions and a presenting view for the wind animation's tests.

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/forecast/gfs_map_data.h"
#include "app/wind_animation/forecast_animation_background_drawer.h"
#include "app/wind_animation/forecast_animation_texture.h"
#include "app/wind_animation/gl_view.h"
#include "app/wind_animation/overlay_pixels.h"
#include "app/wind_animation/yq_shader.h"
#include "map_frame_encoder.h"
#include "platform/map/camera.h"

namespace kelvra::testing {

// A whole-world frame (−180…180, −90…90) of width × height pixels whose red is `red(column)` and
// whose values run to `speedMax`.
inline std::shared_ptr<GFSMapData> windFrame(std::uint32_t width, std::uint32_t height, float speedMax,
                                             std::uint8_t (*red)(std::uint32_t column)) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t{width} * height * 4);
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t col = 0; col < width; ++col) rgba.insert(rgba.end(), {red(col), 0, 0, 255});
    }
    const auto header = gridHeader(-180, 180, -90, 90, 360.0f / width, 180.0f / height, speedMax, 360, 0);
    auto frame = GFSMapData::initWithPNGData(encodeFrame(width, height, rgba, header));
    return frame.ok() ? frame.value() : nullptr;
}

// value → (value / max, 1 − value / max, 0.25, 1): linear, so the colour table interpolates it
// exactly.
inline KLVColorFunctor rampColors(double max) {
    return [max](double value) -> std::optional<Color> { return Color(value / max, 1 - value / max, 0.25, 1); };
}

inline KLVColorFunctor solidColor(Color color) {
    return [color](double) -> std::optional<Color> { return color; };
}

// The pixel (x, y) of a texture, by attaching it to a framebuffer of the current context.
inline std::array<std::uint8_t, 4> texturePixel(std::uint32_t texture, int x, int y) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::array<std::uint8_t, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return pixel;
}

// A GL view that draws a background drawer's field over its whole drawable and presents it: the
// part of the overlay's frame that the colour field needs.
class ColourFieldView : public GLView {
public:
    explicit ColourFieldView(const Rect& frame) : GLView(frame) {}

    void drawOpenGL() override {
        ++frames;
        if (!drawer) return;
        bindDrawable();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        if (!drawer->drawIntoViewport()) {
            presentDrawable();
            return;
        }
        const int width = drawer->fieldWidth(), height = drawer->fieldHeight();
        shown.resize(drawer->fieldPixels().size() / 4);
        KLVShowField(drawer->fieldPixels(), shown, width, height, {0, 0, width, height}, false);
        presentPixels(shown);
    }

    // The drawer's viewport for the map's projection of the view's size.
    void updateViewport(const map::Projection& projection, const std::shared_ptr<GFSMapData>& frame) {
        const Size size = bounds().size;
        const map::VisibleRegion region = projection.visibleRegion();
        drawer->setMapViewport(EdgeInsets{0, 0, size.height, size.width},
                               EdgeInsets{region.farLeft.latitude, region.farLeft.longitude,
                                          region.nearRight.latitude, region.nearRight.longitude},
                               frame ? frame->structure().dx : 0, frame ? frame->structure().dy : 0, frame, projection);
    }

    std::unique_ptr<ForecastAnimationBackgroundDrawer> drawer;
    int frames = 0;
    std::vector<std::uint32_t> shown;  // the field as presented
};

}  // namespace kelvra::testing

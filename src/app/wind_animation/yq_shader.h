#pragma once
// The GLSL programs of the wind animation. Each program is two resource files,
// "shaders/<name>_V.glsl" and "shaders/<name>_F.glsl", compiled and linked in the GL context that
// is current when the shader is made (`make`); the shader deletes its program and shader objects in
// that context when it goes (nothing when the context went first).
//
// A missing file or a failed compile or link is logged and leaves the program invalid (0): the
// passes that use it then draw nothing, and the program runs on.

#include <cstdint>
#include <memory>
#include <string>

namespace kelvra {

class GLContext;

class YQShader {
public:
    // A shader of type T, made and linked (see above).
    template <class T>
    static std::unique_ptr<T> make() {
        auto shader = std::make_unique<T>();
        shader->init();
        return shader;
    }

    YQShader() = default;
    virtual ~YQShader();
    YQShader(const YQShader&) = delete;
    YQShader& operator=(const YQShader&) = delete;

    // The resource base name; empty in the base.
    virtual std::string programmName() const { return {}; }

    std::uint32_t program() const { return program_; }
    std::uint32_t vertexShader() const { return vertexShader_; }
    std::uint32_t fragmentShader() const { return fragmentShader_; }
    bool isValid() const { return program_ != 0; }

    // The attribute location that the colour of particle records is fed to: the programs bind their
    // "RGBA" attribute there before linking.
    static constexpr std::uint32_t kColorAttributeLocation = 0;

    // initWithName: with programmName.
    void init();
    // Builds the program, makes it current, binds the attributes and looks up the uniforms.
    void initWithName(const std::string& name);

protected:
    virtual void getUniformLocations() {}
    virtual void bindAttributeLocations() {}
    // The location of an attribute (its array enabled when found), of a uniform; −1 when the
    // program has none of that name.
    int attributeLocation(const char* name) const;
    int uniformLocation(const char* name) const;

private:
    std::uint32_t createShaderProgrammWithName(const std::string& name);
    std::uint32_t compileShader(const std::string& resourceName, std::uint32_t type);
    void deleteObjects();

    std::uint32_t program_ = 0;
    std::uint32_t vertexShader_ = 0;
    std::uint32_t fragmentShader_ = 0;
    std::weak_ptr<GLContext> context_;
    std::string programmNameAtInit_;
};

// Position and texture coordinates in, one texture sampled.
class YQTextureQuadShader : public YQShader {
public:
    int position() const { return position_; }
    int uv() const { return uv_; }
    int texture() const { return texture_; }

protected:
    void bindAttributeLocations() override;
    void getUniformLocations() override;

private:
    int position_ = 0;
    int uv_ = 0;
    int texture_ = 0;
};

// The colour field: the grid's speed, blended between its points, looked up in the colour table.
class ForecastAnimationBackgroundShader : public YQTextureQuadShader {
public:
    std::string programmName() const override { return "ForecastAnimationBackgroundShader"; }
    int projection() const { return projection_; }
    int colorTexture() const { return colorTexture_; }
    // The field's grid size in texels (width, height): the shader interpolates between them.
    int gridSize() const { return gridSize_; }

protected:
    void getUniformLocations() override;

private:
    int projection_ = 0;
    int colorTexture_ = 0;
    int gridSize_ = 0;
};

// Particle sprites; the colour goes to kColorAttributeLocation, so `rgba` is never looked up, and
// `fadeTexture` is never used.
class ForecastAnimationFlightObjectShader : public YQShader {
public:
    std::string programmName() const override { return "ForecastAnimationFlightObjectShader"; }
    int position() const { return position_; }
    int rgba() const { return rgba_; }
    int pointSize() const { return pointSize_; }
    int projection() const { return projection_; }
    int flightObjectTexture() const { return flightObjectTexture_; }
    int fadeTexture() const { return fadeTexture_; }

protected:
    void bindAttributeLocations() override;
    void getUniformLocations() override;

private:
    int position_ = 0;
    int rgba_ = 0;
    int pointSize_ = 0;
    int projection_ = 0;
    int flightObjectTexture_ = 0;
    int fadeTexture_ = 0;
};

// Particle ribbons with tails: the sprites' inputs, and the ring of tail slots. Each vertex names
// its ring slot, side and end (colour) and carries its particle's state ("State": opacity, grown
// segments, as normalised bytes); "HeadSlot" and "TailLength" place the slot along its tail.
class ForecastAnimationFlightObjectWithTailShader : public ForecastAnimationFlightObjectShader {
public:
    std::string programmName() const override { return "ForecastAnimationFlightObjectWithTailShader"; }
    int state() const { return state_; }
    int headSlot() const { return headSlot_; }
    int tailLengthUniform() const { return tailLength_; }
    int pixelScale() const { return pixelScale_; }

protected:
    void bindAttributeLocations() override;
    void getUniformLocations() override;

private:
    int state_ = -1;
    int headSlot_ = -1;
    int tailLength_ = -1;
    int pixelScale_ = -1;
};

// The trail texture copied with its opacity lowered.
class ForecastAnimationFlightObjectFadeShader : public YQTextureQuadShader {
public:
    std::string programmName() const override { return "ForecastAnimationFlightObjectFadeShader"; }
};

// A texture over the clip-space square (the colour field).
class ForecastAnimationFullscreenTextureShader : public YQTextureQuadShader {
public:
    std::string programmName() const override { return "ForecastAnimationFullscreenTextureShader"; }
};

// The same for the particles.
class ForecastAnimationFullscreenTextureShader2 : public ForecastAnimationFullscreenTextureShader {
public:
    std::string programmName() const override { return "ForecastAnimationFullscreenTextureShader2"; }
};

// The resampling copy of one texture into another.
class TextureToTextureShader : public YQTextureQuadShader {
public:
    std::string programmName() const override { return "TextureToTextureShader"; }
};

// Coloured geometry (no pass makes it).
class ForecastAnimationWorldBackgroundShader : public YQShader {
public:
    std::string programmName() const override { return "ForecastAnimationWorldBackgroundShader"; }
    int rgba() const { return rgba_; }
    int position() const { return position_; }
    int projection() const { return projection_; }

protected:
    void bindAttributeLocations() override;
    void getUniformLocations() override;

private:
    int rgba_ = 0;
    int position_ = 0;
    int projection_ = 0;
};

}  // namespace kelvra

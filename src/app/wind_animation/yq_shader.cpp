/*
 * Turns a pair of GLSL files into a linked program and records where its inputs are. `init` hands
 * the subclass's name to `initWithName`, which remembers the current context, builds the program,
 * makes it current and then calls the two virtual hooks, where subclasses fill their location
 * fields. When a step of the build fails, the handles stay or return to 0 and the hooks are
 * skipped, so those fields keep their initial values. Deletion goes back to the remembered
 * context.
 */
#include "app/wind_animation/yq_shader.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/analytics/klv_log.h"
#include "platform/foundation/bundle.h"
#include "platform/gl/gl_context.h"

namespace kelvra {

namespace {

// The info log of a shader or program, at most `limit` characters.
template <class GetLength, class GetLog>
std::string shaderInfoLog(std::uint32_t object, std::size_t limit, GetLength getLength, GetLog getLog) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return {};
    // One char beyond the limit holds the terminator: a log of 2000 with a limit of 256 gets 257
    // bytes and is cut to 256 characters.
    std::vector<char> text(std::min<std::size_t>(static_cast<std::size_t>(length), limit) + 1, '\0');
    getLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

}  // namespace

YQShader::~YQShader() {
    // The stored name is logged because a virtual call in this destructor would reach the base
    // `programmName`, which is empty.
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Shader %@ deallocated", programmNameAtInit_);
    deleteObjects();
}

void YQShader::deleteObjects() {
    // With all handles 0 there is nothing to delete, as after a failed build that has already
    // cleaned up.
    if (program_ == 0 && vertexShader_ == 0 && fragmentShader_ == 0) return;
    GLContext::performInContext(context_, [this] {
        if (vertexShader_ != 0) glDeleteShader(vertexShader_);
        if (fragmentShader_ != 0) glDeleteShader(fragmentShader_);
        if (program_ != 0) glDeleteProgram(program_);
    });
    program_ = vertexShader_ = fragmentShader_ = 0;
}

// `programmName` is virtual, so this must run after construction is complete, which is why `make`
// calls it on the finished object.
void YQShader::init() { initWithName(programmName()); }

void YQShader::initWithName(const std::string& name) {
    programmNameAtInit_ = name;
    context_ = GLContext::currentContext();
    if (context_.expired()) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Shader %@: no current GL context", name);
        return;
    }
    program_ = createShaderProgrammWithName(name);
    if (program_ == 0) return;
    glUseProgram(program_);
    bindAttributeLocations();
    getUniformLocations();
}

std::uint32_t YQShader::createShaderProgrammWithName(const std::string& name) {
    // Both stages are compiled before either is checked, so one run logs the errors of both;
    // `deleteObjects` then frees whichever one succeeded.
    vertexShader_ = compileShader(name + "_V", GL_VERTEX_SHADER);
    fragmentShader_ = compileShader(name + "_F", GL_FRAGMENT_SHADER);
    if (vertexShader_ == 0 || fragmentShader_ == 0) {
        deleteObjects();
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader_);
    glAttachShader(program, fragmentShader_);
    // The particle passes feed the colour here without looking it up.
    glBindAttribLocation(program, kColorAttributeLocation, "RGBA");
    // Attribute bindings take effect only at a link, so the bind has to come before it.
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "%@", shaderInfoLog(program, 1024, glGetProgramiv, glGetProgramInfoLog));
        // `program_` is not set yet, so `deleteObjects` would not reach this program; it frees
        // only the two shaders.
        glDeleteProgram(program);
        deleteObjects();
        return 0;
    }
    return program;
}

std::uint32_t YQShader::compileShader(const std::string& resourceName, std::uint32_t type) {
    const std::filesystem::path relative = std::filesystem::path("shaders") / (resourceName + ".glsl");
    const std::filesystem::path path = Bundle::main().pathForResource(relative);
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        // The expected location is rebuilt for the message, since `path` may be empty here.
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Error loading shader: %@ path: %@", resourceName,
                      (Bundle::main().resourcesDirectory() / relative).string());
        return 0;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    const GLuint shader = glCreateShader(type);
    const char* sources[] = {source.c_str()};
    const GLint lengths[] = {static_cast<GLint>(source.size())};
    // GL copies the source during this call, so the local string may go afterwards.
    glShaderSource(shader, 1, sources, lengths);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "%@", shaderInfoLog(shader, 256, glGetShaderiv, glGetShaderInfoLog));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

int YQShader::attributeLocation(const char* name) const {
    const GLint location = glGetAttribLocation(program_, name);
    // A location of −1 must not reach the unsigned cast. The enabled array is state of the
    // context, not of the program, and stays on when another program is used.
    if (location >= 0) glEnableVertexAttribArray(static_cast<GLuint>(location));
    return location;
}

int YQShader::uniformLocation(const char* name) const { return glGetUniformLocation(program_, name); }

void YQTextureQuadShader::bindAttributeLocations() {
    position_ = attributeLocation("Position");
    uv_ = attributeLocation("UV");
}

void YQTextureQuadShader::getUniformLocations() { texture_ = uniformLocation("Texture"); }

void ForecastAnimationBackgroundShader::getUniformLocations() {
    // The base call fills `texture_`; without it the field would stay 0, which can pass for a real
    // location.
    YQTextureQuadShader::getUniformLocations();
    projection_ = uniformLocation("Projection");
    colorTexture_ = uniformLocation("ColorTexture");
    gridSize_ = uniformLocation("GridSize");
}

// Only "Position" is looked up, so only its array is enabled here, not the one at
// `kColorAttributeLocation`.
void ForecastAnimationFlightObjectShader::bindAttributeLocations() { position_ = attributeLocation("Position"); }

void ForecastAnimationFlightObjectShader::getUniformLocations() {
    pointSize_ = uniformLocation("PointSize");
    projection_ = uniformLocation("Projection");
    flightObjectTexture_ = uniformLocation("FlightObjectTexture");
}

void ForecastAnimationFlightObjectWithTailShader::bindAttributeLocations() {
    ForecastAnimationFlightObjectShader::bindAttributeLocations();
    state_ = attributeLocation("State");
}

void ForecastAnimationFlightObjectWithTailShader::getUniformLocations() {
    ForecastAnimationFlightObjectShader::getUniformLocations();
    headSlot_ = uniformLocation("HeadSlot");
    tailLength_ = uniformLocation("TailLength");
    pixelScale_ = uniformLocation("PixelScale");
}

void ForecastAnimationWorldBackgroundShader::bindAttributeLocations() {
    // The link has already bound "RGBA" to `kColorAttributeLocation`, so an active attribute
    // yields 0 here; the lookup also enables its array.
    rgba_ = attributeLocation("RGBA");
    position_ = attributeLocation("Position");
}

void ForecastAnimationWorldBackgroundShader::getUniformLocations() { projection_ = uniformLocation("Projection"); }

}  // namespace kelvra

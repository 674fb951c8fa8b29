#pragma once
// The GL overlay the forecast animation manager lays over a map view: the colour field of the
// frame over the whole view and, when the wind animation is shown, the particles on top. One
// background drawer and one particle drawer, chosen once by the age of the device: the trail
// drawer on old devices, the tail drawer on all others. Touches go through to the map.
// The field is kept in memory between frames (see the background drawer); a frame reads the
// particles' layer back and joins the two on the CPU, touching only the pixels that particles
// cover, instead of laying the field and the layer over the drawable in two passes and reading it.
// Main thread only.

#include <memory>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/forecast/color_gradient.h"
#include "app/wind_animation/gl_view.h"
#include "platform/map/camera.h"

namespace kelvra {

class ForecastAnimationBackgroundDrawer;
class ForecastAnimationViewDelegate;
class ForecastAnimationWindDrawer;
class ForecastAnimationWindTailDrawer;
class GLFence;
class GFSMapData;

class ForecastAnimationView : public GLView {
public:
    explicit ForecastAnimationView(const Rect& frame);
    ~ForecastAnimationView() override;

    // Whether the device in force (its hardware identifier) is one of the old models that get the
    // trail drawer; logs which drawer it chose.
    static bool isOldDevice();

    const KLVColorFunctor& colorFunctor() const { return colorFunctor_; }
    void setColorFunctor(KLVColorFunctor colorFunctor);
    ForecastAnimationViewDelegate* animationDelegate() const { return animationDelegate_; }
    // Not owned: the manager clears it before it goes.
    void setAnimationDelegate(ForecastAnimationViewDelegate* delegate);
    bool shouldShowWindAnimation = false;
    bool shouldShowOldFlightObjects() const { return shouldShowOldFlightObjects_; }
    bool isDrawing() const { return isDrawing_; }

    ForecastAnimationBackgroundDrawer* backgroundDrawer() const { return backgroundDrawer_.get(); }
    ForecastAnimationWindDrawer* windDrawer() const { return windDrawer_.get(); }
    ForecastAnimationWindTailDrawer* windWithTailDrawer() const { return windWithTailDrawer_.get(); }

    void setMapViewport(const EdgeInsets& viewport, const EdgeInsets& boundingBox, double dx, double dy,
                        std::shared_ptr<GFSMapData> mapData, std::optional<map::Projection> mapProjection);
    const EdgeInsets& mapViewport() const { return mapViewport_; }
    const EdgeInsets& boundingBox() const { return boundingBox_; }
    const std::shared_ptr<GFSMapData>& mapData() const { return mapData_; }
    bool isReadyForRender() const { return mapData_ != nullptr; }

    // Composes the next frame even when nothing changed (a still field is otherwise presented once).
    void setNeedsPresent() { presentRequested_ = true; }
    void drawOpenGL() override;
    // Presents the particles drawn at the last tick, then draws this tick's (a still field is
    // presented at once).
    void drawLinkedOpenGL() override;
    View* hitTest(Point point, const Event* event) override;
    std::string debugName() const override { return "ForecastAnimationView"; }

protected:
    // GLView's setUp, then the drawers and the composition programs in the view's context.
    friend class GLView;
    bool setUpContext();

private:
    void prepareLayers();
    void setLayersParams();
    // Brings the field up to date and draws the particles' layer; a frame without particles is
    // presented at once, one with them when finishFrame has read the layer back.
    void beginFrame();
    void finishFrame(bool offMainThread);
    // Whether a read-back buffer of the drawable's size is free; when none is, one is made off the
    // main thread for a later tick (at most a few in all).
    bool hasParticleBuffer();
    // The field as the frame shows it, brought up to the background drawer's last change.
    void updateShownField(bool hasField, bool underParticles);
    // The particles' layer (a texture of the drawable's size) into `pixels`.
    bool readParticles(std::uint32_t texture, std::vector<std::uint8_t>& pixels);

    KLVColorFunctor colorFunctor_;
    ForecastAnimationViewDelegate* animationDelegate_ = nullptr;
    bool shouldShowOldFlightObjects_ = false;
    bool isDrawing_ = false;
    bool lastFrameHadParticles_ = false;
    bool presentRequested_ = true;
    std::unique_ptr<ForecastAnimationBackgroundDrawer> backgroundDrawer_;
    std::unique_ptr<ForecastAnimationWindDrawer> windDrawer_;
    std::unique_ptr<ForecastAnimationWindTailDrawer> windWithTailDrawer_;
    std::uint32_t readFramebuffer_ = 0;
    bool particlesPending_ = false;
    std::unique_ptr<GLFence> particlesFence_;
    std::uint32_t particlesTexture_ = 0;
    bool frameHasField_ = false;
    // The field as shown (straight, top-down), under particles or not (shared with a composition
    // under way, then copied before it changes); buffers for the particles as read (GL rows), back
    // from their compositions; a frame without particles.
    std::shared_ptr<std::vector<std::uint8_t>> shownField_;
    std::shared_ptr<std::vector<std::uint8_t>> spareShownField_;
    bool shownUnderParticles_ = false;
    static constexpr int kSpareParticleBuffers = 3;
    std::vector<std::vector<std::uint8_t>> spareParticles_;
    std::size_t particleBufferSize_ = 0;
    int particleBuffersMade_ = 0;
    std::vector<std::uint8_t> frame_;
    // Frames begun, and the latest presented.
    std::uint64_t framesBegun_ = 0;
    std::uint64_t presentedFrame_ = 0;
    EdgeInsets mapViewport_;
    EdgeInsets boundingBox_;
    double dx_ = 0;
    double dy_ = 0;
    std::shared_ptr<GFSMapData> mapData_;
    std::optional<map::Projection> mapProjection_;
};

}  // namespace kelvra

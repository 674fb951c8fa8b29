#pragma once
// The GL overlay the forecast animation manager lays over a map view: the colour field of the
// frame over the whole view and, when the wind animation is shown, the particles on top. One
// background drawer and one particle drawer, chosen once by the age of the device: the trail
// drawer on old devices, the tail drawer on all others. Touches go through to the map.
// The field is kept in memory between frames (see the background drawer); a frame joins it on
// the CPU with the particles' layer, touching only the pixels that particles cover: the tails are
// drawn on the CPU into that layer, the trail drawer's texture is read back.
// Main thread only; the display link's frames draw and compose on the view's render queue (the
// particles still move on the main thread, with the map's wind), and the main thread leaves the
// drawers alone until the frame is presented: a viewport or colour change meanwhile waits for it.

#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/forecast/color_gradient.h"
#include "app/wind_animation/gl_view.h"
#include "platform/map/camera.h"

namespace kelvra {

class ForecastAnimationBackgroundDrawer;
class ForecastAnimationViewDelegate;
class ForecastAnimationWindDrawer;
class ForecastAnimationWindTailDrawer;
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
    // Moves the particles on and hands the frame to the render queue; it is presented when drawn,
    // and ticks until then draw nothing.
    void drawLinkedOpenGL() override;
    View* hitTest(Point point, const Event* event) override;
    std::string debugName() const override { return "ForecastAnimationView"; }

protected:
    // GLView's setUp, then the drawers and the composition programs in the view's context.
    friend class GLView;
    bool setUpContext();
    // While the display link runs, its next tick draws the new drawable, off the main thread.
    void drawAfterLayout() override;

private:
    void prepareLayers();
    void setLayersParams();
    // Whether a frame is due (a still field already presented is not drawn again).
    bool wantsFrame();
    enum class FrameParticles { none, drawAndMove, drawOnly };
    // Brings the field up to date, draws the particles' layer (with their step, or as the step left
    // them), reads it back and joins it with the field into frameImage_. With the view's context.
    void drawFrame(FrameParticles particles);
    // Changes that came while a frame was drawn off the main thread, passed on to the drawers.
    void applyDeferredChanges();
    // The field as the frame shows it, brought up to the background drawer's last change.
    void updateShownField(bool hasField, bool underParticles);
    // The frame of the particles' layer (a texture of the drawable's size) over `field`, read back
    // a band of rows at a time (kBandWords) and composed while the band is still in the cache.
    bool composeParticles(std::uint32_t texture, std::span<const std::uint32_t> field,
                          std::span<std::uint32_t> frame);

    KLVColorFunctor colorFunctor_;
    ForecastAnimationViewDelegate* animationDelegate_ = nullptr;
    bool shouldShowOldFlightObjects_ = false;
    bool isDrawing_ = false;
    bool lastFrameHadParticles_ = false;
    bool presentRequested_ = true;
    bool colorChangeDeferred_ = false;
    bool viewportChangeDeferred_ = false;
    std::unique_ptr<ForecastAnimationBackgroundDrawer> backgroundDrawer_;
    std::unique_ptr<ForecastAnimationWindDrawer> windDrawer_;
    std::unique_ptr<ForecastAnimationWindTailDrawer> windWithTailDrawer_;
    std::uint32_t readFramebuffer_ = 0;
    bool frameHasField_ = false;
    // The field as shown (premultiplied words, top-down), under particles or not; a band of the
    // particles as read (GL rows); the frame's image until presented.
    std::optional<std::vector<std::uint32_t>> shownField_;
    bool shownUnderParticles_ = false;
    // Pixels a band of the particles' layer holds (64 KB: read back and composed within the cache).
    static constexpr std::size_t kBandWords = 16384;
    std::vector<std::uint8_t> particles_;
    Image frameImage_;
    EdgeInsets mapViewport_;
    EdgeInsets boundingBox_;
    double dx_ = 0;
    double dy_ = 0;
    std::shared_ptr<GFSMapData> mapData_;
    std::optional<map::Projection> mapProjection_;
};

}  // namespace kelvra

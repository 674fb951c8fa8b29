#pragma once
// The GL overlay the forecast animation manager lays over a map view: the colour field of the
// frame over the whole view and, when the wind animation is shown, the particles on top. One
// background drawer and one particle drawer, chosen once by the age of the device: the trail
// drawer on old devices, the tail drawer on all others. Touches go through to the map.
// Main thread only.

#include <memory>
#include <optional>

#include "app/forecast/color_gradient.h"
#include "app/wind_animation/gl_view.h"
#include "platform/map/camera.h"

namespace kelvra {

class ForecastAnimationBackgroundDrawer;
class ForecastAnimationFullscreenTextureShader2;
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
    View* hitTest(Point point, const Event* event) override;
    std::string debugName() const override { return "ForecastAnimationView"; }

protected:
    // GLView's setUp, then the drawers and the composition programs in the view's context.
    friend class GLView;
    bool setUpContext();

private:
    void prepareLayers();
    void setLayersParams();
    void clearScreen();

    KLVColorFunctor colorFunctor_;
    ForecastAnimationViewDelegate* animationDelegate_ = nullptr;
    bool shouldShowOldFlightObjects_ = false;
    bool isDrawing_ = false;
    bool lastFrameHadParticles_ = false;
    bool presentRequested_ = true;
    std::unique_ptr<ForecastAnimationBackgroundDrawer> backgroundDrawer_;
    std::unique_ptr<ForecastAnimationWindDrawer> windDrawer_;
    std::unique_ptr<ForecastAnimationWindTailDrawer> windWithTailDrawer_;
    std::unique_ptr<ForecastAnimationFullscreenTextureShader2> fullScreenTextureShader2_;
    EdgeInsets mapViewport_;
    EdgeInsets boundingBox_;
    double dx_ = 0;
    double dy_ = 0;
    std::shared_ptr<GFSMapData> mapData_;
    std::optional<map::Projection> mapProjection_;
};

}  // namespace kelvra

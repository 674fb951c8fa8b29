#pragma once
// A compass rose showing either the distribution of wind directions, as stacked coloured sectors,
// or one selected moment, as a wind arrow and a wave arrow with their captions. A change of data
// can grow the sectors from the previous data over about a second. Touches pass through it.
//
// Radial scale: with R = min(width, height) / 2.2, a length v on the rose scale (0 the inner
// circle, 1 the outer one) lies R × (0.25 + 0.75 v) from the centre. Bearings are compass
// bearings: 0 up, clockwise.
//
// Main thread only, as every view.

#include <memory>
#include <optional>
#include <string>

#include "app/charts/wind_rose_arrow.h"
#include "app/charts/wind_rose_data.h"
#include "platform/ui/display_link.h"
#include "platform/ui/view.h"

namespace kelvra {

class YQWindRoseView : public View {
public:
    explicit YQWindRoseView(const Rect& frame = Rect());
    ~YQWindRoseView() override;

    const std::shared_ptr<YQWindRoseData>& data() const { return data_; }
    const std::shared_ptr<YQWindRoseData>& currentData() const { return currentData_; }
    const std::shared_ptr<YQWindRoseData>& previousData() const { return previousData_; }
    void setData(std::shared_ptr<YQWindRoseData> data) { setData(std::move(data), false); }
    void setData(std::shared_ptr<YQWindRoseData> data, bool animated);

    const std::optional<double>& windAngle() const { return windAngle_; }
    const std::optional<double>& waveAngle() const { return waveAngle_; }
    // Stored brought into 0 ≤ a < 360; each also decides which way its arrow's caption reads.
    void setWindAngle(std::optional<double> angle);
    void setWaveAngle(std::optional<double> angle);
    void setWindAngle(std::optional<double> windAngle, const std::optional<std::string>& windValue,
                      std::optional<double> waveAngle, const std::optional<std::string>& waveValue);
    void reloadData() { setNeedsDisplay(); }

    const std::shared_ptr<YQWindRoseWindArrow>& windArrow() const { return windArrow_; }
    const std::shared_ptr<YQWindRoseWaveArrow>& waveArrow() const { return waveArrow_; }
    Point centerPoint() const { return centerPoint_; }

    double animationDuration = 1.0;
    double animationProgressValue() const { return animationProgressValue_; }
    bool isAnimating() const { return displayLink_ != nullptr; }
    // One step of a running animation (the display link calls it at 30 a second).
    void animationStep();

    static double normalizeAngle(double degrees);
    double radius() const;
    double pixelValueFromValue(double x) const { return radius() * x; }
    double pixelValueFromValueNotFromCenter(double v) const { return radius() * (0.75 * v + 0.25); }
    Point pixelPointWithAngle(double radians, double power, Point center) const;
    Point pixelPointNotFromCenterWithAngle(double radians, double power, Point center) const;
    // The sectors of `data` grown from `previousData` by t (above 1 counts as 1).
    std::shared_ptr<YQWindRoseData> intermediateWindRoseDataByProgress(double t) const;

    View* hitTest(Point point, const Event* event) override;
    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;

private:
    void startAnimation();
    void stopAnimation();
    void placeArrow(YQWindRoseArrow& arrow, Point anchor, const std::optional<double>& angle, double turn,
                    std::optional<double>& previousRotation, bool mayAnimate);
    void drawCompass(GraphicsContext& context);
    void drawSectors(GraphicsContext& context);
    void drawSubSector(GraphicsContext& context, double fromPower, double toPower, double fromAngle, double toAngle,
                       const Color& color, bool onlyStroke);

    std::shared_ptr<YQWindRoseData> data_, currentData_, previousData_;
    std::optional<double> windAngle_, waveAngle_;
    std::shared_ptr<YQWindRoseWindArrow> windArrow_;
    std::shared_ptr<YQWindRoseWaveArrow> waveArrow_;
    Point centerPoint_;
    Rect lastRect_;
    double animationProgressValue_ = 0;
    std::shared_ptr<DisplayLink> displayLink_;
    std::optional<double> previousWindTransformRadians_, previousWaveTransformRadians_;
};

}  // namespace kelvra

#pragma once
// The wind distribution of one year of a place's statistics: twelve month columns and, for every
// speed grade, a coloured band whose thickness at a month is the share of that month's time in
// the grade. Bands are stacked from the top of the plot down in grade order (lowest speeds on
// top), their boundaries smoothed curves through the monthly values. When the statistics or the
// year change, the bands morph from the old curves to the new ones, one step per display-link
// tick (15 frames with the 0.5 s duration). Percentage grid lines and the month names lie over
// the bands. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/charts/spline_calculator.h"
#include "app/spot_info/history/model/klv_stat.h"
#include "platform/geometry/color.h"
#include "platform/ui/display_link.h"
#include "platform/ui/view.h"

namespace kelvra {

class GraphicsContext;

class KLVWindStatGraphView : public View {
public:
    using Spline = std::vector<YQSplineCalculatorValue>;

    // Sets the class-wide zebra colours from the colour theme current now.
    explicit KLVWindStatGraphView(const Rect& frame = Rect());
    ~KLVWindStatGraphView() override;

    // The zebra colours of every graph: A under the bands, B over them.
    static Color zebraColorA();
    static Color zebraColorB();

    // Prepares the curves of the year (none: all years) and morphs to them from the curves shown,
    // or shows them at once the first time.
    void setStat(const KLVStatPtr& stat, std::optional<std::int64_t> year);
    void reloadData() { setNeedsDisplay(); }

    // The grades shown; none before statistics arrive.
    const std::optional<std::vector<KLVStatSpeedGrade>>& speedGrades() const { return speedGrades_; }
    // One curve per grade: the boundary below that grade's band.
    const std::vector<Spline>& splines() const { return splines_; }
    const std::optional<std::vector<Spline>>& previousSplines() const { return previousSplines_; }
    double minX() const { return minX_; }
    double maxX() const { return maxX_; }
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double duration) { animationDuration_ = duration; }
    double animationProgressValue() const { return animationProgressValue_; }
    void setAnimationProgressValue(double progress) { animationProgressValue_ = progress; }
    const std::shared_ptr<DisplayLink>& displayLink() const { return displayLink_; }

    void beginAnimation();
    void animationStep();

    // The point drawn for a new point and a previous one at a progress.
    static std::optional<YQSplineCalculatorValue> morphValueBetweenValue1(
        const std::optional<YQSplineCalculatorValue>& value1, const std::optional<YQSplineCalculatorValue>& value2,
        double percent);
    float xScreenValueByX(float x) const;
    float yScreenValueByY(float y) const;

    void drawRect(const Rect& rect) override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindStatGraphView"; }

    // Drawing steps (the context is the one being drawn into).
    void drawZebraColumns(const Color& color);
    void drawGraphs();
    void drawSplines(const std::vector<Spline>& splines);
    void drawIntervalBetweenSpline1(const Spline& spline1, const Spline* spline2, const Color& color, int splineEdge,
                                    GraphicsContext& context);
    void drawMonthes();
    void drawGridLines();

    // A percentage label of the grid: its text and its top-left corner; the line of a level lies
    // 20 points below the label (none for the "%" at the bottom).
    struct GridLabel {
        std::string text;
        Point origin;
        bool hasLine = false;
    };
    std::vector<GridLabel> gridLabels() const;

private:
    std::optional<std::vector<KLVStatSpeedGrade>> speedGrades_;
    std::vector<Spline> splines_;
    std::optional<std::vector<Spline>> previousSplines_;
    bool hasSplines_ = false;
    double minX_ = 0;
    double maxX_ = 0;
    double animationDuration_ = 0.5;
    double animationProgressValue_ = 0;
    std::shared_ptr<DisplayLink> displayLink_;
    GraphicsContext* ctx_ = nullptr;
    std::vector<std::string> monthNames_;
};

}  // namespace kelvra

/*
 * Turns a year's monthly shares per speed grade into stacked, smoothed curves and paints the areas
 * between them as coloured bands. setStat does the numeric work once and keeps the curves in data
 * units; the drawing code maps them to points through the current bounds, so a resize needs only a
 * redraw. A later setStat keeps the old curves and starts a display link whose ticks raise the
 * progress value, by which drawGraphs blends old and new. The drawing steps share ctx_, which is
 * set only while drawRect runs.
 */
#include "app/spot_info/history/klv_wind_stat_graph_view.h"

#include <algorithm>
#include <limits>

#include "app/categories/color_shades.h"
#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/format.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text_layout.h"

namespace kelvra {
namespace {

// Height kept free at the top for the month names. yScreenValueByY starts the plot below it, while
// the zebra columns run through it.
constexpr double kGraphMonthBandHeight = 30;
constexpr int kGraphSplineResolution = 8;

// The colours are shared by all graphs and overwritten by each new one, so a graph built after a
// theme change also recolours the existing ones at their next redraw.
Color& graphZebraA() {
    static Color color = colorWithHex(0x1F3948);
    return color;
}

Color& graphZebraB() {
    static Color color = colorWithHex(0x1F3948, 0.08);
    return color;
}

// Element `grade` of a month's shares; 0 when the month or the element is missing.
float graphShare(const KLVStatYear* year, double month, std::size_t grade) {
    const std::vector<float>* shares = year ? year->windStat.valuesForDateKey(month) : nullptr;
    return shares && grade < shares->size() ? (*shares)[grade] : 0.0f;
}

// The speed whose colour a grade's band takes.
double graphGradeSpeed(const KLVStatSpeedGrade& grade) {
    // The last grade is open-ended, so its lower bound stands for it; a grade from 4 to 6 takes
    // the colour of 5. KLVWindStatLegendView::setStat repeats this rule, and the two must agree or
    // the legend's dots differ from the bands.
    return grade.isLastGrade() ? grade.fromMS : (grade.fromMS + grade.toMS) / 2;
}

}  // namespace

KLVWindStatGraphView::KLVWindStatGraphView(const Rect& frame) : View(frame) {
    setOpaque(false);
    const auto theme = KLVAppTheme::colorTheme();
    if (theme && theme->type == KLVColorThemeType::Light) {
        graphZebraA() = Color(0, 0, 0, 0.04);
        graphZebraB() = Color(0, 0, 0, 0.03);
    } else {
        // Set again here although the statics start with these values, because an earlier graph
        // may have left the light theme's colours in them.
        graphZebraA() = colorWithHex(0x1F3948);
        graphZebraB() = colorWithHex(0x1F3948, 0.08);
    }
    monthNames_ = DateFormatter("LLL").shortStandaloneMonthSymbols();
}

KLVWindStatGraphView::~KLVWindStatGraphView() {
    // Ends the ticks together with the view. A link that kept running would stop itself at its
    // next tick, when the weak pointer in beginAnimation fails to lock.
    if (displayLink_) displayLink_->invalidate();
}

Color KLVWindStatGraphView::zebraColorA() { return graphZebraA(); }
Color KLVWindStatGraphView::zebraColorB() { return graphZebraB(); }

// --- Curves --------------------------------------------------------------------------------------

void KLVWindStatGraphView::setStat(const KLVStatPtr& stat, std::optional<std::int64_t> year) {
    // Must run before splines_ is rebuilt. The flag decides, not whether there are curves: after a
    // first call without statistics this stores an empty list, and the next call still starts the
    // animation, but its points have no old counterpart and appear in their final place at once.
    if (hasSplines_) previousSplines_ = splines_;
    const KLVStatYear* yearStat = stat ? stat->statForYear(year) : nullptr;
    const std::vector<float> months = yearStat ? yearStat->windStat.dateKeys() : std::vector<float>();
    speedGrades_ = stat ? std::optional<std::vector<KLVStatSpeedGrade>>(stat->speedGrades()) : std::nullopt;
    const std::size_t gradeCount = speedGrades_ ? speedGrades_->size() : 0;

    // The input points of every grade: the edge value, the months, the edge value again.
    std::vector<std::vector<float>> xs(gradeCount);
    std::vector<std::vector<float>> ys(gradeCount);
    for (std::size_t i = 0; i < gradeCount; ++i) {
        // January and December are neighbours in the cycle of the year, so both edges take their
        // mean: shares of 0.2 and 0.4 give 0.3 at x 0.5 and again at 12.5.
        const float edge = (graphShare(yearStat, 1, i) + graphShare(yearStat, 12, i)) / 2.0f;
        xs[i].push_back(0.5f);
        ys[i].push_back(edge);
        for (float month : months) {
            xs[i].push_back(month);
            ys[i].push_back(graphShare(yearStat, month, i));
        }
        xs[i].push_back(12.5f);
        ys[i].push_back(edge);
    }
    float minX = std::numeric_limits<float>::infinity();
    float maxX = 0;
    if (gradeCount > 0) {
        // All grades are built on the same x values, so the first one gives the range. With month
        // keys 1 to 12 it is 0.5 to 12.5, which puts each month in the middle of a column one unit
        // wide. Without grades the range stays infinity to 0, but then there are no curves to map.
        for (float x : xs[0]) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    }
    minX_ = minX;
    maxX_ = maxX;
    // Stack the shares, then turn them into heights from the bottom of the plot.
    for (std::size_t i = 1; i < gradeCount; ++i)
        for (std::size_t j = 0; j < ys[i].size() && j < ys[i - 1].size(); ++j) ys[i][j] += ys[i - 1][j];
    splines_.clear();
    for (std::size_t i = 0; i < gradeCount; ++i) {
        Spline points;
        points.reserve(xs[i].size());
        // Shares of 0.5, 0.3 and 0.2 have been stacked to 0.5, 0.8 and 1.0 by now, so the curves
        // lie at 0.5, 0.2 and 0. The last one reaches the bottom of the plot when the month's
        // shares sum to 1.
        for (std::size_t j = 0; j < xs[i].size(); ++j) points.push_back({xs[i][j], 1.0f - ys[i][j]});
        Spline curve = YQSplineCalculator::splineForValues(points, kGraphSplineResolution);
        // The samples stop short of the last input point; without it the bands would leave a
        // sliver at the right edge unpainted.
        if (!curve.empty()) curve.push_back(points.back());
        splines_.push_back(std::move(curve));
    }
    hasSplines_ = true;
    // No redraw is requested when morphing; the first tick of the display link does that.
    if (previousSplines_) {
        beginAnimation();
    } else {
        animationProgressValue_ = 1;
        setNeedsDisplay();
    }
}

// --- Morph ---------------------------------------------------------------------------------------

void KLVWindStatGraphView::beginAnimation() {
    // A call during a running morph replaces its link. Two live links would both raise the
    // progress and shorten the animation.
    if (displayLink_) displayLink_->invalidate();
    // Weak, so that the link does not keep the view alive. The view must already be owned by a
    // shared_ptr, or the lock fails and the first tick ends the animation.
    std::weak_ptr<View> weak = weak_from_this();
    displayLink_ = DisplayLink::create([weak](DisplayLink& link) {
        if (auto view = std::static_pointer_cast<KLVWindStatGraphView>(weak.lock())) {
            view->animationStep();
        } else {
            link.invalidate();
        }
    });
    displayLink_->addToMainRunLoop();
    animationProgressValue_ = 0;
}

void KLVWindStatGraphView::animationStep() {
    // Counts 30 ticks to the second: a duration of 0.5 gives steps of 1/15.
    animationProgressValue_ += 1.0 / (animationDuration_ * 30);
    // The limit lies a little above 1 because fifteen added steps of 1/15 may not sum to exactly
    // 1. The step that reaches 1 must still redraw, or the last frame shown would be the one at
    // 14/15.
    if (animationProgressValue_ >= 1.01) {
        if (displayLink_) displayLink_->invalidate();
        displayLink_.reset();
        return;
    }
    setNeedsDisplay();
}

std::optional<YQSplineCalculatorValue> KLVWindStatGraphView::morphValueBetweenValue1(
    const std::optional<YQSplineCalculatorValue>& value1, const std::optional<YQSplineCalculatorValue>& value2,
    double percent) {
    // A point that exists on one side only is used as it is, for example when the new curves have
    // more grades or samples than the old ones.
    if (!value1 || !value2) return value1 ? value1 : value2;
    if (percent <= 0) return value2;
    if (percent >= 1) return value1;
    // Only y moves; x comes from the new curve at once. From 0.8 to 0.4, a progress of 0.25 gives
    // 0.8 + (0.4 - 0.8) * 0.25 = 0.7.
    return YQSplineCalculatorValue{value1->x, value2->y + (value1->y - value2->y) * percent};
}

float KLVWindStatGraphView::xScreenValueByX(float x) const {
    const double w = bounds().size.width;
    // With the range 0.5 to 12.5 and a width of 360, month 3 lands at 360 * 2.5 / 12 = 75, the
    // centre of the third column, where drawMonthes also centres its name.
    return static_cast<float>(w * (x - minX_) / (maxX_ - minX_));
}

float KLVWindStatGraphView::yScreenValueByY(float y) const {
    const double h = bounds().size.height;
    // y runs upwards, from 0 at the bottom of the view to 1 just below the month names. At a
    // height of 330, 0.8 maps to 30 + 300 * 0.2 = 90.
    return static_cast<float>(kGraphMonthBandHeight + (h - kGraphMonthBandHeight) * (1 - y));
}

// --- Drawing -------------------------------------------------------------------------------------

void KLVWindStatGraphView::layoutSubviews() {
    View::layoutSubviews();
    setNeedsDisplay();
}

void KLVWindStatGraphView::drawRect(const Rect& rect) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    context->clearRect(rect);
    ctx_ = context;
    if (speedGrades_) {
        // Each step paints over the ones before it: the second zebra pass keeps the columns
        // visible on top of the bands, and the names and grid lines come last so that nothing
        // covers them.
        drawZebraColumns(graphZebraA());
        drawGraphs();
        drawZebraColumns(graphZebraB());
        drawMonthes();
        drawGridLines();
    }
    ctx_ = nullptr;
}

void KLVWindStatGraphView::drawZebraColumns(const Color& color) {
    const double w = bounds().size.width / 12;
    // One path of the six columns, one fill. Without antialiasing the columns' edges snap to
    // whole pixels, and the painter fills them at a third of the cost.
    Path columns;
    for (int i = 0; i < 12; i += 2) columns.addRect(Rect(w * i, 0, w, bounds().size.height));
    ctx_->save();
    ctx_->setShouldAntialias(false);
    ctx_->setFillColor(color);
    ctx_->fillPath(columns);
    ctx_->restore();
}

void KLVWindStatGraphView::drawGraphs() {
    std::vector<Spline> shown(splines_.size());
    const std::vector<Spline>* previous = previousSplines_ ? &*previousSplines_ : nullptr;
    for (std::size_t i = 0; i < splines_.size(); ++i) {
        // Curves are paired by grade index and samples by position, not by speed or x.
        const Spline* before = previous && i < previous->size() ? &(*previous)[i] : nullptr;
        shown[i].reserve(splines_[i].size());
        for (std::size_t j = 0; j < splines_[i].size(); ++j) {
            std::optional<YQSplineCalculatorValue> old;
            if (before && j < before->size()) old = (*before)[j];
            // The new point is always passed, so the result holds a value and can be dereferenced.
            shown[i].push_back(*morphValueBetweenValue1(splines_[i][j], old, animationProgressValue_));
        }
    }
    drawSplines(shown);
}

void KLVWindStatGraphView::drawSplines(const std::vector<Spline>& splines) {
    const auto colorOf = KLVWindTableRowColorUtil::windSpeedColorOpacityFunctor();
    const std::size_t count = std::min(splines.size(), speedGrades_ ? speedGrades_->size() : 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<Color> color = colorOf ? colorOf(graphGradeSpeed((*speedGrades_)[i])) : std::nullopt;
        drawIntervalBetweenSpline1(splines[i], i > 0 ? &splines[i - 1] : nullptr, color.value_or(Color::blackColor()),
                                   i == 0 ? 1 : 2, *ctx_);
    }
}

void KLVWindStatGraphView::drawIntervalBetweenSpline1(const Spline& spline1, const Spline* spline2, const Color& color,
                                                      int splineEdge, GraphicsContext& context) {
    // An empty curve (a year without monthly shares) has no band.
    if (spline1.empty() || (splineEdge != 1 && (!spline2 || spline2->empty()))) return;
    const auto point = [this](const YQSplineCalculatorValue& v) {
        return Point(xScreenValueByX(static_cast<float>(v.x)), yScreenValueByY(static_cast<float>(v.y)));
    };
    Path path;
    if (splineEdge == 1) {
        path.moveTo(Point(xScreenValueByX(static_cast<float>(minX_)), yScreenValueByY(1)));
        for (const auto& v : spline1) path.lineTo(point(v));
        path.lineTo(Point(xScreenValueByX(static_cast<float>(maxX_)), yScreenValueByY(1)));
    } else {
        path.moveTo(point(spline1.front()));
        for (const auto& v : spline1) path.lineTo(point(v));
        // Runs back along the upper curve from right to left; in forward order the outline would
        // cross itself.
        for (auto it = spline2->rbegin(); it != spline2->rend(); ++it) path.lineTo(point(*it));
    }
    path.close();
    context.setFillColor(color);
    context.fillPath(path);
}

void KLVWindStatGraphView::drawMonthes() {
    const double w = bounds().size.width;
    const auto theme = KLVAppTheme::colorTheme();
    TextAttributes attributes;
    attributes.font = ztmSemiboldFontOfSize(10);
    attributes.foregroundColor = theme ? colorOrBlack(theme->mainTintColor) : Color::blackColor();
    for (std::size_t i = 0; i < 12 && i < monthNames_.size(); ++i) {
        const AttributedString text(monthNames_[i], attributes);
        const Size size = measureText(text, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
        const float x = static_cast<float>(w / 24 + w / 12 * static_cast<double>(i) - size.width / 2);
        ctx_->drawText(text, Point(x, (kGraphMonthBandHeight - size.height) / 2));
    }
}

std::vector<KLVWindStatGraphView::GridLabel> KLVWindStatGraphView::gridLabels() const {
    std::vector<GridLabel> labels;
    // The levels 0, 0.2 ... 0.8: the bottom of the plot up to the last line below the top.
    for (int k = 0; k < 5; ++k) {
        const double v = 0.2 * k;
        // The 4-point line is centred 2 points above its level, so its lower edge lies on the
        // level. At a height of 330, level 0.2 maps to 270, its line to 268 and its label's top to
        // 248.
        const float ly = yScreenValueByY(static_cast<float>(v)) - 2.0f;
        labels.push_back({k == 0 ? std::string("%") : formatNumber("%.0f", v * 100), Point(4, ly - 20), k > 0});
    }
    return labels;
}

void KLVWindStatGraphView::drawGridLines() {
    const double w = bounds().size.width;
    ctx_->setStrokeColor(Color(1, 1, 1, 0.4));
    ctx_->setLineWidth(4);
    TextAttributes attributes;
    attributes.font = ztmBoldFontOfSize(12);
    attributes.foregroundColor = colorWithHex(0xFFFFFF, 0.8);
    attributes.shadow = Shadow{Size(1, 1), 1, Color::blackColor()};
    for (const auto& label : gridLabels()) {
        // Undoes the 20-point lift from gridLabels; the two numbers must change together.
        const double ly = label.origin.y + 20;
        if (label.hasLine) ctx_->strokeLine(Point(0, ly), Point(w, ly));
        ctx_->drawText(AttributedString(label.text, attributes), label.origin);
    }
}

}  // namespace kelvra

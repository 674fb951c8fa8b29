#include "app/charts/wind_rose_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/forecast/color_utils.h"
#include "app/styles/fonts.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/animation.h"

namespace kelvra {

namespace {

// The eased progress of the sectors' growth.
double easedProgress(double t) { return cubicBezierValue(0, 1, 0.5, 1, std::clamp(t, 0.0, 1.0)); }

}  // namespace

YQWindRoseView::YQWindRoseView(const Rect& frame) : View(frame) {
    setBackgroundColor(std::nullopt);
    setOpaque(false);
    waveArrow_ = View::create<YQWindRoseWaveArrow>();
    waveArrow_->setValue(std::string("1.5 4s"));
    windArrow_ = View::create<YQWindRoseWindArrow>();
    windArrow_->setValue(std::string("7.5"));
    addSubview(waveArrow_);
    addSubview(windArrow_);
}

YQWindRoseView::~YQWindRoseView() { stopAnimation(); }

double YQWindRoseView::normalizeAngle(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360;
    return a >= 360 ? 0 : a;
}

double YQWindRoseView::radius() const {
    const Size s = bounds().size;
    return std::min(s.width, s.height) / 2.2;
}

Point YQWindRoseView::pixelPointWithAngle(double a, double power, Point c) const {
    const double d = pixelValueFromValue(power);
    return Point(c.x + std::sin(a) * d, c.y - std::cos(a) * d);
}

Point YQWindRoseView::pixelPointNotFromCenterWithAngle(double a, double power, Point c) const {
    const double d = pixelValueFromValueNotFromCenter(power);
    return Point(c.x + std::sin(a) * d, c.y - std::cos(a) * d);
}

View* YQWindRoseView::hitTest(Point, const Event*) { return nullptr; }

// --- Data

void YQWindRoseView::setData(std::shared_ptr<YQWindRoseData> data, bool animated) {
    previousData_ = currentData_;
    data_ = std::move(data);
    const auto& selected = data_ ? data_->selectedData : std::nullopt;
    setWindAngle(selected ? selected->windDirection : std::nullopt);
    setWaveAngle(selected ? selected->swellDirection : std::nullopt);
    windArrow_->setValue(selected ? selected->windDescMarkdown : std::nullopt);
    waveArrow_->setValue(selected ? selected->swellDescrMarkdown : std::nullopt);
    if (animated) {
        startAnimation();
        return;
    }
    animationProgressValue_ = 1;
    currentData_ = data_;
    setNeedsDisplay();
    setNeedsLayout();
}

void YQWindRoseView::setWindAngle(std::optional<double> angle) {
    windAngle_ = angle ? std::optional<double>(normalizeAngle(*angle)) : std::nullopt;
    const double a = windAngle_.value_or(0);
    windArrow_->setDrawFromStern(a > 0 && a < 180);
}

void YQWindRoseView::setWaveAngle(std::optional<double> angle) {
    waveAngle_ = angle ? std::optional<double>(normalizeAngle(*angle)) : std::nullopt;
    const double a = waveAngle_.value_or(0);
    waveArrow_->setDrawFromStern(!(a > 0 && a < 180));
}

void YQWindRoseView::setWindAngle(std::optional<double> windAngle, const std::optional<std::string>& windValue,
                                  std::optional<double> waveAngle, const std::optional<std::string>& waveValue) {
    setWindAngle(windAngle);
    setWaveAngle(waveAngle);
    windArrow_->setValue(windValue);
    waveArrow_->setValue(waveValue);
    setNeedsLayout();
    setNeedsDisplay();
}

// --- Animation

void YQWindRoseView::startAnimation() {
    stopAnimation();
    std::weak_ptr<View> weak = weak_from_this();
    displayLink_ = DisplayLink::create([weak](DisplayLink&) {
        if (auto self = std::static_pointer_cast<YQWindRoseView>(weak.lock())) self->animationStep();
    });
    // Every second screen refresh: the whole rose is redrawn at each step.
    displayLink_->setPreferredFramesPerSecond(30);
    displayLink_->addToMainRunLoop();
    animationProgressValue_ = 0;
}

void YQWindRoseView::stopAnimation() {
    if (displayLink_) displayLink_->invalidate();
    displayLink_.reset();
}

void YQWindRoseView::animationStep() {
    animationProgressValue_ += 1.0 / (animationDuration * 30);
    if (animationProgressValue_ >= 1.01) {
        stopAnimation();
        currentData_ = data_;
        return;
    }
    setNeedsDisplay();
}

std::shared_ptr<YQWindRoseData> YQWindRoseView::intermediateWindRoseDataByProgress(double t) const {
    auto out = std::make_shared<YQWindRoseData>();
    if (!data_) return out;
    const double tt = std::min(t, 1.0);
    for (std::size_t i = 0; i < data_->sectors.size(); ++i) {
        const auto& next = data_->sectors[i];
        auto sector = std::make_shared<YQWindRoseSector>();
        sector->angle = next->angle;
        sector->angleWidth = next->angleWidth;
        const auto nextValues = next->sectorValues();
        std::vector<std::shared_ptr<YQWindRoseSectorValue>> previousValues;
        if (previousData_ && i < previousData_->sectors.size()) previousValues = previousData_->sectors[i]->sectorValues();
        const std::size_t n = std::max(nextValues.size(), previousValues.size());
        for (std::size_t j = 0; j < n; ++j) {
            const double from = j < previousValues.size() ? previousValues[j]->power : 0;
            const double to = j < nextValues.size() ? nextValues[j]->power : 0;
            auto value = std::make_shared<YQWindRoseSectorValue>();
            value->color = j < nextValues.size() ? nextValues[j]->color : previousValues[j]->color;
            value->power = (1 - tt) * from + tt * to;
            sector->addSectorValue(value);
        }
        out->sectors.push_back(sector);
    }
    return out;
}

// --- Layout

void YQWindRoseView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    centerPoint_ = Point(b.midX(), b.midY());
    const bool resized = b != lastRect_;
    if (resized) {
        setNeedsDisplay();
        lastRect_ = b;
    }
    Point windAnchor = centerPoint_, waveAnchor = centerPoint_;
    if (windAngle_ && waveAngle_) {
        double diff = normalizeAngle(*windAngle_ - 90) - normalizeAngle(*waveAngle_ + 90);
        if (diff > 180) diff -= 360;
        if (diff < -180) diff += 360;
        if (std::fabs(diff) <= 40) {
            // The arrows would lie on each other: move them apart across their direction.
            const double k = b.size.width / 230 * 15;
            const double theta = radiansFromDegrees(*waveAngle_ + 90);
            const double s = (diff > 0 || diff == -180) ? -1 : 1;
            const Point shift(k * s * std::sin(theta), -k * s * std::cos(theta));
            waveAnchor = Point(waveAnchor.x + shift.x, waveAnchor.y + shift.y);
            windAnchor = Point(windAnchor.x - shift.x, windAnchor.y - shift.y);
        }
    }
    placeArrow(*windArrow_, windAnchor, windAngle_, -90, previousWindTransformRadians_, !resized);
    placeArrow(*waveArrow_, waveAnchor, waveAngle_, 90, previousWaveTransformRadians_, !resized);
}

void YQWindRoseView::placeArrow(YQWindRoseArrow& arrow, Point anchor, const std::optional<double>& angle, double turn,
                                std::optional<double>& previousRotation, bool mayAnimate) {
    // Only an arrow already shown on a rose of the same size glides to its new place. One that
    // appears (a step was just selected) or a rose that changed size is placed at once: a glide
    // from the arrow's old frame (nothing, at the rose's corner, the first time) would draw it
    // far off the rose, beyond the row it sits in.
    const bool animated = mayAnimate && previousRotation && !arrow.isHidden();
    arrow.setTransform(AffineTransform::identity());
    const double proposed = radius() * 1.2;
    const Size size = arrow.sizeThatFits(Size(proposed, proposed));
    const Rect frame(anchor.x - size.width, anchor.y - size.height / 2, size.width, size.height);
    if (animated) {
        ViewAnimation::animate(0.4, [&] { arrow.setFrame(frame); });
    } else {
        arrow.setFrame(frame);
    }
    if (!angle) {
        arrow.setHidden(true);
        return;
    }
    double r = radiansFromDegrees(*angle + turn);
    if (r > std::numbers::pi) r -= 2 * std::numbers::pi;
    arrow.setHidden(false);
    if (animated) {
        arrow.setTransform(arrow.rotationAboutPivot(*previousRotation));
        ViewAnimation::animate(0.4, [&] { arrow.setTransform(arrow.rotationAboutPivot(r)); });
    } else {
        arrow.setTransform(arrow.rotationAboutPivot(r));
    }
    previousRotation = r;
}

// --- Drawing

void YQWindRoseView::drawRect(const Rect&) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    drawCompass(*context);
    if (data_ && !data_->selectedData) drawSectors(*context);
}

void YQWindRoseView::drawCompass(GraphicsContext& context) {
    const double R = radius();
    const Point c = centerPoint_;
    const Color dark = kDarkColorForMap();
    context.save();
    context.setLineWidth(2);
    context.setStrokeColor(dark.withAlpha(0.1));
    const double inner = pixelValueFromValueNotFromCenter(0);
    context.strokePath(Path::oval(Rect(c.x - inner, c.y - inner, 2 * inner, 2 * inner)));
    context.setStrokeColor(dark);
    context.strokePath(Path::oval(Rect(c.x - R - 1, c.y - R - 1, 2 * (R + 1), 2 * (R + 1))));

    context.setLineWidth(1);
    context.setStrokeColor(dark.withAlpha(0.1));
    for (double bearing : {0.0, 90.0, 180.0, 270.0}) {
        context.strokeLine(pixelPointNotFromCenterWithAngle(radiansFromDegrees(bearing), -0.1, c),
                           pixelPointNotFromCenterWithAngle(radiansFromDegrees(bearing), 1, c));
    }

    const char* letters[] = {"N", "E", "S", "W"};
    for (int i = 0; i < 4; ++i) {
        TextAttributes attributes;
        if (auto font = ztmMediumFontOfSize(16)) attributes.font = *font;
        attributes.foregroundColor = i == 0 ? Color::fromHex(0xFF0000) : dark;
        attributes.shadow = Shadow{Size(0, 0), 0, Color::whiteColor()};
        const AttributedString letter(letters[i], attributes);
        const Size size = measureText(letter, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
        const Point at = pixelPointWithAngle(radiansFromDegrees(90.0 * i), 0.85, c);
        context.drawText(letter, Rect(at.x - size.width / 2, at.y - size.height / 2, size.width, size.height));
    }

    const double dot = std::min(bounds().size.width, bounds().size.height) / 300 * 4;
    for (double bearing : {45.0, 135.0, 225.0, 315.0}) {
        const Point at = pixelPointWithAngle(radiansFromDegrees(bearing), 0.85, c);
        const Path circle = Path::oval(Rect(at.x - dot, at.y - dot, 2 * dot, 2 * dot));
        context.setStrokeColor(dark.withAlpha(0.3));
        context.strokePath(circle);
        context.setFillColor(dark.withAlpha(0.2));
        context.fillPath(circle);
    }
    context.restore();
}

void YQWindRoseView::drawSectors(GraphicsContext& context) {
    const double eased = easedProgress(animationProgressValue_);
    currentData_ = eased < 1 ? intermediateWindRoseDataByProgress(eased) : data_;
    if (!currentData_) return;
    const bool any = std::any_of(currentData_->sectors.begin(), currentData_->sectors.end(),
                                 [](const auto& s) { return s->sectorLengthInAbsolute() > 0; });
    if (!any) return;
    for (const auto& sector : currentData_->sectors) {
        const double from = sector->angle - sector->angleWidth / 2;
        const double to = sector->angle + sector->angleWidth / 2;
        double total = 0;
        for (const auto& value : sector->sectorValues()) {
            if (value->power == 0) continue;
            const Color color = value->color.value_or(Color::blackColor().withAlpha(0));
            drawSubSector(context, total, total + value->power, from, to, color, false);
            total += value->power;
        }
        if (total > 0) drawSubSector(context, 0, total, from, to, Color::fromHex(0xFFFFFF), true);
    }
}

void YQWindRoseView::drawSubSector(GraphicsContext& context, double fromPower, double toPower, double fromAngle,
                                   double toAngle, const Color& color, bool onlyStroke) {
    const double R = radius();
    const Point c = centerPoint_;
    const double r1 = 0.25 + 0.75 * fromPower;
    const double r2 = 0.25 + 0.75 * toPower - 0.005;
    // Compass bearings to the path's angles (from the x axis, clockwise on screen).
    auto pathAngle = [](double bearing) { return radiansFromDegrees(bearing - 90); };
    auto at = [&](double bearing, double r) {
        const double angle = radiansFromDegrees(bearing);
        return Point(c.x + std::sin(angle) * R * r, c.y - std::cos(angle) * R * r);
    };
    Path path;
    path.moveTo(at(fromAngle, r1));
    path.addArc(c, R * r1, pathAngle(fromAngle), pathAngle(toAngle), true);
    path.lineTo(at(toAngle - 0.2, r2));
    path.addArc(c, R * r2, pathAngle(toAngle - 0.2), pathAngle(fromAngle + 0.2), false);
    path.close();
    context.save();
    context.setLineWidth(1);
    context.setStrokeColor(color.withAlpha(1));
    context.strokePath(path);
    if (!onlyStroke) {
        context.setFillColor(color.withAlpha(0.8));
        context.fillPath(path);
    }
    context.restore();
}

}  // namespace kelvra

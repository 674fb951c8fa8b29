/*
 * Fills a view with evenly spaced wind barbs, turning each and choosing its image from the wind
 * the delegate reports. A layout pass throws the grid away and builds it anew from the bounds,
 * then asks for the wind at the barbs' centres; updateBurbs() alone refreshes the wind and keeps
 * the barbs. Each barb remembers its last direction, speed and knot value, so that a refresh with
 * little change does little work.
 */
#include "app/wind_animation/klv_map_wind_burbs_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "app/forecast/units.h"
#include "app/wind_animation/vertex_data.h"
#include "platform/ui/image_view.h"

namespace kelvra {

KLVMapWindBurbView::KLVMapWindBurbView()
    : arrowView_(std::make_shared<View>()), imageView_(std::make_shared<ImageView>()) {
    arrowView_->setContentMode(ContentMode::Center);
    imageView_->setContentMode(ContentMode::ScaleAspectFill);
    arrowView_->addSubview(imageView_);
    addSubview(arrowView_);
}

std::int64_t KLVMapWindBurbView::trimmedKnots(double speedMS) {
    // 12.4 knots / 5 = 2.48 rounds to 2 and gives 10; 12.5 / 5 = 2.5 rounds to 3 and gives 15.
    const double rounded = std::round(KLVUnitHelper::knotsFromMS(speedMS) / 5) * 5;
    // Casting NaN or a double beyond the integer's range is undefined, so NaN becomes 0 and huge
    // or infinite values stop at half the range.
    if (std::isnan(rounded)) return 0;
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
    if (rounded >= kMax) return static_cast<std::int64_t>(kMax);
    if (rounded <= -kMax) return -static_cast<std::int64_t>(kMax);
    return static_cast<std::int64_t>(rounded);
}

void KLVMapWindBurbView::setSpeed(double speedMS, double directionDeg) {
    if (directionDeg != directionDeg_) {
        arrowView_->setTransform(AffineTransform::rotation(directionDeg / 180 * std::numbers::pi));
        directionDeg_ = directionDeg;
    }
    if (speedMS != speedMS_) {
        speedMS_ = speedMS;
        const std::int64_t knots = trimmedKnots(speedMS);
        // 16 and 17 knots both trim to 15, so a change between them loads no image.
        if (knots != prevKnotsTrimmed_) {
            prevKnotsTrimmed_ = knots;
            char name[40];
            std::snprintf(name, sizeof name, "burbs_%lld", static_cast<long long>(knots));
            // A knot value without an image shows none.
            imageView_->setImage(Image::named(name));
            ++imageLoads_;
        }
    }
}

void KLVMapWindBurbView::layoutSubviews() {
    View::layoutSubviews();
    const Rect current = frame();
    if (current == prevFrame_) return;
    imageView_->setFrame(bounds());
    arrowView_->setFrame(bounds());
    prevFrame_ = current;
}

KLVMapWindBurbsView::KLVMapWindBurbsView(Size burbSize, double burbOffset)
    : burbSize_(burbSize), burbOffset_(burbOffset) {}

void KLVMapWindBurbsView::layoutSubviews() {
    View::layoutSubviews();
    recreateBurbs();
}

void KLVMapWindBurbsView::recreateBurbs() {
    const Size size = bounds().size;
    // Without an area the present barbs stay as they are.
    if (size.width == 0 || size.height == 0) return;
    for (const auto& burb : burbs_) burb->removeFromSuperview();
    burbs_.clear();
    const double w = burbSize_.width;
    const double h = burbSize_.height;
    const double o = burbOffset_;
    const double usableWidth = size.width - 2 * o;
    const double usableHeight = size.height - 2 * o;
    // Each column needs its barb and one offset. With barbs of 35, an offset of 17.5 and a width
    // of 320, the usable 285 / 52.5 = 5.4 gives 5 columns.
    const double columnsValue = std::floor(usableWidth / (w + o));
    const double rowsValue = std::floor(usableHeight / (h + o));
    // Under one barb (or a size that is no number): an empty grid.
    const int columns = columnsValue >= 1 ? static_cast<int>(std::min(columnsValue, 10000.0)) : 0;
    const int rows = rowsValue >= 1 ? static_cast<int>(std::min(rowsValue, 10000.0)) : 0;
    if (columns > 0 && rows > 0) {
        // The space left over is shared between the barbs: (285 - 175) / 4 = 27.5, so the fifth
        // starts at 267.5 and ends at 302.5, one offset from the edge. A single column has no gap
        // to divide and stays at the left offset.
        const double gapX = columns > 1 ? (usableWidth - w * columns) / (columns - 1) : 0;
        const double gapY = rows > 1 ? (usableHeight - h * rows) / (rows - 1) : 0;
        burbs_.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                auto burb = std::make_shared<KLVMapWindBurbView>();
                burb->setFrame(Rect(o + (gapX + w) * j, o + (gapY + h) * i, w, h));
                addSubview(burb);
                burbs_.push_back(std::move(burb));
            }
        }
    }
    updateBurbs();
}

void KLVMapWindBurbsView::updateBurbs() {
    // One record serves the whole loop, so a delegate that leaves it unchanged leaves u and v as
    // they were for the barb before.
    VertexData vertex;
    for (const auto& burb : burbs_) {
        const Rect frame = burb->frame();
        vertex.x = static_cast<float>(frame.origin.x + frame.size.width / 2);
        vertex.y = static_cast<float>(frame.origin.y + frame.size.height / 2);
        if (delegate != nullptr) delegate->vertexForFieldPoint(&vertex);
        burb->setSpeed(KLVUnitHelper::windSpeedFromUGRD(vertex.u, vertex.v),
                       KLVUnitHelper::windDirectionFromUGRD(vertex.u, vertex.v) + 90);
    }
}

View* KLVMapWindBurbsView::hitTest(Point, const Event*) { return nullptr; }

}  // namespace kelvra

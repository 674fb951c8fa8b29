#pragma once
// The map overlay's second visualisation: a regular grid of wind barbs over the map, each turned to
// the wind at its centre and showing the barb of the speed in knots rounded to 5 knots. The grid
// asks its delegate (the manager) for the wind at each barb. Touches pass through to the map.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace kelvra {

class ImageView;
struct VertexData;

class KLVMapWindBurbsViewDelegate {
public:
    virtual ~KLVMapWindBurbsViewDelegate() = default;
    // Fills the record's u and v with the wind at its (x, y), a point of the grid view; leaves it
    // unchanged without map data.
    virtual void vertexForFieldPoint(VertexData* vertex) = 0;
};

// One barb: an arrow view turned to the direction, holding the image of the rounded speed.
class KLVMapWindBurbView : public View {
public:
    KLVMapWindBurbView();

    double directionDeg() const { return directionDeg_; }
    double speedMS() const { return speedMS_; }
    // The knot value whose image is shown; −1 before any.
    std::int64_t prevKnotsTrimmed() const { return prevKnotsTrimmed_; }
    const std::shared_ptr<View>& arrowView() const { return arrowView_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    // How many times an image was set (a new barb: 0).
    int imageLoads() const { return imageLoads_; }

    // Speed in m/s, direction in degrees (clockwise on screen). Touches the rotation and the image
    // only when their value changes.
    void setSpeed(double speedMS, double directionDeg);
    // The knot value shown for a speed: knots rounded to 5, halves away from zero.
    static std::int64_t trimmedKnots(double speedMS);

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMapWindBurbView"; }

private:
    std::shared_ptr<View> arrowView_;
    std::shared_ptr<ImageView> imageView_;
    double directionDeg_ = 0;
    double speedMS_ = 0;
    std::int64_t prevKnotsTrimmed_ = -1;
    Rect prevFrame_;
    int imageLoads_ = 0;
};

class KLVMapWindBurbsView : public View {
public:
    KLVMapWindBurbsView(Size burbSize, double burbOffset);

    // Not owned: the manager clears it before it goes.
    KLVMapWindBurbsViewDelegate* delegate = nullptr;
    Size burbSize() const { return burbSize_; }
    double burbOffset() const { return burbOffset_; }
    const std::vector<std::shared_ptr<KLVMapWindBurbView>>& burbs() const { return burbs_; }

    // The grid is rebuilt at every layout.
    void layoutSubviews() override;
    void recreateBurbs();
    // Asks the delegate for the wind at each barb's centre and sets it.
    void updateBurbs();

    View* hitTest(Point point, const Event* event) override;
    std::string debugName() const override { return "KLVMapWindBurbsView"; }

private:
    Size burbSize_;
    double burbOffset_;
    std::vector<std::shared_ptr<KLVMapWindBurbView>> burbs_;
};

}  // namespace kelvra

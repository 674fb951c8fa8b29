#pragma once
// A view-controller container that shows one page at a time and turns to the neighbouring page
// like the faces of a rotating cube as the user pans sideways.
//
// Only the current page is a live child view controller. While a turn runs, both the current page
// and the one it turns to are drawn as snapshots (pictures taken when the pan began) under a
// perspective transform (a 3 x 3 projective matrix per face); when the pan ends past half a turn,
// or fast enough, the neighbour becomes the new live child, otherwise the current page comes back.
// The container asks its data source for the number of pages and for the page at an index
// (always a new or reused controller, as the data source likes), tells its delegate when the
// current index changed, and can be reloaded. With wrap-around on, the first page follows the
// last. Main thread only.

#include <array>
#include <memory>

#include "platform/graphics/image.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class CubeContainerViewController;
class GraphicsContext;
class PanGestureRecognizer;

class CubeContainerDataSource {
public:
    virtual ~CubeContainerDataSource() = default;
    virtual long numberOfPagesInCubeContainer(CubeContainerViewController& container) = 0;
    virtual std::shared_ptr<ViewController> cubeContainerPageAtIndex(CubeContainerViewController& container,
                                                                    long index) = 0;
};

class CubeContainerDelegate {
public:
    virtual ~CubeContainerDelegate() = default;
    virtual void cubeContainerDidChangeCurrentIndex(CubeContainerViewController& container, long index) = 0;
};

// The projective map of one cube face, row-major [a b c; d e f; g h i]: screen point =
// ((a·x + b·y + c) / w, (d·x + e·y + f) / w) with w = g·x + h·y + i, for a point (x, y) of the
// face's picture.
using CubeFaceTransform = std::array<double, 9>;

// Draws the two faces of a turn. `progress` runs from 0 (only `from` shows, flat) to 1 (only `to`
// shows); `direction` +1 turns to the page on the right (a pan to the left), -1 to the left.
class CubeTurnView : public View {
public:
    // Distance of the eye from the screen, in points (the perspective's strength).
    static constexpr double kEyeDistance = 1000;

    // Both pictures, taken once when the pan begins; every frame only draws them.
    void setFaces(const Image& from, const Image& to);
    const Image& fromFace() const { return from_; }
    const Image& toFace() const { return to_; }
    double progress = 0;
    int direction = 1;

    // The face's perspective matrix for a turn of `progress` in a view of `size`: `face` 0 is the
    // face turned away from, 1 the face turned to.
    static CubeFaceTransform faceTransform(Size size, double progress, int direction, int face);
    static Point apply(const CubeFaceTransform& t, Point p);
    // Each face drawn once through its perspective matrix; a face seen edge-on or from behind is
    // left out.
    static void drawTurn(GraphicsContext& context, Size size, const Image& from, const Image& to, double progress,
                         int direction);

    void drawRect(const Rect& rect) override;

private:
    Image from_;
    Image to_;
};

class CubeContainerViewController : public ViewController {
public:
    // A pan ending faster than this (points per second) completes the turn it started.
    static constexpr double kCompletionVelocity = 500;

    CubeContainerViewController();
    ~CubeContainerViewController() override;

    std::weak_ptr<CubeContainerDataSource> dataSource;
    std::weak_ptr<CubeContainerDelegate> delegate;
    bool wrapAround = false;

    long numberOfPages() const { return count_; }
    long currentIndex() const { return currentIndex_; }
    // The live child (none when there are no pages).
    const std::shared_ptr<ViewController>& currentPage() const { return currentPage_; }
    const std::shared_ptr<CubeTurnView>& turnView() const { return turnView_; }
    const std::shared_ptr<PanGestureRecognizer>& panRecognizer() const { return pan_; }

    // Asks the count again and makes the page at the current index anew (the index is kept when
    // it still exists, else it becomes the last page).
    void reloadData();
    // The neighbour in `direction` (+1 right, -1 left), honouring wrap-around; -1 when none.
    long neighbourIndex(int direction) const;

    // --- A turn, as the pan drives it (also callable directly).
    // Snapshots the current page and the neighbour; false when there is no neighbour.
    bool beginTurn(int direction);
    void updateTurn(double progress);
    // `complete`: the neighbour becomes the current page (the delegate is told); otherwise the
    // current page stays.
    void endTurn(bool complete);
    bool isTurning() const { return turnView_ != nullptr; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::string debugName() const override { return "CubeContainerViewController"; }

private:
    void p_showPage(long index);
    void p_handlePan(PanGestureRecognizer& pan);

    long count_ = 0;
    long currentIndex_ = 0;
    std::shared_ptr<ViewController> currentPage_;
    std::shared_ptr<ViewController> nextPage_;
    long nextIndex_ = -1;
    int turnDirection_ = 0;
    std::shared_ptr<CubeTurnView> turnView_;
    std::shared_ptr<PanGestureRecognizer> pan_;
};

}  // namespace kelvra

/*
 * Turns pages like the faces of a rotating cube: it works out a projective matrix per face, draws
 * two page pictures through them, and swaps the live child page when a turn completes. The pan
 * handler drives beginTurn, updateTurn and endTurn, which share turnView_; its presence is what
 * marks a turn as running. A turn changes the current page and index only in endTurn, so dropping
 * one just shows the old page again.
 */
#include "platform/ui/cube_container.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/graphics_context.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {

// ---- Drawing a turn

CubeFaceTransform CubeTurnView::faceTransform(Size size, double progress, int direction, int face) {
    const double w = size.width;
    const double h = size.height;
    // Negative for direction +1, which brings the right-hand face forward. At progress 1 that
    // gives c = 0 and s = -1, so face 1 gets pX = 1, qX = 0, pZ = 0 and qZ = w/2, the very place
    // face 0 had at progress 0.
    const double theta = -direction * std::clamp(progress, 0.0, 1.0) * std::numbers::pi / 2;
    // The face's points relative to the cube's centre, as (ax·u + bx, v, az·u + bz) with u and v
    // measured from the picture's centre; the face turned away from is the front one.
    double ax = 1, bx = 0, az = 0, bz = w / 2;
    if (face == 1) {
        ax = 0;
        bx = direction * w / 2;
        az = -direction;
        bz = 0;
    }
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double pX = ax * c + az * s;
    const double qX = bx * c + bz * s;
    const double pZ = -ax * s + az * c;
    const double qZ = -bx * s + bz * c;
    const double eye = kEyeDistance;
    // Depth below the screen plane: the cube's centre lies w/2 behind it.
    const double g = -pZ;
    // The divisor is the eye distance plus the depth, with u = x - w/2 substituted so that the
    // matrix takes picture coordinates. A flat front face has g = 0 and i = eye, which makes the
    // matrix eye times the identity and leaves points unmoved.
    const double i = eye + w / 2 - qZ + pZ * w / 2;
    return {w / 2 * g + eye * pX, 0, w / 2 * i - eye * pX * w / 2 + eye * qX,
            h / 2 * g,            eye, h / 2 * i - eye * h / 2,
            g,                    0, i};
}

Point CubeTurnView::apply(const CubeFaceTransform& t, Point p) {
    const double w = t[6] * p.x + t[7] * p.y + t[8];
    return Point((t[0] * p.x + t[1] * p.y + t[2]) / w, (t[3] * p.x + t[4] * p.y + t[5]) / w);
}

namespace {

void cubeDrawFace(GraphicsContext& context, Size size, const Image& face, const CubeFaceTransform& t) {
    if (face.isNull()) return;
    // The top corners are enough, as x does not depend on y here. With w = 320, progress 0 and
    // direction 1, the side face's left edge lands at 320 and its right edge at about 281, so it
    // is skipped.
    const double left = CubeTurnView::apply(t, Point(0, 0)).x;
    const double right = CubeTurnView::apply(t, Point(size.width, 0)).x;
    if (right - left < 0.01) return;  // seen edge-on or from behind
    context.drawImage(face, Rect(Point(0, 0), size), t);
}

}  // namespace

void CubeTurnView::setFaces(const Image& from, const Image& to) {
    from_ = from;
    to_ = to;
    setNeedsDisplay();
}

void CubeTurnView::drawTurn(GraphicsContext& context, Size size, const Image& from, const Image& to, double progress,
                            int direction) {
    cubeDrawFace(context, size, from, faceTransform(size, progress, direction, 0));
    cubeDrawFace(context, size, to, faceTransform(size, progress, direction, 1));
}

void CubeTurnView::drawRect(const Rect&) {
    if (auto* context = currentGraphicsContext()) drawTurn(*context, bounds().size, from_, to_, progress, direction);
}

// ---- Container

CubeContainerViewController::CubeContainerViewController() = default;
CubeContainerViewController::~CubeContainerViewController() = default;

void CubeContainerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setClipsToBounds(true);
    // Captures a plain this because pan_ is a member: a shared pointer here would let the
    // controller keep itself alive.
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& recognizer) {
        p_handlePan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    view()->addGestureRecognizer(pan_);
    // A reloadData made before the view loads updates only the count and index, so the first page
    // is put in here.
    reloadData();
}

void CubeContainerViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    const Rect bounds = view()->bounds();
    if (currentPage_ && currentPage_->isViewLoaded()) currentPage_->view()->setFrame(bounds);
    if (turnView_) turnView_->setFrame(bounds);
}

long CubeContainerViewController::neighbourIndex(int direction) const {
    if (count_ <= 0) return -1;
    const long index = currentIndex_ + direction;
    if (index >= 0 && index < count_) return index;
    if (!wrapAround || count_ < 2) return -1;
    // Adding count_ first keeps the remainder from going negative: with 3 pages, index -1 gives 2
    // and index 3 gives 0.
    return (index + count_) % count_;
}

void CubeContainerViewController::p_showPage(long index) {
    if (currentPage_) {
        currentPage_->willMoveToParentViewController(nullptr);
        if (currentPage_->isViewLoaded()) currentPage_->view()->removeFromSuperview();
        currentPage_->removeFromParentViewController();
        currentPage_.reset();
    }
    auto source = dataSource.lock();
    if (!source || index < 0 || index >= count_) return;
    currentPage_ = source->cubeContainerPageAtIndex(*this, index);
    if (!currentPage_) return;
    addChildViewController(currentPage_);
    currentPage_->view()->setFrame(view()->bounds());
    // Goes to the back, so a turn view or other subview stays above the page.
    view()->insertSubview(currentPage_->view(), 0);
}

void CubeContainerViewController::reloadData() {
    if (isTurning()) endTurn(false);
    auto source = dataSource.lock();
    count_ = source ? std::max(0L, source->numberOfPagesInCubeContainer(*this)) : 0;
    // Going from 5 pages to 3 moves index 4 to 2, and no pages gives 0. The delegate is not told
    // of this change.
    if (currentIndex_ >= count_) currentIndex_ = std::max(0L, count_ - 1);
    if (isViewLoaded()) p_showPage(currentIndex_);
}

bool CubeContainerViewController::beginTurn(int direction) {
    if (isTurning() || !currentPage_) return false;
    const long index = neighbourIndex(direction);
    auto source = dataSource.lock();
    if (index < 0 || !source) return false;
    nextPage_ = source->cubeContainerPageAtIndex(*this, index);
    if (!nextPage_) return false;
    nextIndex_ = index;
    turnDirection_ = direction;
    const Rect bounds = view()->bounds();
    nextPage_->view()->setFrame(bounds);
    // Both pages need their final layout before the snapshots, because the pictures are not taken
    // again during the turn. The next page is not yet a child controller.
    nextPage_->view()->layoutIfNeeded();
    currentPage_->view()->layoutIfNeeded();
    turnView_ = View::create<CubeTurnView>();
    turnView_->setFaces(currentPage_->view()->snapshotImage(), nextPage_->view()->snapshotImage());
    turnView_->direction = direction;
    turnView_->setBackgroundColor(Color(0, 0, 0, 1));
    turnView_->setFrame(bounds);
    view()->addSubview(turnView_);
    // Hidden only after its snapshot is taken; endTurn shows it again.
    currentPage_->view()->setHidden(true);
    return true;
}

void CubeContainerViewController::updateTurn(double progress) {
    if (!turnView_) return;
    turnView_->progress = std::clamp(progress, 0.0, 1.0);
    turnView_->setNeedsDisplay();
}

void CubeContainerViewController::endTurn(bool complete) {
    if (!turnView_) return;
    turnView_->removeFromSuperview();
    turnView_.reset();
    // Done even when the page is about to be replaced, so a controller that the data source hands
    // out again does not come back hidden.
    if (currentPage_ && currentPage_->isViewLoaded()) currentPage_->view()->setHidden(false);
    auto next = std::move(nextPage_);
    nextPage_.reset();
    if (!complete || !next) return;
    if (currentPage_) {
        currentPage_->willMoveToParentViewController(nullptr);
        currentPage_->view()->removeFromSuperview();
        currentPage_->removeFromParentViewController();
    }
    currentIndex_ = nextIndex_;
    currentPage_ = std::move(next);
    addChildViewController(currentPage_);
    currentPage_->view()->setFrame(view()->bounds());
    view()->insertSubview(currentPage_->view(), 0);
    // Told last, when the turn is over and the new page is in place, so the delegate may reload or
    // begin another turn from here.
    if (auto d = delegate.lock()) d->cubeContainerDidChangeCurrentIndex(*this, currentIndex_);
}

void CubeContainerViewController::p_handlePan(PanGestureRecognizer& pan) {
    const double width = std::max(1.0, view()->bounds().size.width);
    const Point translation = pan.translationInView(view().get());
    switch (pan.state()) {
        case GestureRecognizerState::Began:
        case GestureRecognizerState::Changed: {
            const int direction = translation.x < 0 ? 1 : -1;
            // A pan that crosses its starting point switches neighbours: going from -40 to +10
            // drops the turn to the right and begins one to the left. If beginTurn finds no
            // neighbour, updateTurn does nothing.
            if (isTurning() && direction != turnDirection_) endTurn(false);
            if (!isTurning() && translation.x != 0) beginTurn(direction);
            updateTurn(std::fabs(translation.x) / width);
            break;
        }
        case GestureRecognizerState::Ended: {
            if (!isTurning()) break;
            // Positive when the finger still moves the way of the turn: -600 points per second
            // with direction 1 gives 600, which completes even a short pan.
            const double velocity = -pan.velocityInView(view().get()).x * turnDirection_;
            const double progress = turnView_->progress;
            endTurn(progress > 0.5 || velocity > kCompletionVelocity);
            break;
        }
        default:
            endTurn(false);
            break;
    }
}

}  // namespace kelvra

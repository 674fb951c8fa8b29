/*
 * Counts drawn frames on screen and reads GL's error flag. Switching the counter on builds a label
 * and a repeating timer, whose ticks print and zero the count that the owner raises in between;
 * switching it off takes both down again.
 */
#include "app/wind_animation/yq_gl_view.h"

#include <GLES2/gl2.h>

#include "app/analytics/klv_log.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/timer.h"
#include "platform/graphics/font.h"
#include "platform/ui/label.h"

namespace kelvra {

YQGLView::~YQGLView() {
    if (fpsTimer_) fpsTimer_->invalidate();
}

void YQGLView::setShowFPS(bool show) {
    // Without this, a second call with true would add another label and timer over the first.
    if (show == showFPS_) return;
    fps = 0;
    showFPS_ = show;
    if (show) {
        fpsLabel_ = std::make_shared<Label>(Rect(0, 0, 100, 50));
        fpsLabel_->setFont(Font::boldSystemFont(30));
        fpsLabel_->setTextColor(Color::whiteColor());
        fpsLabel_->layer().setShadowColor(Color::blackColor());
        fpsLabel_->layer().setShadowOffset(Size(1, 1));
        fpsLabel_->layer().setShadowOpacity(1);
        fpsLabel_->layer().setShadowRadius(0);
        addSubview(fpsLabel_);
        // A strong pointer here would form a cycle from view to timer to block, and the view would
        // never be destroyed.
        std::weak_ptr<View> weak = weak_from_this();
        fpsTimer_ = Timer::scheduled(1.0, true, MainQueue::shared(), [weak] {
            if (auto view = std::static_pointer_cast<YQGLView>(weak.lock())) view->updateFPS();
        });
        updateFPS();  // fired at once
    } else {
        if (fpsTimer_) fpsTimer_->invalidate();
        fpsTimer_.reset();
        if (fpsLabel_) fpsLabel_->removeFromSuperview();
        fpsLabel_.reset();
    }
}

void YQGLView::updateFPS() {
    if (!fpsLabel_) return;
    fpsLabel_->setText(stringWithFormat("FPS: %d", {fps}));
    // The fitted height is needed below: a label 36 high in a view 200 high goes to y = 164.
    fpsLabel_->sizeToFit();
    Rect frame = fpsLabel_->frame();
    frame.origin.y = bounds().size.height - frame.size.height;
    fpsLabel_->setFrame(frame);
    fps = 0;
}

View* YQGLView::hitTest(Point point, const Event* event) {
    View* hit = View::hitTest(point, event);
    return hit == this ? nullptr : hit;
}

std::uint32_t YQGLERROR::GLERROR() {
    // Reading the flag also resets it, so the caller must use the returned value.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "error: %x", error);
    return error;
}

}  // namespace kelvra

/*
 * Shows content over a whole window by adding itself as a subview and animating a dimming view and
 * a content container. show() lays the prompt out first, then moves the container below the bottom
 * edge and animates it up. hide() runs the way back and removes the prompt in the completion.
 * Layout passes may fall between these steps, so isHiding_ tells layoutSubviews() which vertical
 * position to use.
 */
#include "app/ui_foundation/prompts/yq_modal_prompt_view.h"

#include <limits>

#include "app/ui_foundation/view_borders.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/responder.h"
#include "platform/ui/window.h"

namespace kelvra {

// The content is not made here: makeContentView() is virtual, and a call from this constructor
// would reach the base version instead of a subclass's.
YQModalPromptView::YQModalPromptView(const Rect& frame) : View(frame) {
    shadowView_ = View::create();
    shadowView_->setBackgroundColor(Color::blackColor());
    shadowView_->setAlpha(1);
    addSubview(shadowView_);

    contentContainerView_ = View::create();
    contentContainerView_->setAlpha(0);
    addSubview(contentContainerView_);

    tapRecognizer_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == kGestureRecognized) didTap();
    });
    addGestureRecognizer(tapRecognizer_);
}

YQModalPromptView::~YQModalPromptView() = default;

std::shared_ptr<View> YQModalPromptView::makeContentView() {
    auto view = View::create();
    view->setBackgroundColor(Color::whiteColor());
    return view;
}

const std::shared_ptr<View>& YQModalPromptView::contentView() {
    if (!contentView_) contentView_ = makeContentView();
    return contentView_;
}

void YQModalPromptView::installContentView() {
    if (contentInstalled_) return;
    contentInstalled_ = true;
    contentContainerView_->addSubview(contentView());
    setNeedsLayout();
}

void YQModalPromptView::setContentInset(const EdgeInsets& inset) {
    contentInset_ = inset;
    setNeedsLayout();
}

void YQModalPromptView::willMoveToSuperview(View* newSuperview) {
    View::willMoveToSuperview(newSuperview);
    // Leaving a superview passes null, and the frame then stays as it was.
    if (newSuperview) setFrame(newSuperview->bounds());
}

double YQModalPromptView::restingContainerY() const {
    const InterfaceOrientation orientation = Application::shared().statusBarOrientation();
    const bool landscape =
        orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
    // The default top inset of 100 becomes 20 in landscape.
    return landscape ? contentInset_.top / 5 : contentInset_.top;
}

void YQModalPromptView::layoutSubviews() {
    View::layoutSubviews();
    installContentView();
    const double width = bounds().width() - contentInset_.left - contentInset_.right;
    // While hiding the container keeps its place (the slide-out animates it).
    const double y = isHiding_ ? contentContainerView_->frame().minY() : restingContainerY();
    // The content sets the height; with the default insets and a width of 320 it is measured for
    // 288.
    const Size fit = contentView()->sizeThatFits(Size(width, std::numeric_limits<double>::max()));
    contentContainerView_->setFrame(Rect(contentInset_.left, y, width, fit.height));
    shadowView_->setFrame(bounds());
    contentView()->setFrame(contentContainerView_->bounds());
}

void YQModalPromptView::show() {
    auto window = showInWindow_.lock();
    if (!window) return;
    installContentView();
    window->addSubview(sharedFromThis());
    // The layout pass has to run before the start position is set, as it would put the container
    // back at its resting place.
    layoutIfNeeded();

    const double height = bounds().height();
    shadowView_->setAlpha(0);
    Rect start = contentContainerView_->frame();
    // A prompt 480 high starts the container at 580, out of sight below the edge.
    start.origin.y = height + 100;
    contentContainerView_->setFrame(start);
    contentContainerView_->setAlpha(1);
    showBorderWithColor(*contentView(), Color::withWhite(0.5, 0.5));

    const double shownAlpha = shadowAlpha_;
    const double top = contentInset_.top;
    ViewAnimation::animate(animationDuration_, [this, shownAlpha, top] {
        shadowView_->setAlpha(shownAlpha);
        Rect frame = contentContainerView_->frame();
        frame.origin.y = top;
        contentContainerView_->setFrame(frame);
    });
    // In landscape the next layout pass moves the content up to a fifth of the inset.
}

void YQModalPromptView::hide() {
    endEditing(*this, true);
    // Set before the animation, so a layout pass during the slide does not pull the container back
    // up.
    isHiding_ = true;
    const double height = bounds().height();
    // Keeps the prompt alive until the completion has run, even if the window held the last
    // reference.
    auto self = std::static_pointer_cast<YQModalPromptView>(sharedFromThis());
    ViewAnimation::animate(
        animationDuration_,
        [this, height] {
            shadowView_->setAlpha(0);
            Rect frame = contentContainerView_->frame();
            frame.origin.y = height + 100;
            contentContainerView_->setFrame(frame);
        },
        [self](bool) {
            self->contentContainerView_->setAlpha(1);
            self->removeFromSuperview();
            self->isHiding_ = false;
        });
}

void YQModalPromptView::didTap() {
    if (!hideOnTapDisabled_) hide();
}

}  // namespace kelvra

/*
 * Builds and runs a panel that slides in from below its host. The add methods all end in the
 * overridden addSubview, which sends outside views into the scroll view and records them in
 * bodyViews_; layoutSubviews then stacks that list from top to bottom. showInView puts the panel
 * and its dimming view into the host as siblings, and hideAnimated takes both out again. OK and a
 * tap on the dimming view both end in hideAnimated.
 */
#include "app/ui_foundation/small_views/yq_popup_view.h"

#include <algorithm>
#include <limits>

#include "app/categories/color_shades.h"
#include "app/styles/fonts.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

namespace {

// Inset of the body from the left, right and top. A panel 304 wide leaves 304 - 2 * 20 = 264 for
// its contents.
constexpr double kSide = 20;

// Zero lines means no line limit, so the text wraps at the width offered during layout and the
// label grows in height. Without a font the label keeps the one it has.
std::shared_ptr<Label> bodyLabel(std::string_view text, const std::optional<Font>& font) {
    auto label = View::create<Label>();
    if (font) label->setFont(*font);
    label->setTextColor(Color::blackColor());
    label->setNumberOfLines(0);
    label->setText(text);
    return label;
}

}  // namespace

YQPopupView::YQPopupView(const Rect& frame) : View(frame) {
    layer().setCornerRadius(8);
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);

    scrollView_ = View::create<ScrollView>();
    // The qualified call puts the view into the panel itself instead of going through the body
    // routing of the override.
    View::addSubview(scrollView_);

    okButton_ = Button::withType(Button::Type::Custom);
    okButton_->setTitle(localizedString("ok"), ControlState::Normal);
    if (auto font = ztmFontOfSize(18)) okButton_->titleLabel().setFont(*font);
    okButton_->setTitleColor(colorWithHex(0x007AFF, 1), ControlState::Normal);
    // The action holds a plain pointer to the panel: a shared one would make the panel and its own
    // button keep each other alive.
    okButton_->addAction([this](Control&, unsigned) { didOkButtonPressed(); }, ControlEvent::TouchUpInside);
    View::addSubview(okButton_);

    lineView_ = View::create();
    lineView_->setBackgroundColor(Color::grayColor().withAlpha(0.5));
    View::addSubview(lineView_);

    // The dimming view is created here but gets no parent until showInView, because it has to lie
    // beside the panel in the host, not inside it.
    shadowView_ = View::create();
    shadowView_->setBackgroundColor(Color::blackColor());
    shadowView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == kGestureRecognized) didTapOnShadowView();
    }));
}

void YQPopupView::addText(std::string_view text) { addSubview(bodyLabel(text, ztmFontOfSize(15))); }

void YQPopupView::addBoldText(std::string_view text) { addSubview(bodyLabel(text, ztmBoldFontOfSize(17))); }

void YQPopupView::addSpacer(double height) { addSubview(View::create(Rect(0, 0, 10, height))); }

void YQPopupView::addImage(const std::optional<Image>& image) {
    auto view = std::make_shared<ImageView>(image);
    view->setContentMode(ContentMode::ScaleAspectFit);
    view->setClipsToBounds(true);
    view->layer().setCornerRadius(4);
    addSubview(view);
}

void YQPopupView::addSubview(std::shared_ptr<View> view) {
    if (!view) return;
    if (view == scrollView_ || view == lineView_ || view == okButton_) {
        View::addSubview(std::move(view));
        return;
    }
    // Adding a view that is already in the body moves it to the end instead of listing it twice.
    std::erase(bodyViews_, view);
    bodyViews_.push_back(view);
    scrollView_->addSubview(std::move(view));
    setNeedsLayout();
}

void YQPopupView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    const double inner = width - 2 * kSide;
    double y = kSide;
    // A body view moved elsewhere leaves the body.
    std::erase_if(bodyViews_, [this](const std::shared_ptr<View>& view) { return view->superview() != scrollView_.get(); });
    for (const auto& view : bodyViews_) {
        // The height offered is unlimited, so texts report their full wrapped height; whatever
        // exceeds the visible area is scrolled.
        const Size fit = view->sizeThatFits(Size(inner, std::numeric_limits<double>::max()));
        if (auto imageView = std::dynamic_pointer_cast<ImageView>(view)) {
            // An image view without a usable image gets a square of the inner width. Otherwise the
            // height follows the picture's proportions: for a 400 x 200 image with a fitted width
            // of 400 and an inner width of 264, it is 264 * 200 / 400 = 132. The size checks also
            // keep the division away from zero.
            double imageHeight = inner;
            if (const auto& image = imageView->image(); image && image->size().width > 0 && image->size().height > 0) {
                imageHeight = std::min(fit.width, inner) * image->size().height / image->size().width;
            }
            view->setFrame(Rect(kSide, y, inner, imageHeight));
        } else {
            view->setFrame(Rect(kSide, y, std::min(fit.width, inner), fit.height));
        }
        y += view->frame().height();
    }
    // The parts are placed from the bottom up, each from the one before. In a panel 230 high the
    // button starts at 186, the hairline at 185, and the scroll view covers 10 to 175.
    okButton_->setFrame(Rect(0, height - 44, width, 44));
    lineView_->setFrame(Rect(0, okButton_->frame().minY() - 1, width, 1));
    scrollView_->setFrame(Rect(0, 10, width, lineView_->frame().minY() - 20));
    scrollView_->setContentSize(Size(width, y));
}

void YQPopupView::showInView(const std::shared_ptr<View>& host, bool animated, double duration) {
    if (!host) return;
    const Size hostSize = host->bounds().size;
    // Starts just below the host's visible area. In a 320 x 568 host the panel begins at y = 568
    // with a width of 304 and ends at 568 - 230 - 8 = 330.
    setFrame(Rect(8, hostSize.height, hostSize.width - 16, kPanelHeight));
    host->addSubview(sharedFromThis());
    shadowView_->setFrame(host->bounds());
    shadowView_->setAlpha(0);
    // Needs the panel to be in the host already, since the dimming view is inserted relative to
    // it.
    host->insertSubviewBelow(shadowView_, this);

    const auto change = [this, hostSize] {
        Rect frame = this->frame();
        frame.origin.y = hostSize.height - kPanelHeight - 8;
        setFrame(frame);
        shadowView_->setAlpha(0.5);
    };
    if (animated) {
        ViewAnimation::animate(duration, change);
    } else {
        change();
    }
}

void YQPopupView::hideAnimated(bool animated, double duration) {
    View* host = superview();
    // A panel without a host moves down by its own height instead.
    const double hostHeight = host ? host->bounds().height() : frame().maxY();
    const auto change = [this, hostHeight] {
        Rect frame = this->frame();
        frame.origin.y = hostHeight;
        setFrame(frame);
        shadowView_->setAlpha(0);
        if (didHideBlock_) didHideBlock_();
    };
    // The panel may be held by its host alone: keep it until both have left.
    auto self = std::static_pointer_cast<YQPopupView>(sharedFromThis());
    // The closure owns the panel, so an animated hide keeps it alive until the completion has
    // removed both views, even if the host held the last other reference.
    const auto leave = [self] {
        self->removeFromSuperview();
        self->shadowView_->removeFromSuperview();
    };
    if (animated) {
        ViewAnimation::animate(duration, change, [leave](bool) { leave(); });
    } else {
        change();
        leave();
    }
}

void YQPopupView::didOkButtonPressed() { hideAnimated(true, kHideDuration); }

void YQPopupView::didTapOnShadowView() { hideAnimated(true, kHideDuration); }

}  // namespace kelvra

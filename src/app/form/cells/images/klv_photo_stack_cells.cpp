/*
 * Fills and lays out two kinds of picture row through flexbox. In both cells reload() copies the
 * view model and style into the views and then runs setUpFlex(); sizeThatFits() calculates a
 * height from those flex nodes, and layoutSubviews() applies the same nodes to the frames. The
 * preview cell builds its views once and changes their content, while the stack cell discards its
 * picture views and makes new ones on reload. Selection in the stack lives outside flexbox, as a
 * transform and an alpha on the picture views.
 */
#include "app/form/cells/images/klv_photo_stack_cells.h"

#include "app/styles/app_theme.h"
#include "platform/graphics/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

// A null attributes reference gives text with default attributes, so a style may leave them out.
AttributedString attributed(const std::string& text, const TextAttributesRef& attributes) {
    return AttributedString(text, attributes ? *attributes : TextAttributes{});
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// KLVPhotoPreviewCell

KLVPhotoPreviewCell::KLVPhotoPreviewCell() {
    imageView_ = View::create<ImageView>();
    imageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    contentView().addSubview(imageView_);
    labelsContainer_ = View::create<View>();
    contentView().addSubview(labelsContainer_);
    titleLabel_ = View::create<Label>();
    detailsLabel_ = View::create<Label>();
    labelsContainer_->addSubview(titleLabel_);
    labelsContainer_->addSubview(detailsLabel_);
    actionButton_ = View::create<Button>();
    actionButton_->setClipsToBounds(true);
    actionButton_->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    // The button belongs to the cell, so the action holds a plain `this`; an owning pointer here
    // would make the two keep each other alive.
    actionButton_->addAction(
        [this](Control&, unsigned) { sendAction(KLVFormActionEnum::photoPreviewActionDidPress()); },
        ControlEvent::TouchUpInside);
    contentView().addSubview(actionButton_);
    // Enables the flex nodes at once, so the cell can be measured before a reload(), which runs
    // this again with the current style.
    setUpFlex();
}

// Can be run again and again: it assigns values to existing nodes and adds no views. Without a
// style, `s` refers to the local `none`, whose defaults supply the numbers.
void KLVPhotoPreviewCell::setUpFlex() {
    auto style = this->style();
    KLVPhotoPreviewCellStyle none;
    const KLVPhotoPreviewCellStyle& s = style ? *style : none;

    YogaLayout& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Row);
    content.setJustifyContent(FlexJustify::Center);
    content.setPaddingTop(s.contentInsets.top);
    content.setPaddingLeft(s.contentInsets.left);
    content.setPaddingBottom(s.contentInsets.bottom);
    content.setPaddingRight(s.contentInsets.right);

    YogaLayout& image = imageView_->yoga();
    image.setIsEnabled(true);
    image.setWidth(static_cast<float>(s.imagePreviewSize.width));
    image.setHeight(static_cast<float>(s.imagePreviewSize.height));
    image.setMarginRight(s.imageGap);

    YogaLayout& labels = labelsContainer_->yoga();
    labels.setIsEnabled(true);
    labels.setFlexDirection(FlexDirection::Column);
    labels.setJustifyContent(FlexJustify::FlexStart);
    // The column takes the width the other two leave. In a 320-wide row with no side insets, a
    // 60-wide picture with a gap of 10 and an 80-wide button with a gap of 10 leave 160 for the
    // labels.
    labels.setFlexGrow(1);
    labels.setPaddingTop(s.labelsInsets.top);
    labels.setPaddingLeft(s.labelsInsets.left);
    labels.setPaddingBottom(s.labelsInsets.bottom);
    labels.setPaddingRight(s.labelsInsets.right);
    // Yoga does not shrink items by default; without this, long texts would keep their full height
    // and spill out of a column that is too short for them.
    for (auto* label : {titleLabel_.get(), detailsLabel_.get()}) {
        label->yoga().setIsEnabled(true);
        label->yoga().setFlexShrink(1);
    }
    YogaLayout& button = actionButton_->yoga();
    button.setIsEnabled(true);
    button.setMarginLeft(s.buttonGap);
}

void KLVPhotoPreviewCell::reload() {
    auto vm = viewModel();
    auto style = this->style();
    KLVPhotoPreviewCellStyle none;
    const KLVPhotoPreviewCellStyle& s = style ? *style : none;

    // Without a view model the picture is cleared and the texts become empty, so a reused cell
    // does not go on showing its previous row.
    imageView_->setImage(vm ? vm->image : std::nullopt);
    imageView_->layer().setCornerRadius(s.imageCornerRadius);
    imageView_->setClipsToBounds(true);
    titleLabel_->setAttributedText(attributed(vm ? vm->title : "", s.titleAttributes));
    detailsLabel_->setAttributedText(attributed(vm ? vm->details : "", s.detailsAttributes));
    actionButton_->setAttributedTitle(attributed(vm ? vm->actionTitle : "", s.buttonAttributes), ControlState::Normal);
    actionButton_->setContentEdgeInsets(s.buttonInsets);
    actionButton_->layer().setCornerRadius(s.buttonCornerRadius);
    actionButton_->setBackgroundImage(s.buttonBgImage, ControlState::Normal);
    actionButton_->layer().setBorderWidth(s.buttonBorderWidth);
    if (s.buttonBorderColor) actionButton_->layer().setBorderColor(*s.buttonBorderColor);

    // Yoga keeps the measured size of a label until its node is marked dirty. Without these two
    // calls the next measurement could still use the size of the old text.
    titleLabel_->yoga().markDirty();
    detailsLabel_->yoga().markDirty();
    setUpFlex();
    setNeedsLayout();
}

// Returns the offered width untouched and takes just the height from flexbox. The cast is there
// because the calculation stores its results in the content view's nodes; the frames stay put
// until layoutSubviews().
Size KLVPhotoPreviewCell::sizeThatFits(Size size) const {
    auto& content = const_cast<KLVPhotoPreviewCell*>(this)->contentView();
    return {size.width, content.yoga().calculateLayoutWithSize(size).height};
}

// The base class goes first, because the flex pass works within the size the content view has by
// then. Its origin is preserved, so the pass sizes the content view without moving it.
void KLVPhotoPreviewCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    contentView().yoga().applyLayoutPreservingOrigin(true);
}

// ---------------------------------------------------------------------------------------------
// KLVImageStackCell

KLVImageStackCell::KLVImageStackCell() {
    // The point is taken in the content view's coordinates because tapAt() compares it with the
    // pictures' frames, which are in that space.
    tapRecognizer_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() != GestureRecognizerState::Ended) return;
        tapAt(recognizer.locationInView(&contentView()));
    });
    addGestureRecognizer(tapRecognizer_);
    setUpFlex();
}

// Sets up the container and whichever pictures exist at the moment of the call. From the
// constructor there are none, so reload() has to call it after filling imageViews_.
void KLVImageStackCell::setUpFlex() {
    auto style = this->style();
    const EdgeInsets insets = style ? style->contentInsets : EdgeInsets{};
    YogaLayout& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Column);
    content.setJustifyContent(FlexJustify::Center);
    content.setPaddingTop(insets.top);
    content.setPaddingLeft(insets.left);
    content.setPaddingBottom(insets.bottom);
    content.setPaddingRight(insets.right);
    for (const auto& view : imageViews_) {
        view->yoga().setIsEnabled(true);
        // The last picture gets this margin too: three pictures of height 100 need 3 * 115 = 345
        // plus the top and bottom insets.
        view->yoga().setMarginBottom(15);
        view->yoga().setFlexShrink(1);
    }
}

void KLVImageStackCell::reload() {
    // Taking the views out of the content view must come before clear(): emptying the vector drops
    // the references to them but would leave the old pictures on screen.
    for (const auto& view : imageViews_) view->removeFromSuperview();
    imageViews_.clear();
    if (auto vm = viewModel()) {
        for (const auto& image : vm->images) {
            auto view = View::create<ImageView>(image);
            view->setContentMode(View::ContentMode::ScaleAspectFit);
            view->layer().setShadowOffset(Size(0, 3));
            view->layer().setShadowOpacity(0.1);
            view->layer().setShadowColor(Color::blackColor().withAlpha(0.1));
            view->layer().setShadowRadius(2);
            contentView().addSubview(view);
            imageViews_.push_back(view);
        }
    }
    setUpFlex();
    setNeedsLayout();
}

Size KLVImageStackCell::sizeThatFits(Size size) const {
    auto& content = const_cast<KLVImageStackCell*>(this)->contentView();
    return {size.width, content.yoga().calculateLayoutWithSize(size).height};
}

void KLVImageStackCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    // Frames must be assigned with no scale in force. On a picture shrunk to 0.85 the frame
    // differs from the view's own size, so the flex pass would give it wrong bounds.
    for (const auto& view : imageViews_) view->setTransform(AffineTransform());
    contentView().yoga().applyLayoutPreservingOrigin(true);
    // Comes after the flex pass because the path is built from the bounds that pass has just set.
    for (const auto& view : imageViews_) view->layer().setShadowPath(Path::roundedRect(view->bounds(), 5));
}

// Takes the first unselected picture whose frame contains the point. A tap in a gap, or on the
// selected picture alone, changes nothing.
void KLVImageStackCell::tapAt(Point point) {
    for (std::size_t i = 0; i < imageViews_.size(); ++i) {
        if (imageViews_[i]->frame().contains(point) && static_cast<long>(i) != selectedIndex_) {
            selectIndex(static_cast<long>(i), true);
            return;
        }
    }
}

// Works on all pictures, not just the old and new selection: with three pictures and index 1,
// picture 1 returns to full size and alpha 1 while 0 and 2 go to 0.85 and 0.4. An index outside
// the list, such as -1, emphasises none and dims them all.
void KLVImageStackCell::selectIndex(long index, bool animated) {
    selectedIndex_ = index;
    // The closures capture a copy of the list, so they keep these views alive and work on them
    // even if reload() replaces imageViews_ in the meantime.
    auto views = imageViews_;
    auto emphasise = [views, index] {
        if (index >= 0 && index < static_cast<long>(views.size())) {
            views[static_cast<std::size_t>(index)]->setTransform(AffineTransform());
            views[static_cast<std::size_t>(index)]->setAlpha(1);
        }
    };
    auto dim = [views, index] {
        for (std::size_t i = 0; i < views.size(); ++i) {
            if (static_cast<long>(i) == index) continue;
            views[i]->setTransform(AffineTransform::scale(kDimmedScale, kDimmedScale));
            views[i]->setAlpha(kDimmedAlpha);
        }
    };
    if (!animated) {
        emphasise();
        dim();
        return;
    }
    // Two animations of the same length start together; they are separate calls because growing
    // and shrinking use different spring settings.
    ViewAnimation::animateWithSpring(kSpringDuration, 0, 0.35, 0.55, AnimationOptions{}, emphasise);
    ViewAnimation::animateWithSpring(kSpringDuration, 0, 0.65, 0.48, AnimationOptions{}, dim);
}

}  // namespace kelvra

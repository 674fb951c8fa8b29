/*
 * Fills, measures and places the author row and the like and comment row. A cell makes its
 * subviews once in the constructor; `reload` copies the view model and the style into them and
 * asks for a layout, and `layoutSubviews` places them by their measured sizes. `sizeThatFits`
 * measures the same labels and buttons, so its answer depends on `reload` having run for the
 * current view model. Taps go out as named actions, and a like changes the view model and redraws
 * the row first.
 */
#include "app/posts/components/kbk_community_cells.h"

#include <algorithm>
#include <limits>

#include "app/form/klv_form_section_controller_builder.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/web_image.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {
namespace {

// Stands for "no limit" when text is measured. A quarter of the largest double leaves room for
// sums that would otherwise overflow to infinity.
constexpr double kUnlimited = std::numeric_limits<double>::max() / 4;
// Between the pin and the spot name.
constexpr double kBottomIconGap = 4;

// Lets callers read style values without null checks. The fallback is static, so a reference to it
// stays valid; for a given style, someone else must keep the style alive while the reference is
// used.
const KlvKbkReporterCellStyle& kbkReporterStyleOrNone(const KlvKbkReporterCellStyle::Ref& style) {
    static const KlvKbkReporterCellStyle none;
    return style ? *style : none;
}

bool kbkHasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// The name is the same as in `registerRow`; change the two together.
CellClass KlvKbkReporterViewModel::defaultCellClass() const {
    return CellClass::of<KlvKbkReporterCell>("KlvKbkReporterCell");
}

CellClass KlvKbkLikeCommentViewModel::defaultCellClass() const {
    return CellClass::of<KlvKbkLikeCommentCell>("KlvKbkLikeCommentCell");
}

// ---- Author row

KlvKbkReporterCell::KlvKbkReporterCell() {
    containerView_ = View::create<View>();
    imageView_ = View::create<ImageView>();
    imageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(1);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setMinimumScaleFactor(0.5);
    onRightDetailsLabel_ = View::create<Label>();
    onRightDetailsLabel_->setNumberOfLines(1);
    onRightDetailsLabel_->setAdjustsFontSizeToFitWidth(true);
    onRightDetailsLabel_->setMinimumScaleFactor(0.5);
    bottomContainerView_ = View::create<View>();
    bottomImageView_ = View::create<ImageView>();
    bottomImageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    // A template image takes its colour from the tint, which `reload` sets from the style.
    bottomImageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    onBottomDetailsLabel_ = View::create<Label>();
    onBottomDetailsLabel_->setNumberOfLines(2);
    onBottomDetailsLabel_->setLineBreakMode(LineBreakMode::TruncatingTail);
    onBottomDetailsLabel_->setAdjustsFontSizeToFitWidth(true);
    onBottomDetailsLabel_->setMinimumScaleFactor(0.3);
    onBottomDetailsLabel_->setBaselineAdjustment(BaselineAdjustment::AlignCenters);

    contentView().addSubview(containerView_);
    containerView_->addSubview(imageView_);
    containerView_->addSubview(titleLabel_);
    containerView_->addSubview(onRightDetailsLabel_);
    containerView_->addSubview(bottomContainerView_);
    bottomContainerView_->addSubview(bottomImageView_);
    bottomContainerView_->addSubview(onBottomDetailsLabel_);
    // The recogniser sits on the spot line's container, so it does not see taps on the rest of the
    // row. Capturing `this` relies on the container not outliving the cell.
    bottomContainerView_->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { didTapOnBottomDetails(); }));
}

void KlvKbkReporterCell::didTapOnBottomDetails() { sendAction(KlvKbkReporterActionsEnum::pressOnBottomDetails()); }

void KlvKbkReporterCell::reload() {
    const auto& vm = viewModel();
    // Held in a local to the end of the method, because `st` is a reference into it.
    const auto s = style();
    const KlvKbkReporterCellStyle& st = kbkReporterStyleOrNone(s);

    // Without a view model the texts are set to none, so a reused cell does not keep those of its
    // former row.
    titleLabel_->setAttributedText(vm ? vm->attributedTitle : std::nullopt);
    onRightDetailsLabel_->setAttributedText(
        klv_stringWithString(vm ? vm->onRightDetails : std::nullopt, st.onRightDetailsAttributes.get()));
    onBottomDetailsLabel_->setAttributedText(
        klv_stringWithString(vm ? vm->onBottomDetails : std::nullopt, st.onBottomDetailsAttributes.get()));

    // Put back first, since the former row may have left template mode and a tint behind.
    imageView_->setRenderingMode(ImageRenderingMode::AlwaysOriginal);
    imageView_->setTintColor(std::nullopt);
    if (vm && vm->imageURL) {
        // Takes the former row's avatar away before the load starts, so it does not stand in for
        // the new one while that is on its way.
        imageView_->setImage(std::nullopt);
        std::optional<Image> placeholder;
        if (vm->placeholderImage) {
            placeholder = vm->placeholderImage;
            imageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
            imageView_->setTintColor(colorOf(st.placeholderImageTintColor));
        }
        // The load can end after the cell is gone. The handler therefore holds the image view
        // weakly and carries its own copy of the tint instead of reaching into the cell.
        std::weak_ptr<ImageView> weakImage = imageView_;
        const ColorRef tint = st.imageTintColor;
        klv_setImageWithURL(*imageView_, *vm->imageURL, placeholder, [weakImage, tint](const std::optional<Image>& image) {
            auto view = weakImage.lock();
            // Without an image the rendering mode and tint chosen for the placeholder stay as they
            // are.
            if (!view || !image) return;
            if (tint) {
                view->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
                view->setTintColor(*tint);
            } else {
                // The placeholder's tint may still be set, but it has no effect on an image drawn
                // in its original colours.
                view->setRenderingMode(ImageRenderingMode::AlwaysOriginal);
            }
            view->setNeedsLayout();
        });
    } else {
        // A download begun for a former row could otherwise end later and replace the image set
        // here.
        klv_cancelImageLoad(*imageView_);
        imageView_->setImage(vm ? vm->image : std::nullopt);
        if (st.imageTintColor) {
            imageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
            imageView_->setTintColor(*st.imageTintColor);
        }
    }
    if (st.imageCornerRadius != 0) {
        imageView_->layer().setCornerRadius(st.imageCornerRadius);
        imageView_->setClipsToBounds(true);
    }

    bottomImageView_->setImage(vm ? vm->onBottomImage : std::nullopt);
    bottomImageView_->setTintColor(vm && vm->style ? colorOf(vm->style->onBottomImageTintColor) : std::nullopt);
    setNeedsLayout();
}

void KlvKbkReporterCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const auto& vm = viewModel();
    const KlvKbkReporterCellStyle& own = kbkReporterStyleOrNone(style());
    const KlvKbkReporterCellStyle& vmStyle = kbkReporterStyleOrNone(vm ? vm->style : nullptr);

    const Rect container = bounds().inset(vmStyle.contentInsets);
    containerView_->setFrame(container);
    const double cw = container.size.width, ch = container.size.height;
    imageView_->setFrame(Rect(0, 0, vmStyle.fixedImageSize.width, vmStyle.fixedImageSize.height));

    const double w = onRightDetailsLabel_->sizeThatFits(Size(cw, ch)).width;
    const double titleX = vmStyle.fixedImageSize.width + vmStyle.horizontalGap;
    // The width left for the name between the avatar and the time. With a container 300 wide, an
    // avatar of 40, a gap of 10 and a time 50 wide, `titleX` is 50 and `v` is 300 - 50 - 10 - 50 =
    // 190.
    const double v = cw - w - vmStyle.horizontalGap - titleX;

    const bool bottomLine = vm && kbkHasText(vm->onBottomDetails);
    bottomContainerView_->setHidden(!bottomLine);
    if (bottomLine) {
        // Measured at the width left beside the pin. The height is open here because the label's
        // own limit of two lines bounds it.
        const Size needed =
            onBottomDetailsLabel_->sizeThatFits(Size(v - own.onBottomFixedImageSize.width - kBottomIconGap, kUnlimited));
        const double h = needed.height;
        // The spot line is taken from the bottom and the name line gets the rest. With `ch` 60,
        // `h` 16 and a vertical gap of 4, the name line is 40 high, and the container starts at 40
        // and is 20 high, its content 4 down.
        const double lineHeight = ch - h - own.verticalGap;
        onRightDetailsLabel_->setFrame(Rect(cw - w, 0, w, lineHeight));
        titleLabel_->setFrame(Rect(titleX, 0, v, lineHeight));
        bottomContainerView_->setFrame(Rect(titleX, ch - h - own.verticalGap, v, h + own.verticalGap));
        bottomImageView_->setFrame(
            Rect(0, own.verticalGap, own.onBottomFixedImageSize.width, own.onBottomFixedImageSize.height));
        onBottomDetailsLabel_->setFrame(
            Rect(own.onBottomFixedImageSize.width + kBottomIconGap, own.verticalGap, needed.width, needed.height));
    } else {
        // The name and the time take the full height; the hidden spot line keeps its old frames.
        onRightDetailsLabel_->setFrame(Rect(cw - w, 0, w, ch));
        titleLabel_->setFrame(Rect(titleX, 0, v, ch));
    }
}

Size KlvKbkReporterCell::sizeThatFits(Size size) const {
    const KlvKbkReporterCellStyle& st = kbkReporterStyleOrNone(style());
    const double w = onRightDetailsLabel_->sizeThatFits(size).width;
    // When the style comes from the view model, this is the width `layoutSubviews` gives the spot
    // name. Change both together, or the height is worked out for a different wrap.
    const double width = size.width - (st.contentInsets.left + st.contentInsets.right) - st.fixedImageSize.width -
                         2 * st.horizontalGap - st.onBottomFixedImageSize.width - kBottomIconGap - w;
    const double wrapped = onBottomDetailsLabel_->sizeThatFits(Size(width, kUnlimited)).height;
    const double single = onBottomDetailsLabel_->sizeThatFits(Size(kUnlimited, kUnlimited)).height;
    // `forcedHeight` already includes one spot line, so just the extra of the wrapped text is
    // added. With a forced height of 64, a single line of 16 and a wrapped text of 32, the row is
    // 80 high; a name that fits on one line leaves it at 64.
    return Size(size.width, st.forcedHeight + wrapped - single);
}

void KlvKbkReporterCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KlvKbkReporterCell, KlvKbkReporterViewModel>("KlvKbkReporterCell");
}

void KlvKbkReporterCell::registerDefaultRows() {
    KLVFormSectionControllerBuilder::addDefaultRegistration(&KlvKbkLikeCommentCell::registerRow);
    KLVFormSectionControllerBuilder::addDefaultRegistration(&KlvKbkReporterCell::registerRow);
}

// ---- Like and comment row

KlvKbkLikeCommentCell::KlvKbkLikeCommentCell() {
    likeButton_ = Button::withType(Button::Type::Custom);
    commentButton_ = Button::withType(Button::Type::Custom);
    // The red shows on the liked icon, which `reload` draws as a template; the other icon keeps
    // its original colours.
    likeButton_->setTintColor(Color::fromHex(0xF62D38));
    likeButton_->addAction([this](Control&, unsigned) { didPressedOnLike(); }, ControlEvent::TouchUpInside);
    commentButton_->addAction([this](Control&, unsigned) { didPressedOnComment(); }, ControlEvent::TouchUpInside);
    contentView().addSubview(likeButton_);
    contentView().addSubview(commentButton_);
}

void KlvKbkLikeCommentCell::reload() {
    const auto& vm = viewModel();
    const auto s = style();
    // Points into the style that `s` keeps alive until the method ends.
    const TextAttributes* attributes = s ? s->titleAttributes.get() : nullptr;
    const auto count = [](const std::optional<std::int64_t>& n) { return std::to_string(n.value_or(0)); };

    likeButton_->setAttributedTitle(klv_stringWithString(count(vm ? vm->likesCount : std::nullopt), attributes),
                                    ControlState::Normal);
    const bool liked = vm && vm->liked.value_or(false);
    likeButton_->setImage(Image::namedOrPlaceholder(liked ? "kbk_like_icon_filled" : "kbk_like_icon"),
                          ControlState::Normal);
    likeButton_->imageView().setRenderingMode(liked ? ImageRenderingMode::AlwaysTemplate
                                                    : ImageRenderingMode::AlwaysOriginal);
    commentButton_->setAttributedTitle(klv_stringWithString(count(vm ? vm->commentsCount : std::nullopt), attributes),
                                       ControlState::Normal);
    commentButton_->setImage(Image::namedOrPlaceholder("kbk_comments_icon"), ControlState::Normal);
    commentButton_->imageView().setRenderingMode(ImageRenderingMode::AlwaysOriginal);

    const double g = s && s->imageToTitleGap ? *s->imageToTitleGap : 0;
    for (const auto& button : {likeButton_, commentButton_}) {
        // The icon moves left by `g` and the title right by `g`, which puts 2g between them. The
        // content insets widen the button by the same 2g so both still fit: a `g` of 4 gives a gap
        // of 8 and 8 more in width.
        button->setImageEdgeInsets(EdgeInsets(0, -g, 0, g));
        button->setTitleEdgeInsets(EdgeInsets(0, g, 0, -g));
        button->setContentEdgeInsets(EdgeInsets(0, g, 0, g));
        button->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    }
    setNeedsLayout();
}

void KlvKbkLikeCommentCell::didPressedOnLike() {
    const auto& vm = viewModel();
    // Likes and unlikes both count. Starting from not liked, four presses end at not liked again,
    // and a fifth changes nothing and sends no action. The counter lives in the view model, so
    // reusing the cell does not reset it.
    if (!vm || vm->changesCount >= kMaxLikeChanges) return;
    if (vm->liked.value_or(false)) {
        vm->liked = false;
        // A liked post whose count is missing or 0 would come to -1; the clamp keeps it at 0.
        vm->likesCount = std::max<std::int64_t>(vm->likesCount.value_or(0) - 1, 0);
    } else {
        vm->liked = true;
        const std::int64_t likes = vm->likesCount.value_or(0);
        // Adding one to the largest value would be signed overflow, which is undefined behaviour,
        // so the count stays there.
        vm->likesCount = likes == INT64_MAX ? likes : likes + 1;
    }
    vm->changesCount += 1;
    // The view model and the row are up to date before the action goes out, so its receiver reads
    // the new state.
    reload();
    sendAction(KlvKbkLikeCommentActionsEnum::pressOnLike());
}

void KlvKbkLikeCommentCell::didPressedOnComment() { sendAction(KlvKbkLikeCommentActionsEnum::pressOnComment()); }

void KlvKbkLikeCommentCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const auto s = style();
    const EdgeInsets insets = s && s->contentInsets ? *s->contentInsets : EdgeInsets();
    const double gap = s && s->buttonsGap ? *s->buttonsGap : 0;
    const Size likeSize = likeButton_->sizeThatFits(bounds().size);
    likeButton_->setFrame(Rect(insets.left, insets.top, likeSize.width, likeSize.height));
    const Size commentSize = commentButton_->sizeThatFits(bounds().size);
    // The minimum keeps the comment buttons of different rows in line while like counts are short.
    // With a left inset of 16, a gap of 10 and a like button 40 wide, the sum is 66 and the button
    // starts at 85; at a width of 80 it starts at 106.
    const double commentX = std::max(insets.left + likeSize.width + gap, kCommentButtonMinX);
    commentButton_->setFrame(Rect(commentX, insets.top, commentSize.width, commentSize.height));
}

Size KlvKbkLikeCommentCell::sizeThatFits(Size size) const {
    const auto s = style();
    const EdgeInsets insets = s && s->contentInsets ? *s->contentInsets : EdgeInsets();
    // The like button alone sets the height, so the comment button is expected to be no taller. A
    // button 24 high with insets of 8 above and below gives a row of 40.
    return Size(size.width, likeButton_->sizeThatFits(size).height + insets.top + insets.bottom);
}

void KlvKbkLikeCommentCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KlvKbkLikeCommentCell, KlvKbkLikeCommentViewModel>("KlvKbkLikeCommentCell");
}

}  // namespace kelvra

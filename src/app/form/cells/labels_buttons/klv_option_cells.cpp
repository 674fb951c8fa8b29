/*
 * Builds, fills and lays out two tappable option rows. In both, the constructor creates the views
 * once, `reload` copies the view model and style into them and asks for layout, and
 * `layoutSubviews` turns the style's sizes into frames. The checkbox row does not write `checked`:
 * it fades the mark and sends an action, and a later reload shows the stored state. The check mark
 * row flips `checked` itself and then reloads. A missing style or view model is allowed, and gives
 * default style values, an empty title and no mark.
 */
#include "app/form/cells/labels_buttons/klv_option_cells.h"

#include <algorithm>
#include <limits>

#include "app/form/cells/klv_card_shadow.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/new_button.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {
namespace {


template <class Style>
const Style& orEmpty(const std::shared_ptr<Style>& style) {
    // One default-constructed style per `Style` type, kept for the life of the program, so the
    // returned reference stays valid after the call. A temporary here would leave the callers' `s`
    // dangling.
    static const Style empty;
    return style ? *style : empty;
}

double contentCornerRadius() { return KLVAppTheme::defaultTheme()->contentCornerRadius(); }

}  // namespace

// --- Checkbox.

KLVCheckboxCell::KLVCheckboxCell() {
    // Siblings added later are drawn on top, so the order is shadow, then card, then the container
    // with the content.
    shadowView_ = View::create();
    contentView().addSubview(shadowView_);
    bgView_ = View::create<KLVBackgroundContentView>();
    contentView().addSubview(bgView_);
    containerView_ = View::create();
    contentView().addSubview(containerView_);

    checkboxView_ = View::create();
    containerView_->addSubview(checkboxView_);
    // The handler captures a bare `this`; the recogniser hangs on the checkbox square, which this
    // cell owns.
    auto tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizerState::Ended) toggleCheckbox();
    });
    checkboxView_->addGestureRecognizer(tap);

    checkmarkView_ = View::create<ImageView>(Image::named("checkmark"));
    checkmarkView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    checkmarkView_->setContentMode(View::ContentMode::ScaleAspectFit);
    checkboxView_->addSubview(checkmarkView_);

    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(1);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    containerView_->addSubview(titleLabel_);
    imageView_ = View::create<ImageView>();
    containerView_->addSubview(imageView_);
}

// The screen changes `checked` inside the same object, so a pointer comparison could not tell that
// there is something new to show.
void KLVCheckboxCell::setViewModel(const KLVBaseViewModelPtr& viewModel) { reloadWithViewModel(viewModel); }

void KLVCheckboxCell::reload() {
    const KLVCheckboxCellStyle& s = orEmpty(style());
    auto vm = viewModel();

    bgView_->setBackgroundColor(colorOf(s.bgColor));
    bgView_->layer().setCornerRadius(s.bgCornerRadius);
    bgView_->setCornerType(vm ? vm->contentBGCornerType : 0);

    checkboxView_->setBackgroundColor(colorOf(s.checkboxColor));
    // The square is rounded less than other content: a theme radius of 12 gives 8.
    checkboxView_->layer().setCornerRadius(contentCornerRadius() / 1.5);
    checkboxView_->setClipsToBounds(true);

    checkmarkView_->setTintColor(colorOf(s.checkmarkColor));
    checkmarkView_->setHidden(!(vm && vm->checked));

    titleLabel_->setAttributedText(KLVAttributedString(vm ? std::optional<std::string_view>(vm->title) : std::nullopt,
                                                       s.titleAttributes));

    imageView_->setImage(vm ? vm->image : std::nullopt);
    imageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    if (s.imageTintColor) imageView_->setTintColor(*s.imageTintColor);
    setNeedsLayout();
}

void KLVCheckboxCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const KLVCheckboxCellStyle& s = orEmpty(style());
    auto vm = viewModel();
    const Rect bounds = this->bounds();

    containerView_->setFrame(bounds.inset(s.contentInsets));
    // The card gets its frame before the shadow update, which is passed that frame.
    bgView_->setFrame(bounds.inset(s.bgContentInsets));
    const bool drops = vm && vm->style && vm->style->dropBgShadow;
    KLVCardShadow::update(*shadowView_, bounds, bgView_->frame(), drops, {3.5, 0}, cachedBgViewFrame_);

    const Size area = containerView_->bounds().size;
    const double w = area.width, h = area.height;
    const Size C = s.checkboxSize, I = s.imageSize;
    const double G = s.horizontalGap;
    const Size T = titleLabel_->sizeThatFits(area);
    const bool hasImage = vm && vm->image;
    double titleX = 0, titleWidth = T.width;
    // The title's position depends on what stands to its left. With w = 300, a 24-wide box, a
    // 20-wide icon and a gap of 12: box on the right with an icon puts the title at 32; box on the
    // right without an icon starts it at 0 with a width of 300 - 24 - 12 = 264; box on the left
    // starts it at 36.
    if (s.checkboxOnRight) {
        checkboxView_->setFrame(Rect(w - C.width, (h - C.height) / 2, C.width, C.height));
        if (hasImage) {
            imageView_->setFrame(Rect(0, (h - I.height) / 2, I.width, I.height));
            titleX = I.width + G;
        } else {
            imageView_->setFrame(Rect(0, 0, I.width, I.height));
            titleWidth = w - C.width - G;
        }
    } else {
        checkboxView_->setFrame(Rect(0, (h - C.height) / 2, C.width, C.height));
        imageView_->setFrame(Rect(0, 0, I.width, I.height));
        titleX = C.width + G;
    }
    titleLabel_->setFrame(Rect(titleX, (h - T.height) / 2, titleWidth, T.height));
    // Uses the square's own bounds, so it has to follow the branch that sets the square's frame. A
    // 24 by 24 square leaves the mark 14 by 14 at (5, 5).
    checkmarkView_->setFrame(checkboxView_->bounds().inset(EdgeInsets::uniform(5)));
}

Size KLVCheckboxCell::sizeThatFits(Size size) const {
    const KLVCheckboxCellStyle& s = orEmpty(style());
    // A positive forced height wins over measuring. Otherwise the taller of title and square
    // counts, plus the vertical insets: a title of 20, a square of 24 and insets of 10 and 10 give
    // 44. The icon's height takes no part.
    if (s.forcedCellHeight > 0) return {size.width, s.forcedCellHeight};
    const double title = titleLabel_->sizeThatFits(containerView_->bounds().size).height;
    return {size.width, std::max(title, s.checkboxSize.height) + s.contentInsets.top + s.contentInsets.bottom};
}

void KLVCheckboxCell::setSelected(bool selected) {
    KLVFormCell::setSelected(selected);
    if (selected) toggleCheckbox();
}

void KLVCheckboxCell::toggleCheckbox() {
    auto vm = viewModel();
    // `checked` is read here and not written, so the fade runs towards the opposite of the stored
    // state. Without a view model the row counts as unchecked and the mark fades in.
    const bool checked = vm && vm->checked;
    if (!checked) {
        // Alpha goes to 0 before the view is unhidden, so the fade in starts from nothing and the
        // mark does not flash.
        checkmarkView_->setAlpha(0);
        checkmarkView_->setHidden(false);
    }
    // The block holds its own reference to the mark, so it does not depend on the cell still being
    // there.
    auto mark = checkmarkView_;
    ViewAnimation::animate(kCheckDuration, [mark, checked] { mark->setAlpha(checked ? 0 : 1); });
    sendAction(KLVFormActionEnum::checkboxChangedValue());
}

// --- Check mark.

KLVCheckmarkCellMeasure KLVCheckmarkCellMeasureCalculator::measureForSize(Size size) const {
    const KLVCheckmarkCellStyle& s = orEmpty(cell_.style());
    const EdgeInsets& ci = s.contentInsets;
    const EdgeInsets& bi = s.bgContentInsets;
    const double G = s.horizontalGap;
    const Size M = s.checkmarkSize, B = s.checkmarkBgSize, A = s.arrowSize;

    const double IW = size.width - ci.left - ci.right;
    const double IH = size.height - ci.top - ci.bottom;
    const Size background(size.width - bi.left - bi.right, size.height - bi.top - bi.bottom);
    const double TW = IW - 2 * G - M.width - A.width;
    const Size T = cell_.titleLabel_->sizeThatFits(Size(TW, IH));
    const double titleWidth = std::min(TW, T.width);
    const double RH = std::max(B.height, T.height);
    const double Y = ci.top + RH / 2;

    KLVCheckmarkCellMeasure m;
    // One point shorter than the inset area: without insets, a cell 60 high gets a card 59 high
    // and its last point stays uncovered.
    m.bgContentFrame = Rect(bi.left, bi.top, background.width, background.height - 1);
    m.checkmarkBgFrame = Rect(ci.left, Y - B.height / 2, B.width, B.height);
    // Centred in the box, so the box frame has to be computed first. A box at x = 16, 24 wide,
    // puts a 16-wide mark at x = 20.
    m.checkmarkFrame = Rect(m.checkmarkBgFrame.midX() - M.width / 2, Y - M.height / 2, M.width, M.height);
    m.titleFrame = Rect(ci.left + M.width + G, Y - T.height / 2, titleWidth, T.height);
    m.arrowFrame = Rect(ci.left + IW - A.width, Y - A.height / 2, A.width, A.height);
    m.cellHeight = ci.top + RH + ci.bottom;
    return m;
}

KLVCheckmarkCell::KLVCheckmarkCell() {
    bgContentView_ = View::create();
    contentView().addSubview(bgContentView_);
    checkmarkView_ = View::create<ImageView>();
    contentView().addSubview(checkmarkView_);
    checkmarkBgView_ = View::create();
    contentView().addSubview(checkmarkBgView_);
    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(0);
    contentView().addSubview(titleLabel_);
    arrowButton_ = View::create<KLVNewButton>();
    arrowButton_->setHitSlop(EdgeInsets::uniform(10));
    arrowButton_->addAction([this](Control&, unsigned) { arrowDidPress(); }, ControlEvent::TouchUpInside);
    contentView().addSubview(arrowButton_);
    contentView().addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizerState::Ended) didTap();
    }));
}

void KLVCheckmarkCell::reload() {
    const KLVCheckmarkCellStyle& s = orEmpty(style());
    auto vm = viewModel();
    // The unchecked state is shown by taking the image away; the view itself is never hidden.
    checkmarkView_->setImage(vm && vm->checked ? s.checkmark : std::nullopt);
    checkmarkView_->setTintColor(colorOf(s.checkmarkTintColor));
    // The view always reports a tint (its own or an inherited one): the mark is drawn as a template.
    checkmarkView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    checkmarkBgView_->setBackgroundColor(colorOf(s.checkmarkBgColor));
    checkmarkBgView_->layer().setCornerRadius(contentCornerRadius());
    titleLabel_->setAttributedText(KLVAttributedString(vm ? std::optional<std::string_view>(vm->title) : std::nullopt,
                                                       s.titleAttributes));
    bgContentView_->setBackgroundColor(colorOf(s.bgContentColor));
    arrowButton_->setImage(s.arrowImage, ControlState::Normal);
    setNeedsLayout();
}

void KLVCheckmarkCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const KLVCheckmarkCellMeasure m = measureForSize(bounds().size);
    bgContentView_->setFrame(m.bgContentFrame);
    titleLabel_->setFrame(m.titleFrame);
    checkmarkView_->setFrame(m.checkmarkFrame);
    checkmarkBgView_->setFrame(m.checkmarkBgFrame);
    arrowButton_->setFrame(m.arrowFrame);
}

Size KLVCheckmarkCell::sizeThatFits(Size size) const { return {size.width, measureForSize(size).cellHeight}; }

void KLVCheckmarkCell::didTap() {
    auto vm = viewModel();
    if (!vm) return;
    // The flip comes before the callback, so the handler reads the new value. The reload comes
    // last, so changes the handler makes to the view model are shown too.
    vm->checked = !vm->checked;
    // Calling an empty `std::function` throws, hence the test.
    if (vm->onDidChangeValue) vm->onDidChangeValue(vm);
    reloadWithViewModel(vm);
}

// Leaves `checked` alone and does not reload; the press is just passed on to the view model's
// callback.
void KLVCheckmarkCell::arrowDidPress() {
    auto vm = viewModel();
    if (vm && vm->onArrowButtonDidPress) vm->onArrowButtonDidPress(vm);
}

}  // namespace kelvra

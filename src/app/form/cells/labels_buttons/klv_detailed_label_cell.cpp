/*
 * Fills and lays out a list row of image, texts, arrow button, card with shadow and separator. A
 * reload pushes the view model and style into the subviews and asks for layout; layoutSubviews
 * then measures the real bounds and assigns the frames. Sizing runs the same measuring with an
 * unbounded height. Measuring reads the labels, image view and arrow button, not the view model,
 * so a reload has to come before it. The section controller sets the same kind of style on the
 * prototype and on the visible cell, which keeps the reported height and the drawn row in step.
 */
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/form/cells/klv_card_shadow.h"
#include "app/categories/foundation_helpers.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/new_button.h"
#include "app/ui_foundation/web_image.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {
namespace {

constexpr double kGlareDuration = 2.7;

// Stands in for a missing style, so that measuring and reload can read style fields without null
// checks. It is static because callers keep a reference to it.
const KLVDetailedLabelCellStyle& emptyLabelStyle() {
    static const KLVDetailedLabelCellStyle style;
    return style;
}

Size fit(const Label& label, double width) { return label.sizeThatFits(Size(width, kUnbounded)); }

}  // namespace

// --- Measuring.

KLVDetailedLabelCellMeasure KLVDetailedLabelCellMeasureCalculator::measureForSize(Size size) const {
    // The shared pointer stays in a local for the whole measuring, because `s` is only a reference
    // into it.
    auto styleRef = cell_.style();
    const KLVDetailedLabelCellStyle& s = styleRef ? *styleRef : emptyLabelStyle();
    const double w = size.width;
    const double h = size.height;
    const EdgeInsets& in = s.contentInsets;
    const double hGap = s.horizontalGap;
    const double vGap = s.verticalGap;

    // Image and arrow.
    Size image = cell_.imageView_->sizeThatFits(size);
    // Width and height are fixed independently: a style that sets only one of them keeps the
    // fitted value for the other, and the aspect ratio may change.
    if (s.fixedImageSize.width > 0) image.width = s.fixedImageSize.width;
    if (s.fixedImageSize.height > 0) image.height = s.fixedImageSize.height;
    const double iw = image.width, ih = image.height;

    const auto& arrow = *cell_.arrowButton_;
    Size arrowSize;
    // A button with neither image nor title counts as zero size, so it takes no width and no gap
    // from the texts.
    if (arrow.imageForState(ControlState::Normal) || arrow.titleForState(ControlState::Normal) ||
        arrow.attributedTitleForState(ControlState::Normal)) {
        arrowSize = arrow.sizeThatFits(size);
    }
    double aw = arrowSize.width, ah = arrowSize.height;
    if (aw > 0 && ah > 0 && s.fixedArrowImageWidth > 0) {
        // The height follows the fixed width at the fitted aspect ratio: an arrow fitted at 24 x
        // 36 with a fixed width of 12 becomes 12 x 18.
        ah = s.fixedArrowImageWidth * static_cast<double>(static_cast<float>(ah / aw));
        aw = s.fixedArrowImageWidth;
    }

    // The text column.
    double F = w - in.left - in.right;
    // A gap is charged only together with the element it separates, so a row without image and
    // arrow gives its whole inner width to the texts. The frames below use the same conditions and
    // must stay in line with these.
    if (iw > 0) F -= iw + hGap;
    if (aw > 0) F -= aw + hGap;
    // The additional insets narrow the title in vertical alignment only; the horizontal branch
    // does not use them.
    const double Wt = F - s.titleAdditionalInsets.left - s.titleAdditionalInsets.right;
    const double A = h - in.top - in.bottom;

    double tw = 0, th = 0, dw = 0, dh = 0, d2h = 0, textHeight = 0;
    double titleBoxWidth = 0, detailsBoxWidth = 0;
    const unsigned alignment = s.alignment;
    if (alignment == KLVDetailedLabelAlignment::Vertical) {
        th = fit(*cell_.titleLabel_, Wt).height;
        dh = fit(*cell_.detailsLabel_, F).height;
        d2h = fit(*cell_.details2Label_, F).height;
        textHeight = th + dh + vGap;
        if (d2h > 0) textHeight += d2h + vGap;
        // Only the first details text shrinks; the title and the second details keep their
        // heights. With th 20, dh 60, vGap 5 and A 70 the sum is 85, so dh drops by 15 to 45.
        // While a prototype is sized A is huge and nothing shrinks.
        if (textHeight > A) {
            // The details give up what does not fit (never below nothing).
            dh = std::max(0.0, dh - (textHeight - A));
            textHeight = A;
        }
    } else if (alignment == KLVDetailedLabelAlignment::Horizontal) {
        const double Fp = F - hGap;
        const Size title = fit(*cell_.titleLabel_, Fp);
        const Size details = fit(*cell_.detailsLabel_, Fp);
        tw = title.width;
        th = title.height;
        dw = details.width;
        dh = details.height;
        // Details on a coloured background get 10 extra width and 5 extra height, so the colour
        // reaches past the glyphs. Empty details get none and stay invisible.
        if (s.detailsBgColor && dw > 0 && dh > 0) {
            dw += 10;
            dh += 5;
        }
        titleBoxWidth = std::min(tw, Fp);
        detailsBoxWidth = std::min(dw, Fp);
        if (tw + dw > Fp) {
            // The two texts do not fit on one line, so the width is divided. Details wider than
            // half leave the title at most half; narrower ones keep their width and the title
            // takes the rest. With Fp 300 and hGap 10, details of 100 give X = 190, while details
            // of 200 give X = 150.
            const double X = std::min(dw, Fp) > Fp / 2 ? Fp / 2 : Fp - std::min(dw, Fp) - hGap;
            const Size title2 = fit(*cell_.titleLabel_, X);
            th = title2.height;
            titleBoxWidth = std::min(title2.width, X);
            // The details get what the refitted title really uses, not what it was offered. With
            // Fp 300, hGap 10 and a title box of 150, Y is 140.
            const double Y = Fp - titleBoxWidth - hGap;
            const Size details2 = fit(*cell_.detailsLabel_, Y);
            dh = details2.height;
            detailsBoxWidth = std::min(details2.width, Y);
        }
        textHeight = std::max(th, dh);
    }

    // The tallest of image, arrow and text sets the content height.
    double C = std::max({ih, ah, textHeight});
    // On screen a forced height makes the content fill the row between its insets, so centring and
    // bottom alignment refer to the whole row. The unbounded height of a sizing pass must not get
    // in here, or the reported height would be enormous.
    if (h < kUnbounded && (s.forcedMinHeight > 0 || s.forcedHeight > 0)) C = A;
    const double P = in.top + C / 2;
    const double S = in.top + C;

    KLVDetailedLabelCellMeasure m;
    m.imageFrame = Rect(in.left, s.imageVerticalAlignment == KLVDetailedLabelImageVerticalAlignment::Top ? in.top : P - ih / 2,
                        iw, ih);
    // The button spans the full content height, which gives a taller touch area than its picture;
    // `ah` only takes part in the content height.
    m.arrowFrame = Rect(w - in.right - aw, in.top, aw, C);

    if (alignment == KLVDetailedLabelAlignment::Vertical) {
        const double x0 = m.imageFrame.maxX() + (m.imageFrame.size.width > 0 ? hGap : 0);
        // V is the free height left by the texts and the gaps between them. With C 60, th 20, dh
        // 15, vGap 5 and no second details it is 20, so centred text starts 10 below the top
        // inset.
        double V = C - th - dh - d2h;
        if (dh > 0 && th > 0) {
            V -= vGap;
            if (d2h > 0) V -= vGap;
        }
        double y0 = V;
        switch (s.textVerticalAlignment) {
            case KLVDetailedLabelTextVerticalAlignment::Center: y0 = in.top + V / 2; break;
            case KLVDetailedLabelTextVerticalAlignment::Top: y0 = in.top; break;
            case KLVDetailedLabelTextVerticalAlignment::Bottom: y0 = in.top + V; break;
            default: break;
        }
        m.titleFrame = Rect(x0 + s.titleAdditionalInsets.left, y0, Wt, th);
        // Each text hangs from the bottom of the one before it. A title of zero height adds no
        // gap, so the details then start right at y0.
        m.detailsFrame = Rect(x0, m.titleFrame.maxY() + (th > 0 ? vGap : 0), F, dh);
        m.details2Frame = Rect(x0, m.detailsFrame.maxY() + (d2h > 0 ? vGap : 0), F, d2h);
    } else if (alignment == KLVDetailedLabelAlignment::Horizontal) {
        double titleY = 0, detailsY = 0;
        switch (s.textVerticalAlignment) {
            case KLVDetailedLabelTextVerticalAlignment::Center:
                titleY = P - th / 2;
                detailsY = P - dh / 2;
                break;
            case KLVDetailedLabelTextVerticalAlignment::Top:
                titleY = detailsY = in.top;
                break;
            case KLVDetailedLabelTextVerticalAlignment::Bottom:
                titleY = S - th;
                detailsY = S - dh;
                break;
            default: break;
        }
        const double titleX = in.left + (iw > 0 ? iw + hGap : 0);
        m.titleFrame = Rect(titleX, titleY, titleBoxWidth, th);
        // The details are placed from the right, against the arrow or the right inset, and spare
        // width ends up between the texts. With the arrow at x 292, a box of 60 and hGap 8, they
        // start at 224.
        const double detailsX = m.arrowFrame.minX() - detailsBoxWidth - (m.arrowFrame.size.width > 0 ? hGap : 0);
        m.detailsFrame = Rect(detailsX, detailsY, detailsBoxWidth, dh);
    }

    m.cellHeight = in.top + C + in.bottom + s.separatorHeight;
    m.separatorFrame = Rect(0, m.cellHeight, w, s.separatorHeight);
    // The card has insets of its own, independent of the content insets, so it can reach closer to
    // the row's edges than the texts do.
    const EdgeInsets& bi = s.bgContentInsets;
    m.bgContentViewFrame = Rect(bi.left, bi.top, w - bi.left - bi.right, m.cellHeight - bi.top - bi.bottom);
    return m;
}

// --- The cell.

KLVDetailedLabelCell::KLVDetailedLabelCell() {
    // The order of adding is the stacking order: the shadow lies under the card, and both lie
    // under the texts, image and arrow.
    View& content = contentView();
    shadowView_ = View::create();
    content.addSubview(shadowView_);
    bgContentView_ = View::create<KLVBackgroundContentView>();
    content.addSubview(bgContentView_);
    titleGradientLayer_ = View::create<GradientLayer>();
    titleGradientLayer_->setHidden(true);
    content.addSubview(titleGradientLayer_);

    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(0);
    content.addSubview(titleLabel_);
    detailsLabel_ = View::create<Label>();
    detailsLabel_->setNumberOfLines(0);
    detailsLabel_->setAdjustsFontSizeToFitWidth(true);
    detailsLabel_->setMinimumScaleFactor(0.5);
    content.addSubview(detailsLabel_);
    details2Label_ = View::create<Label>();
    details2Label_->setNumberOfLines(0);
    content.addSubview(details2Label_);

    imageView_ = View::create<ImageView>();
    imageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    content.addSubview(imageView_);

    arrowButton_ = View::create<KLVNewButton>();
    arrowButton_->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    arrowButton_->setHitSlop(EdgeInsets(0, 10, 0, 10));
    arrowButton_->addAction(
        [this](Control&, unsigned) { arrowDidPress(); }, ControlEvent::TouchUpInside);
    content.addSubview(arrowButton_);

    separator_ = View::create();
    content.addSubview(separator_);
}

KLVDetailedLabelCell::~KLVDetailedLabelCell() {
    if (imageView_) klv_cancelImageLoad(*imageView_);
}

// Copies only the line count and the shrinking settings; text, alignment and colours come with the
// next reload. A null label or the current one changes nothing. `slot` must already hold a label.
void KLVDetailedLabelCell::replaceLabel(std::shared_ptr<Label>& slot, std::shared_ptr<Label> label) {
    if (!label || label == slot) return;
    View& content = contentView();
    const auto& subviews = content.subviews();
    const auto it = std::find(subviews.begin(), subviews.end(), std::static_pointer_cast<View>(slot));
    label->setNumberOfLines(slot->numberOfLines());
    label->setAdjustsFontSizeToFitWidth(slot->adjustsFontSizeToFitWidth());
    label->setMinimumScaleFactor(slot->minimumScaleFactor());
    if (it != subviews.end()) {
        // The index is worked out before the removal, which invalidates `it`. With the old label
        // gone, the same index puts the new one at the same depth.
        const std::size_t index = static_cast<std::size_t>(it - subviews.begin());
        slot->removeFromSuperview();
        content.insertSubview(label, index);
    } else {
        // The old label is not among the subviews, as happens to the title while it serves as the
        // mask of the title animation.
        content.addSubview(label);
    }
    slot = std::move(label);
}

Size KLVDetailedLabelCell::sizeThatFits(Size size) const {
    const KLVDetailedLabelCellMeasure m = measureForSize(size);
    double height = m.cellHeight;
    if (auto s = style()) {
        if (s->forcedHeight > 0) height = s->forcedHeight;
        // The minimum is applied last and wins over a smaller forced height: forced 40 with a
        // minimum of 44 gives 44.
        if (s->forcedMinHeight > 0) height = std::max(height, s->forcedMinHeight);
    }
    return {size.width, height};
}

void KLVDetailedLabelCell::reload() {
    auto styleRef = style();
    const KLVDetailedLabelCellStyle& s = styleRef ? *styleRef : emptyLabelStyle();
    auto vm = viewModel();
    const bool highlighted = vm && vm->highlighted;

    // The style's own background view lives in the card of the cell on screen only.
    if (!isPrototypeCell() && customBgView_ != s.customBgView) {
        // Another cell may have taken over the view in the meantime; it is removed only if it
        // still sits in this card.
        if (customBgView_ && customBgView_->superview() == bgContentView_.get()) customBgView_->removeFromSuperview();
        customBgView_ = s.customBgView;
        if (customBgView_) bgContentView_->addSubview(customBgView_);
    }
    // Forgetting the card frame makes the next layout rebuild the shadow even at an unchanged
    // size, since the new style may bring other insets.
    cachedBgViewFrame_ = Rect();

    bgContentView_->setBackgroundColor(colorOf(s.bgContentColor));
    bgContentView_->layer().setCornerRadius(s.bgContentCorner);
    bgContentView_->setCornerType(vm ? vm->contentBGCornerType : 0);

    setBackgroundColor(Color::clearColor());
    contentView().setBackgroundColor(colorOf(highlighted ? s.highlightedBackgroundColor : s.backgroundColor));

    titleLabel_->setTextAlignment(s.textAlignment);
    TextAlignment detailsAlignment =
        s.alignment == KLVDetailedLabelAlignment::Horizontal ? TextAlignment::Right : s.textAlignment;
    // A coloured background wins over the alignment chosen above: the text is centred in its
    // padded box.
    if (s.detailsBgColor) detailsAlignment = TextAlignment::Center;
    detailsLabel_->setTextAlignment(detailsAlignment);
    details2Label_->setTextAlignment(detailsAlignment);

    AttributedString title = KLVAttributedString(vm ? vm->title : std::nullopt,
                                                 highlighted ? s.highligtedTitleAttributes : s.titleAttributes);
    // An attributed title that is present but empty falls back to the plain, styled one.
    if (vm && vm->attributedTitle && vm->attributedTitle->length() > 0) title = *vm->attributedTitle;
    titleLabel_->setAttributedText(title);
    detailsLabel_->setAttributedText(KLVAttributedString(vm ? vm->details : std::nullopt, s.detailsAttributes));
    details2Label_->setAttributedText(KLVAttributedString(vm ? vm->details2 : std::nullopt, s.details2Attributes));
    detailsLabel_->setLineBreakMode(LineBreakMode::Clipping);

    titleLabel_->setNumberOfLines(static_cast<int>(s.titleNumberOfLines));
    // With a line limit the title shrinks, down to 0.3 of its font size, instead of wrapping
    // further. Zero means any number of lines at full size, so shrinking is switched off again for
    // a reused cell.
    if (s.titleNumberOfLines > 0) {
        titleLabel_->setAdjustsFontSizeToFitWidth(true);
        titleLabel_->setMinimumScaleFactor(0.3);
        titleLabel_->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
        titleLabel_->setLineBreakMode(LineBreakMode::Clipping);
    } else {
        titleLabel_->setAdjustsFontSizeToFitWidth(false);
    }

    detailsLabel_->setBackgroundColor(s.detailsBgColor ? *s.detailsBgColor : Color::clearColor());
    arrowButton_->setImage(s.arrowImage, ControlState::Normal);

    reloadImage(&s);

    if (s.imageCornerRadius != 0) {
        imageView_->layer().setCornerRadius(s.imageCornerRadius);
        imageView_->setClipsToBounds(true);
    }

    if (s.titleAnimation) {
        startTitleAnimation();
    } else {
        stopTitleAnimation();
    }

    separator_->setBackgroundColor(colorOf(s.separatorColor));
    titleLabel_->setNeedsDisplay();
    // Frames are assigned only in layoutSubviews, so new texts and images get their places there.
    setNeedsLayout();
}

// `s` must not be null; reload passes the address of the style it holds or of the empty one.
void KLVDetailedLabelCell::reloadImage(const KLVDetailedLabelCellStyle* s) {
    auto vm = viewModel();
    // A load started for the previous view model is cancelled and its picture cleared first, so
    // that it cannot show up in the row that now reuses this cell.
    klv_cancelImageLoad(*imageView_);
    imageView_->setImage(std::nullopt);
    if (!vm) return;
    if (!vm->imageURL.empty()) {
        std::optional<Image> placeholder = vm->placeholderImage;
        if (placeholder) {
            imageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
            imageView_->setTintColor(colorOf(s->placeholderImageTintColor));
        }
        // The download may outlive the cell, so the handler holds it weakly and does nothing once
        // it is gone. A failed load also returns early and leaves the rendering mode as it was.
        std::weak_ptr<View> weakSelf = sharedFromThis();
        klv_setImageWithURL(*imageView_, vm->imageURL, placeholder, [weakSelf](const std::optional<Image>& image) {
            auto self = std::static_pointer_cast<KLVDetailedLabelCell>(weakSelf.lock());
            if (!self || !image) return;
            // The style is read when the picture arrives, not when the load began, so a style set
            // in between is respected.
            auto style = self->style();
            if (style && style->imageTintColor) {
                self->imageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
                self->imageView_->setTintColor(*style->imageTintColor);
                self->imageView_->setNeedsLayout();
            } else {
                // A downloaded picture keeps its own colours, whatever the placeholder was.
                self->imageView_->setRenderingMode(ImageRenderingMode::Automatic);
            }
        });
        return;
    }
    const ColorRef& tint = vm->highlighted ? s->highlightedImageTintColor : s->imageTintColor;
    imageView_->setImage(vm->image);
    if (tint) {
        imageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
        imageView_->setTintColor(*tint);
    } else {
        // Undoes the template mode that an earlier tinted image or placeholder may have left on
        // the reused image view.
        imageView_->setRenderingMode(ImageRenderingMode::Automatic);
    }
}

// Turns the title into the mask of a moving gradient, so the colours show only through its glyphs.
// The label leaves the content view for this, and layoutSubviews then places it in the gradient's
// coordinates.
void KLVDetailedLabelCell::startTitleAnimation() {
    auto s = style();
    titleLabel_->removeFromSuperview();
    const Color normal = s && s->normalAnimationTitleColor ? *s->normalAnimationTitleColor : Color::clearColor();
    const Color glare = s && s->glareAnimationTitleColor ? *s->glareAnimationTitleColor : Color::clearColor();
    titleGradientLayer_->setColors({normal, glare, normal});
    titleGradientLayer_->setStartPoint(Point(0, 0.5));
    titleGradientLayer_->setEndPoint(Point(1, 0.5));
    titleGradientLayer_->setLocations({0.25, 0.5, 0.75});
    titleGradientLayer_->layer().setMask(LayerMask::ofView(titleLabel_));
    titleGradientLayer_->setHidden(false);
    // The locations sweep from (0, 0, 0.25) to (0.75, 1, 1) every 2.7 s, for ever.
    BasicAnimation sweep;
    sweep.keyPath = GradientLayer::kLocationsKey;
    sweep.fromValue.count = 3;
    sweep.fromValue.v = {0, 0, 0.25};
    sweep.toValue.count = 3;
    sweep.toValue.v = {0.75, 1, 1};
    // The sweep is linear: after 1.35 s the locations are (0.375, 0.5, 0.625), with the glare in
    // the middle of the title.
    sweep.duration = kGlareDuration;
    sweep.timingFunction = TimingCurve::linear();
    sweep.repeatCount = std::numeric_limits<double>::infinity();
    titleGradientLayer_->addAnimation(sweep);
}

void KLVDetailedLabelCell::stopTitleAnimation() {
    // Adds the label back only if the animation had taken it out; reload calls this for every
    // style without animation.
    if (!titleLabel_->superview()) contentView().addSubview(titleLabel_);
    titleGradientLayer_->setHidden(true);
    titleGradientLayer_->removeAllAnimations();
    titleGradientLayer_->layer().setMask(LayerMask());
}

void KLVDetailedLabelCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect bounds = this->bounds();
    KLVDetailedLabelCellMeasure m = measureForSize(bounds.size);
    auto s = style();

    titleGradientLayer_->setFrame(m.titleFrame);
    if (s && s->titleAnimation) {
        // As a mask the label lies inside the gradient view, so it takes that view's bounds, which
        // are valid only after the frame set above.
        titleLabel_->setFrame(titleGradientLayer_->bounds());
    } else {
        titleLabel_->setFrame(m.titleFrame);
    }
    if (m.detailsFrame.maxY() > bounds.size.height) {
        // Details that reach below the row are cut at its bottom edge: a bottom at 90 in a row 80
        // high takes 10 off their height.
        m.detailsFrame.size.height -= m.detailsFrame.maxY() - bounds.size.height;
    }
    imageView_->setFrame(m.imageFrame);
    detailsLabel_->setFrame(m.detailsFrame);
    details2Label_->setFrame(m.details2Frame);
    arrowButton_->setFrame(m.arrowFrame);
    bgContentView_->setFrame(m.bgContentViewFrame);
    if (customBgView_) customBgView_->setFrame(m.bgContentViewFrame);
    separator_->setFrame(m.separatorFrame);

    // Must follow the card's setFrame above, because the shadow is built from that frame.
    layoutShadow();

    if (s && s->isDetailsRounded) {
        // Half of the height, after any cut, gives fully round ends: details 24 high get a radius
        // of 12.
        detailsLabel_->layer().setCornerRadius(m.detailsFrame.size.height / 2);
        detailsLabel_->layer().setMasksToBounds(true);
    } else if (s && s->detailedCornerRadius > 0) {
        detailsLabel_->layer().setCornerRadius(s->detailedCornerRadius);
        detailsLabel_->layer().setMasksToBounds(true);
    } else {
        detailsLabel_->layer().setCornerRadius(0);
    }
}

// The shadow follows the view model's own style, not one set only on the cell. An inset above 1
// starts the path 3 below the card's top, or ends it at the card's bottom; otherwise it runs 10
// past that edge. A card at y 8, 50 high, with insets 8 and 0 gets a path from 11 to 68.
void KLVDetailedLabelCell::layoutShadow() {
    auto vm = viewModel();
    const bool drops = vm && vm->style && vm->style->dropBgShadow;
    const EdgeInsets insets = vm && vm->style ? vm->style->bgContentInsets : EdgeInsets();
    KLVCardShadow::update(*shadowView_, bounds(), bgContentView_->frame(), drops,
                          KLVCardShadow::Edges{insets.top > 1 ? 3.0 : -10.0, insets.bottom > 1 ? 0.0 : -10.0},
                          cachedBgViewFrame_);
}

void KLVDetailedLabelCell::arrowDidPress() {
    // The local pointer keeps the view model alive through its callback, even if the callback
    // gives the cell another one.
    auto vm = viewModel();
    if (vm && vm->onArrowDidPress) vm->onArrowDidPress(vm);
    sendAction(KLVDetailedLabelActions::pressOnArrrow());
}

// --- With a tip.

void KLVDetailedLabelCellWithTip::showTips() {
    // Does nothing without a drawer or when the view model is not of the type that carries a tip.
    // A cell outside a list passes a null view to the drawer.
    auto vm = std::dynamic_pointer_cast<KLVDetailedLabelWithTipViewModel>(viewModel());
    if (!tipsDrawer_ || !vm) return;
    std::shared_ptr<View> over = superview() ? superview()->sharedFromThis() : nullptr;
    tipsDrawer_->showTip(vm->tip, titleLabel_, over);
}

// --- The dedicated section controller.

KLVDetailedLabelSectionController::KLVDetailedLabelSectionController(KLVPrototypeCachePtr prototypeCache,
                                                                     CellClass /*cellClass*/)
    : KLVBaseSectionController(std::move(prototypeCache), CellClass::of<KLVDetailedLabelCell>(prototypeKey())) {}

// Configures the prototype as cellForItemAtIndex configures the visible cell; a change to one has
// to be made in the other, or heights and content drift apart. Returns a zero size without a
// prototype or context.
Size KLVDetailedLabelSectionController::sizeForItemAtIndex(long /*index*/) {
    auto cell = std::dynamic_pointer_cast<KLVDetailedLabelCell>(prototypeCellForClass(cellClass()));
    auto* context = collectionContext();
    if (!cell || !context) return {};
    cell->setStyle(KLVDetailedLabelCellStyle::horizontalStyle());
    cell->setViewModel(viewModel());
    const double width = context->containerSize().width;
    return cell->sizeThatFits(Size(width, kUnbounded));
}

std::shared_ptr<CollectionViewCell> KLVDetailedLabelSectionController::cellForItemAtIndex(long index) {
    auto* context = collectionContext();
    if (!context) return nullptr;
    auto cell = context->dequeueReusableCellOfClass(cellClass(), *this, index);
    // A cell of another class is returned as dequeued, without style or view model.
    if (auto detailed = std::dynamic_pointer_cast<KLVDetailedLabelCell>(cell)) {
        detailed->setStyle(KLVDetailedLabelCellStyle::horizontalStyle());
        detailed->setViewModel(viewModel());
    }
    return cell;
}

}  // namespace kelvra

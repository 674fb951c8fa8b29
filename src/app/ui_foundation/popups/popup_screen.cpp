/*
 * Builds, shows, lays out and closes a modal card. Both class calls fill a new controller's public
 * fields and hand it to one shared presenting step. viewDidLoad then turns those fields into
 * views, and each layout pass works out the frames again from the root's bounds. The title,
 * button, actions and gap heights serve both the fitted card height and the frames inside the
 * card, so the two calculations have to change together. Both ways of closing go through one flag,
 * which is cleared once the popup has disappeared.
 */
#include "app/ui_foundation/popups/popup_screen.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/text.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"

namespace kelvra {

namespace {

Color colorOr(const ColorRef& color, const Color& fallback) { return color ? *color : fallback; }

// The background's colour made opaque: the first gradient colour, else the plain colour; none
// when the background shows no colour at all.
std::optional<Color> opaqueBaseColor(const KLVBackgroundViewDescription& d) {
    // A gradient with an empty colour list falls back on backgroundColor. A missing colour, or one
    // with alpha 0, gives no base, and the card then gets no colour of its own. White at 0.95
    // gives white at 1.
    ColorRef color = d.backgroundColor;
    if (d.kind == KLVBackgroundViewDescription::Kind::Gradient && !d.gradientColors.empty()) color = d.gradientColors.front();
    if (!color || color->alpha <= 0) return std::nullopt;
    return color->withAlpha(1);
}

}  // namespace

std::shared_ptr<View> makeBackgroundView(const KLVBackgroundViewDescription& d) {
    std::shared_ptr<View> view;
    if (d.kind == KLVBackgroundViewDescription::Kind::Gradient) {
        auto gradientView = std::make_shared<KLVGradientView>();
        auto layer = std::make_shared<GradientLayer>();
        std::vector<Color> colors;
        // A missing colour becomes a clear one instead of being skipped, so colour i still pairs
        // with entry i of gradientLocations.
        for (const auto& c : d.gradientColors) colors.push_back(colorOr(c, Color::clearColor()));
        layer->setColors(std::move(colors));
        layer->setLocations(d.gradientLocations);
        layer->setStartPoint(d.gradientStart);
        layer->setEndPoint(d.gradientEnd);
        gradientView->setGradient(std::move(layer));
        view = gradientView;
    } else {
        view = View::create();
    }
    // The plain colour belongs to the view itself and lies beneath a gradient. The opacity below
    // covers the whole layer, so at 0.95 even opaque colours let a little of what is behind show.
    if (d.backgroundColor) view->setBackgroundColor(*d.backgroundColor);
    view->layer().setOpacity(d.layerOpacity);
    return view;
}

std::shared_ptr<PopUpViewController> PopUpViewController::showPopupWithTitle(
    const std::string& title, std::shared_ptr<View> contentView, std::shared_ptr<ViewController> fromViewController,
    bool actLikeModalFullScreen, std::vector<std::string> buttonTitles, std::vector<Color> buttonColors,
    std::shared_ptr<PopUpViewControllerStyle> style, TapBlock tapBlock) {
    auto popup = std::make_shared<PopUpViewController>();
    popup->titleText = text::uppercase(title);
    popup->contentView = std::move(contentView);
    popup->buttonTitles = std::move(buttonTitles);
    popup->buttonColors = std::move(buttonColors);
    popup->tapBlock = std::move(tapBlock);
    // The style is shared with the caller. Its background and colours are read when the view
    // loads, but needToFitToContentSize is read again at each layout.
    popup->style = std::move(style);
    return present(std::move(popup), std::move(fromViewController), actLikeModalFullScreen);
}

std::shared_ptr<PopUpViewController> PopUpViewController::showPopupWithTitle(
    const std::string& title, std::shared_ptr<View> contentView, std::shared_ptr<ViewController> fromViewController,
    bool actLikeModalFullScreen, std::shared_ptr<PopUpViewControllerStyle> style, std::shared_ptr<View> actionsView) {
    auto popup = std::make_shared<PopUpViewController>();
    popup->titleText = text::uppercase(title);
    popup->contentView = std::move(contentView);
    // buttonTitles stays empty on this path, so no button row is made; the row and the actions
    // view would both sit at the card's bottom edge.
    popup->actionsView = std::move(actionsView);
    popup->style = std::move(style);
    return present(std::move(popup), std::move(fromViewController), actLikeModalFullScreen);
}

std::shared_ptr<PopUpViewController> PopUpViewController::present(std::shared_ptr<PopUpViewController> popup,
                                                                  std::shared_ptr<ViewController> from,
                                                                  bool actLikeModalFullScreen) {
    popup->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    popup->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    // Without a `from` nothing is presented and the filled-in popup is simply returned. The two
    // fields set after this call are read in viewDidDisappear, so they are still in time, and
    // `from` can be moved only once it has been used here.
    if (from) from->presentViewController(popup, true);
    popup->fromViewController = std::move(from);
    popup->actLikeModalFullScreen = actLikeModalFullScreen;
    return popup;
}

void PopUpViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();

    // Later subviews are drawn over earlier ones: the dimming view goes in before the card, and
    // inside the card the background goes in before the buttons, title and content, which it would
    // otherwise cover.
    shadowView_ = View::create();
    shadowView_->setBackgroundColor(Color::blackColor());
    shadowView_->setAlpha(0.75);
    root->addSubview(shadowView_);

    containerView_ = View::create();
    containerView_->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    // Clipping makes the background and the scrolled content follow the rounded corners.
    containerView_->setClipsToBounds(true);
    root->addSubview(containerView_);

    if (style && style->bgView) {
        bgView_ = makeBackgroundView(*style->bgView);
        // The card is opaque: under a slightly translucent background lies its own colour, so the
        // screen behind never reads through.
        if (auto base = opaqueBaseColor(*style->bgView)) containerView_->setBackgroundColor(*base);
    }
    if (bgView_) containerView_->addSubview(bgView_);

    // The popup owns its buttons and they own their actions, so a strong capture would form a
    // cycle and keep the popup alive for good. shared_from_this needs the popup to be held by a
    // shared_ptr already, which make_shared in the class calls provides.
    std::weak_ptr<PopUpViewController> weak = std::static_pointer_cast<PopUpViewController>(shared_from_this());
    for (std::size_t i = 0; i < buttonTitles.size(); ++i) {
        auto button = std::make_shared<Button>(Button::Type::Custom);
        button->setTitleColor(i < buttonColors.size() ? buttonColors[i] : Color::blackColor().withAlpha(0.9),
                              ControlState::Normal);
        button->setTitle(buttonTitles[i], ControlState::Normal);
        button->addAction(
            [weak](Control& sender, unsigned) {
                if (auto self = weak.lock()) self->ditButtonTapped(static_cast<Button&>(sender));
            },
            ControlEvent::TouchUpInside);
        // ditButtonTapped reads the index back from the tag, so tags have to stay equal to
        // positions in buttonTitles.
        button->setTag(static_cast<long>(i));
        containerView_->addSubview(button);
        buttons_.push_back(button);
    }

    separatorOkView_ = View::create();
    separatorOkView_->setBackgroundColor(Color::withWhite(0, 0.1));
    containerView_->addSubview(separatorOkView_);

    closeButton_ = std::make_shared<Button>(Button::Type::Custom);
    closeButton_->setImage(imageNamed("cmn_close", std::nullopt), ControlState::Normal);
    // A template image is drawn in the button's tint colour, which is how closeButtonTintColor
    // reaches the icon.
    closeButton_->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    if (style && style->closeButtonTintColor) closeButton_->setTintColor(*style->closeButtonTintColor);
    closeButton_->addAction(
        [weak](Control&, unsigned) {
            if (auto self = weak.lock()) self->closeButtonTapped();
        },
        ControlEvent::TouchUpInside);
    containerView_->addSubview(closeButton_);

    titleLabel_ = std::make_shared<Label>();
    if (style && style->titleLabelColor) titleLabel_->setTextColor(*style->titleLabelColor);
    if (auto font = ztmBoldFontOfSize(16)) titleLabel_->setFont(*font);
    titleLabel_->setClipsToBounds(true);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setText(titleText);
    containerView_->addSubview(titleLabel_);

    scrollView_ = std::make_shared<ScrollView>();
    scrollView_->setShowsVerticalScrollIndicator(false);
    containerView_->addSubview(scrollView_);
    if (contentView) scrollView_->addSubview(contentView);
    if (actionsView) containerView_->addSubview(actionsView);
}

void PopUpViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    auto root = view();
    const double W = root->bounds().size.width;
    const double H = root->bounds().size.height;
    shadowView_->setFrame(root->bounds());

    const EdgeInsets safe = root->safeAreaInsets();
    const double sl = safe.left;
    const double sb = safe.bottom;
    const bool pad = DeviceProfile::current().isPad();
    Rect card;
    if (pad) {
        // At H 1200 the card is 1000 high, with 100 above and 100 below.
        const double height = H / 1.2;
        card = Rect((W - kTabletWidth) / 2, (H - height) / 2, kTabletWidth, height);
    } else {
        // The left inset serves both sides, and the bottom inset also sets the top margin. With H
        // 800 and a bottom inset of 34 the card starts at 66 and is 800 - 66 - 16 - 51 = 667 high,
        // leaving 67 below it.
        card = Rect(sl + 16, sb + 32, W - 2 * (sl + 16), H - (sb + 32) - 16 - 1.5 * sb);
    }

    needToFitToContentSize = style && style->needToFitToContentSize;
    const double f = contentView ? contentView->sizeThatFits(card.size).height : 0;
    const Rect screen = Screen::mainScreen().bounds();
    const bool portrait = screen.size.height > screen.size.width;
    // Decided afresh on each pass, since a rotation or other content can end or restore the fit.
    fitted_ = false;
    const double extra = fittedExtraHeight();
    // A phone fits the card only in portrait, a tablet in either orientation, and only when the
    // card gets shorter. With a button row, extra is 60 + 40 + 4 = 104, so content of 200 gives a
    // card of 304. The separator then lies at 260 and the scroll area runs from 60 to 260, exactly
    // the content's height.
    if (needToFitToContentSize && (portrait || pad) && f < card.size.height - extra) {
        card.size.height = f + extra;
        fitted_ = true;
    }
    containerView_->setFrame(card);
    // Shrinking leaves the top edge where it was, so a fitted card has to be centred again; a
    // full-size card keeps its margins.
    if (fitted_) containerView_->setCenter(root->bounds().center());
    scrollView_->setScrollEnabled(!fitted_);
    if (bgView_) bgView_->setFrame(containerView_->bounds());

    const double CW = card.size.width;
    const double CH = card.size.height;
    const std::size_t n = buttons_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double width = (CW - 16) / static_cast<double>(n);
        buttons_[i]->setFrame(Rect(static_cast<double>(i) * width, CH - 42, width, kButtonHeight));
    }
    if (actionsView) actionsView->setFrame(Rect(20, CH - 92, CW - 40, kActionsHeight));
    const double buttonHeight = buttons_.empty() ? 0 : buttons_.back()->frame().size.height;
    const double actionsHeight = actionsView ? actionsView->frame().size.height : 0;
    // The heights are read from frames set just above. A button row starts at CH - 42 and the line
    // at CH - 44; an actions view starts at CH - 92 and the line at CH - 94. Either way 2 points
    // stay free below the row or view.
    separatorOkView_->setFrame(Rect(0, CH - buttonHeight - actionsHeight - kSeparatorGap, CW, 1));
    closeButton_->setFrame(Rect(20, 20, 20, 20));

    const double w = titleLabel_->sizeThatFits(Size(W - 16, kTitleHeight)).width;
    // The text gets 16 points of room on each side: text 100 wide in a card 343 wide gives x 105.5
    // and width 132.
    titleLabel_->setFrame(Rect(CW / 2 - (w + 32) / 2, 0, w + 32, kTitleHeight));

    const double top = titleLabel_->frame().maxY();
    // The scroll area is what remains between title and separator, so both need their frames
    // first.
    scrollView_->setFrame(Rect(0, top, CW, separatorOkView_->frame().minY() - top));
    if (contentView) {
        const Size scrollSize = scrollView_->bounds().size;
        // The unlimited height asks for the content's natural height at this width. Raising it to
        // the scroll area's height lets short content fill the area: in an area of 500, content of
        // 300 becomes 500, while 700 stays 700 and scrolls.
        Size fit = contentView->sizeThatFits(Size(scrollSize.width, std::numeric_limits<double>::max()));
        fit.height = std::max(fit.height, scrollSize.height);
        contentView->setFrame(Rect(0, 0, fit.width, fit.height));
        scrollView_->setContentSize(fit);
    }
}

double PopUpViewController::fittedExtraHeight() const {
    // The row counts once however many buttons there are, since they stand side by side. This sum
    // has to match the space that viewWillLayoutSubviews takes around the scroll area.
    const double buttons = buttons_.empty() ? 0 : kButtonHeight;
    const double actions = actionsView ? kActionsHeight : 0;
    return kTitleHeight + buttons + actions + kSeparatorGap;
}

void PopUpViewController::ditButtonTapped(Button& sender) {
    // closeButtonTapped checks the same flag, so whichever button is tapped first decides the
    // outcome and no second dismissal starts meanwhile.
    if (dismissing_) return;
    dismissing_ = true;
    const long index = sender.tag();
    // The completion carries its own copies of the block and the index and needs nothing from the
    // popup. An empty block is skipped because calling an empty std::function throws.
    dismissViewControllerAnimated(true, [block = tapBlock, index] {
        if (block) block(index);
    });
}

void PopUpViewController::closeButtonTapped() {
    if (dismissing_) return;
    dismissing_ = true;
    dismissViewControllerAnimated(true);
}

void PopUpViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Clearing the flag lets the same popup object respond to taps if it is presented again.
    dismissing_ = false;
    // The presenter's view stays in place beneath an over-current-context popup, so it is told by
    // hand that it is in front again.
    if (actLikeModalFullScreen && fromViewController) fromViewController->viewWillAppear(false);
}

}  // namespace kelvra

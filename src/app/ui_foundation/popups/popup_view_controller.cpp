/*
 * Gives dialog screens a shared frame: dimming, card, title pill, scroll area and button bar.
 * viewDidLoad asks the virtual hooks for content and texts and builds the views from the answers;
 * each layout pass asks for the insets, content and button titles again and places everything from
 * them. Overrides should therefore give steady answers, above all about which buttons exist.
 * Button taps go to virtual handlers, which pass them on to a weakly held delegate.
 */
#include "app/ui_foundation/popups/popup_view_controller.h"

#include <algorithm>

#include "platform/foundation/localized_strings.h"

namespace kelvra {

namespace {

constexpr std::uint32_t kBlue = 0x1698FB;
constexpr std::uint32_t kRed = 0xFB2716;

std::shared_ptr<Button> makeButton(const std::string& title, std::uint32_t hex) {
    auto button = std::make_shared<Button>(Button::Type::Custom);
    button->setTitleColor(Color::fromHex(hex), ControlState::Normal);
    // The half-transparent colour gives a custom button, which has no look of its own, a visible
    // pressed state.
    button->setTitleColor(Color::fromHex(hex, 0.5), ControlState::Highlighted);
    button->setTitle(title, ControlState::Normal);
    return button;
}

}  // namespace

std::shared_ptr<View> YQPopupViewController::contentView() {
    // The same view has to come back on each call: viewDidLoad puts it in the scroll view once,
    // and layout later measures whatever this returns. An override has to keep to that too.
    if (!defaultContentView_) defaultContentView_ = View::create();
    return defaultContentView_;
}

std::string YQPopupViewController::title() const { return localizedString("notify_me_title"); }

std::optional<std::string> YQPopupViewController::cancelButtonTitle() const { return localizedString("cancel"); }

std::optional<std::string> YQPopupViewController::okButtonTitle() const { return localizedString("ok"); }

EdgeInsets YQPopupViewController::insets() const { return EdgeInsets(64, 16, 32, 16); }

const std::shared_ptr<View>& YQPopupViewController::shadowView() {
    // Made on demand, so it can be asked for before the view has loaded, and viewDidLoad then
    // inserts that same view.
    if (!shadowView_) {
        shadowView_ = View::create();
        shadowView_->setBackgroundColor(Color::blackColor().withAlpha(0.4));
    }
    return shadowView_;
}

void YQPopupViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    root->addSubview(shadowView());

    containerView_ = View::create();
    containerView_->layer().setCornerRadius(16);
    containerView_->setClipsToBounds(true);
    containerView_->setBackgroundColor(Color::whiteColor());
    root->addSubview(containerView_);

    scrollView_ = std::make_shared<ScrollView>();
    scrollView_->addSubview(contentView());
    containerView_->addSubview(scrollView_);

    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setBackgroundColor(Color::fromHex(kBlue));
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setFont(Font::systemFont(16, FontWeight::Bold));
    titleLabel_->setClipsToBounds(true);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setText(title());
    // The pill goes into the root, not the card: it sticks out above the card's top edge and the
    // card clips its children. Being added after the card, it is drawn over it.
    root->addSubview(titleLabel_);

    horizontalLineView_ = View::create();
    horizontalLineView_->setBackgroundColor(Color::lightGrayColor());
    verticalLineView_ = View::create();
    verticalLineView_->setBackgroundColor(Color::lightGrayColor());
    containerView_->addSubview(horizontalLineView_);
    containerView_->addSubview(verticalLineView_);

    // The controller owns the buttons and so their actions; a weak capture avoids a cycle. Calling
    // through `self` reaches a subclass's override of the handler.
    std::weak_ptr<YQPopupViewController> weak = std::static_pointer_cast<YQPopupViewController>(shared_from_this());
    // Whether a button exists is settled here, once. A title that appears after loading does not
    // create one, which is why layout also checks the button pointers.
    if (auto cancel = cancelButtonTitle()) {
        cancelButton_ = makeButton(*cancel, kRed);
        cancelButton_->addAction(
            [weak](Control&, unsigned) {
                if (auto self = weak.lock()) self->didCancelButtonPressed();
            },
            ControlEvent::TouchUpInside);
        containerView_->addSubview(cancelButton_);
    }
    if (auto ok = okButtonTitle()) {
        okButton_ = makeButton(*ok, kBlue);
        okButton_->addAction(
            [weak](Control&, unsigned) {
                if (auto self = weak.lock()) self->didOkButtonPressed();
            },
            ControlEvent::TouchUpInside);
        containerView_->addSubview(okButton_);
    }
}

void YQPopupViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    auto root = view();
    const Size size = root->bounds().size;
    const EdgeInsets in = insets();

    shadowView()->setFrame(root->bounds());
    const Rect area(in.left, in.top, size.width - in.left - in.right, size.height - in.top - in.bottom);
    // The card is as tall as the title, the content and the buttons need, up to the whole area,
    // and then centred in it: a short text is not followed by blank card down to the bottom. A
    // content that cannot say its height keeps the whole area.
    double cardHeight = area.height();
    const double content = contentView()->sizeThatFits(Size(area.width(), 0)).height;
    // With a root 700 high and the default insets the area is 700 - 64 - 32 = 604. Content of 200
    // needs 36 + 200 + 56 = 292, so the card starts at 64 + (604 - 292) / 2 = 220. The scroll area
    // then comes to exactly 200.
    if (content > 0) cardHeight = std::min(cardHeight, kTitleHeight + content + kButtonHeight);
    containerView_->setFrame(Rect(area.minX(), area.minY() + (area.height() - cardHeight) / 2, area.width(), cardHeight));
    const double cw = containerView_->bounds().size.width;
    const double ch = containerView_->bounds().size.height;

    const double w = titleLabel_->sizeThatFits(Size(area.width(), 40)).width;
    // Placed from the card's frame, so the card has to come first. The pill is 36 high and starts
    // 18 above the card, so half of it lies on the card; the radius of 18 makes its ends round.
    // The text gets 20 points on each side.
    titleLabel_->setFrame(Rect((size.width - (w + 40)) / 2, containerView_->frame().minY() - 18, w + 40, kTitleHeight));
    titleLabel_->layer().setCornerRadius(18);

    horizontalLineView_->setFrame(Rect(0, ch - kButtonHeight, cw, 1));
    const double lineBottom = horizontalLineView_->frame().maxY();
    const bool both = okButtonTitle().has_value() && cancelButtonTitle().has_value();
    // The divider makes sense only between two buttons. With no button at all the bar's 56 points
    // still stay reserved.
    verticalLineView_->setHidden(!both);
    if (both) {
        verticalLineView_->setFrame(Rect(cw / 2, lineBottom, 1, ch - lineBottom));
        if (cancelButton_) cancelButton_->setFrame(Rect(0, ch - kButtonHeight, cw / 2, kButtonHeight));
        if (okButton_) okButton_->setFrame(Rect(cw / 2, ch - kButtonHeight, cw / 2, kButtonHeight));
    } else if (okButton_) {
        okButton_->setFrame(Rect(0, ch - kButtonHeight, cw, kButtonHeight));
    } else if (cancelButton_) {
        // A cancel-only dialog: its one button spans the bar.
        cancelButton_->setFrame(Rect(0, ch - kButtonHeight, cw, kButtonHeight));
    }

    // The scroll area starts a full title height down, although the pill covers only the card's
    // first 18 points; the other 18 are a gap above the content.
    const double top = titleLabel_->frame().size.height;
    scrollView_->setFrame(Rect(0, top, cw, horizontalLineView_->frame().minY() - top));
    // The scrollable height is the content view's current frame height. This class never sets that
    // frame, so a subclass has to have sized its content by now for the extent to be right.
    scrollView_->setContentSize(Size(scrollView_->bounds().size.width, contentView()->frame().size.height));
}

void YQPopupViewController::didOkButtonPressed() {
    // The lock keeps the delegate alive during the call; with no delegate, or one already
    // destroyed, nothing happens.
    if (auto d = delegate()) d->didOkButtonPressed();
}

void YQPopupViewController::didCancelButtonPressed() {
    // The delegate hears of the cancel before the dismissal starts, and the dialog closes even
    // when there is no delegate.
    if (auto d = delegate()) d->didCancelButtonPressed();
    dismissViewControllerAnimated(true);
}

}  // namespace kelvra

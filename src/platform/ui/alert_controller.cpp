/*
 * Shows a title, a message, text fields and action buttons as a centred alert card or as a sheet
 * at the bottom edge. Setters and additions store their data and call rebuild, which, once the
 * view is loaded, makes the cards, labels and buttons anew and asks for layout; layoutAlert or
 * layoutSheet then places them. A tap on a button, or outside a sheet, ends in chooseAction, which
 * accepts a single choice, dismisses the controller and leaves the handler to the completion. The
 * transitioning delegate supplies animators that move the same cards in and out.
 */
#include "platform/ui/alert_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/screen.h"

namespace kelvra {

namespace {
constexpr double kHairline = 0.5;
const Color kSeparatorColor = Color::withWhite(0, 0.2);
const Color kCardColor = Color::withWhite(0.97, 1);
const Color kHighlightColor = Color::withWhite(0.85, 1);
}  // namespace

// --- Actions

std::shared_ptr<AlertAction> AlertAction::create(std::string title, Style style, Handler handler) {
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

void AlertAction::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // rebuild installs this callback to pass the new state on to the action's button; before the
    // view is loaded there may be none.
    if (changed_) changed_();
}

void AlertAction::perform() {
    // The handler may drop the last other reference to this action or replace the stored handler.
    // The local pointer and the copy of the function keep both alive until the call returns.
    auto keep = shared_from_this();
    if (auto h = handler_) h(*this);
}

// --- The button of an action

class AlertController::ActionButton final : public Control {
public:
    // The title, style and weight are read once, here; only the enabled state follows the action
    // later, through its change handler.
    ActionButton(const std::shared_ptr<AlertAction>& action, bool bold, double fontSize)
        : label_(View::create<Label>()) {
        label_->setText(action->title());
        label_->setFont(Font::systemFont(fontSize, bold ? FontWeight::Semibold : FontWeight::Regular));
        label_->setTextAlignment(TextAlignment::Center);
        // The label covers most of the button, so it must not take the touches meant for the
        // control.
        label_->setUserInteractionEnabled(false);
        label_->setAdjustsFontSizeToFitWidth(true);
        label_->setMinimumScaleFactor(0.6);
        destructive_ = action->style() == AlertAction::Style::Destructive;
        addSubview(label_);
        setEnabled(action->isEnabled());
        updateColors();
    }
    void layoutSubviews() override {
        const Rect b = bounds();
        // Leaves 12 points on either side; the clamp keeps the width from going negative when the
        // button is narrower than 24.
        label_->setFrame(Rect(12, 0, std::max(0.0, b.size.width - 24), b.size.height));
    }
    void setHighlighted(bool highlighted) override {
        Control::setHighlighted(highlighted);
        // Without a highlight the button has no background of its own, and the colour of the card
        // shows through.
        setBackgroundColor(highlighted ? std::optional<Color>(kHighlightColor) : std::nullopt);
    }
    void setEnabled(bool enabled) override {
        Control::setEnabled(enabled);
        updateColors();
    }
    void tintColorDidChange() override { updateColors(); }
    std::string debugName() const override { return "AlertActionButton"; }
    Label& label() { return *label_; }

private:
    void updateColors() {
        Color c = destructive_ ? Color::systemRedColor() : tintColor();
        // The disabled grey is applied last, so it also replaces the red of a destructive action.
        if (!isEnabled()) c = Color::withWhite(0.5, 0.6);
        label_->setTextColor(c);
    }
    std::shared_ptr<Label> label_;
    bool destructive_ = false;
};

// --- Transitions: the dimming fades; an alert's card fades in from a slightly larger size, a
// sheet's cards rise from the bottom edge.

class AlertController::Transitioning final : public ViewControllerTransitioningDelegate {
public:
    class Animator final : public AnimatedTransitioning {
    public:
        explicit Animator(bool presenting) : presenting_(presenting) {}
        double transitionDuration(const TransitionContext*) const override { return presenting_ ? 0.3 : 0.25; }
        void animateTransition(TransitionContext& context) override {
            auto ctx = context.shared_from_this();
            // The alert is the controller that arrives when presenting and the one that leaves
            // when dismissing. The cast gives null for a controller of another class, which is
            // dealt with below.
            auto controller = std::dynamic_pointer_cast<AlertController>(
                context.viewControllerForKey(presenting_ ? TransitionKey::To : TransitionKey::From));
            View* container = context.containerView();
            View* view = context.viewForKey(presenting_ ? TransitionKey::To : TransitionKey::From);
            // When presenting, the view is put in the container and laid out at once, because the
            // distance computed below needs the card's final frame.
            if (presenting_ && view && container && view->superview() != container) {
                container->addSubview(view->sharedFromThis());
                view->setFrame(context.finalFrameForViewController(controller.get()));
                view->layoutIfNeeded();
            }
            // The captured pointer keeps the context alive until the animation ends. A cancelled
            // transition is completed with false.
            auto done = [ctx](bool) { ctx->completeTransition(!ctx->transitionWasCancelled()); };
            if (!controller || !controller->card_) {
                // With no card to move, an empty animation of the same length still runs, so that
                // the transition is completed.
                ViewAnimation::animate(transitionDuration(&context), [] {}, done);
                return;
            }
            View& dim = *controller->dimming_;
            View& card = *controller->card_;
            View* cancel = controller->cancelCard_.get();
            const bool sheet = controller->style_ == Style::ActionSheet;
            const double h = view ? view->bounds().size.height : 0;
            // The distance that takes the card's top edge to the bottom of the view: with a height
            // of 800 and a card starting at 500 it is 300. The cancel card lies lower, so the same
            // distance moves it out too.
            const double drop = sheet ? h - card.frame().minY() : 0;
            ViewAnimation::performWithoutAnimation([&] {
                // Only a presentation needs a starting state, set without animation so that the
                // cards do not visibly travel to it. A dismissal starts from what is on the
                // screen.
                if (!presenting_) return;
                dim.setAlpha(0);
                if (sheet) {
                    card.setTransform(AffineTransform::translation(0, drop));
                    if (cancel) cancel->setTransform(AffineTransform::translation(0, drop));
                } else {
                    card.setAlpha(0);
                    card.setTransform(AffineTransform::scale(1.2, 1.2));
                }
            });
            AnimationOptions options;
            options.curve = presenting_ ? AnimationCurve::EaseOut : AnimationCurve::EaseIn;
            ViewAnimation::animate(
                transitionDuration(&context), 0, options,
                [&] {
                    dim.setAlpha(presenting_ ? 1 : 0);
                    if (sheet) {
                        const AffineTransform t = presenting_ ? AffineTransform() : AffineTransform::translation(0, drop);
                        card.setTransform(t);
                        if (cancel) cancel->setTransform(t);
                    } else {
                        card.setAlpha(presenting_ ? 1 : 0);
                        // An alert shrinks from 1.2 to its normal size when it appears; when
                        // dismissed it only fades, as its transform already is the identity.
                        card.setTransform(AffineTransform());
                    }
                },
                done);
        }

    private:
        bool presenting_;
    };

    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(const std::shared_ptr<ViewController>&,
                                                                           const std::shared_ptr<ViewController>&,
                                                                           const std::shared_ptr<ViewController>&) override {
        return std::make_shared<Animator>(true);
    }
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(const std::shared_ptr<ViewController>&) override {
        return std::make_shared<Animator>(false);
    }
};

// --- Controller

std::shared_ptr<AlertController> AlertController::create(std::optional<std::string> title,
                                                         std::optional<std::string> message, Style style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style),
      transitioning_(std::make_shared<Transitioning>()) {
    ViewController::setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    setTransitioningDelegate(transitioning_);
}

AlertController::~AlertController() = default;

void AlertController::setAlertTitle(std::optional<std::string> title) {
    alertTitle_ = std::move(title);
    // An alert already on the screen is rebuilt with the new text; before the view is loaded this
    // does nothing, and loadView picks the text up.
    rebuild();
}

void AlertController::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    rebuild();
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (!action) return;
    // A single cancel action is assumed elsewhere: a sheet has one cancel card, and tapOutside
    // takes the first cancel action it finds. A second one is reported and dropped, and the
    // actions already added stay.
    if (action->style() == AlertAction::Style::Cancel &&
        std::any_of(actions_.begin(), actions_.end(), [](auto& a) { return a->style() == AlertAction::Style::Cancel; })) {
        std::fprintf(stderr, "ui: an alert takes one cancel action only; \"%s\" is left out\n", action->title().c_str());
        return;
    }
    actions_.push_back(action);
    rebuild();
}

void AlertController::addTextFieldWithConfigurationHandler(std::function<void(TextField& textField)> configuration) {
    // layoutSheet gives text fields no place, so they are refused for a sheet, and the
    // configuration function is not called.
    if (style_ != Style::Alert) {
        std::fprintf(stderr, "ui: text fields can only be added to an alert\n");
        return;
    }
    auto field = std::make_shared<TextField>();
    field->setBackgroundColor(Color::whiteColor());
    field->layer().setBorderWidth(kHairline);
    field->layer().setBorderColor(kSeparatorColor);
    field->layer().setCornerRadius(4);
    // Runs after the default look is set, so the caller can override any of it.
    if (configuration) configuration(*field);
    textFields_.push_back(field);
    rebuild();
}

void AlertController::setPreferredAction(std::shared_ptr<AlertAction> action) {
    // The action must have been added before; an unknown one leaves the earlier preference in
    // force. Null clears the preference, and the cancel action is bold again.
    if (action && std::find(actions_.begin(), actions_.end(), action) == actions_.end()) return;
    preferredAction_ = std::move(action);
    rebuild();
}

std::vector<std::shared_ptr<AlertAction>> AlertController::actionsInDisplayOrder() const {
    std::vector<std::shared_ptr<AlertAction>> others, cancel;
    // Both groups keep the order in which their actions were added. In an alert, Delete and Cancel
    // come out as Cancel, Delete; with three actions, Cancel, A, B come out as A, B, Cancel. A
    // sheet always puts cancel last.
    for (auto& a : actions_) (a->style() == AlertAction::Style::Cancel ? cancel : others).push_back(a);
    if (style_ == Style::Alert && actions_.size() == 2 && !cancel.empty()) {
        // Side by side: the cancel action on the left.
        cancel.insert(cancel.end(), others.begin(), others.end());
        return cancel;
    }
    others.insert(others.end(), cancel.begin(), cancel.end());
    return others;
}

Control* AlertController::buttonForAction(const AlertAction& action) const {
    for (auto& [a, b] : buttons_) {
        // Compares identity, not titles. The list is filled by rebuild, so the result is null
        // until the view is loaded, and a returned pointer is good only until the next rebuild,
        // which replaces the buttons.
        if (a.lock().get() == &action) return b.get();
    }
    return nullptr;
}

bool AlertController::chooseAction(const AlertAction& action) {
    auto it = std::find_if(actions_.begin(), actions_.end(), [&](auto& a) { return a.get() == &action; });
    // Refuses an action that is not in this alert or is disabled, and any choice after the first.
    // The flag is set before the dismissal starts, so a second tap during the closing animation
    // cannot run another handler.
    if (it == actions_.end() || !(*it)->isEnabled() || chosen_) return false;
    chosen_ = true;
    auto chosen = *it;
    // The completion holds the action and the controller, so both live until the handler has run
    // even if the presenter lets go of the alert.
    auto self = std::static_pointer_cast<AlertController>(shared_from_this());
    // The handler runs once the alert has gone (or at once when it is not shown).
    dismissViewControllerAnimated(true, [chosen, self] { chosen->perform(); });
    return true;
}

void AlertController::tapOutside() {
    // An alert has to be answered with a button. A sheet treats the tap as its cancel action,
    // under the same checks as the button; without a cancel action the tap does nothing.
    if (style_ != Style::ActionSheet) return;
    for (auto& a : actions_) {
        if (a->style() == AlertAction::Style::Cancel) {
            chooseAction(*a);
            return;
        }
    }
}

void AlertController::loadView() {
    auto root = View::create(Screen::mainScreen().bounds());
    dimming_ = View::create(root->bounds());
    dimming_->setBackgroundColor(Color::withWhite(0, 0.4));
    root->addSubview(dimming_);
    // The controller owns the view and, through it, the recognizer; a strong pointer in the
    // callback would close a cycle and neither would be freed.
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<AlertController>(weak.lock())) self->tapOutside();
    });
    // The recognizer sits on the dimming view, a sibling of the cards and not their parent, so a
    // tap on a card is not taken for one outside.
    dimming_->addGestureRecognizer(tap);
    // The view must be set before rebuild, which returns at once while no view is loaded.
    setView(root);
    rebuild();
}

// Throws the cards away and makes them again from the stored title, message, fields and actions,
// so every change takes the same path. Button pointers from before the call must not be used after
// it.
void AlertController::rebuild() {
    View* root = viewIfLoaded();
    if (!root) return;
    if (card_) card_->removeFromSuperview();
    if (cancelCard_) cancelCard_->removeFromSuperview();
    // Both lists are cleared and refilled together, because the layout matches separators to
    // buttons by position.
    buttons_.clear();
    separators_.clear();
    const bool sheet = style_ == Style::ActionSheet;

    card_ = View::create();
    card_->setBackgroundColor(kCardColor);
    card_->layer().setCornerRadius(sheet ? 13 : 14);
    card_->setClipsToBounds(true);
    root->addSubview(card_);

    titleLabel_.reset();
    messageLabel_.reset();
    // An empty title counts as none: no label is made, and the layout reserves no room for it.
    if (alertTitle_ && !alertTitle_->empty()) {
        titleLabel_ = View::create<Label>();
        titleLabel_->setText(*alertTitle_);
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setFont(Font::systemFont(sheet ? 13 : 17, FontWeight::Semibold));
        titleLabel_->setTextColor(sheet ? Color::withWhite(0.56) : Color::blackColor());
        card_->addSubview(titleLabel_);
    }
    if (message_ && !message_->empty()) {
        messageLabel_ = View::create<Label>();
        messageLabel_->setText(*message_);
        messageLabel_->setNumberOfLines(0);
        messageLabel_->setTextAlignment(TextAlignment::Center);
        messageLabel_->setFont(Font::systemFont(13));
        messageLabel_->setTextColor(sheet ? Color::withWhite(0.56) : Color::blackColor());
        card_->addSubview(messageLabel_);
    }

    // The field objects outlive a rebuild and are only moved to the new card, so typed text and
    // the caller's configuration are kept.
    for (auto& field : textFields_) card_->addSubview(field);

    const bool anyPreferred = preferredAction_ != nullptr;
    cancelCard_.reset();
    for (auto& action : actionsInDisplayOrder()) {
        const bool isCancel = action->style() == AlertAction::Style::Cancel;
        // One button at most is meant to stand out: the preferred action if there is one, else the
        // cancel action. With a preferred action set, cancel is drawn in regular weight.
        const bool bold = anyPreferred ? action == preferredAction_ : isCancel;
        auto button = std::make_shared<ActionButton>(action, bold, sheet ? 20 : 17);
        std::weak_ptr<ViewController> weak = weak_from_this();
        // The button's callback and the action's change handler hold each other's objects weakly,
        // so neither keeps the other alive, and an action that outlives the alert finds no button
        // and does nothing.
        std::weak_ptr<AlertAction> weakAction = action;
        button->addAction(
            [weak, weakAction](Control&, unsigned) {
                auto self = std::static_pointer_cast<AlertController>(weak.lock());
                auto a = weakAction.lock();
                if (self && a) self->chooseAction(*a);
            },
            ControlEvent::TouchUpInside);
        std::weak_ptr<ActionButton> weakButton = button;
        // Set again at each rebuild, so the action reports to the newest button and not to a
        // discarded one.
        action->setChangeHandler([weakButton, weakAction] {
            auto b = weakButton.lock();
            auto a = weakAction.lock();
            if (b && a) b->setEnabled(a->isEnabled());
        });
        // The cancel button of a sheet gets a card of its own and no separator, so a sheet with a
        // cancel action has one separator fewer than buttons; in an alert the two counts are
        // equal.
        if (sheet && isCancel) {
            cancelCard_ = View::create();
            cancelCard_->setBackgroundColor(Color::whiteColor());
            cancelCard_->layer().setCornerRadius(13);
            cancelCard_->setClipsToBounds(true);
            cancelCard_->addSubview(button);
            root->addSubview(cancelCard_);
        } else {
            auto separator = View::create();
            separator->setBackgroundColor(kSeparatorColor);
            separator->setUserInteractionEnabled(false);
            card_->addSubview(separator);
            separators_.push_back(separator);
            card_->addSubview(button);
        }
        buttons_.emplace_back(action, button);
    }
    root->setNeedsLayout();
}

void AlertController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    View* root = viewIfLoaded();
    if (!root) return;
    const Rect b = root->bounds();
    dimming_->setFrame(b);
    if (style_ == Style::Alert) {
        layoutAlert(b);
    } else {
        layoutSheet(b);
    }
}

// Stacks the contents from the top with y as the running edge, then sizes the card to fit. With a
// title 20 high and a message 16 high, y goes 20, 40, 44, 60, and 20 more puts the buttons at 80.
void AlertController::layoutAlert(const Rect& b) {
    const double w = kAlertWidth;
    const double inner = w - 32;
    double y = 20;
    if (titleLabel_) {
        const Size s = titleLabel_->sizeThatFits(Size(inner, 0));
        titleLabel_->setFrame(Rect(16, y, inner, s.height));
        y += s.height;
    }
    if (messageLabel_) {
        if (titleLabel_) y += 4;
        const Size s = messageLabel_->sizeThatFits(Size(inner, 0));
        messageLabel_->setFrame(Rect(16, y, inner, s.height));
        y += s.height;
    }
    for (auto& field : textFields_) {
        y += 12;
        field->setFrame(Rect(16, y, inner, kTextFieldHeight));
        y += kTextFieldHeight;
    }
    y += (titleLabel_ || messageLabel_ || !textFields_.empty()) ? 20 : 0;
    // Two buttons share one row, so y stays put inside the loop and the row's height is added once
    // after it; any other number is stacked, each button adding its own.
    const bool sideBySide = buttons_.size() == 2;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto& button = buttons_[i].second;
        auto& separator = separators_[i];
        if (sideBySide) {
            const double half = w / 2;
            if (i == 0) {
                separator->setFrame(Rect(0, y, w, kHairline));
                button->setFrame(Rect(0, y, half, kAlertButtonHeight));
            } else {
                // The second separator becomes the upright line between the two halves.
                separator->setFrame(Rect(half, y, kHairline, kAlertButtonHeight));
                button->setFrame(Rect(half, y, half, kAlertButtonHeight));
            }
        } else {
            separator->setFrame(Rect(0, y, w, kHairline));
            button->setFrame(Rect(0, y, w, kAlertButtonHeight));
            y += kAlertButtonHeight;
        }
    }
    if (sideBySide) y += kAlertButtonHeight;
    const EdgeInsets safe = viewIfLoaded()->safeAreaInsets();
    // The card keeps within the safe area less 20 points: in a view 568 high with a top inset of
    // 20 and none below, it is at most 528 high.
    const double maxH = std::max(0.0, b.size.height - safe.top - safe.bottom - 20);
    const double h = std::min(y, maxH);
    // A layout during someone else's animation must not animate the card. Bounds and centre are
    // set rather than the frame, because the transition may have a transform on the card, and a
    // frame is not meaningful under one.
    ViewAnimation::performWithoutAnimation([&] {
        card_->setBounds(Rect(0, 0, w, h));
        card_->setCenter(Point(std::round(b.midX()), std::round(b.midY())));
    });
}

void AlertController::layoutSheet(const Rect& b) {
    // Leaves 8 points on either side until the maximum width is reached; beyond that the sheet
    // stays centred.
    const double w = std::min(kSheetMaxWidth, b.size.width - 16);
    const double x = std::round((b.size.width - w) / 2);
    const double inner = w - 32;
    double y = 0;
    if (titleLabel_ || messageLabel_) {
        y = 14;
        if (titleLabel_) {
            const Size s = titleLabel_->sizeThatFits(Size(inner, 0));
            titleLabel_->setFrame(Rect(16, y, inner, s.height));
            y += s.height;
        }
        if (messageLabel_) {
            if (titleLabel_) y += 12;
            const Size s = messageLabel_->sizeThatFits(Size(inner, 0));
            messageLabel_->setFrame(Rect(16, y, inner, s.height));
            y += s.height;
        }
        y += 14;
    }
    // Counted apart from the buttons, since the skipped cancel button has no separator.
    std::size_t separatorIndex = 0;
    for (auto& [weakAction, button] : buttons_) {
        auto action = weakAction.lock();
        if (action && action->style() == AlertAction::Style::Cancel) continue;
        auto& separator = separators_[separatorIndex++];
        // With no title or message the first row starts at 0, where a line would run along the
        // card's top edge.
        separator->setHidden(y == 0);
        separator->setFrame(Rect(0, y, w, kHairline));
        button->setFrame(Rect(0, y, w, kSheetRowHeight));
        y += kSheetRowHeight;
    }
    const EdgeInsets safe = viewIfLoaded()->safeAreaInsets();
    // Ends at the safe area if there is one below, else 8 points above the edge: in a height of
    // 800, an inset of 34 gives 766 and no inset gives 792.
    double bottom = b.size.height - (safe.bottom > 0 ? safe.bottom : 8);
    ViewAnimation::performWithoutAnimation([&] {
        if (cancelCard_) {
            const Rect cancel(x, bottom - kSheetRowHeight, w, kSheetRowHeight);
            cancelCard_->setBounds(Rect(0, 0, cancel.size.width, cancel.size.height));
            cancelCard_->setCenter(Point(cancel.midX(), cancel.midY()));
            for (auto& s : cancelCard_->subviews()) s->setFrame(Rect(0, 0, w, kSheetRowHeight));
            // The cancel card is placed first, and the main card then ends 8 points above it.
            bottom = cancel.minY() - 8;
        }
        // The height is limited so that the top stays 8 points below the upper safe area. The
        // centre is then half the height above the bottom: with bottom 700 and height 200 it is at
        // 600.
        const double h = std::min(y, std::max(0.0, bottom - safe.top - 8));
        card_->setBounds(Rect(0, 0, w, h));
        card_->setCenter(Point(x + w / 2, bottom - h / 2));
        // A sheet with nothing but a cancel action, or with no content yet, has a main card of
        // height 0, which is hidden.
        card_->setHidden(h <= 0);
    });
}

}  // namespace kelvra

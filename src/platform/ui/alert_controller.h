#pragma once
// Alerts and action sheets: a title, a message and a list of actions, each with a style (default,
// cancel, destructive) and a handler.
//
// An alert is a card 270 points wide in the middle of the screen; with exactly two actions their
// buttons sit side by side (the cancel action on the left), otherwise they are stacked with the
// cancel action last. An action sheet hangs from the bottom of the screen, as wide as the screen
// less 8 points on each side (at most 359), with the cancel action in a card of its own below the
// others. Both dim the screen behind them (black at 40 %) and leave the presenter's view in place.
//
// Choosing an action (a tap on its button, or chooseAction) dismisses the controller, animated,
// and calls the action's handler once the dismissal has ended. Only the first choice counts. A tap
// on the dimmed area outside an action sheet chooses its cancel action when it has one, and does
// nothing otherwise (an alert ignores it). At most one action may have the cancel style; a second
// one is refused with a log line. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class AlertAction : public std::enable_shared_from_this<AlertAction> {
public:
    enum class Style { Default = 0, Cancel = 1, Destructive = 2 };
    using Handler = std::function<void(AlertAction& action)>;

    static std::shared_ptr<AlertAction> create(std::string title, Style style = Style::Default, Handler handler = {});
    AlertAction(std::string title, Style style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

    const std::string& title() const { return title_; }
    Style style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Calls the handler (the alert does this after its dismissal).
    void perform();

    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    std::string title_;
    Style style_;
    Handler handler_;
    bool enabled_ = true;
    std::function<void()> changed_;
};

class AlertController : public ViewController {
public:
    enum class Style { ActionSheet = 0, Alert = 1 };

    static std::shared_ptr<AlertController> create(std::optional<std::string> title, std::optional<std::string> message,
                                                   Style style = Style::Alert);
    AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style);
    ~AlertController() override;

    const std::optional<std::string>& alertTitle() const { return alertTitle_; }
    void setAlertTitle(std::optional<std::string> title);
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    Style preferredStyle() const { return style_; }

    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    // Text fields under the message (alerts only; an action sheet refuses them with a log line),
    // in the order added; the handler configures each new field.
    void addTextFieldWithConfigurationHandler(std::function<void(TextField& textField)> configuration = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }
    // Shown in bold (the cancel action is bold when no action is preferred).
    std::shared_ptr<AlertAction> preferredAction() const { return preferredAction_; }
    void setPreferredAction(std::shared_ptr<AlertAction> action);

    // As a tap on the action's button: dismisses, then calls its handler. False when the action
    // is not one of this controller's, is disabled, or a choice was made already.
    bool chooseAction(const AlertAction& action);
    // A tap on the dimmed area (see the top of this file).
    void tapOutside();

    // The presentation is the controller's own; other styles are ignored.
    void setModalPresentationStyle(ModalPresentationStyle) override {}

    // --- Views (after the view has loaded).
    View* dimmingView() const { return dimming_.get(); }
    // The card with the title, message and actions (for an action sheet, without the cancel card).
    View* cardView() const { return card_.get(); }
    View* cancelCardView() const { return cancelCard_.get(); }
    Label* titleLabel() const { return titleLabel_.get(); }
    Label* messageLabel() const { return messageLabel_.get(); }
    // The button of an action (nullptr when not shown).
    Control* buttonForAction(const AlertAction& action) const;
    // The actions in the order they are shown.
    std::vector<std::shared_ptr<AlertAction>> actionsInDisplayOrder() const;

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::string debugName() const override { return "AlertController"; }

    static constexpr double kAlertWidth = 270;
    static constexpr double kAlertButtonHeight = 44;
    static constexpr double kSheetRowHeight = 57;
    static constexpr double kSheetMaxWidth = 359;
    static constexpr double kTextFieldHeight = 24;

private:
    class Transitioning;
    class ActionButton;
    void rebuild();
    void layoutAlert(const Rect& bounds);
    void layoutSheet(const Rect& bounds);

    std::optional<std::string> alertTitle_;
    std::optional<std::string> message_;
    Style style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::vector<std::shared_ptr<TextField>> textFields_;
    std::shared_ptr<AlertAction> preferredAction_;
    bool chosen_ = false;
    std::shared_ptr<Transitioning> transitioning_;

    std::shared_ptr<View> dimming_;
    std::shared_ptr<View> card_;
    std::shared_ptr<View> cancelCard_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::vector<std::pair<std::weak_ptr<AlertAction>, std::shared_ptr<ActionButton>>> buttons_;
    std::vector<std::shared_ptr<View>> separators_;
};

}  // namespace kelvra

#pragma once
// The router that module presenters use for a screen's common modal messages: a progress
// indicator over the screen, error alerts with a close button, an alert with one extra button,
// and an action sheet of choices. Everything shows on the router's screen, held weakly: once that
// screen is gone every call does nothing. Nil (empty) blocks are allowed everywhere; a block runs
// at most once, from the action the user picked. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/alert_controller.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

using KLVPopupRouterBlock = std::function<void()>;
using KLVPopupRouterIndexBlock = std::function<void(std::size_t index)>;

class KLVPopupRouterInput {
public:
    virtual ~KLVPopupRouterInput() = default;
    virtual void showGlobalThrobber() = 0;
    virtual void hideGlobalThrobber() = 0;
    virtual void showErrorAlertWithDetails(const std::optional<std::string>& details) = 0;
    virtual void showErrorAlertWithTitle(const std::optional<std::string>& title,
                                         const std::optional<std::string>& details) = 0;
    virtual void showErrorAlertWithTitle(const std::optional<std::string>& title,
                                         const std::optional<std::string>& details,
                                         KLVPopupRouterBlock completionBlock) = 0;
    virtual void showAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details,
                                    const std::optional<std::string>& buttonTitle,
                                    KLVPopupRouterBlock buttonCompletionBlock,
                                    KLVPopupRouterBlock closeCompletionBlock) = 0;
    virtual void showActionSheetWithTitle(const std::optional<std::string>& title,
                                          const std::optional<std::string>& details,
                                          const std::vector<std::string>& buttonTitle,
                                          KLVPopupRouterIndexBlock buttonCompletionBlock,
                                          KLVPopupRouterBlock closeCompletionBlock) = 0;
};

class KLVPopupRouter : public KLVPopupRouterInput {
public:
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(const std::shared_ptr<ViewController>& controller) { viewController_ = controller; }

    // The progress HUD on the screen's view, animated; each call adds one.
    void showGlobalThrobber() override;
    // Every progress HUD of the screen's view, animated.
    void hideGlobalThrobber() override;
    // showErrorAlertWithTitle without a title.
    void showErrorAlertWithDetails(const std::optional<std::string>& details) override;
    // An alert with the title and details and one "alert_close" action.
    void showErrorAlertWithTitle(const std::optional<std::string>& title,
                                 const std::optional<std::string>& details) override;
    // The same; the close action calls the block.
    void showErrorAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details,
                                 KLVPopupRouterBlock completionBlock) override;
    // "alert_close" (cancel style, the close block) and, when a button title is given, that button
    // (the button block).
    void showAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details,
                            const std::optional<std::string>& buttonTitle, KLVPopupRouterBlock buttonCompletionBlock,
                            KLVPopupRouterBlock closeCompletionBlock) override;
    // One action per title in order (the button block with its index), then "alert_close" (the
    // close block). An action sheet on phones, an alert on tablets.
    void showActionSheetWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details,
                                  const std::vector<std::string>& buttonTitle,
                                  KLVPopupRouterIndexBlock buttonCompletionBlock,
                                  KLVPopupRouterBlock closeCompletionBlock) override;

    // An alert controller as the router shows them: light under the light colour theme from
    // system version 13, else the system's style.
    static std::shared_ptr<AlertController> makeAlertController(const std::optional<std::string>& title,
                                                                const std::optional<std::string>& details,
                                                                AlertController::Style style);

private:
    void present(const std::shared_ptr<AlertController>& alert);

    std::weak_ptr<ViewController> viewController_;
};

}  // namespace kelvra

#pragma once
// Form actions: what a user does in a row travels to the screen's presenter as a named action.
//
// - A presenter binds handlers by the pair (view-model identifier, action name): on the view model
//   (`KLVBaseViewModel::on`, before handing the list over; survives list changes) or on the
//   screen's bus (`KLVFormActionBus::on`, after handing the list over; dropped at the next
//   `setViewModels`).
// - A cell knows only its view model and the name of what happened; it sends through its weak
//   actions delegate (`KLVFormConfigurableActionsFeature`), which the display manager sets to
//   itself.
// - Names are the strings of `KLVFormActionEnum`, compared exactly. The namespace is open: each
//   cell kind adds its own names beside its cell (`namespace KLVFormActionEnum { ... }`).
//
// Main thread only; handlers run synchronously on the sender's thread, oldest binding first.

#include <any>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/form/klv_base_view_model.h"

namespace kelvra {

// The payload handed to a handler. Any field may be empty: `cell` is null when the row is not on
// screen, `userData` is empty unless the cell's kind defines a value for the action.
class KLVFormActionOptions {
public:
    KLVFormActionOptions(KLVBaseViewModelPtr viewModel, std::shared_ptr<CollectionViewCell> cell, std::any userData)
        : viewModel_(std::move(viewModel)), cell_(std::move(cell)), userData_(std::move(userData)) {}

    const KLVBaseViewModelPtr& viewModel() const { return viewModel_; }
    const std::shared_ptr<CollectionViewCell>& cell() const { return cell_; }
    const std::any& userData() const { return userData_; }
    // The user data as a T; null when it is empty or of another type.
    template <class T>
    const T* userDataAs() const { return std::any_cast<T>(&userData_); }

private:
    KLVBaseViewModelPtr viewModel_;
    std::shared_ptr<CollectionViewCell> cell_;
    std::any userData_;
};

// Raised by the abstract handler; reaches the sender of the action.
class KLVNotImplementedError : public std::exception {
public:
    const char* what() const noexcept override { return "Not implemented"; }
};

class KLVFormActionHandler {
public:
    virtual ~KLVFormActionHandler() = default;
    // A new block handler around `block`.
    static std::shared_ptr<KLVFormActionHandler> handlerWithBlock(KLVFormActionBlock block);
    // The abstract handler raises KLVNotImplementedError.
    virtual void invokeWithOptions(const KLVFormActionOptionsPtr& options);
};

class KLVFormBlockActionHandler : public KLVFormActionHandler {
public:
    explicit KLVFormBlockActionHandler(KLVFormActionBlock block) : block_(std::move(block)) {}
    const KLVFormActionBlock& block() const { return block_; }
    // Calls the block when there is one.
    void invokeWithOptions(const KLVFormActionOptionsPtr& options) override;

private:
    const KLVFormActionBlock block_;
};

using KLVFormActionHandlerPtr = std::shared_ptr<KLVFormActionHandler>;

// One binding: (sender id, action name) -> handler. Immutable.
class KLVFormAction {
public:
    KLVFormAction(std::string senderID, std::string actionType, KLVFormActionHandlerPtr handler)
        : senderID_(std::move(senderID)), actionType_(std::move(actionType)), handler_(std::move(handler)) {}
    static KLVFormActionPtr actionWithSenderID(std::string senderID, std::string actionType,
                                               KLVFormActionHandlerPtr handler);
    static KLVFormActionPtr actionWithSenderID(std::string senderID, std::string actionType, KLVFormActionBlock block);

    const std::string& senderID() const { return senderID_; }
    const std::string& actionType() const { return actionType_; }
    const KLVFormActionHandlerPtr& handler() const { return handler_; }

private:
    const std::string senderID_;
    const std::string actionType_;
    const KLVFormActionHandlerPtr handler_;
};

// The core action names. Cells add theirs in the same namespace beside their own headers.
namespace KLVFormActionEnum {
inline std::string select() { return "didSelect"; }
inline std::string longPress() { return "longPress"; }
inline std::string willDisplay() { return "willDisplay"; }
inline std::string didEndDisplay() { return "didEndDisplay"; }
inline std::string textFieldDidChanged() { return "textFieldDidChange"; }
inline std::string topRightButtonDidPressed() { return "topRightButtonDidPressed"; }
inline std::string activitiesDidChangeSelection() { return "activitiesDidChangeSelection"; }
inline std::string custom(std::string name) { return name; }
}  // namespace KLVFormActionEnum

// Where cells send their actions (the display manager, or a bus directly).
class KLVFormCellActionsDelegate {
public:
    virtual ~KLVFormCellActionsDelegate() = default;
    // Dispatches `action` under the view model's current identifier with options (view model, cell,
    // user data). `cell` may be null.
    virtual void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                            const KLVBaseViewModelPtr& viewModel, std::any userData) = 0;
};

// Cells that send actions: the display manager's configurator sets the delegate (held weakly).
class KLVFormConfigurableActionsFeature {
public:
    virtual ~KLVFormConfigurableActionsFeature() = default;
    std::shared_ptr<KLVFormCellActionsDelegate> actionsDelegate() const { return actionsDelegate_.lock(); }
    virtual void setActionsDelegate(std::weak_ptr<KLVFormCellActionsDelegate> delegate) {
        actionsDelegate_ = std::move(delegate);
    }

private:
    std::weak_ptr<KLVFormCellActionsDelegate> actionsDelegate_;
};

// The registry and dispatcher of one screen's actions, grouped by sender id in registration order.
class KLVFormActionBus : public KLVFormCellActionsDelegate {
public:
    KLVFormActionBus() = default;

    // A null action, or one without a sender id, is ignored. The same action twice runs twice.
    void addAction(const KLVFormActionPtr& action);
    // Removes every occurrence of that very object; an emptied group stays.
    void removeAction(const KLVFormActionPtr& action);
    void removeAllActionsForSenderID(const std::string& senderID);
    void removeAllActions();
    // Every action: the groups concatenated (each in registration order; groups in no set order).
    std::vector<KLVFormActionPtr> actions() const;

    // Binds (action name, sender id) -> callback / handler. Note the order: name first.
    void on(const std::string& actionName, const std::string& viewModelID, KLVFormActionBlock block);
    void on(const std::string& actionName, const std::string& viewModelID, KLVFormActionHandlerPtr handler);

    // Runs the handlers bound to (senderID, actionName) in binding order, each with `options`, on a
    // snapshot: bindings made or removed by a handler take effect from the next send.
    void sendActionType(const std::string& actionName, const std::string& senderID,
                        const KLVFormActionOptionsPtr& options);

    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override;

    // The registry, for inspection.
    const std::unordered_map<std::string, std::vector<KLVFormActionPtr>>& actionBySenderId() const {
        return mActionBySenderId;
    }

private:
    std::unordered_map<std::string, std::vector<KLVFormActionPtr>> mActionBySenderId;
};

}  // namespace kelvra

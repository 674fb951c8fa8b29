/*
 * Files actions by sender id and runs the ones whose name matches what a cell sends. Blocks are
 * wrapped in handlers, so both kinds of binding end in the same registry and are invoked through
 * one virtual call. A cell's send is packed into an options object, then looked up by the view
 * model's identifier, then filtered by action name. Dispatch is synchronous, so an exception from
 * a handler reaches the sender and the remaining handlers do not run.
 */
#include "app/form/klv_form_action.h"

#include <algorithm>

namespace kelvra {

std::shared_ptr<KLVFormActionHandler> KLVFormActionHandler::handlerWithBlock(KLVFormActionBlock block) {
    return std::make_shared<KLVFormBlockActionHandler>(std::move(block));
}

void KLVFormActionHandler::invokeWithOptions(const KLVFormActionOptionsPtr& /*options*/) {
    throw KLVNotImplementedError();
}

void KLVFormBlockActionHandler::invokeWithOptions(const KLVFormActionOptionsPtr& options) {
    // Calling an empty std::function would throw, so a missing block makes the action do nothing.
    if (block_) block_(options);
}

KLVFormActionPtr KLVFormAction::actionWithSenderID(std::string senderID, std::string actionType,
                                                   KLVFormActionHandlerPtr handler) {
    return std::make_shared<KLVFormAction>(std::move(senderID), std::move(actionType), std::move(handler));
}

KLVFormActionPtr KLVFormAction::actionWithSenderID(std::string senderID, std::string actionType, KLVFormActionBlock block) {
    return actionWithSenderID(std::move(senderID), std::move(actionType),
                              KLVFormActionHandler::handlerWithBlock(std::move(block)));
}

void KLVFormActionBus::addAction(const KLVFormActionPtr& action) {
    // An action without a sender id cannot be filed.
    if (!action || action->senderID().empty()) return;
    // Indexing creates the group on a sender's first action.
    mActionBySenderId[action->senderID()].push_back(action);
}

void KLVFormActionBus::removeAction(const KLVFormActionPtr& action) {
    if (!action) return;
    auto it = mActionBySenderId.find(action->senderID());
    if (it == mActionBySenderId.end()) return;
    auto& list = it->second;
    // Pointers are compared, so a separate action with the same sender id, name and handler stays.
    list.erase(std::remove(list.begin(), list.end(), action), list.end());
}

void KLVFormActionBus::removeAllActionsForSenderID(const std::string& senderID) { mActionBySenderId.erase(senderID); }

void KLVFormActionBus::removeAllActions() { mActionBySenderId.clear(); }

std::vector<KLVFormActionPtr> KLVFormActionBus::actions() const {
    std::vector<KLVFormActionPtr> all;
    for (const auto& [sender, list] : mActionBySenderId) all.insert(all.end(), list.begin(), list.end());
    return all;
}

void KLVFormActionBus::on(const std::string& actionName, const std::string& viewModelID, KLVFormActionBlock block) {
    on(actionName, viewModelID, KLVFormActionHandler::handlerWithBlock(std::move(block)));
}

void KLVFormActionBus::on(const std::string& actionName, const std::string& viewModelID, KLVFormActionHandlerPtr handler) {
    addAction(KLVFormAction::actionWithSenderID(viewModelID, actionName, std::move(handler)));
}

void KLVFormActionBus::sendActionType(const std::string& actionName, const std::string& senderID,
                                      const KLVFormActionOptionsPtr& options) {
    auto it = mActionBySenderId.find(senderID);
    if (it == mActionBySenderId.end() || it->second.empty()) return;
    // A snapshot: handlers may change the registry while they run.
    std::vector<KLVFormActionPtr> matching;
    // With didSelect, longPress and didSelect bound in that order for one sender, sending
    // didSelect collects the first and third. The copied shared pointers also keep an action and
    // its handler alive if a handler removes it midway.
    for (const auto& action : it->second) {
        if (action->senderID() == senderID && action->actionType() == actionName) matching.push_back(action);
    }
    for (const auto& action : matching) {
        if (action->handler()) action->handler()->invokeWithOptions(options);
    }
}

void KLVFormActionBus::sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                                  const KLVBaseViewModelPtr& viewModel, std::any userData) {
    auto options = std::make_shared<KLVFormActionOptions>(viewModel, cell, std::move(userData));
    // Without a view model the sender id is empty; addAction files nothing under an empty id, so
    // no handler runs.
    sendActionType(action, viewModel ? viewModel->identifier() : std::string(), options);
}

}  // namespace kelvra

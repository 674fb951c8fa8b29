/*
 * Gives rows their identifiers and binds actions to them. The identifier and the action array are
 * both replaced as whole objects and not edited in place, so an array handed out earlier keeps its
 * contents.
 */
#include "app/form/klv_base_view_model.h"

#include "app/form/klv_form_action.h"
#include "platform/foundation/digest.h"

namespace kelvra {

KLVViewModelArray KLVMakeViewModelArray(std::vector<KLVBaseViewModelPtr> viewModels) {
    return std::make_shared<const std::vector<KLVBaseViewModelPtr>>(std::move(viewModels));
}

KLVBaseViewModel::KLVBaseViewModel() : identifier_(std::make_shared<const std::string>(uuidString())) {}

KLVBaseViewModel::~KLVBaseViewModel() = default;

void KLVBaseViewModel::setIdentifier(KLVIdentifier identifier) {
    if (!identifier || identifier == identifier_) return;
    identifier_ = std::move(identifier);
    if (!actions_) return;
    auto rebuilt = std::make_shared<std::vector<KLVFormActionPtr>>();
    rebuilt->reserve(actions_->size());
    // An action's sender id is const, so each one is recreated around the same handler object, in
    // the same order. The id is read from the member because the parameter has already been moved
    // from.
    for (const auto& action : *actions_) {
        if (!action) continue;
        rebuilt->push_back(KLVFormAction::actionWithSenderID(*identifier_, action->actionType(), action->handler()));
    }
    actions_ = std::move(rebuilt);
}

void KLVBaseViewModel::setIdentifier(const std::string& identifier) {
    setIdentifier(std::make_shared<const std::string>(identifier));
}

void KLVBaseViewModel::on(const std::string& actionName, KLVFormActionBlock block) {
    auto next = std::make_shared<std::vector<KLVFormActionPtr>>();
    // The stored array is const and may be shared, so the new action goes onto a copy.
    if (actions_) *next = *actions_;
    next->push_back(KLVFormAction::actionWithSenderID(*identifier_, actionName, std::move(block)));
    actions_ = std::move(next);
}

CellClass KLVBaseViewModel::defaultCellClass() const {
    return CellClass::of<CollectionViewCell>("CollectionViewCell");
}

}  // namespace kelvra

/*
 * Storing a row refreshes the typed view model through viewModelDidChange before reload redraws,
 * so an override of reload reads the new row.
 */
#include "app/form/klv_form_cell.h"

namespace kelvra {

void KLVFormBaseCell::setViewModel(const KLVBaseViewModelPtr& viewModel) {
    if (viewModel == baseViewModel_) return;
    baseViewModel_ = viewModel;
    viewModelDidChange();
    reload();
}

void KLVFormBaseCell::reloadWithViewModel(const KLVBaseViewModelPtr& viewModel) {
    if (viewModel != baseViewModel_) {
        baseViewModel_ = viewModel;
        viewModelDidChange();
    }
    reload();
}

void KLVFormBaseCell::sendAction(const std::string& action, std::any userData) {
    auto delegate = actionsDelegate();
    if (!delegate || !baseViewModel_) return;
    // The cell must already be owned by a shared_ptr, because shared_from_this throws
    // std::bad_weak_ptr otherwise.
    delegate->sendAction(action, std::static_pointer_cast<CollectionViewCell>(shared_from_this()), baseViewModel_,
                         std::move(userData));
}

}  // namespace kelvra

#pragma once
// A bus that routes a row's actions (its own handlers included) and records every send.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"

namespace kelvra::formtest {

class RecordingBus : public KLVFormActionBus {
public:
    struct Sent {
        std::string name;
        std::any userData;
    };

    // Takes over the row's bound handlers.
    void adopt(const KLVBaseViewModelPtr& viewModel) {
        if (viewModel && viewModel->actions()) {
            for (const auto& action : *viewModel->actions()) addAction(action);
        }
    }
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override {
        sent.push_back({action, userData});
        KLVFormActionBus::sendAction(action, cell, viewModel, std::move(userData));
    }
    std::vector<Sent> sent;
};

}  // namespace kelvra::formtest

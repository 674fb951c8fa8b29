/*
 * Stands in as a row's actions delegate and appends each action it receives to one list, so a test
 * can check the names in sending order and then cast the user data of a chosen entry.
 */
#pragma once
// Records the form actions that a row sends.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"

namespace kelvra::formtest {

struct ActionRecorder : KLVFormCellActionsDelegate {
    struct Sent {
        std::string action;
        std::any userData;
    };
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>&, const KLVBaseViewModelPtr&,
                    std::any userData) override {
        sent.push_back({action, std::move(userData)});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& s : sent) out.push_back(s.action);
        return out;
    }
    std::vector<Sent> sent;
};

}  // namespace kelvra::formtest

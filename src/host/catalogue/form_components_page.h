#pragma once
// The catalogue's page of the form kit's small rows: the loading row, the error banner with its
// retry button, line, logo, tags, gap, manual-view and link rows, on one list. A press of the retry
// button replaces the banner by a loading row. Scene "loading": a lone loading row fills the list.

#include <memory>
#include <string>

#include "app/form/klv_base_form_view_controller.h"

namespace kelvra::catalogue {

class FormComponentsViewController : public KLVBaseFormViewController {
public:
    void viewDidLoad() override;
    // Every row kind (the error row built with a retry handler).
    KLVViewModelArray allRows();
    // Only a loading row.
    void showLoadingOnly();
    int retries() const { return retries_; }
    std::string debugName() const override { return "FormComponentsViewController"; }

private:
    int retries_ = 0;
};

}  // namespace kelvra::catalogue

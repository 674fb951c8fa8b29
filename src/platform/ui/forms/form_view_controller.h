#pragma once
// The form screen: a table view over a form, one cell per row (made through FormCellRegistry), a
// titled section's title in a row of its own above its rows (not selectable),
// a selector row pushing its row screen and a multiple selector its option list; the form's value
// changes come back to `formRowDescriptorValueHasChanged`. The option list shows the options of its
// row with a checkmark on each entry of the row's value and toggles them on selection.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/forms/form_cells.h"
#include "platform/ui/forms/form_descriptor.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class FormViewController : public ViewController {
public:
    static constexpr double kSectionHeaderHeight = 38;

    FormViewController();
    ~FormViewController() override;

    const std::shared_ptr<FormDescriptor>& form() const { return form_; }
    // Installs the form (this screen becomes its delegate) and reloads the table.
    void setForm(std::shared_ptr<FormDescriptor> form);
    TableView* tableView() const { return tableView_.get(); }

    // Every row's validation failures, in form order.
    std::vector<FormValidationStatus> formValidationErrors() const;
    // Redraws the row's cell, when it is shown.
    void reloadFormRow(const std::shared_ptr<FormRowDescriptor>& row);
    // The screen a tap on the row opens (none for text rows); the row is handed to it.
    std::shared_ptr<ViewController> screenForRow(const std::shared_ptr<FormRowDescriptor>& row);
    // Opens the row's screen on the navigation stack.
    void didSelectFormRow(const std::shared_ptr<FormRowDescriptor>& row);

    virtual void formRowDescriptorValueHasChanged(const std::shared_ptr<FormRowDescriptor>& row,
                                                  const FormValue& oldValue, const FormValue& newValue);

    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    std::string debugName() const override { return "FormViewController"; }

private:
    class Adapter;
    std::shared_ptr<FormDescriptor> form_;
    std::shared_ptr<TableView> tableView_;
    std::shared_ptr<Adapter> adapter_;
};

class FormOptionsViewController : public ViewController, public FormRowDescriptorViewController {
public:
    FormOptionsViewController();
    ~FormOptionsViewController() override;

    std::shared_ptr<FormRowDescriptor> rowDescriptor() const override { return row_; }
    void setRowDescriptor(std::shared_ptr<FormRowDescriptor> row) override;
    TableView* tableView() const { return tableView_.get(); }

    // Whether the row's value holds the option (compared by code).
    bool isOptionSelected(const FormListEntry& option) const;
    // Adds the option to the row's value or takes it out, then `didToggleOption`.
    void toggleOptionAtIndex(std::size_t index);

    void loadView() override;
    std::string debugName() const override { return "FormOptionsViewController"; }

protected:
    virtual void didToggleOption() {}

private:
    class Adapter;
    std::shared_ptr<FormRowDescriptor> row_;
    std::shared_ptr<TableView> tableView_;
    std::shared_ptr<Adapter> adapter_;
};

}  // namespace kelvra

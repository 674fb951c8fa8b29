#pragma once
// What the offer forms add to the form package: a validator made from a block, the title-above-
// input text cells, the option list with a select-all button, and the builders of the rows that
// the add-offer form and the offers filter share. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/forms/form_cells.h"
#include "platform/ui/forms/form_descriptor.h"
#include "platform/ui/forms/form_view_controller.h"

namespace kelvra {

class BarButtonItem;

class KLVFormBlockValidator : public FormValidatorProtocol {
public:
    // The block returns the error message, none when the row is valid.
    using ValidationBlock = std::function<std::optional<std::string>(const std::shared_ptr<FormRowDescriptor>& row)>;

    explicit KLVFormBlockValidator(ValidationBlock block) : validationBlock_(std::move(block)) {}
    // Passes a row whose value is present and is not text or is non-empty text; otherwise fails
    // with "%@ is required" filled with the row's title.
    static std::shared_ptr<KLVFormBlockValidator> notEmptyValidator();

    const ValidationBlock& validationBlock() const { return validationBlock_; }
    FormValidationStatus isValid(const std::shared_ptr<FormRowDescriptor>& row) const override;

private:
    ValidationBlock validationBlock_;
};

// A text row (type Text, TextView, Integer, Phone, Email or URL) with black text and tint; its
// placeholder is the hint, else the title, else empty.
std::shared_ptr<FormRowDescriptor> KLVFormTextRow(const std::string& tag, FormRowType rowType,
                                                  const std::optional<std::string>& title,
                                                  const std::optional<std::string>& hint, FormValue value);

// A multiple selector over the codes (option list ordered by code under localised comparison),
// opening KLVFormOptionsViewController; its value is the selected codes, or every code when none
// is selected and `selectAllWhenEmpty` is set.
std::shared_ptr<FormRowDescriptor> KLVFormOptionsRow(const std::string& tag, const std::string& title,
                                                     const std::map<std::string, std::string>& optionsByCode,
                                                     const std::vector<std::string>& selectedCodes,
                                                     bool selectAllWhenEmpty);

// The distinct codes in the row's value: texts as themselves, options by identifier.
std::set<std::string> KLVFormSelectedOptionIdentifiers(const FormRowDescriptor& row);

// A slider from `minimum` to `maximum`, one step per unit, minimum track 0x6A849B.
std::shared_ptr<FormRowDescriptor> KLVFormSliderRow(const std::string& tag, const std::string& title, int minimum,
                                                    int maximum, int value);

// The text cells with the title above the input: 11 points above the title, standard spacing,
// the input, 11 points below; with an image the title follows it. `customConstraints` lists the
// rules of the last layout pass (in visual format).
class KLVFormTextFieldCell : public FormTextFieldCell {
public:
    const std::vector<std::string>& customConstraints() const { return customConstraints_; }
    double formDescriptorCellHeight(double width) const override;
    std::string formCellClassName() const override { return "KLVFormTextFieldCell"; }
    void layoutSubviews() override;

private:
    std::vector<std::string> customConstraints_;
};

class KLVFormTextViewCell : public FormTextViewCell {
public:
    static constexpr double kMinTextViewHeight = 100;
    const std::vector<std::string>& customConstraints() const { return customConstraints_; }
    double formDescriptorCellHeight(double width) const override;
    std::string formCellClassName() const override { return "KLVFormTextViewCell"; }
    void layoutSubviews() override;

private:
    std::vector<std::string> customConstraints_;
};

// Registers the two cells with the form package (once).
void KLVRegisterFormCells();

// The option list with a select-all / unselect button on the right of the navigation bar.
class KLVFormOptionsViewController : public FormOptionsViewController {
public:
    void viewDidLoad() override;
    const std::shared_ptr<BarButtonItem>& selectAllButton() const { return button_; }
    // Every option selected: unselect (empty list); otherwise select all (every option).
    void pressSelectAllButton();
    // The button's title for the row's current value.
    std::string selectAllButtonTitle() const;
    std::string debugName() const override { return "KLVFormOptionsViewController"; }

protected:
    void didToggleOption() override { refreshButton(); }

private:
    bool allSelected() const;
    void refreshButton();
    std::shared_ptr<BarButtonItem> button_;
};

// The form screen both offer forms are: the theme's tint on the navigation bar, a 0xEDEDED table
// in the light style, and before each appearance an opaque bar in the theme's background colour.
// Its view models are the form's sections, installed in a new form with the given title.
class KLVOfferFormViewController : public FormViewController {
public:
    void viewWillAppear(bool animated) override;

protected:
    // The bar's tint and title colours, the table background and the light style.
    void applyOfferFormLook();
    // A new form of `title` (no end of editing on scroll) holding the sections.
    void installSections(std::vector<std::shared_ptr<FormSectionDescriptor>> sections, const std::string& title);
    std::vector<std::shared_ptr<FormSectionDescriptor>> viewModels_;
};

// Pops the handler's navigation controller, animated.
void KLVPopTransitionHandler(const std::weak_ptr<ViewController>& transitionHandler);

}  // namespace kelvra

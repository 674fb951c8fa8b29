#pragma once
// The model of a table form: a form holds sections, a section holds rows, a row has a tag, a type,
// a title, a value, validators checked in form order, a cell class, value transformer and two cell
// configurations (key path to value): one applied on every cell update, one once when the cell is
// configured. A changed row value is reported to the form's delegate. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/ui/text_input.h"

namespace kelvra {

class ViewController;
class FormRowDescriptor;
class FormSectionDescriptor;
class FormDescriptor;

// An object value of a row or an entry of a list value: options, picked places and the like.
class FormObject {
public:
    virtual ~FormObject() = default;
    // The text a cell shows for the object.
    virtual std::string formDisplayText() const { return {}; }
    // The code that identifies the object among options.
    virtual std::string formValue() const { return {}; }
};
using FormObjectPtr = std::shared_ptr<const FormObject>;

// An entry of a list value: a text that stands for itself, or an object.
using FormListEntry = std::variant<std::string, FormObjectPtr>;
using FormList = std::vector<FormListEntry>;
// A row value: none, text, a number, a list (a multiple selector) or an object.
using FormValue = std::variant<std::monostate, std::string, double, FormList, FormObjectPtr>;

// The code of an entry (a text itself, an object's formValue; an empty object pointer gives "").
std::string formEntryValue(const FormListEntry& entry);
std::string formEntryDisplayText(const FormListEntry& entry);
// The text a plain cell shows for a value: text as is, a number in its shortest form, an object's
// display text, a list's display texts joined by ", "; none for no value.
std::optional<std::string> formValueDisplayText(const FormValue& value);

enum class FormRowType { Text, TextView, Integer, Phone, Email, URL, SelectorPush, MultipleSelector, Slider };

// The keyboard a text row asks for (the default one for the others).
KeyboardType formKeyboardTypeForRowType(FormRowType type);

// A cell configuration value: text, number or colour.
using FormConfigValue = std::variant<std::string, double, Color>;
// Key path to value, applied in this order.
using FormCellConfig = std::vector<std::pair<std::string, FormConfigValue>>;

struct FormValidationStatus {
    std::string msg;
    bool isValid = true;
    std::shared_ptr<FormRowDescriptor> rowDescriptor;
};

class FormValidatorProtocol {
public:
    virtual ~FormValidatorProtocol() = default;
    virtual FormValidationStatus isValid(const std::shared_ptr<FormRowDescriptor>& row) const = 0;
};

// Turns a row value into the detail text of its cell; none shows no detail text.
class FormValueTransformer {
public:
    virtual ~FormValueTransformer() = default;
    virtual std::optional<std::string> transformedValue(const FormValue& value) const = 0;
    virtual std::string transformedValueClass() const { return "NSString"; }
    virtual bool allowsReverseTransformation() const { return false; }
};

// A screen that a row opens (a selector's row screen, an option list): the form hands it its row.
class FormRowDescriptorViewController {
public:
    virtual ~FormRowDescriptorViewController() = default;
    virtual std::shared_ptr<FormRowDescriptor> rowDescriptor() const = 0;
    virtual void setRowDescriptor(std::shared_ptr<FormRowDescriptor> row) = 0;
};

class FormDescriptorDelegate {
public:
    virtual ~FormDescriptorDelegate() = default;
    virtual void formRowDescriptorValueHasChanged(const std::shared_ptr<FormRowDescriptor>& row,
                                                  const FormValue& oldValue, const FormValue& newValue) = 0;
};

class FormRowDescriptor : public std::enable_shared_from_this<FormRowDescriptor> {
public:
    using ScreenFactory = std::function<std::shared_ptr<ViewController>()>;

    FormRowDescriptor(std::string tag, FormRowType rowType, std::string title)
        : tag_(std::move(tag)), rowType_(rowType), title_(std::move(title)) {}
    static std::shared_ptr<FormRowDescriptor> formRowDescriptorWithTag(std::string tag, FormRowType rowType,
                                                                      std::string title = {}) {
        return std::make_shared<FormRowDescriptor>(std::move(tag), rowType, std::move(title));
    }

    const std::string& tag() const { return tag_; }
    FormRowType rowType() const { return rowType_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    KeyboardType keyboardType() const { return formKeyboardTypeForRowType(rowType_); }

    const FormValue& value() const { return value_; }
    bool hasValue() const { return !std::holds_alternative<std::monostate>(value_); }
    // Stores the value and tells the form's delegate (old and new value).
    void setValue(FormValue value);

    void addValidator(std::shared_ptr<const FormValidatorProtocol> validator) {
        validators_.push_back(std::move(validator));
    }
    const std::vector<std::shared_ptr<const FormValidatorProtocol>>& validators() const { return validators_; }
    // The first failing validator's status, none when every validator passes.
    std::optional<FormValidationStatus> doValidation();

    // The name of the cell class (FormCellRegistry); empty: the row type's default cell.
    const std::string& cellClass() const { return cellClass_; }
    void setCellClass(std::string name) { cellClass_ = std::move(name); }
    FormCellConfig& cellConfig() { return cellConfig_; }
    const FormCellConfig& cellConfig() const { return cellConfig_; }
    FormCellConfig& cellConfigAtConfigure() { return cellConfigAtConfigure_; }
    const FormCellConfig& cellConfigAtConfigure() const { return cellConfigAtConfigure_; }

    // The options of a multiple selector, its option screen and that screen's title.
    const FormList& selectorOptions() const { return selectorOptions_; }
    void setSelectorOptions(FormList options) { selectorOptions_ = std::move(options); }
    const std::string& selectorTitle() const { return selectorTitle_; }
    void setSelectorTitle(std::string title) { selectorTitle_ = std::move(title); }
    // The screen a selector pushes (for a multiple selector: the option list; none gives the
    // package's own).
    const ScreenFactory& screenFactory() const { return screenFactory_; }
    void setScreenFactory(ScreenFactory factory) { screenFactory_ = std::move(factory); }
    const std::shared_ptr<const FormValueTransformer>& valueTransformer() const { return valueTransformer_; }
    void setValueTransformer(std::shared_ptr<const FormValueTransformer> transformer) {
        valueTransformer_ = std::move(transformer);
    }
    // The detail text of a selector cell: through the transformer when there is one; a list shows
    // its entries, a code that names one of the options as that option's title.
    std::optional<std::string> displayTextValue() const;

    std::shared_ptr<FormDescriptor> form() const { return form_.lock(); }

private:
    friend class FormSectionDescriptor;
    friend class FormDescriptor;

    std::string tag_;
    FormRowType rowType_;
    std::string title_;
    FormValue value_;
    std::vector<std::shared_ptr<const FormValidatorProtocol>> validators_;
    std::string cellClass_;
    FormCellConfig cellConfig_;
    FormCellConfig cellConfigAtConfigure_;
    FormList selectorOptions_;
    std::string selectorTitle_;
    ScreenFactory screenFactory_;
    std::shared_ptr<const FormValueTransformer> valueTransformer_;
    std::weak_ptr<FormDescriptor> form_;
};

class FormSectionDescriptor {
public:
    explicit FormSectionDescriptor(std::string title = {}) : title_(std::move(title)) {}
    static std::shared_ptr<FormSectionDescriptor> formSectionWithTitle(std::string title = {}) {
        return std::make_shared<FormSectionDescriptor>(std::move(title));
    }
    const std::string& title() const { return title_; }
    const std::vector<std::shared_ptr<FormRowDescriptor>>& formRows() const { return rows_; }
    void addFormRow(std::shared_ptr<FormRowDescriptor> row);

private:
    friend class FormDescriptor;
    std::string title_;
    std::vector<std::shared_ptr<FormRowDescriptor>> rows_;
    std::weak_ptr<FormDescriptor> form_;
};

class FormDescriptor : public std::enable_shared_from_this<FormDescriptor> {
public:
    explicit FormDescriptor(std::string title = {}) : title_(std::move(title)) {}
    static std::shared_ptr<FormDescriptor> formDescriptorWithTitle(std::string title = {}) {
        return std::make_shared<FormDescriptor>(std::move(title));
    }
    const std::string& title() const { return title_; }
    const std::vector<std::shared_ptr<FormSectionDescriptor>>& formSections() const { return sections_; }
    void addFormSection(std::shared_ptr<FormSectionDescriptor> section);
    std::shared_ptr<FormRowDescriptor> formRowWithTag(const std::string& tag) const;
    std::shared_ptr<FormRowDescriptor> formRowAt(long section, long row) const;

    // The failures of every row, in form order.
    std::vector<FormValidationStatus> formValidationErrors() const;

    bool endEditingTableViewOnScroll() const { return endEditingOnScroll_; }
    void setEndEditingTableViewOnScroll(bool ends) { endEditingOnScroll_ = ends; }

    std::shared_ptr<FormDescriptorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<FormDescriptorDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    std::string title_;
    std::vector<std::shared_ptr<FormSectionDescriptor>> sections_;
    bool endEditingOnScroll_ = true;
    std::weak_ptr<FormDescriptorDelegate> delegate_;
};

}  // namespace kelvra

/*
 * Turns form values into codes and display text, links rows and sections to their form, and finds
 * and validates rows. A row reaches its form through a weak pointer that is filled in when the
 * row's section joins the form, or copied from the section when the row is added later. Through
 * that link setValue reports a change to the form's delegate. Rows and forms need shared
 * ownership, because both hand out pointers to themselves.
 */
#include "platform/ui/forms/form_descriptor.h"

#include <algorithm>

#include "platform/foundation/format.h"

namespace kelvra {

std::string formEntryValue(const FormListEntry& entry) {
    if (const auto* text = std::get_if<std::string>(&entry)) return *text;
    const auto& object = std::get<FormObjectPtr>(entry);
    return object ? object->formValue() : std::string();
}

std::string formEntryDisplayText(const FormListEntry& entry) {
    if (const auto* text = std::get_if<std::string>(&entry)) return *text;
    const auto& object = std::get<FormObjectPtr>(entry);
    return object ? object->formDisplayText() : std::string();
}

std::optional<std::string> formValueDisplayText(const FormValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<double>(&value)) return shortestDoubleText(*number);
    if (const auto* object = std::get_if<FormObjectPtr>(&value)) {
        if (*object) return (*object)->formDisplayText();
        return std::nullopt;
    }
    if (const auto* list = std::get_if<FormList>(&value)) {
        std::string joined;
        for (const auto& entry : *list) {
            // Tests the joined text, not the position: "A" and "B" give "A, B", while empty
            // entries at the front add no comma.
            if (!joined.empty()) joined += ", ";
            joined += formEntryDisplayText(entry);
        }
        return joined;
    }
    return std::nullopt;
}

KeyboardType formKeyboardTypeForRowType(FormRowType type) {
    switch (type) {
        case FormRowType::Integer: return KeyboardType::NumberPad;
        case FormRowType::Phone: return KeyboardType::PhonePad;
        case FormRowType::Email: return KeyboardType::EmailAddress;
        case FormRowType::URL: return KeyboardType::URL;
        default: return KeyboardType::Default;
    }
}

void FormRowDescriptor::setValue(FormValue value) {
    // The new value is in place before the delegate runs, so a delegate that reads the row sees
    // it. An equal value is reported too, and a row outside a form just stores it.
    FormValue old = std::exchange(value_, std::move(value));
    if (auto form = form_.lock()) {
        if (auto delegate = form->delegate()) delegate->formRowDescriptorValueHasChanged(shared_from_this(), old, value_);
    }
}

std::optional<FormValidationStatus> FormRowDescriptor::doValidation() {
    auto self = shared_from_this();
    for (const auto& validator : validators_) {
        if (!validator) continue;
        FormValidationStatus status = validator->isValid(self);
        // Stops at the first failure, so later validators don't run and a row adds at most one
        // error to the form's list.
        if (!status.isValid) return status;
    }
    return std::nullopt;
}

std::optional<std::string> FormRowDescriptor::displayTextValue() const {
    // The transformer gets the raw value, even when there is none, and its answer is final:
    // options are not looked up.
    if (valueTransformer_) return valueTransformer_->transformedValue(value_);
    const auto* list = std::get_if<FormList>(&value_);
    if (!list || selectorOptions_.empty()) return formValueDisplayText(value_);
    // A code given as text shows as the title of its option.
    FormList shown;
    for (const auto& entry : *list) {
        const std::string code = formEntryValue(entry);
        // Compares codes, so the text "b" finds an option object whose formValue is "b" and shows
        // that object's display text. An entry without an option is kept as it is.
        auto option = std::find_if(selectorOptions_.begin(), selectorOptions_.end(),
                                   [&](const FormListEntry& o) { return formEntryValue(o) == code; });
        shown.push_back(option != selectorOptions_.end() ? *option : entry);
    }
    return formValueDisplayText(shown);
}

void FormSectionDescriptor::addFormRow(std::shared_ptr<FormRowDescriptor> row) {
    if (!row) return;
    // Empty while the section is outside a form; addFormSection sets it then.
    row->form_ = form_;
    rows_.push_back(std::move(row));
}

void FormDescriptor::addFormSection(std::shared_ptr<FormSectionDescriptor> section) {
    if (!section) return;
    section->form_ = weak_from_this();
    for (auto& row : section->rows_) row->form_ = weak_from_this();
    sections_.push_back(std::move(section));
}

std::shared_ptr<FormRowDescriptor> FormDescriptor::formRowWithTag(const std::string& tag) const {
    for (const auto& section : sections_) {
        for (const auto& row : section->formRows()) {
            // With duplicate tags the first row in form order wins.
            if (row->tag() == tag) return row;
        }
    }
    return nullptr;
}

std::shared_ptr<FormRowDescriptor> FormDescriptor::formRowAt(long section, long row) const {
    if (section < 0 || section >= static_cast<long>(sections_.size())) return nullptr;
    const auto& rows = sections_[static_cast<std::size_t>(section)]->formRows();
    if (row < 0 || row >= static_cast<long>(rows.size())) return nullptr;
    return rows[static_cast<std::size_t>(row)];
}

std::vector<FormValidationStatus> FormDescriptor::formValidationErrors() const {
    std::vector<FormValidationStatus> errors;
    for (const auto& section : sections_) {
        for (const auto& row : section->formRows()) {
            if (auto failure = row->doValidation()) errors.push_back(std::move(*failure));
        }
    }
    return errors;
}

}  // namespace kelvra

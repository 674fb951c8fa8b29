/*
 * Checks the form classes from data to screen: rows grouped into sections and a form, the cells
 * that edit row values, the option list of a selector row, and the table that shows it all. Values
 * are set on rows directly, through a text field's editing event or by toggling options, and are
 * then read back from the row or from a delegate's log. Two small helpers, an option with a code
 * and title and a delegate that writes down changes, serve these checks. Cells and tables must be
 * bound to their row or form, and the table laid out, before they are examined.
 */
#include <gtest/gtest.h>

#include "platform/ui/forms/form_cells.h"
#include "platform/ui/forms/form_descriptor.h"
#include "platform/ui/forms/form_view_controller.h"
#include "platform/ui/label.h"

namespace kelvra {
namespace {

// The title is what people read and the code is what a row can store, so a value may hold the bare
// code and still be matched to this object.
class Option final : public FormObject {
public:
    Option(std::string code, std::string title) : code_(std::move(code)), title_(std::move(title)) {}
    std::string formDisplayText() const override { return title_; }
    std::string formValue() const override { return code_; }

private:
    std::string code_, title_;
};

class ChangeLog final : public FormDescriptorDelegate {
public:
    void formRowDescriptorValueHasChanged(const std::shared_ptr<FormRowDescriptor>& row, const FormValue& oldValue,
                                          const FormValue& newValue) override {
        // A change becomes one line such as "late: none -> 3"; "none" stands in when a value has
        // no display text, so setting a first value and clearing one can both be read from the
        // log.
        lines.push_back(row->tag() + ": " + formValueDisplayText(oldValue).value_or("none") + " -> " +
                        formValueDisplayText(newValue).value_or("none"));
    }
    std::vector<std::string> lines;
};

TEST(FormPackage, ValueChangesReachTheDelegateOnceTheRowIsInAForm) {
    auto loose = FormRowDescriptor::formRowDescriptorWithTag("loose", FormRowType::Text);
    // The value is kept even though no change is reported. It comes back as the old value in
    // "loose: a -> b" once the row belongs to a form.
    loose->setValue(std::string("a"));  // no form yet: nobody to tell

    auto form = FormDescriptor::formDescriptorWithTitle("Form");
    auto log = std::make_shared<ChangeLog>();
    form->setDelegate(log);
    auto section = FormSectionDescriptor::formSectionWithTitle();
    section->addFormRow(loose);
    form->addFormSection(section);
    auto late = FormRowDescriptor::formRowDescriptorWithTag("late", FormRowType::Integer);
    // This row joins a section that is already in the form, the reverse of the order used for the
    // first row. Both orders must connect a row to the delegate.
    section->addFormRow(late);

    loose->setValue(std::string("b"));
    // Integer rows hold doubles, and 3.0 must be displayed as "3" without a decimal part.
    late->setValue(3.0);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"loose: a -> b", "late: none -> 3"}));
    EXPECT_EQ(form->formRowWithTag("late"), late);
    EXPECT_EQ(form->formRowAt(0, 1), late);
    // Section 0 has rows 0 and 1, so row 2 is one past the end. A position outside the form gives
    // null, as does the absent section 1 below.
    EXPECT_EQ(form->formRowAt(0, 2), nullptr);
    EXPECT_EQ(form->formRowAt(1, 0), nullptr);
}

TEST(FormPackage, RowTypesRecordTheirKeyboardAndDefaultCell) {
    struct Case {
        FormRowType type;
        KeyboardType keyboard;
        const char* cell;
    };
    const Case cases[] = {
        {FormRowType::Text, KeyboardType::Default, "FormTextFieldCell"},
        {FormRowType::Integer, KeyboardType::NumberPad, "FormTextFieldCell"},
        {FormRowType::Phone, KeyboardType::PhonePad, "FormTextFieldCell"},
        {FormRowType::Email, KeyboardType::EmailAddress, "FormTextFieldCell"},
        {FormRowType::URL, KeyboardType::URL, "FormTextFieldCell"},
        {FormRowType::TextView, KeyboardType::Default, "FormTextViewCell"},
        {FormRowType::SelectorPush, KeyboardType::Default, "FormSelectorCell"},
        {FormRowType::MultipleSelector, KeyboardType::Default, "FormSelectorCell"},
        {FormRowType::Slider, KeyboardType::Default, "FormSliderCell"},
    };
    // The tag plays no part here: the row type alone must decide both the keyboard and the class
    // of the cell.
    for (const auto& c : cases) {
        auto row = FormRowDescriptor::formRowDescriptorWithTag("t", c.type);
        EXPECT_EQ(row->keyboardType(), c.keyboard) << c.cell;
        EXPECT_EQ(FormCellRegistry::makeCell(*row)->formCellClassName(), c.cell);
    }
}

TEST(FormPackage, TextFieldStoresNumbersForIntegerRowsAndNoneForEmptyText) {
    auto row = FormRowDescriptor::formRowDescriptorWithTag("discount", FormRowType::Integer, "Discount");
    row->cellConfigAtConfigure().emplace_back("textField.placeholder", std::string("0-100"));
    // A key path the cell does not know must not stop the placeholder above from being applied.
    // The direct call further down shows that such a path is answered with false.
    row->cellConfig().emplace_back("no.such.keyPath", 1.0);
    auto cell = std::dynamic_pointer_cast<FormTextFieldCell>(FormCellRegistry::makeCell(*row));
    ASSERT_TRUE(cell);
    // Binding the row is what brings the placeholder and the number pad to the text field, so it
    // has to come before the checks.
    cell->setRowDescriptor(row);
    EXPECT_EQ(cell->textField().placeholder(), "0-100");
    EXPECT_EQ(cell->textField().keyboardType(), KeyboardType::NumberPad);
    EXPECT_FALSE(cell->setConfigValue("no.such.keyPath", 1.0));

    cell->textField().setText("0");
    // The event is sent by hand after the text is set, as typing would do, to carry the text into
    // the row.
    cell->textField().sendActionsForControlEvents(ControlEvent::EditingChanged);
    // Zero is a real value and must stay distinct from no value: "0" stores 0.0, while the empty
    // text below leaves the row without any.
    EXPECT_EQ(row->value(), FormValue(0.0));
    cell->textField().setText("");
    cell->textField().sendActionsForControlEvents(ControlEvent::EditingChanged);
    EXPECT_FALSE(row->hasValue());
}

TEST(FormPackage, OptionListTogglesByCodeAndSelectorShowsOptionTitles) {
    auto row = FormRowDescriptor::formRowDescriptorWithTag("sports", FormRowType::MultipleSelector, "Sports");
    row->setSelectorOptions({std::make_shared<const Option>("KITE", "Kite"), std::make_shared<const Option>("SUP", "Sup")});
    // The list holds the plain string "SUP", not the option object. Display has to find the option
    // with that code to arrive at "Sup".
    row->setValue(FormList{std::string("SUP")});
    EXPECT_EQ(row->displayTextValue(), "Sup");

    FormViewController form;
    auto screen = std::dynamic_pointer_cast<FormOptionsViewController>(form.screenForRow(row));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->rowDescriptor(), row);
    EXPECT_EQ(screen->title(), "Sports");
    EXPECT_TRUE(screen->isOptionSelected(row->selectorOptions()[1]));

    screen->toggleOptionAtIndex(0);
    // A newly chosen option goes after those already in the value, so the text follows the order
    // of choosing and not that of the options, where Kite comes first.
    EXPECT_EQ(row->displayTextValue(), "Sup, Kite");
    screen->toggleOptionAtIndex(1);  // the text code goes out by its code
    EXPECT_EQ(row->displayTextValue(), "Kite");
    screen->toggleOptionAtIndex(7);  // out of range: nothing
    EXPECT_EQ(std::get<FormList>(row->value()).size(), 1u);
}

// A titled section shows its title, upper-cased, in a row of its own above its rows, which taps
// pass by; an untitled one has none.
TEST(FormPackage, TitledSectionsHaveTheirTitleAboveTheirRows) {
    auto form = FormDescriptor::formDescriptorWithTitle("Offer");
    auto plain = FormSectionDescriptor::formSectionWithTitle();
    plain->addFormRow(FormRowDescriptor::formRowDescriptorWithTag("name", FormRowType::Text, "Name"));
    auto contacts = FormSectionDescriptor::formSectionWithTitle("Contacts");
    auto phone = FormRowDescriptor::formRowDescriptorWithTag("phone", FormRowType::SelectorPush, "Phone");
    contacts->addFormRow(phone);
    form->addFormSection(plain);
    form->addFormSection(contacts);

    FormViewController screen;
    screen.view()->setFrame(Rect(0, 0, 375, 812));
    screen.setForm(form);
    auto* table = screen.tableView();
    ASSERT_TRUE(table);
    table->setFrame(Rect(0, 0, 375, 812));
    // Layout must run before cells are asked for, since the checks below look at cells the table
    // has already made.
    table->layoutIfNeeded();

    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    // The title takes row 0 of the table section, so table rows are shifted by one against the
    // form's: the first contact row, the phone, is at {1, 1}. The untitled section has no such
    // shift.
    ASSERT_EQ(table->numberOfRowsInSection(1), 2);
    auto header = table->cellForRowAtIndexPath({1, 0});
    ASSERT_TRUE(header);
    EXPECT_EQ(header->textLabel().text(), "CONTACTS");
    EXPECT_FALSE(header->showsSeparator());
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({1, 0}).height(), FormViewController::kSectionHeaderHeight);
    auto phoneCell = std::dynamic_pointer_cast<FormBaseCell>(table->cellForRowAtIndexPath({1, 1}));
    ASSERT_TRUE(phoneCell);
    EXPECT_EQ(phoneCell->rowDescriptor(), phone);

    // The title cannot be selected; the row below can.
    auto delegate = table->tableDelegate();
    ASSERT_TRUE(delegate);
    // An empty result refuses the selection, while returning the path lets it go ahead.
    EXPECT_FALSE(delegate->willSelectRowAtIndexPath(*table, {1, 0}));
    EXPECT_EQ(delegate->willSelectRowAtIndexPath(*table, {1, 1}), (IndexPath{1, 1}));
}

}  // namespace
}  // namespace kelvra

/*
 * Shows form rows as cells and writes edits back to them. FormCellRegistry::makeCell() picks a
 * cell class for a row, then setRowDescriptor() binds the row: it builds the controls once, fills
 * them through update() and applies the row's configured key paths. When a control reports a
 * change, its cell converts the input to a form value and stores it on the bound row. Each cell
 * class looks up key paths in its own static table and passes unknown ones to the base cell, which
 * logs them.
 */
#include "platform/ui/forms/form_cells.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/foundation/diagnostic_log.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

// Height of a one-line row, also used for the title of a text view row.
constexpr double kFormRowHeight = 44;

// Accepts plain ASCII digits only, so a sign, space or decimal point gives no value. "42" builds
// up as 4, then 4 * 10 + 2 = 42. Leading zeros are lost, and very long input is rounded to what a
// double can hold.
std::optional<double> formTextNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The text to put in an input for a stored value; a value that is neither text nor a number gives
// an empty input.
std::string formRowEditText(const FormValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<double>(&value)) return formValueDisplayText(*number).value_or("");
    return {};
}

// The value a text input stores: none for empty text, a number for an integer row.
FormValue formValueFromInput(FormRowType type, const std::string& text) {
    // Clearing the input removes the value rather than storing an empty string.
    if (text.empty()) return std::monostate{};
    if (type == FormRowType::Integer) {
        // Input that is not all digits falls through and is kept as text, so an integer row can
        // hold the string "12a" while it is being edited.
        if (auto number = formTextNumber(text)) return *number;
    }
    return text;
}

// Plain function pointers suffice because the setters capture nothing and receive the cell as an
// argument, so one table serves all cells of a class.
template <class Cell>
using FormSetterTable = std::unordered_map<std::string, void (*)(Cell&, const FormConfigValue&)>;

// The result tells whether the key path is known, not whether the value had a usable type. A known
// path with an unsuitable value still counts as handled and is not logged.
template <class Cell>
bool applyFormSetter(const FormSetterTable<Cell>& table, Cell& cell, const std::string& keyPath,
                     const FormConfigValue& value) {
    auto it = table.find(keyPath);
    if (it == table.end()) return false;
    it->second(cell, value);
    return true;
}

}  // namespace

// These readers do not convert between types: a color given as text, for example, yields no color.
// Each setter decides whether a missing value resets the property, gets a default or is ignored.
std::optional<Color> formConfigColor(const FormConfigValue& value) {
    if (const auto* color = std::get_if<Color>(&value)) return *color;
    return std::nullopt;
}

std::optional<double> formConfigNumber(const FormConfigValue& value) {
    if (const auto* number = std::get_if<double>(&value)) return *number;
    return std::nullopt;
}

std::string formConfigText(const FormConfigValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return {};
}

// ---- base

ImageView& FormBaseCell::imageView() {
    // Created on first use, so cells that never ask for an image carry no extra subview.
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        contentView().addSubview(imageView_);
    }
    return *imageView_;
}

// Binds a row, in an order that matters. configure() must come first because the setters and
// update() work on the controls it creates. cellConfig() comes after update() so that its values
// win: a configured "textLabel.text" replaces the row's title. Binding another row later skips the
// one-time part and repeats the rest.
void FormBaseCell::setRowDescriptor(std::shared_ptr<FormRowDescriptor> row) {
    row_ = std::move(row);
    // Unbinding stops here, so overrides of update() called from this method can rely on a row
    // being present.
    if (!row_) return;
    if (!configured_) {
        configured_ = true;
        configure();
        for (const auto& [keyPath, value] : row_->cellConfigAtConfigure()) setConfigValue(keyPath, value);
    }
    update();
    for (const auto& [keyPath, value] : row_->cellConfig()) setConfigValue(keyPath, value);
    setNeedsLayout();
}

void FormBaseCell::update() {
    textLabel().setText(row_ ? row_->title() : std::string());
}

// Reports each pair of cell class and key path once per process, since the same configuration is
// applied again on every binding. It returns false so that setConfigValue() can return the result
// directly.
bool FormBaseCell::logUnknownKeyPath(const std::string& keyPath) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    std::string key = formCellClassName() + " " + keyPath;
    // The set is shared by all cells, so lookup and insertion happen under the lock.
    std::lock_guard lock(mutex);
    if (logged.insert(key).second) {
        diagnosticLog(DiagnosticLevel::error, "Form cell " + formCellClassName() + " has no key path \"" + keyPath + "\"");
    }
    return false;
}

// Last stop for key paths that a derived cell did not recognise. A value that is not a color is
// passed on as an empty optional for the tint and background.
bool FormBaseCell::setConfigValue(const std::string& keyPath, const FormConfigValue& value) {
    static const FormSetterTable<FormBaseCell> table = {
        {"self.tintColor", [](FormBaseCell& c, const FormConfigValue& v) { c.setTintColor(formConfigColor(v)); }},
        {"backgroundColor", [](FormBaseCell& c, const FormConfigValue& v) { c.setBackgroundColor(formConfigColor(v)); }},
        {"textLabel.textColor",
         [](FormBaseCell& c, const FormConfigValue& v) {
             // A label's text color has no empty state here, so a value of another type leaves the
             // current color in place.
             if (auto color = formConfigColor(v)) c.textLabel().setTextColor(*color);
         }},
        {"textLabel.text", [](FormBaseCell& c, const FormConfigValue& v) { c.textLabel().setText(formConfigText(v)); }},
    };
    return applyFormSetter(table, *this, keyPath, value) || logUnknownKeyPath(keyPath);
}

double FormBaseCell::formDescriptorCellHeight(double /*width*/) const { return kFormRowHeight; }

// ---- text field

void FormTextFieldCell::configure() {
    textField_ = std::make_shared<TextField>();
    contentView().addSubview(textField_);
    // The action holds a plain pointer to this cell, so the field must not send it after the cell
    // is gone.
    textField_->addAction([this](Control&, unsigned) { textDidChange(); }, ControlEvent::EditingChanged);
}

// Needs a bound row, unlike the base version, which also copes with none.
void FormTextFieldCell::update() {
    FormBaseCell::update();
    const auto& row = rowDescriptor();
    textField_->setKeyboardType(row->keyboardType());
    textField_->setText(formRowEditText(row->value()));
}

void FormTextFieldCell::textDidChange() {
    // The row type decides the stored form: "42" becomes the number 42 in an integer row and stays
    // text in others. Without a row the edit is dropped.
    if (const auto& row = rowDescriptor()) row->setValue(formValueFromInput(row->rowType(), textField_->text()));
}

// The cell's own paths are tried first, so an entry here would take precedence over a base entry
// with the same name.
bool FormTextFieldCell::setConfigValue(const std::string& keyPath, const FormConfigValue& value) {
    static const FormSetterTable<FormTextFieldCell> table = {
        {"textField.placeholder",
         [](FormTextFieldCell& c, const FormConfigValue& v) { c.textField().setPlaceholder(formConfigText(v)); }},
        {"textField.textColor",
         [](FormTextFieldCell& c, const FormConfigValue& v) {
             if (auto color = formConfigColor(v)) c.textField().setTextColor(*color);
         }},
    };
    return applyFormSetter(table, *this, keyPath, value) || FormBaseCell::setConfigValue(keyPath, value);
}

double FormTextFieldCell::formDescriptorCellHeight(double /*width*/) const { return kFormRowHeight; }

// Puts the title on the left and gives the field the remaining width.
void FormTextFieldCell::layoutSubviews() {
    FormBaseCell::layoutSubviews();
    // Layout can run before a row is bound, when configure() has not created the field yet.
    if (!textField_) return;
    const Rect b = contentView().bounds();
    // A long title is cut to 40% of the width: in a cell 320 wide, one that wants 200 gets 128. An
    // empty title takes no width, and the gap after it disappears too.
    const double titleWidth = textLabel().text().empty() ? 0 : std::min(b.size.width * 0.4, textLabel().sizeThatFits(b.size).width);
    textLabel().setFrame(Rect(kMargin, 0, titleWidth, b.size.height));
    const double x = kMargin + titleWidth + (titleWidth > 0 ? kStandardSpacing : 0);
    // Very narrow cells would give a negative width, hence the lower bound of zero.
    textField_->setFrame(Rect(x, 0, std::max(0.0, b.size.width - x - kMargin), b.size.height));
}

// ---- text view

class FormTextViewCell::Observer : public TextViewDelegate {
public:
    // Keeps a plain pointer back to the cell, so the observer must not be called once the cell is
    // destroyed.
    explicit Observer(FormTextViewCell* cell) : cell_(cell) {}
    void textViewDidChange(TextView& textView) override {
        if (const auto& row = cell_->rowDescriptor()) row->setValue(formValueFromInput(row->rowType(), textView.text()));
    }

private:
    FormTextViewCell* cell_;
};

void FormTextViewCell::configure() {
    textView_ = std::make_shared<TextView>();
    // The observer is kept in a member, which ties its lifetime to the cell's whatever the text
    // view does with its delegate.
    observer_ = std::make_shared<Observer>(this);
    textView_->setDelegate(observer_);
    contentView().addSubview(textView_);
}

// Like the text field's version, this needs a bound row.
void FormTextViewCell::update() {
    FormBaseCell::update();
    textView_->setText(formRowEditText(rowDescriptor()->value()));
}

bool FormTextViewCell::setConfigValue(const std::string& keyPath, const FormConfigValue& value) {
    static const FormSetterTable<FormTextViewCell> table = {
        {"textView.placeholder",
         [](FormTextViewCell& c, const FormConfigValue& v) { c.textView().setPlaceholder(formConfigText(v)); }},
        {"textView.textColor",
         [](FormTextViewCell& c, const FormConfigValue& v) {
             if (auto color = formConfigColor(v)) c.textView().setTextColor(*color);
         }},
    };
    return applyFormSetter(table, *this, keyPath, value) || FormBaseCell::setConfigValue(keyPath, value);
}

// Two and a half standard rows, leaving room for several lines of text.
double FormTextViewCell::formDescriptorCellHeight(double /*width*/) const { return 110; }

void FormTextViewCell::layoutSubviews() {
    FormBaseCell::layoutSubviews();
    if (!textView_) return;
    const Rect b = contentView().bounds();
    const double titleWidth = textLabel().text().empty() ? 0 : std::min(b.size.width * 0.4, textLabel().sizeThatFits(b.size).width);
    // The title keeps the height of a single row at the top, while the text view beside it fills
    // the whole cell.
    textLabel().setFrame(Rect(kMargin, 0, titleWidth, kFormRowHeight));
    const double x = kMargin + titleWidth + (titleWidth > 0 ? kStandardSpacing : 0);
    textView_->setFrame(Rect(x, 0, std::max(0.0, b.size.width - x - kMargin), b.size.height));
}

// ---- selector

Label& FormSelectorCell::detailTextLabel() {
    // Made on demand because this cell has no configure() step; either update() or a layout pass
    // may be the first to need it.
    if (!detailLabel_) {
        detailLabel_ = std::make_shared<Label>();
        detailLabel_->setTextAlignment(TextAlignment::Right);
        detailLabel_->setTextColor(Color::fromHex(0x8E8E93));
        contentView().addSubview(detailLabel_);
    }
    return *detailLabel_;
}

void FormSelectorCell::update() {
    FormBaseCell::update();
    // A missing display text is written as an empty string, so a cell bound to another row does
    // not keep the previous row's text.
    detailTextLabel().setText(rowDescriptor()->displayTextValue().value_or(""));
}

void FormSelectorCell::layoutSubviews() {
    FormBaseCell::layoutSubviews();
    const Rect b = contentView().bounds();
    // The title may take up to half the width here, and the gap after it stays even when the title
    // is empty.
    const double titleWidth = std::min(b.size.width * 0.5, textLabel().sizeThatFits(b.size).width);
    textLabel().setFrame(Rect(kMargin, 0, titleWidth, b.size.height));
    const double x = kMargin + titleWidth + kStandardSpacing;
    detailTextLabel().setFrame(Rect(x, 0, std::max(0.0, b.size.width - x - kMargin), b.size.height));
}

// ---- slider

void FormSliderCell::configure() {
    slider_ = std::make_shared<Slider>();
    contentView().addSubview(slider_);
    slider_->addAction(
        [this](Control&, unsigned) {
            const float snapped = snappedValue(slider_->value());
            // Moves the thumb to the chosen step, and leaves the slider alone when it is already
            // there.
            if (snapped != slider_->value()) slider_->setValue(snapped);
            // Widened to double because that is the number type form values hold.
            if (const auto& row = rowDescriptor()) row->setValue(static_cast<double>(snapped));
        },
        ControlEvent::ValueChanged);
}

void FormSliderCell::update() {
    FormBaseCell::update();
    // The stored number is shown as it is; snapping applies only when the slider reports a change.
    if (const auto* number = std::get_if<double>(&rowDescriptor()->value())) slider_->setValue(static_cast<float>(*number));
}

// Rounds to the nearest of steps_ + 1 evenly spaced positions. From 0 to 10 with 4 steps the step
// is 2.5, so 6 is 2.4 steps, rounds to 2 and gives 5.
float FormSliderCell::snappedValue(float value) const {
    const float minimum = slider_->minimumValue();
    const float maximum = slider_->maximumValue();
    // NaN is replaced first because clamping would let it through.
    float v = std::isnan(value) ? minimum : std::clamp(value, minimum, maximum);
    // Without steps the value moves freely. The range check avoids dividing by a step of zero when
    // both ends are equal.
    if (steps_ > 0 && maximum > minimum) {
        const float step = (maximum - minimum) / static_cast<float>(steps_);
        v = minimum + std::round((v - minimum) / step) * step;
    }
    // Float rounding in the multiplication can land just past an end of the range.
    return std::clamp(v, minimum, maximum);
}

bool FormSliderCell::setConfigValue(const std::string& keyPath, const FormConfigValue& value) {
    static const FormSetterTable<FormSliderCell> table = {
        {"slider.minimumValue",
         [](FormSliderCell& c, const FormConfigValue& v) {
             // A value that is not a number falls back to 0 here and to 1 for the maximum.
             c.slider().setMinimumValue(static_cast<float>(formConfigNumber(v).value_or(0)));
         }},
        {"slider.maximumValue",
         [](FormSliderCell& c, const FormConfigValue& v) {
             c.slider().setMaximumValue(static_cast<float>(formConfigNumber(v).value_or(1)));
         }},
        {"slider.minimumTrackTintColor",
         [](FormSliderCell& c, const FormConfigValue& v) { c.slider().setMinimumTrackTintColor(formConfigColor(v)); }},
        {"steps",
         [](FormSliderCell& c, const FormConfigValue& v) {
             // Anything but a number gives 0, which turns snapping off.
             c.steps_ = saturatingCast<int>(formConfigNumber(v).value_or(0));
         }},
    };
    return applyFormSetter(table, *this, keyPath, value) || FormBaseCell::setConfigValue(keyPath, value);
}

// Matches the fixed positions in layoutSubviews(): title from 10 to 34, slider from 44 to 78, then
// a margin of 10. Change them together.
double FormSliderCell::formDescriptorCellHeight(double /*width*/) const { return 88; }

void FormSliderCell::layoutSubviews() {
    FormBaseCell::layoutSubviews();
    if (!slider_) return;
    const Rect b = contentView().bounds();
    textLabel().setFrame(Rect(kMargin, 10, b.size.width - 2 * kMargin, 24));
    slider_->setFrame(Rect(kMargin, 44, b.size.width - 2 * kMargin, 34));
}

// ---- registry

namespace {

// Built on first call, so registration also works from static initialisers in other source files.
// The reference gives registration and lookup the same map.
std::map<std::string, FormCellRegistry::Maker>& formCellMakers() {
    static std::map<std::string, FormCellRegistry::Maker> makers = {
        {"FormTextFieldCell", [] { return std::make_shared<FormTextFieldCell>(); }},
        {"FormTextViewCell", [] { return std::make_shared<FormTextViewCell>(); }},
        {"FormSelectorCell", [] { return std::make_shared<FormSelectorCell>(); }},
        {"FormSliderCell", [] { return std::make_shared<FormSliderCell>(); }},
    };
    return makers;
}

}  // namespace

void FormCellRegistry::registerCellClass(const std::string& name, Maker maker) {
    // Registering an existing name replaces its maker, which also allows a built-in cell to be
    // swapped for every row that resolves to that name.
    formCellMakers()[name] = std::move(maker);
}

// Each name returned here must be a key in formCellMakers(), because makeCell() uses the entry
// without checking it. Types not listed, such as Integer, get the text field.
std::string FormCellRegistry::defaultCellClassForRowType(FormRowType type) {
    switch (type) {
        case FormRowType::TextView: return "FormTextViewCell";
        case FormRowType::SelectorPush:
        case FormRowType::MultipleSelector: return "FormSelectorCell";
        case FormRowType::Slider: return "FormSliderCell";
        default: return "FormTextFieldCell";
    }
}

// The row's own cell class wins; an unregistered name falls back to the default for the row type.
// The row is only used for the choice: the caller still has to bind it with setRowDescriptor().
std::shared_ptr<FormBaseCell> FormCellRegistry::makeCell(const FormRowDescriptor& row) {
    auto& makers = formCellMakers();
    auto it = makers.find(row.cellClass());
    if (it == makers.end()) it = makers.find(defaultCellClassForRowType(row.rowType()));
    // The fallback lookup finds an entry because the built-in names are in the map from the start
    // and entries are only added or replaced.
    return it->second();
}

}  // namespace kelvra

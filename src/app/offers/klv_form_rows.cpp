/*
 * Supplies the rows, checks, cells and base screens from which the offer forms are built. A row
 * builder stores the value, the cell settings and, for text rows, the name of a cell class that is
 * registered on the way. The text cells share one layout with the title above the input, and their
 * height calculation uses the same measures. Option rows open a list with a select-all button, and
 * their choices are read back as a set of codes. The form screen keeps the same row objects that
 * the form edits, so its sections show the user's current input.
 */
#include "app/offers/klv_form_rows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include "app/offers/klv_special_offer.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

// ---- validator

FormValidationStatus KLVFormBlockValidator::isValid(const std::shared_ptr<FormRowDescriptor>& row) const {
    // No message means valid, and so does a missing block. Validity depends on whether there is a
    // message, not on its text: an empty message still fails the row.
    std::optional<std::string> message;
    if (validationBlock_) message = validationBlock_(row);
    return FormValidationStatus{message.value_or(""), !message.has_value(), row};
}

std::shared_ptr<KLVFormBlockValidator> KLVFormBlockValidator::notEmptyValidator() {
    return std::make_shared<KLVFormBlockValidator>(
        [](const std::shared_ptr<FormRowDescriptor>& row) -> std::optional<std::string> {
            // A null row passes, since there is nothing to name in a message.
            if (!row) return std::nullopt;
            const FormValue& value = row->value();
            const auto* text = std::get_if<std::string>(&value);
            // An empty string counts as missing even if the row reports a value, while a value
            // that is not text passes as soon as it is there. Text is not trimmed, so a single
            // space passes. A row titled "Phone" fails with "Phone is required".
            if (row->hasValue() && (!text || !text->empty())) return std::nullopt;
            return stringWithFormat("%@ is required", {row->title()});
        });
}

// ---- row builders

std::shared_ptr<FormRowDescriptor> KLVFormTextRow(const std::string& tag, FormRowType rowType,
                                                  const std::optional<std::string>& title,
                                                  const std::optional<std::string>& hint, FormValue value) {
    auto row = FormRowDescriptor::formRowDescriptorWithTag(tag, rowType, title.value_or(""));
    row->setValue(std::move(value));
    const bool textView = rowType == FormRowType::TextView;
    const Color black = Color::fromHex(0x000000);
    row->cellConfig().emplace_back("self.tintColor", black);
    row->cellConfig().emplace_back("textLabel.textColor", black);
    // These keys are paths into the cell, so the text field's colour is set only for rows whose
    // cell shows a text field.
    if (!textView) row->cellConfig().emplace_back("textField.textColor", black);
    // The title stands in for a missing hint only; a hint that is present but empty gives an empty
    // placeholder.
    row->cellConfigAtConfigure().emplace_back(textView ? "textView.placeholder" : "textField.placeholder",
                                              hint ? *hint : title.value_or(""));
    // The names must match those in KLVRegisterFormCells. Registering here means the classes are
    // known before a form can ask for this row's cell.
    row->setCellClass(textView ? "KLVFormTextViewCell" : "KLVFormTextFieldCell");
    KLVRegisterFormCells();
    return row;
}

std::shared_ptr<FormRowDescriptor> KLVFormOptionsRow(const std::string& tag, const std::string& title,
                                                     const std::map<std::string, std::string>& optionsByCode,
                                                     const std::vector<std::string>& selectedCodes,
                                                     bool selectAllWhenEmpty) {
    auto row = FormRowDescriptor::formRowDescriptorWithTag(tag, FormRowType::MultipleSelector, title);
    std::vector<std::string> codes;
    codes.reserve(optionsByCode.size());
    for (const auto& entry : optionsByCode) codes.push_back(entry.first);
    // Codes are plain ASCII words: letters compare without case first, as a localised comparison
    // orders them.
    std::stable_sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) {
        // The map yields byte order, where "Surf" comes before "kite"; this comparison puts "kite"
        // first. Codes that differ only in case count as equal, and the stable sort leaves them in
        // map order, "Ski" before "ski".
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // tolower is undefined for negative values other than EOF, which a plain char can
            // hold, hence the casts.
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    FormList options;
    for (const auto& code : codes) {
        options.emplace_back(std::make_shared<const KLVFormSelectableOption>(code, optionsByCode.at(code)));
    }
    row->setSelectorOptions(std::move(options));
    row->setSelectorTitle(title);
    row->setScreenFactory([] { return std::make_shared<KLVFormOptionsViewController>(); });
    FormList value;
    // With nothing selected, `selectAllWhenEmpty` decides between every code and an empty list.
    // The value holds plain codes, whereas the selector options are objects that pair a code with
    // its text.
    const auto& chosen = selectedCodes.empty() && selectAllWhenEmpty ? codes : selectedCodes;
    for (const auto& code : chosen) value.emplace_back(code);
    row->setValue(std::move(value));
    return row;
}

// Entries come in two forms: plain codes from KLVFormOptionsRow and option objects once
// pressSelectAllButton has copied the options into the value. Both end up as codes, and the set
// merges duplicates. A value that is not a list gives an empty set, so mutateSpecialOffer then
// clears the offer's types or sports.
std::set<std::string> KLVFormSelectedOptionIdentifiers(const FormRowDescriptor& row) {
    std::set<std::string> identifiers;
    const auto* list = std::get_if<FormList>(&row.value());
    if (!list) return identifiers;
    for (const auto& entry : *list) {
        if (const auto* text = std::get_if<std::string>(&entry)) {
            identifiers.insert(*text);
        } else if (auto option = std::dynamic_pointer_cast<const KLVFormSelectableOption>(std::get<FormObjectPtr>(entry))) {
            identifiers.insert(option->identifier());
        }
    }
    return identifiers;
}

std::shared_ptr<FormRowDescriptor> KLVFormSliderRow(const std::string& tag, const std::string& title, int minimum,
                                                    int maximum, int value) {
    auto row = FormRowDescriptor::formRowDescriptorWithTag(tag, FormRowType::Slider, title);
    row->setValue(static_cast<double>(value));
    auto& config = row->cellConfigAtConfigure();
    config.emplace_back("slider.minimumValue", static_cast<double>(minimum));
    config.emplace_back("slider.maximumValue", static_cast<double>(maximum));
    // One step per whole unit: a range from -10 to 40 gives 50 steps. Both ends are converted
    // first, because the difference of two ints can overflow.
    config.emplace_back("steps", static_cast<double>(maximum) - static_cast<double>(minimum));
    config.emplace_back("slider.minimumTrackTintColor", Color::fromHex(0x6A849B));
    return row;
}

// ---- text cells

namespace {

// The inset is also written as 11 inside the rule strings below, so the two have to change
// together.
constexpr double kTextCellVerticalInset = 11;
constexpr double kTextFieldHeight = 30;

// An empty title takes no height. Otherwise the text is measured in the given width with up to
// 1000 of height and rounded up, 20.3 to 21, so that the last line is not cut.
double titleHeightOf(Label& label, double width) {
    if (label.text().empty()) return 0;
    return std::ceil(label.sizeThatFits(Size(width, 1000)).height);
}

// Lays the title above the input and returns the rules it applied.
std::vector<std::string> layOutTitleAboveInput(FormBaseCell& cell, View& input, const std::string& inputName) {
    std::vector<std::string> rules;
    View& content = cell.contentView();
    const Rect b = content.bounds();
    const double margin = FormBaseCell::kMargin;
    const double spacing = FormBaseCell::kStandardSpacing;
    Label& label = cell.textLabel();
    const double titleHeight = titleHeightOf(label, b.size.width - 2 * margin);
    // The frames are set by hand; the strings only record the matching rules for the caller and
    // place nothing themselves.
    rules.push_back("V:|-11-[label]-[" + inputName + "]-11-|");
    label.setFrame(Rect(margin, kTextCellVerticalInset, b.size.width - 2 * margin, titleHeight));
    if (cell.hasImage()) {
        ImageView& image = cell.imageView();
        const Size imageSize = image.image() ? image.image()->size() : Size();
        if (!label.text().empty()) {
            image.setFrame(Rect(margin, kTextCellVerticalInset, imageSize.width, std::max(imageSize.height, titleHeight)));
            // The title moves right of the image and loses that width. With a margin of 15, an
            // image 24 wide and a spacing of 8, it would start at 47.
            const double x = margin + imageSize.width + spacing;
            label.setFrame(Rect(x, kTextCellVerticalInset, std::max(0.0, b.size.width - x - margin), titleHeight));
            rules.push_back("H:[imageView]-[label]-|");
        } else {
            image.setFrame(Rect(margin, kTextCellVerticalInset, std::max(0.0, b.size.width - 2 * margin), imageSize.height));
            rules.push_back("H:[imageView]-|");
        }
    } else {
        rules.push_back("H:|-[label]-|");
    }
    // The input gets what the title leaves. With a title of 20 and a spacing of 8 it starts at 11
    // + 20 + 8 = 39, and in a content height of 80 it is 80 - 39 - 11 = 30 high. The clamps to 0
    // keep a cell that is too small from giving negative sizes.
    const double inputY = kTextCellVerticalInset + titleHeight + spacing;
    input.setFrame(Rect(margin, inputY, std::max(0.0, b.size.width - 2 * margin),
                        std::max(0.0, b.size.height - inputY - kTextCellVerticalInset)));
    rules.push_back("H:|-[" + inputName + "]-|");
    return rules;
}

double titleAboveInputHeight(const FormBaseCell& cell, double width, double inputHeight) {
    // The accessor is called on a non-const cell, hence the cast; the label is only measured here.
    auto& label = const_cast<FormBaseCell&>(cell).textLabel();
    // The inverse of the layout above: the same title of 20 and spacing of 8 with an input of 30
    // give 11 + 20 + 8 + 30 + 11 = 80. A change to one sum has to be made in the other, or the
    // input no longer gets its height.
    return kTextCellVerticalInset + titleHeightOf(label, width - 2 * FormBaseCell::kMargin) +
           FormBaseCell::kStandardSpacing + inputHeight + kTextCellVerticalInset;
}

}  // namespace

void KLVFormTextFieldCell::layoutSubviews() {
    // The base class lays out first, and the frames set afterwards replace its own for the title
    // and the input. The rules are assigned, not appended, so repeated layouts do not pile them
    // up.
    FormBaseCell::layoutSubviews();
    customConstraints_ = layOutTitleAboveInput(*this, textField(), "textField");
}

double KLVFormTextFieldCell::formDescriptorCellHeight(double width) const {
    return titleAboveInputHeight(*this, width, kTextFieldHeight);
}

void KLVFormTextViewCell::layoutSubviews() {
    FormBaseCell::layoutSubviews();
    customConstraints_ = layOutTitleAboveInput(*this, textView(), "textView");
    customConstraints_.push_back("V:[textView(>=100)]");
    // Only the height grows, so in a cell lower than formDescriptorCellHeight asks for, the text
    // view reaches past the bottom inset.
    if (textView().frame().size.height < kMinTextViewHeight) {
        Rect frame = textView().frame();
        frame.size.height = kMinTextViewHeight;
        textView().setFrame(frame);
    }
}

double KLVFormTextViewCell::formDescriptorCellHeight(double width) const {
    return titleAboveInputHeight(*this, width, kMinTextViewHeight);
}

void KLVRegisterFormCells() {
    static std::once_flag once;
    // Each text row calls this, and call_once makes the calls after the first do nothing.
    std::call_once(once, [] {
        FormCellRegistry::registerCellClass("KLVFormTextFieldCell", [] { return std::make_shared<KLVFormTextFieldCell>(); });
        FormCellRegistry::registerCellClass("KLVFormTextViewCell", [] { return std::make_shared<KLVFormTextViewCell>(); });
    });
}

// ---- option list

void KLVFormOptionsViewController::viewDidLoad() {
    FormOptionsViewController::viewDidLoad();
    button_ = BarButtonItem::withTitle(selectAllButtonTitle(), BarButtonItem::Style::Plain,
                                       [this](BarButtonItem&) { pressSelectAllButton(); });
    navigationItem().setRightBarButtonItem(button_);
    if (auto* table = tableView()) table->setBackgroundColor(Color::fromHex(0xFFFFFF));
    setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
}

bool KLVFormOptionsViewController::allSelected() const {
    const auto& row = rowDescriptor();
    if (!row) return false;
    // Compares the number of chosen entries with the number of options: 3 of 5 is false, 5 of 5 is
    // true. A value that is not a list counts as 0.
    const auto* list = std::get_if<FormList>(&row->value());
    const std::size_t count = list ? list->size() : 0;
    return count == row->selectorOptions().size();
}

std::string KLVFormOptionsViewController::selectAllButtonTitle() const {
    return localizedString(allSelected() ? "flea_add_offer_filter_button_unselect" : "flea_add_offer_filter_button_select_all");
}

void KLVFormOptionsViewController::pressSelectAllButton() {
    const auto& row = rowDescriptor();
    if (!row) return;
    // A partial choice is completed; only a full one is cleared. The value has to be set before
    // the table and the button title are refreshed, since the title is worked out from it.
    row->setValue(allSelected() ? FormList{} : row->selectorOptions());
    if (auto* table = tableView()) table->reloadData();
    refreshButton();
}

void KLVFormOptionsViewController::refreshButton() {
    if (button_) button_->setTitle(selectAllButtonTitle());
}

// ---- offer form screens

void KLVOfferFormViewController::applyOfferFormLook() {
    const auto theme = KLVAppTheme::colorTheme();
    // The bar is left as it is when the screen is in no navigation controller or the theme has no
    // main tint.
    if (auto* navigation = navigationController(); navigation && theme->mainTintColor) {
        navigation->navigationBar().setTintColor(*theme->mainTintColor);
        navigation->navigationBar().setTitleColor(*theme->mainTintColor);
    }
    if (auto* table = tableView()) table->setBackgroundColor(Color::fromHex(0xEDEDED));
    setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
}

void KLVOfferFormViewController::viewWillAppear(bool animated) {
    FormViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) {
        // Opaque in the bar tint: a background image that a screen below left on the bar goes.
        auto& bar = navigation->navigationBar();
        bar.setTranslucent(false);
        bar.setBackgroundImage(std::nullopt);
        if (const auto& bg = KLVAppTheme::colorTheme()->mainBgColor) bar.setBarTintColor(*bg);
    }
}

void KLVOfferFormViewController::installSections(std::vector<std::shared_ptr<FormSectionDescriptor>> sections,
                                                 const std::string& title) {
    // The sections are moved into viewModels_ first, so the loop has to read them from there. The
    // form and viewModels_ share the same section objects, which is how the builder later finds
    // the edited values.
    viewModels_ = std::move(sections);
    auto form = FormDescriptor::formDescriptorWithTitle(title);
    form->setEndEditingTableViewOnScroll(false);
    for (const auto& section : viewModels_) form->addFormSection(section);
    setForm(form);
}

void KLVPopTransitionHandler(const std::weak_ptr<ViewController>& transitionHandler) {
    // Does nothing if the screen is already gone or is not in a navigation controller, so a late
    // dismiss has no effect.
    auto handler = transitionHandler.lock();
    if (!handler) return;
    if (auto* navigation = handler->navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace kelvra

/*
 * Builds a small form with a title, a header, a name field and two buttons, and hands the typed
 * name to a completion block. Edits reach the form through a field delegate, which lets the OK
 * state follow the text. The name leaves by the OK button or the return key, while cancel runs a
 * block of its own. The form does not close itself on either path; that is left to the blocks.
 */
#include "app/ui_foundation/prompts/yq_prompt_view.h"

#include <limits>

#include "app/analytics/klv_log.h"
#include "app/categories/color_shades.h"
#include "app/categories/localized_string.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/styles/fonts.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/foundation/timer.h"
#include "platform/ui/responder.h"

namespace kelvra {

namespace {

constexpr double kMargin = 14;
constexpr double kHeight = 190;
constexpr std::uint32_t kTextColor = 0x27465A;
constexpr std::uint32_t kDisabledColor = 0xD1D1D1;
constexpr std::uint32_t kButtonBorderColor = 0xEAEAEA;

// A font lookup may find nothing; the label then keeps the font it has.
void setFontIfAny(Label& label, const std::optional<Font>& font) {
    if (font) label.setFont(*font);
}

}  // namespace

// Passes the field's callbacks on to the prompt. It holds the prompt by plain reference, so it
// must not be called after the prompt is destroyed.
class YQPromptView::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(YQPromptView& owner) : owner_(owner) {}
    bool shouldChangeCharactersInRange(TextField&, TextRange range, const std::string& replacement) override {
        return owner_.shouldChangeCharacters(range, replacement);
    }
    bool textFieldShouldReturn(TextField&) override { return owner_.shouldReturn(); }
    void textFieldDidBeginEditing(TextField& field) override {
        // Logs the length only, so the typed text stays out of the log.
        KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "%lu", static_cast<unsigned long>(field.editor().length()));
    }

private:
    YQPromptView& owner_;
};

YQPromptView::YQPromptView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::whiteColor());
    layer().setCornerRadius(10);
    setClipsToBounds(true);

    titleLabel_ = View::create<Label>();
    setFontIfAny(*titleLabel_, ztmBoldFontOfSize(16));
    titleLabel_->setTextColor(colorWithHex(kTextColor));
    titleLabel_->setText(YQLocalizedString::stringForKey("add_new_spot_title"));

    headerLabel_ = View::create<Label>();
    setFontIfAny(*headerLabel_, ztmFontOfSize(14));
    headerLabel_->setTextColor(colorWithHex(kTextColor));
    headerLabel_->setNumberOfLines(0);
    headerLabel_->setText(localizedString("add_new_spot_header"));

    nameTextField_ = View::create<YQTextFieldWithInsets>();
    if (auto font = ztmFontOfSize(14)) nameTextField_->setFont(*font);
    nameTextField_->setTextColor(Color::blackColor());
    nameTextField_->setAutocorrectionType(TextAutocorrectionType::No);
    nameTextField_->setReturnKeyType(ReturnKeyType::Go);
    nameTextField_->layer().setBorderWidth(1);
    nameTextField_->layer().setBorderColor(Color::withWhite(0.9, 0.6));
    nameTextField_->layer().setCornerRadius(5);
    nameTextField_->setClipsToBounds(true);
    nameTextField_->setPlaceholder(YQLocalizedString::stringForKey("add_new_spot_name"));
    nameTextField_->setTextInsets(EdgeInsets(5, 5, 5, 5));
    fieldDelegate_ = std::make_shared<FieldDelegate>(*this);
    nameTextField_->setDelegate(fieldDelegate_);

    // Two sets differing only in colour; setOkButtonEnabled() picks between them, and OK starts
    // with the disabled one because the field is empty.
    buttonFontAttributes_.font = ztmMediumFontOfSize(13);
    buttonFontAttributes_.foregroundColor = colorWithHex(kTextColor);
    disabledButtonFontAttributes_.font = ztmMediumFontOfSize(13);
    disabledButtonFontAttributes_.foregroundColor = colorWithHex(kDisabledColor);

    cancelButton_ = Button::withType(Button::Type::Custom);
    cancelButton_->setAttributedTitle(
        klv_stringWithString(text::uppercase(YQLocalizedString::stringForKey("cancel")), &buttonFontAttributes_),
        ControlState::Normal);
    cancelButton_->addAction([this](Control&, unsigned) { p_cancelButtonDidPressed(); }, ControlEvent::TouchUpInside);
    cancelButton_->layer().setBorderColor(colorWithHex(kButtonBorderColor));
    cancelButton_->layer().setBorderWidth(1);

    okButton_ = Button::withType(Button::Type::Custom);
    okButton_->setAttributedTitle(klv_stringWithString("OK", &disabledButtonFontAttributes_), ControlState::Normal);
    okButton_->addAction([this](Control&, unsigned) { p_okButtonDidPressed(); }, ControlEvent::TouchUpInside);
    okButton_->setTintColor(Color::grayColor());
    okButton_->layer().setBorderColor(colorWithHex(kButtonBorderColor));
    okButton_->layer().setBorderWidth(1);

    addSubview(titleLabel_);
    addSubview(headerLabel_);
    addSubview(nameTextField_);
    addSubview(cancelButton_);
    addSubview(okButton_);

    // The keyboard comes up shortly after the form is built.
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<YQTextFieldWithInsets> field = nameTextField_;
    dispatchAfter(0.3, MainQueue::shared(), [alive, field] {
        // The token expires with the prompt, so a form destroyed within the 0.3 s does not bring
        // up the keyboard, even if something else still holds the field.
        if (alive.expired()) return;
        if (auto f = field.lock()) f->becomeFirstResponder();
    });
}

YQPromptView::~YQPromptView() = default;

// A new title can change in height, and every frame below is stacked on it, hence the new pass.
void YQPromptView::setTitle(std::string_view title) {
    titleLabel_->setText(title);
    setNeedsLayout();
}

void YQPromptView::setHeader(std::string_view header) {
    headerLabel_->setText(header);
    setNeedsLayout();
}

void YQPromptView::setPlaceholder(std::string_view placeholder) {
    nameTextField_->setPlaceholder(placeholder);
    setNeedsLayout();
}

// Takes the full width offered and a fixed height, whatever the texts measure.
Size YQPromptView::sizeThatFits(Size size) const { return Size(size.width, kHeight); }

void YQPromptView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().width();
    const double inner = width - 2 * kMargin;

    const Size title = titleLabel_->sizeThatFits(Size(inner, kUnbounded));
    titleLabel_->setFrame(Rect((width - title.width) / 2, kMargin, title.width, title.height));

    const Size header = headerLabel_->sizeThatFits(Size(inner, kUnbounded));
    headerLabel_->setFrame(Rect(kMargin, titleLabel_->frame().maxY() + kMargin, header.width, header.height));

    nameTextField_->setFrame(Rect(kMargin, headerLabel_->frame().maxY() + kMargin, inner, 40));

    // The buttons fill the rest of the form; their borders overlap by a point in the middle and run
    // along the form's edges.
    const double top = nameTextField_->frame().maxY() + 18;
    // With a title 20 high and a header 34 high, top is 154, so 36 of the 190 points remain for
    // the buttons; longer texts leave less.
    const double height = bounds().height() - top;
    cancelButton_->setFrame(Rect(0, top, width / 2 + 1, height));
    okButton_->setFrame(Rect(width / 2, top, width / 2 - 1, height));
}

// Changes the look and the flag only. The button itself is not disabled here, so
// p_okButtonDidPressed() has to check the flag.
void YQPromptView::setOkButtonEnabled(bool enabled) {
    okButtonEnabled_ = enabled;
    okButton_->setAttributedTitle(
        klv_stringWithString("OK", enabled ? &buttonFontAttributes_ : &disabledButtonFontAttributes_),
        ControlState::Normal);
}

bool YQPromptView::shouldChangeCharacters(TextRange range, const std::string& replacement) {
    // OK follows whether the field will hold any text: a deletion that empties it (of one
    // character or of a whole selection) disables it again.
    const std::size_t length = nameTextField_->editor().length();
    // The field still holds the old text at this point, so the result is worked out from the
    // range. With three characters, deleting all three from location 0 empties it, while deleting
    // only the last one (location 2) does not. A deletion in an empty field counts as emptied.
    const bool emptied = replacement.empty() && range.location == 0 && range.length >= length;
    setOkButtonEnabled(!emptied);
    // Edits are never refused; the delegate call serves only to update OK.
    return true;
}

// The return key goes by the text itself and not by okButtonEnabled_; an empty field returns false
// and runs no block.
bool YQPromptView::shouldReturn() {
    const std::string text = nameTextField_->text();
    if (text.empty()) return false;
    if (completionBlock_) completionBlock_(text);
    return true;
}

void YQPromptView::p_okButtonDidPressed() {
    if (okButtonEnabled_ && completionBlock_) completionBlock_(nameTextField_->text());
}

void YQPromptView::p_cancelButtonDidPressed() {
    if (cancelBlock_) cancelBlock_();
}

}  // namespace kelvra

/*
 * Implements two editable form rows, one around a text field and one around a text view. In both,
 * reload pushes view model and style into the control, and a delegate object held by the cell
 * passes editing events back to it. The field row reports when editing ends and writes the text
 * into the view model itself; the text view row reports each change and leaves the storing to the
 * handler its view model binds. reload replaces a null view model or style by defaults.
 */
#include "app/form/cells/text/klv_text_cells.h"

#include <algorithm>
#include <limits>

#include "app/ui_foundation/attributed_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {


// A missing attribute set becomes a default one, so callers need no null check.
TextAttributes attributesOf(const TextAttributesRef& attributes) { return attributes ? *attributes : TextAttributes{}; }

}  // namespace

// --- Text input row.

struct KLVTextInputCell::FieldDelegate : TextFieldDelegate {
    // The delegate keeps a plain pointer back: the cell holds it in delegate_, so an owning
    // pointer would form a cycle and neither would be freed.
    explicit FieldDelegate(KLVTextInputCell* owner) : cell(owner) {}
    void textFieldDidBeginEditing(TextField&) override { cell->textFieldDidBeginEditing(); }
    bool shouldChangeCharactersInRange(TextField&, TextRange, const std::string&) override {
        return cell->shouldChangeCharacters();
    }
    bool textFieldShouldReturn(TextField&) override { return cell->textFieldShouldReturn(); }
    void textFieldDidEndEditing(TextField&) override { cell->textFieldDidEndEditing(); }
    KLVTextInputCell* cell;
};

KLVTextInputCell::KLVTextInputCell() {
    bgContentView_ = View::create<View>();
    containerView_ = View::create<View>();
    iconImageView_ = View::create<ImageView>();
    iconImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    iconImageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    textField_ = View::create<TextField>();
    textField_->setAutocorrectionType(TextAutocorrectionType::No);
    delegate_ = std::make_shared<FieldDelegate>(this);
    textField_->setDelegate(delegate_);
    contentView().addSubview(bgContentView_);
    contentView().addSubview(containerView_);
    containerView_->addSubview(iconImageView_);
    containerView_->addSubview(textField_);
}

void KLVTextInputCell::reload() {
    auto vm = viewModel();
    auto s = style();
    const KLVTextInputCellStyle none;
    const KLVTextInputCellStyle& st = s ? *s : none;

    bgContentView_->layer().setCornerRadius(st.bgCornerRadius);
    bgContentView_->setClipsToBounds(true);
    bgContentView_->setBackgroundColor(colorOf(st.bgColor));

    const bool hasIcon = vm && vm->iconImage;
    iconImageView_->setImage(hasIcon ? vm->iconImage : std::nullopt);
    iconImageView_->setTintColor(colorOf(st.iconTintColor));
    iconImageView_->setHidden(!hasIcon);

    textField_->setKeyboardType(st.keyboardType);
    textField_->setReturnKeyType(st.keyboardReturnKeyType);
    textField_->setKeyboardAppearance(st.keyboardAppearance);
    textField_->setAutocapitalizationType(st.disableAutocapitalization ? TextAutocapitalizationType::None
                                                                       : TextAutocapitalizationType::Sentences);
    textField_->setTintColor(colorOf(st.textFieldTintColor));

    const std::optional<std::string> text = vm ? vm->textFieldText : std::nullopt;
    textField_->setAttributedPlaceholder(
        KLVAttributedString(vm ? vm->placeholderText : std::nullopt, st.placeholderAttributes));
    // The same row reloaded while it is being edited keeps what the user typed.
    const std::string identifier = vm ? vm->identifier() : std::string();
    // Typed text survives only if the field is being edited and the identifier matches the last
    // reload; with another identifier the cell serves another row, where the old input does not
    // belong.
    const bool keepTyped = textField_->isEditing() && vm && identifier == lastIdentifier_;
    if (!keepTyped) {
        textField_->setAttributedText(KLVAttributedString(text, st.textAttributes));
        // A row without text starts with the placeholder's attributes; textFieldDidBeginEditing
        // and shouldChangeCharacters set the text attributes for typing, so typed characters do
        // not take the placeholder's look.
        textField_->setDefaultTextAttributes(
            attributesOf(text && !text->empty() ? st.textAttributes : st.placeholderAttributes));
    }
    // Taken also when the typed text is kept: with a view model text of "ab" and "abc" typed, a
    // reload stores "ab" here, so the end of editing still sees a difference and sends "abc".
    cachedText_ = text;
    lastIdentifier_ = identifier;
    setNeedsLayout();
}

double KLVTextInputCell::fieldHeight(double width) const {
    return textField_->sizeThatFits(Size(width, kUnbounded)).height;
}

Size KLVTextInputCell::sizeThatFits(Size size) const {
    auto s = style();
    // A forced height is the whole row, insets included; layoutSubviews takes the insets off
    // again.
    if (s && s->forcedCellHeight != 0) return {size.width, s->forcedCellHeight};
    const EdgeInsets in = s ? s->contentInsets : EdgeInsets{};
    return {size.width, fieldHeight(size.width) + in.top + in.bottom};
}

void KLVTextInputCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto s = style();
    const KLVTextInputCellStyle none;
    const KLVTextInputCellStyle& st = s ? *s : none;
    const Rect b = bounds();
    const EdgeInsets& in = st.contentInsets;
    const double innerWidth = std::max(0.0, b.size.width - in.left - in.right);
    const double innerHeight = std::max(0.0, b.size.height - in.top - in.bottom);
    // The icon's room is kept out of the field's width also when the icon is hidden.
    const double maxFieldWidth =
        std::max(0.0, b.size.width - in.left - in.right - st.horizontalGap - st.iconFixedSize.width);
    const bool hasIcon = !iconImageView_->isHidden();
    const double iconRoom = hasIcon ? st.iconFixedSize.width + st.horizontalGap : 0;
    const double fieldWidth = std::min(maxFieldWidth, std::max(0.0, innerWidth - iconRoom));
    // Without a forced height this is not above zero for ordinary insets, and the fitting height
    // wins; with 44 forced and insets of 8 above and below, the field is at least 28 high.
    const double minField = st.forcedCellHeight - in.top - in.bottom;
    const double fieldH = std::max(fieldHeight(fieldWidth), minField);
    const double rowH = std::max(fieldH, hasIcon ? st.iconFixedSize.height : 0.0);
    // The row is centred in the inner height, and one taller than that moves up into the top
    // inset: inner height 28, row 40 and top inset 8 give y = 8 - 6 = 2.
    containerView_->setFrame(Rect(in.left, in.top + (innerHeight - rowH) / 2, innerWidth, rowH));
    iconImageView_->setFrame(
        Rect(0, (rowH - st.iconFixedSize.height) / 2, st.iconFixedSize.width, st.iconFixedSize.height));
    textField_->setFrame(Rect(iconRoom, (rowH - fieldH) / 2, fieldWidth, fieldH));
    bgContentView_->setFrame(b.inset(st.bgContentInsets));
}

void KLVTextInputCell::textFieldDidBeginEditing() {
    auto s = style();
    textField_->setTypingAttributes(attributesOf(s ? s->textAttributes : nullptr));
}

bool KLVTextInputCell::shouldChangeCharacters() {
    auto s = style();
    textField_->setTypingAttributes(attributesOf(s ? s->textAttributes : nullptr));
    return true;
}

bool KLVTextInputCell::textFieldShouldReturn() {
    // Return only gives up the focus; storing and sending the text is left to
    // textFieldDidEndEditing.
    textField_->resignFirstResponder();
    return true;
}

void KLVTextInputCell::textFieldDidEndEditing() {
    const std::string text = textField_->text();
    // An empty field differs from a row that had no text at all.
    if (cachedText_ && *cachedText_ == text) return;
    auto vm = viewModel();
    if (!vm) return;
    // Stored before sending, so a handler that reads the view model finds the new text.
    vm->textFieldText = text;
    sendAction(KLVFormActionEnum::textFieldDidChanged(), text);
}

// --- Text view row.

KLVTextViewViewModel::KLVTextViewViewModel() {
    on(KLVFormActionEnum::textViewChangedValue(), [](const KLVFormActionOptionsPtr& options) {
        // The view model comes from the options instead of being captured, as an owning pointer to
        // itself inside its own handler would keep it alive. User data that is not a string leaves
        // `text` unchanged.
        auto self = std::dynamic_pointer_cast<KLVTextViewViewModel>(options->viewModel());
        const auto* value = options->userDataAs<std::string>();
        if (self && value) self->text = *value;
    });
}

struct KLVTextViewCell::ViewDelegate : TextViewDelegate {
    explicit ViewDelegate(KLVTextViewCell* owner) : cell(owner) {}
    void textViewDidBeginEditing(TextView&) override { cell->updateLook(); }
    void textViewDidEndEditing(TextView&) override { cell->updateLook(); }
    bool shouldChangeTextInRange(TextView&, TextRange range, const std::string& replacement) override {
        return cell->shouldChangeTextInRange(range, replacement);
    }
    void textViewDidChange(TextView&) override { cell->textViewDidChange(); }
    KLVTextViewCell* cell;
};

KLVTextViewCell::KLVTextViewCell() {
    textView_ = View::create<TextView>();
    delegate_ = std::make_shared<ViewDelegate>(this);
    textView_->setDelegate(delegate_);
    contentView().addSubview(textView_);
}

void KLVTextViewCell::reload() {
    auto vm = viewModel();
    auto s = style();
    const KLVTextViewCellStyle none;
    const KLVTextViewCellStyle& st = s ? *s : none;
    textView_->layer().setCornerRadius(st.bgCornerRadius);
    textView_->setClipsToBounds(true);
    textView_->setTintColor(colorOf(st.textViewTintColor));
    textView_->setReturnKeyType(st.keyboardReturnKeyType);
    textView_->setKeyboardAppearance(st.keyboardAppearance);
    textView_->setAttributedText(KLVAttributedString(vm ? vm->text : std::nullopt, st.textAttributes));
    textView_->setAttributedPlaceholder(
        KLVAttributedString(vm ? vm->placeholder : std::nullopt, st.placeholderAttributes));
    // Runs after the text is set, because updateLook picks the font by whether the text is empty.
    updateLook();
    setNeedsLayout();
}

void KLVTextViewCell::updateLook() {
    auto s = style();
    const KLVTextViewCellStyle none;
    const KLVTextViewCellStyle& st = s ? *s : none;
    textView_->setBackgroundColor(colorOf(textView_->isFirstResponder() ? st.activeBgColor : st.normalBgColor));
    textView_->setTextContainerInset(st.textContainerInset);
    const TextAttributes text = attributesOf(st.textAttributes);
    const TextAttributes placeholder = attributesOf(st.placeholderAttributes);
    // An empty view takes the placeholder's font, so typing the first character or deleting the
    // last one changes the font; textViewDidChange therefore has to call this as well.
    textView_->setFont(textView_->attributedText().empty() ? placeholder.effectiveFont() : text.effectiveFont());
    textView_->setTextColor(text.effectiveForegroundColor());
}

Size KLVTextViewCell::sizeThatFits(Size size) const {
    auto s = style();
    if (!s) return {size.width, 0};
    return {size.width, s->maxHeight + s->contentInsets.top + s->contentInsets.bottom};
}

void KLVTextViewCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto s = style();
    const KLVTextViewCellStyle none;
    const KLVTextViewCellStyle& st = s ? *s : none;
    const Rect b = bounds();
    const EdgeInsets& in = st.contentInsets;
    const double innerHeight = std::max(0.0, b.size.height - in.top - in.bottom);
    // The height stays maxHeight whatever the row's height; spare room is split evenly above and
    // below.
    textView_->setFrame(Rect(in.left, in.top + (innerHeight - st.maxHeight) / 2,
                             std::max(0.0, b.size.width - in.left - in.right), st.maxHeight));
}

bool KLVTextViewCell::shouldChangeTextInRange(TextRange range, const std::string& replacement) const {
    auto s = style();
    if (!s || !s->maxCharactersCount) return true;
    const std::size_t length = textView_->attributedText().length();
    // Clamped because lengths are unsigned: a range longer than the text would wrap the
    // subtraction to a huge number. With limit 12, length 10 and 3 units replaced, 5 new units
    // give 12 and pass, while 6 give 13 and are refused.
    const std::size_t replaced = std::min(range.length, length);
    return length - replaced + text::utf16Length(replacement) <= *s->maxCharactersCount;
}

void KLVTextViewCell::textViewDidChange() {
    updateLook();
    sendAction(KLVFormActionEnum::textViewChangedValue(), textView_->text());
}

}  // namespace kelvra

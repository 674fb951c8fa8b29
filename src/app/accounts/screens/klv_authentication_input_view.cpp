/*
 * Builds the email and password form with its error line and action button, and passes the entered
 * texts to a delegate. The configuration picks the button's title and, for a password reminder,
 * reduces the form to the email field. Pressing the button or Return in the last field ends in the
 * same call to the delegate. Editing drives the look of the fields: starting to edit clears an
 * earlier error, and the owner turns errors on through the indicate methods. Create the view with
 * initWithConfiguration(), since the constructor alone makes no subviews.
 */
#include "app/accounts/screens/klv_authentication_input_view.h"

#include <algorithm>

#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/animation.h"
#include "platform/ui/responder.h"

namespace kelvra {

namespace {

constexpr Color kInputAccentColor = Color::fromHex(0x00FEB5);
constexpr Color kInputErrorColor = Color::fromHex(0xFF7684);
constexpr Color kInputButtonTitleColor = Color::fromHex(0x003A2D);
constexpr double kInputStateTransition = 0.25;

std::string upperLocalized(const char* key) { return text::uppercase(localizedString(key)); }

// The eye button's picture, white on the dark screen.
std::optional<Image> eyeImage(const char* name) {
    // A missing picture gives an empty optional, so the button simply has no image.
    auto image = Image::named(name);
    return image ? std::optional<Image>(image->tinted(Color::whiteColor())) : std::nullopt;
}

constexpr double kPlaceholderAlpha = 0.5;

Font regularInputFont(double size) { return ztmFontOfSize(size).value_or(Font::systemFont(size)); }

// Shared look of both fields. The caller chooses the insets, since the password field needs room
// at its right end.
void styleInputField(IndicatableTextField& field, const char* placeholderKey, const EdgeInsets& insets) {
    field.setKeyboardAppearance(KeyboardAppearance::Dark);
    field.setBackgroundColor(Color::clearColor());
    field.setTextInsets(insets);
    field.setTextColor(Color::whiteColor());
    field.setTintColor(Color::whiteColor());
    field.layer().setBorderWidth(2);
    field.layer().setCornerRadius(10);
    field.setState(IndicatableTextField::kStateNeutral);
    TextAttributes placeholder;
    placeholder.font = regularInputFont(14);
    // Dimmer than typed text, so that an empty field never reads as filled in.
    placeholder.foregroundColor = Color::whiteColor().withAlpha(kPlaceholderAlpha);
    field.setAttributedPlaceholder(AttributedString(localizedString(placeholderKey), placeholder));
}

}  // namespace

KLVAuthenticationInputMetrics KLVAuthenticationInputMetrics::current() {
    const auto device = DeviceProfile::current();
    // Only phones with a long side up to 667 get the compact set; a tablet takes the second one
    // whatever its size. The compact set's third value follows the theme's padding, the rest are
    // constants.
    if (device.isPhone() && device.longSide() <= 667) {
        const double padding = KLVAppTheme::defaultTheme()->screenLeftPadding();
        return {145.5, 37.5, 2 * padding, 4, 12};
    }
    return {187, 45, 35, 8, 14};
}

KLVAuthenticationInputView::KLVAuthenticationInputView(KLVAuthenticationConfiguration configuration)
    : configuration_(configuration) {}

std::shared_ptr<KLVAuthenticationInputView> KLVAuthenticationInputView::initWithConfiguration(
    KLVAuthenticationConfiguration configuration) {
    auto view = View::create<KLVAuthenticationInputView>(configuration);
    // Has to run after the view is owned by a shared pointer, because the setup calls
    // sharedFromThis(). Layout and the other methods use the subviews without checking for null,
    // so they rely on this step.
    view->p_setupViews();
    return view;
}

void KLVAuthenticationInputView::p_setupViews() {
    const auto metrics = KLVAuthenticationInputMetrics::current();
    // The button actions are stored inside subviews that this view owns; capturing a strong
    // pointer there would keep the whole form alive.
    std::weak_ptr<KLVAuthenticationInputView> weakSelf =
        std::static_pointer_cast<KLVAuthenticationInputView>(sharedFromThis());

    errorLabel_ = View::create<Label>();
    errorLabel_->setFont(Font::systemFont(metrics.errorFontSize));
    errorLabel_->setNumberOfLines(1);
    errorLabel_->setTextColor(kInputErrorColor);
    errorLabel_->setTextAlignment(TextAlignment::Left);
    errorLabel_->setHidden(true);
    errorLabel_->setText(localizedString("wrong_email_password"));
    addSubview(errorLabel_);

    emailTextField_ = View::create<IndicatableTextField>();
    emailTextField_->setDelegate(weakSelf);
    emailTextField_->setKeyboardType(KeyboardType::EmailAddress);
    emailTextField_->setAutocapitalizationType(TextAutocapitalizationType::None);
    emailTextField_->setAutocorrectionType(TextAutocorrectionType::No);
    styleInputField(*emailTextField_, "auth_hint_your_email", EdgeInsets(1, 15, 0, 15));
    addSubview(emailTextField_);

    passwordTextField_ = View::create<IndicatableTextField>();
    passwordTextField_->setDelegate(weakSelf);
    passwordTextField_->setSecureTextEntry(true);
    // The wider right inset makes room for the eye button, which lies over the end of the field.
    styleInputField(*passwordTextField_, "pass_placeholder_tf", EdgeInsets(1, 15, 0, 30));
    addSubview(passwordTextField_);

    showPasswordButton_ = Button::withType(Button::Type::Custom);
    showPasswordButton_->setImage(eyeImage("eye_icon"), ControlState::Normal);
    showPasswordButton_->imageView().setContentMode(ContentMode::ScaleAspectFit);
    showPasswordButton_->addAction(
        [weakSelf](Control&, unsigned) {
            if (auto self = weakSelf.lock()) self->p_togglePasswordSecureEntry();
        },
        ControlEvent::TouchUpInside);
    // As a child of the password field, the button uses that field's coordinates and disappears
    // with it when the reminder form hides the field.
    passwordTextField_->addSubview(showPasswordButton_);

    static constexpr const char* kButtonKeys[] = {"auth_sign_up_button_title", "auth_sign_in_button_title",
                                                  "auth_remember_password_button_title"};
    actionButton_ = Button::withType(Button::Type::Custom);
    // The configuration's value is the index into the titles, so their order matters: 0 signs up,
    // 1 signs in. The min() sends 2 and anything above to the last title instead of past the end
    // of the array.
    actionButton_->setTitle(upperLocalized(kButtonKeys[std::min<std::uint64_t>(configuration_, 2)]),
                            ControlState::Normal);
    actionButton_->titleLabel().setFont(ztmSemiboldFontOfSize(17).value_or(Font::boldSystemFont(17)));
    actionButton_->setTitleColor(kInputButtonTitleColor, ControlState::Normal);
    actionButton_->setTitleEdgeInsets(EdgeInsets(12, 12, 12, 12));
    actionButton_->titleLabel().setAdjustsFontSizeToFitWidth(true);
    actionButton_->titleLabel().setMinimumScaleFactor(0.5);
    actionButton_->setBackgroundImage(Image::withColor(kInputAccentColor), ControlState::Normal);
    actionButton_->layer().setCornerRadius(10);
    // Without clipping, the background image would cover the rounded corners.
    actionButton_->setClipsToBounds(true);
    actionButton_->addAction(
        [weakSelf](Control&, unsigned) {
            if (auto self = weakSelf.lock()) self->p_actionButtonDidPressed();
        },
        ControlEvent::TouchUpInside);
    addSubview(actionButton_);
}

// The height is fixed for the device and does not depend on the error line, so showing or hiding
// an error does not resize the form.
Size KLVAuthenticationInputView::sizeThatFits(Size size) const {
    return Size(size.width, KLVAuthenticationInputMetrics::current().preferredHeight);
}

void KLVAuthenticationInputView::layoutSubviews() {
    View::layoutSubviews();
    const auto metrics = KLVAuthenticationInputMetrics::current();
    const double padding = KLVAppTheme::defaultTheme()->screenLeftPadding();
    const double width = bounds().width();
    const double t = metrics.fieldHeight;

    emailTextField_->setFrame(Rect(0, 0, width, t));
    passwordTextField_->setFrame(Rect(0, emailTextField_->frame().maxY() + padding, width, t));
    // Centres a strip 10 high in the field: for a field height of 45 it starts at 17.5.
    showPasswordButton_->setFrame(Rect(width - 45, (t - 10) / 2, 45, 10));

    const Size errorSize = errorLabel_->sizeThatFits(Size(width, t));
    errorLabel_->setFrame(Rect(15, passwordTextField_->frame().maxY() + metrics.errorGap, width, errorSize.height));

    // The email field takes the password field's place rather than the button moving up, so the
    // error line and the button keep the positions worked out from the password frame. This must
    // come after that frame is set.
    if (configuration_ == KLVAuthenticationConfigurationRemindPassword) {
        emailTextField_->setFrame(passwordTextField_->frame());
        passwordTextField_->setHidden(true);
    }
    actionButton_->setFrame(Rect(0, passwordTextField_->frame().maxY() + metrics.buttonGap, width, t + 5));
}

void KLVAuthenticationInputView::p_setFieldState(IndicatableTextField& field, std::uint64_t state) {
    ViewAnimation::animate(kInputStateTransition, [&field, state] { field.setState(state); });
}

// Marks both fields, as a failed sign-in does not tell which of them was wrong. Passing false
// returns both to neutral and hides the error line.
void KLVAuthenticationInputView::indicateWrongCridentialsError(bool show) {
    const std::uint64_t state = show ? IndicatableTextField::kStateError : IndicatableTextField::kStateNeutral;
    ViewAnimation::animate(kInputStateTransition, [this, state] {
        emailTextField_->setState(state);
        passwordTextField_->setState(state);
    });
    errorLabel_->setHidden(!show);
    setNeedsLayout();
    // layoutIfNeeded() inside the block makes the pending layout run there, so frame changes are
    // animated instead of jumping at the next pass.
    ViewAnimation::animate(0.2, [this] { layoutIfNeeded(); });
}

// Concerns the email alone, so the password field keeps its state. The text is replaced before the
// label is shown, and the new layout measures it again.
void KLVAuthenticationInputView::indicateEmailError() {
    emailTextField_->setState(IndicatableTextField::kStateError);
    errorLabel_->setText(localizedString("email_hasBeen_used_before_error"));
    errorLabel_->setHidden(false);
    setNeedsLayout();
}

void KLVAuthenticationInputView::dismissKeyboard() {
    if (emailTextField_->isFirstResponder()) emailTextField_->resignFirstResponder();
    if (passwordTextField_->isFirstResponder()) passwordTextField_->resignFirstResponder();
}

void KLVAuthenticationInputView::p_actionButtonDidPressed() {
    // The texts go out as typed, without any check, so the delegate must expect empty strings. If
    // the delegate is gone, the press does nothing.
    if (auto delegate = delegate_.lock()) delegate->handleEmail(emailTextField_->text(), passwordTextField_->text());
}

void KLVAuthenticationInputView::p_togglePasswordSecureEntry() {
    const bool secure = !passwordTextField_->isSecureTextEntry();
    passwordTextField_->setSecureTextEntry(secure);
    // The plain eye goes with hidden text and the crossed-out one with readable text, which
    // matches the starting state made in p_setupViews().
    showPasswordButton_->setImage(eyeImage(secure ? "eye_icon" : "eye_icon_crossed_out"), ControlState::Normal);
}

bool KLVAuthenticationInputView::textFieldShouldBeginEditing(TextField& field) {
    // Must come before the editing state is set: it puts both fields back to neutral and would
    // otherwise wipe the highlight of the field being entered.
    indicateWrongCridentialsError(false);
    if (auto* indicatable = dynamic_cast<IndicatableTextField*>(&field))
        p_setFieldState(*indicatable, IndicatableTextField::kStateEditing);
    return true;
}

bool KLVAuthenticationInputView::textFieldShouldEndEditing(TextField& field) {
    if (auto* indicatable = dynamic_cast<IndicatableTextField*>(&field))
        p_setFieldState(*indicatable, IndicatableTextField::kStateNeutral);
    return true;
}

bool KLVAuthenticationInputView::textFieldShouldReturn(TextField& field) {
    // Return in the email field moves on to the password, except in the reminder form, where the
    // email is the only field and Return submits.
    if (&field == emailTextField_.get() && configuration_ != KLVAuthenticationConfigurationRemindPassword) {
        passwordTextField_->becomeFirstResponder();
    } else {
        // Return in the last field sends the form, as its button does.
        field.resignFirstResponder();
        p_actionButtonDidPressed();
    }
    return true;
}

// Applies the edit by hand and returns false, so that the field does not insert the same text a
// second time.
bool KLVAuthenticationInputView::shouldChangeCharactersInRange(TextField& field, TextRange range,
                                                             const std::string& replacement) {
    // The range counts UTF-16 units, so the text is converted before cutting; byte offsets would
    // split characters that take several bytes.
    auto updated = text::toUtf16(field.text());
    // Clamps the range to the text. For "abcd" with location 2, length 5 and replacement "x", the
    // length becomes 2 and the result is "abx"; a location past the end appends.
    const std::size_t start = std::min(range.location, updated.size());
    const std::size_t length = std::min(range.length, updated.size() - start);
    updated.replace(start, length, text::toUtf16(replacement));
    field.setText(text::fromUtf16(updated));
    return false;
}

}  // namespace kelvra

#pragma once
// The block in the middle of the authentication screen: an e-mail field, a password field with a
// show-password button, an error line and the mode's button. It checks nothing and sends nothing:
// the button hands both texts to the delegate, and the screen tells it which error to show.
// Main thread only.

#include <cstdint>
#include <memory>

#include "app/ui_foundation/text_fields.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace kelvra {

// 0 sign up, 1 sign in, 2 remind password.
using KLVAuthenticationConfiguration = std::uint64_t;
inline constexpr KLVAuthenticationConfiguration KLVAuthenticationConfigurationSignUp = 0;
inline constexpr KLVAuthenticationConfiguration KLVAuthenticationConfigurationSignIn = 1;
inline constexpr KLVAuthenticationConfiguration KLVAuthenticationConfigurationRemindPassword = 2;

class KLVAuthenticationInputProtocol {
public:
    virtual ~KLVAuthenticationInputProtocol() = default;
    virtual void handleEmail(const std::string& email, const std::string& password) = 0;
};

// The metrics of the device classes: the smaller phones (longer side up to 667 pt) and the rest.
struct KLVAuthenticationInputMetrics {
    double preferredHeight;
    double fieldHeight;
    double buttonGap;
    double errorGap;
    double errorFontSize;
    static KLVAuthenticationInputMetrics current();
};

class KLVAuthenticationInputView : public View, public TextFieldDelegate {
public:
    explicit KLVAuthenticationInputView(KLVAuthenticationConfiguration configuration);
    // Builds the subviews; call once after creation (View::create does it through initWithConfiguration).
    static std::shared_ptr<KLVAuthenticationInputView> initWithConfiguration(KLVAuthenticationConfiguration configuration);

    void setDelegate(std::weak_ptr<KLVAuthenticationInputProtocol> delegate) { delegate_ = std::move(delegate); }
    KLVAuthenticationConfiguration configuration() const { return configuration_; }

    // (the given width, the device class's preferred height)
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

    // Marks both fields as error and shows the error line, or clears both and hides it.
    void indicateWrongCridentialsError(bool show);
    // Marks the e-mail field and shows "email_hasBeen_used_before_error".
    void indicateEmailError();
    void dismissKeyboard();

    IndicatableTextField& emailTextField() { return *emailTextField_; }
    IndicatableTextField& passwordTextField() { return *passwordTextField_; }
    Button& actionButton() { return *actionButton_; }
    Label& errorLabel() { return *errorLabel_; }
    Button& showPasswordButton() { return *showPasswordButton_; }

    // Text-field delegate.
    bool textFieldShouldBeginEditing(TextField& field) override;
    bool textFieldShouldEndEditing(TextField& field) override;
    bool textFieldShouldReturn(TextField& field) override;
    bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) override;

    std::string debugName() const override { return "KLVAuthenticationInputView"; }

private:
    void p_setupViews();
    void p_actionButtonDidPressed();
    void p_togglePasswordSecureEntry();
    void p_setFieldState(IndicatableTextField& field, std::uint64_t state);

    std::weak_ptr<KLVAuthenticationInputProtocol> delegate_;
    const KLVAuthenticationConfiguration configuration_;
    std::shared_ptr<IndicatableTextField> emailTextField_;
    std::shared_ptr<IndicatableTextField> passwordTextField_;
    std::shared_ptr<Button> actionButton_;
    std::shared_ptr<Label> errorLabel_;
    std::shared_ptr<Button> showPasswordButton_;
};

}  // namespace kelvra

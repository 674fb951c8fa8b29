#pragma once
// A small white form that asks for one line of text: a bold title, an explanatory header, a
// bordered text field and a bottom row of two bordered buttons, cancel on the left and OK on the
// right. OK keeps a disabled look and does nothing while the field is empty. The view reports
// through two blocks and never shows or hides itself (a modal prompt hosts it). Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "app/ui_foundation/text_fields.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace kelvra {

class YQPromptView : public View {
public:
    using CompletionBlock = std::function<void(const std::string& text)>;
    using CancelBlock = std::function<void()>;

    // Builds the form with the default texts ("add_new_spot_title", "add_new_spot_header",
    // "add_new_spot_name"); 0.3 s later (main queue) the field takes the keyboard when the form is
    // in a window by then.
    explicit YQPromptView(const Rect& frame = Rect());
    ~YQPromptView() override;

    std::string title() const { return titleLabel_->text(); }
    void setTitle(std::string_view title);
    std::string header() const { return headerLabel_->text(); }
    void setHeader(std::string_view header);
    std::string placeholder() const { return nameTextField_->placeholder(); }
    void setPlaceholder(std::string_view placeholder);

    // Called with the field's text on OK (while enabled) and on the return key (text not empty).
    void setCompletionBlock(CompletionBlock block) { completionBlock_ = std::move(block); }
    void setCancelBlock(CancelBlock block) { cancelBlock_ = std::move(block); }
    bool okButtonEnabled() const { return okButtonEnabled_; }

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& headerLabel() const { return headerLabel_; }
    const std::shared_ptr<YQTextFieldWithInsets>& nameTextField() const { return nameTextField_; }
    const std::shared_ptr<Button>& okButton() const { return okButton_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }
    const TextAttributes& buttonFontAttributes() const { return buttonFontAttributes_; }
    const TextAttributes& disabledButtonFontAttributes() const { return disabledButtonFontAttributes_; }

    // The given width and always 190 points high.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "YQPromptView"; }

    // The buttons' actions.
    void p_okButtonDidPressed();
    void p_cancelButtonDidPressed();

private:
    class FieldDelegate;
    friend class FieldDelegate;
    bool shouldChangeCharacters(TextRange range, const std::string& replacement);
    bool shouldReturn();
    void setOkButtonEnabled(bool enabled);

    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> headerLabel_;
    std::shared_ptr<YQTextFieldWithInsets> nameTextField_;
    std::shared_ptr<Button> okButton_;
    std::shared_ptr<Button> cancelButton_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    // Lets the delayed focus know whether the form still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    TextAttributes buttonFontAttributes_;
    TextAttributes disabledButtonFontAttributes_;
    CompletionBlock completionBlock_;
    CancelBlock cancelBlock_;
    bool okButtonEnabled_ = false;
};

}  // namespace kelvra

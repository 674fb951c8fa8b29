#pragma once
// The form kit's text entry rows.
//
// Text input row: a one-line field with an optional template icon on a rounded background. When
// editing ends with a text other than the one of the last reload, the view model's `textFieldText`
// takes it and "textFieldDidChange" is sent with it. A reload of the same row (same identifier)
// while the field is being edited keeps what the user typed; a cell reused for another row takes
// the new text.
//
// Text view row: a multi-line text area of fixed height (longer text scrolls inside it) with an
// optional limit on its length in UTF-16 code units; an edit that would pass the limit is refused
// as a whole. Every change sends "textViewChangedValue" with the whole text; the view model stores
// it in `text` first, through the handler it binds when made.
//
// Both report themselves as first responder while their text control is. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_action.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/text_cell_styles.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"

namespace kelvra {

namespace KLVFormActionEnum {
inline std::string textViewChangedValue() { return "textViewChangedValue"; }
}  // namespace KLVFormActionEnum

struct KLVTextInputViewModel : KLVBaseViewModel {
    std::optional<std::string> textFieldText;
    std::optional<std::string> placeholderText;
    std::optional<Image> iconImage;
    std::shared_ptr<KLVTextInputCellStyle> style;
};

struct KLVTextViewViewModel : KLVBaseViewModel {
    // Binds the handler that keeps `text` up to date with the cell's text.
    KLVTextViewViewModel();

    std::optional<std::string> text;
    std::optional<std::string> placeholder;
    std::shared_ptr<KLVTextViewCellStyle> style;
};

class KLVTextInputCell : public KLVFormCell<KLVTextInputViewModel, KLVTextInputCellStyle> {
public:
    KLVTextInputCell();

    const std::shared_ptr<View>& bgContentView() const { return bgContentView_; }
    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<TextField>& textField() const { return textField_; }
    // The view model's text at the last reload: the reference a finished edit is compared with.
    const std::optional<std::string>& cachedText() const { return cachedText_; }
    bool isFirstResponder() const { return textField_->isFirstResponder(); }

    // forcedCellHeight when set, else the field's fitting height and the vertical content insets.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVTextInputCell"; }

    // What the field's delegate forwards.
    void textFieldDidBeginEditing();
    bool shouldChangeCharacters();
    bool textFieldShouldReturn();
    void textFieldDidEndEditing();

protected:
    void reload() override;

private:
    struct FieldDelegate;
    double fieldHeight(double width) const;

    std::shared_ptr<View> bgContentView_;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<ImageView> iconImageView_;
    std::shared_ptr<TextField> textField_;
    std::shared_ptr<FieldDelegate> delegate_;
    std::optional<std::string> cachedText_;
    std::string lastIdentifier_;
};

class KLVTextViewCell : public KLVFormCell<KLVTextViewViewModel, KLVTextViewCellStyle> {
public:
    KLVTextViewCell();

    const std::shared_ptr<TextView>& textView() const { return textView_; }
    bool isFirstResponder() const { return textView_->isFirstResponder(); }

    // maxHeight and the vertical content insets.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVTextViewCell"; }

    // Whether replacing `range` (UTF-16 units) of the current text by `replacement` stays within
    // the style's limit.
    bool shouldChangeTextInRange(TextRange range, const std::string& replacement) const;
    void textViewDidChange();
    // Background, insets, font and colour for the current state.
    void updateLook();

protected:
    void reload() override;

private:
    struct ViewDelegate;

    std::shared_ptr<TextView> textView_;
    std::shared_ptr<ViewDelegate> delegate_;
};

}  // namespace kelvra

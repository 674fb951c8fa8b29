/*
 * Builds the nickname form and passes its completion and cancel events on to the blocks stored in
 * the prompt.
 */
#include "app/chat/room/views/chat_nickname_input_view.h"

namespace kelvra {

std::shared_ptr<View> ChatNicknameInputView::makeContentView() {
    auto form = std::make_shared<YQPromptView>(Rect());
    form->setTitle("Nickname");
    form->setHeader("You should enter you nickname. This name will be visible for chat participants.");
    form->setPlaceholder("Your nickname");
    // The prompt owns the form, so the form's blocks hold the prompt weakly.
    std::weak_ptr<View> weakSelf = weak_from_this();
    // The stored block is read when the form completes, not now, so it may be set or replaced
    // after the form is built.
    form->setCompletionBlock([weakSelf](const std::string& text) {
        auto self = std::static_pointer_cast<ChatNicknameInputView>(weakSelf.lock());
        if (self && self->completionBlock_) self->completionBlock_(text);
    });
    form->setCancelBlock([weakSelf] {
        auto self = std::static_pointer_cast<ChatNicknameInputView>(weakSelf.lock());
        if (self && self->cancelBlock_) self->cancelBlock_();
    });
    return form;
}

std::shared_ptr<YQPromptView> ChatNicknameInputView::promptView() {
    // The cast is unchecked and relies on makeContentView building a YQPromptView.
    return std::static_pointer_cast<YQPromptView>(contentView());
}

}  // namespace kelvra

#pragma once
// The modal prompt that asks the device user for a chat nickname: the one-line form (YQPromptView)
// titled "Nickname". It only collects the text; trimming and checking it is the room screen's work.
// Main thread only.
//
// Make it with `YQModalPromptView::createWithWindow<ChatNicknameInputView>(window)`.

#include <functional>
#include <memory>
#include <string>

#include "app/ui_foundation/prompts/yq_modal_prompt_view.h"
#include "app/ui_foundation/prompts/yq_prompt_view.h"

namespace kelvra {

class ChatNicknameInputView : public YQModalPromptView {
public:
    using CompletionBlock = std::function<void(const std::string& text)>;
    using CancelBlock = std::function<void()>;

    using YQModalPromptView::YQModalPromptView;

    // Called with the entered text when the form completes.
    void setCompletionBlock(CompletionBlock block) { completionBlock_ = std::move(block); }
    // Called when the form is cancelled.
    void setCancelBlock(CancelBlock block) { cancelBlock_ = std::move(block); }

    // The form (the content view).
    std::shared_ptr<YQPromptView> promptView();

    std::string debugName() const override { return "ChatNicknameInputView"; }

protected:
    std::shared_ptr<View> makeContentView() override;

private:
    CompletionBlock completionBlock_;
    CancelBlock cancelBlock_;
};

}  // namespace kelvra

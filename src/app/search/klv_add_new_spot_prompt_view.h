#pragma once
// The prompt that asks for the name of a new spot at the map's pinned point: a modal prompt whose
// content is the one-line name form (YQPromptView) with the add-new-spot title, header and
// placeholder. It only collects the name; the map sends it to the backend. Main thread only.
//
// Make it with `YQModalPromptView::createWithWindow<KLVAddNewSpotPromptView>(window)`.

#include <memory>

#include "app/ui_foundation/prompts/yq_modal_prompt_view.h"
#include "app/ui_foundation/prompts/yq_prompt_view.h"

namespace kelvra {

class KLVAddNewSpotPromptView : public YQModalPromptView {
public:
    using YQModalPromptView::YQModalPromptView;

    // The name form (the content view).
    std::shared_ptr<YQPromptView> promptView();

    // Handed to the form, which runs them; the prompt keeps no copy.
    void setCompletionBlock(YQPromptView::CompletionBlock block);
    void setCancelBlock(YQPromptView::CancelBlock block);

    std::string debugName() const override { return "KLVAddNewSpotPromptView"; }

protected:
    std::shared_ptr<View> makeContentView() override;
};

}  // namespace kelvra

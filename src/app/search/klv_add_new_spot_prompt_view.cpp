/*
 * Fills a modal prompt with a name form labelled from localized strings and passes the caller's
 * blocks straight on to that form.
 */
#include "app/search/klv_add_new_spot_prompt_view.h"

#include "app/categories/localized_string.h"

namespace kelvra {

std::shared_ptr<View> KLVAddNewSpotPromptView::makeContentView() {
    auto form = std::make_shared<YQPromptView>(Rect());
    form->setTitle(YQLocalizedString::stringForKey("add_new_spot_title"));
    form->setHeader(YQLocalizedString::stringForKey("add_new_spot_header"));
    form->setPlaceholder(YQLocalizedString::stringForKey("add_new_spot_name"));
    return form;
}

std::shared_ptr<YQPromptView> KLVAddNewSpotPromptView::promptView() {
    // The unchecked cast relies on the content view being the one `makeContentView` made, so an
    // override must also return a YQPromptView.
    return std::static_pointer_cast<YQPromptView>(contentView());
}

void KLVAddNewSpotPromptView::setCompletionBlock(YQPromptView::CompletionBlock block) {
    promptView()->setCompletionBlock(std::move(block));
}

void KLVAddNewSpotPromptView::setCancelBlock(YQPromptView::CancelBlock block) {
    promptView()->setCancelBlock(std::move(block));
}

}  // namespace kelvra

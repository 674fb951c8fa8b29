/*
 * Gives the tutorial's step screens a common load sequence and the steps a few shared helpers.
 * Loading sets the list options, runs the base set-up, then the background, then the layout, and
 * calls `p_didLoad` last, so rows supplied from that hook meet a finished screen. A finished step
 * reports to the container through its weakly held delegate.
 */
#include "app/onboarding/tutorial/klv_tutorial_step_screen.h"

#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/styles/button_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {

void KLVTutorialStepViewController::viewDidLoad() {
    setAllowCollectionViewUnderNavBar(true);
    setUseDefaultTheme(true);
    KLVBaseFormViewController::viewDidLoad();
    p_setupBackground();
    auto layout = std::make_shared<KLVFullscreenCollectionViewLayout>();
    // `shared_from_this` needs a screen already owned by a shared_ptr, as one made with
    // make_shared is; the cast then crosses over to the delegate interface.
    layout->setLayoutDelegate(std::dynamic_pointer_cast<KLVFullscreenCollectionViewLayoutDelegate>(shared_from_this()));
    collectionView()->setCollectionViewLayout(layout);
    p_didLoad();
}

void KLVTutorialStepViewController::p_setupBackground() {
    if (bgGradientLayer()) bgGradientLayer()->setBgType(2);
}

bool KLVTutorialStepViewController::isFreeSpaceForIndexPath(CollectionView&, CollectionViewLayout&,
                                                            const IndexPath& indexPath) {
    // Section 1, item 0 gives true; section 0, item 0 and section 1, item 1 give false.
    return indexPath.section == 1 && indexPath.item == 0;
}

std::shared_ptr<KLVButtonViewModel> KLVTutorialButton(const std::string& identifier, const std::string& titleKey,
                                                      std::shared_ptr<KLVButtonCellStyle> style) {
    auto button = std::make_shared<KLVButtonViewModel>();
    button->setIdentifier(identifier);
    button->title = text::uppercase(localizedString(titleKey));
    button->style = std::move(style);
    return button;
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVTutorialHeader(const std::string& identifier, const std::string& titleKey,
                                                            const std::string& detailsKey,
                                                            std::shared_ptr<KLVDetailedLabelCellStyle> style) {
    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    header->setIdentifier(identifier);
    header->title = localizedString(titleKey);
    header->details = localizedString(detailsKey);
    header->style = std::move(style);
    return header;
}

void KLVTutorialStepGoNext(const KLVTutorialStepInput& step) {
    // Does nothing once the delegate is gone; passing the step itself lets the container tell
    // which page finished.
    if (auto delegate = step.stepDelegate.lock()) delegate->stepNavigateToNext(step);
}

}  // namespace kelvra

#pragma once
// The list screen that every tutorial step shows: the list may run under the navigation bar, keeps
// the default colour theme, and fills the screen on the full-screen layout, where the second row
// (section 1, row 0) takes all free height. Subclasses finish the background in
// `p_setupBackground` and hand the ready event to their presenter in `p_didLoad`.
//
// Presenters of the steps also share the small helpers below. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/form/cells/attributes/klv_collection_view_layouts.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/onboarding/tutorial/klv_tutorial_step.h"

namespace kelvra {

class KLVButtonCellStyle;
class KLVButtonViewModel;
class KLVDetailedLabelCellStyle;
class KLVDetailedLabelViewModel;

class KLVTutorialStepViewController : public KLVBaseFormViewController,
                                      public KLVFullscreenCollectionViewLayoutDelegate,
                                      public KLVTutorialStepScreen {
public:
    void viewDidLoad() override;
    bool isFreeSpaceForIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                 const IndexPath& indexPath) override;

protected:
    // After the base set-up: the default paints the background gradient in the side-menu colours.
    virtual void p_setupBackground();
    // Last step of viewDidLoad.
    virtual void p_didLoad() = 0;
};

// A button row: the localised, upper-cased title and its own style record.
std::shared_ptr<KLVButtonViewModel> KLVTutorialButton(const std::string& identifier, const std::string& titleKey,
                                                      std::shared_ptr<KLVButtonCellStyle> style);
// The header row: localised title and details.
std::shared_ptr<KLVDetailedLabelViewModel> KLVTutorialHeader(const std::string& identifier, const std::string& titleKey,
                                                            const std::string& detailsKey,
                                                            std::shared_ptr<KLVDetailedLabelCellStyle> style);
// Tells the step's delegate (when there is one) that `step` is done.
void KLVTutorialStepGoNext(const KLVTutorialStepInput& step);

}  // namespace kelvra

/*
 * Creates the objects of the profile screen, links them and starts them for one user id. The view
 * owns the presenter through moduleInput, and the presenter owns the interactor and the routers.
 * The presenter's view and the interactor's output point back weakly, which keeps the group from
 * holding itself alive.
 */
#include "app/accounts/profile/klv_user_profile_assembly.h"

#include "app/accounts/profile/klv_user_profile_interactor.h"
#include "app/accounts/profile/klv_user_profile_presenter.h"
#include "app/accounts/profile/klv_user_profile_router.h"
#include "app/core/yq_session.h"
#include "app/ui_foundation/popups/popup_router.h"

namespace kelvra {

std::shared_ptr<KLVUserProfileViewController> KLVUserProfileAssembly::viewUserProfileForUserID(const std::string& userID) {
    auto view = std::make_shared<KLVUserProfileViewController>();
    assembleUserProfile(view, userID);
    return view;
}

void KLVUserProfileAssembly::assembleUserProfile(const std::shared_ptr<KLVUserProfileViewController>& view,
                                                 const std::string& userID) {
    assembleUserProfile(view, userID, YQSession::session()->authManager());
}

void KLVUserProfileAssembly::assembleUserProfile(const std::shared_ptr<KLVUserProfileViewController>& view,
                                                 const std::string& userID,
                                                 std::shared_ptr<KLVAuthenticationManager> authManager) {
    auto interactor = std::make_shared<KLVUserProfileInteractor>();
    auto router = std::make_shared<KLVUserProfileRouter>();
    router->transitionHandler = view;

    auto popupRouter = std::make_shared<KLVPopupRouter>();
    popupRouter->setViewController(view);

    auto presenter = std::make_shared<KLVUserProfilePresenter>();
    presenter->view = std::static_pointer_cast<KLVUserProfileViewInput>(view);
    presenter->interactor = interactor;
    presenter->router = router;
    presenter->popupRouter = popupRouter;

    auto imagePickerRouter = std::make_shared<KLVImagePickerRouter>();
    imagePickerRouter->viewController = view;
    imagePickerRouter->output = presenter;
    presenter->imagePickerRouter = imagePickerRouter;

    interactor->output = presenter;
    interactor->authManager = std::move(authManager);

    view->output = presenter;
    view->moduleInput = presenter;
    // Has to stay last: the interactor compares the id with the signed-in user of authManager and
    // at once reports through output whether the profile is public. Before those two are set, the
    // own profile would be taken for another user's and the report would be lost.
    view->moduleInput->configureForUserID(userID);
}

}  // namespace kelvra

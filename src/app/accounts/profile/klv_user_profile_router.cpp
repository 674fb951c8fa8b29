/*
 * Moves the user between the profile and its neighbouring screens. Screens are pushed onto the
 * navigation stack of the transition handler, a weak reference that is locked on each call, so a
 * request arriving after that screen is gone shows nothing. The phone call goes through the
 * application instead and needs no handler. Leaving either pops or dismisses, depending on how
 * deep the stack is.
 */
#include "app/accounts/profile/klv_user_profile_router.h"

#include "app/accounts/profile/klv_user_profile_assembly.h"
#include "app/accounts/screens/klv_business_info_view.h"
#include "app/core/yq_session.h"
#include "app/offers/klv_select_location_view_controller.h"
#include "app/styles/popup_style.h"
#include "app/ui_foundation/popups/popup_screen.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/percent_encoding.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

void KLVUserProfileRouter::p_push(std::shared_ptr<ViewController> screen) {
    auto handler = transitionHandler.lock();
    auto* navigation = handler ? handler->navigationController() : nullptr;
    if (navigation && screen) navigation->pushViewController(std::move(screen), true);
}

void KLVUserProfileRouter::presentBusinessInfo() {
    auto handler = transitionHandler.lock();
    if (!handler) return;
    PopUpViewController::showPopupWithTitle(localizedString("title_what_is_business_profile"),
                                            std::make_shared<KLVBusinessInfoView>(), handler, false,
                                            PopUpViewControllerStyle::darkBlueStyle(), nullptr);
}

void KLVUserProfileRouter::presentProfilePreview() {
    const auto userID = YQSession::session()->userID();
    auto preview = KLVUserProfileAssembly::viewUserProfileForUserID(userID.value_or(""));
    // Switched to preview before the push, because the screen asks its output for isPublic while
    // its view loads.
    if (preview->moduleInput) preview->moduleInput->configureForPreview();
    p_push(preview);
}

std::shared_ptr<KLVSelectLocationValue> KLVUserProfileRouter::selectLocationValueForCoordinate(
    KLVBusinessCoordinate coordinate) {
    const KLVCoordinate2D center{coordinate.latitude, coordinate.longitude};
    // Either part at exactly 0 counts as no position: 48.1, 11.6 opens at zoom 14, while 0, 0
    // opens at zoom 3.
    const bool hasPosition = coordinate.latitude != 0 && coordinate.longitude != 0;
    auto value = std::make_shared<KLVSelectLocationValue>(center, hasPosition ? kPickerZoomWithPosition
                                                                              : kPickerZoomWithoutPosition);
    value->setSelectedCoordinate(center);
    return value;
}

void KLVUserProfileRouter::presentSelectLocationWithSelectionHadler(
    std::shared_ptr<KLVSelectLocationViewControllerDelegate> delegate, KLVBusinessCoordinate inputCoordinate) {
    auto picker = std::make_shared<KLVSelectLocationViewController>(selectLocationValueForCoordinate(inputCoordinate));
    picker->setDelegate(std::move(delegate));
    p_push(picker);
}

// The encoding keeps the address well formed when the number holds characters a URL may not
// contain, such as spaces.
std::string KLVUserProfileRouter::phoneURL(const std::string& phone) { return "tel://" + percentEncoded(phone); }

void KLVUserProfileRouter::callPhoneNumber(const std::string& phone) {
    Application::shared().openExternalURL(phoneURL(phone));
}

void KLVUserProfileRouter::dismiss() {
    auto handler = transitionHandler.lock();
    if (!handler) return;
    auto* navigation = handler->navigationController();
    // With two or more screens on the stack there is one to go back to, so the top one is popped.
    // A lone screen, or one without a navigation controller, is dismissed as a presented screen.
    if (navigation && navigation->viewControllers().size() > 1) {
        navigation->popViewControllerAnimated(true);
    } else {
        handler->dismissViewControllerAnimated(true);
    }
}

}  // namespace kelvra

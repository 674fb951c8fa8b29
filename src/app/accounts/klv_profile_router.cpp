/*
 * Presents the registration screen and pushes the own profile through callables installed from
 * outside. One sign-in runs from showRegistrationFromVC, which stores the follow-up, through a
 * dismisser set by the presented stack, to didSignIn, which uses up both.
 */
#include "app/accounts/klv_profile_router.h"

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_user.h"
#include "app/analytics/klv_both_loggers.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

void KLVProfileRouter::setRegistrationDismisser(std::function<void()> dismiss) {
    if (!dismiss) {
        // Wrapping an empty function would give a non-empty dismisser, and isShowingRegistration
        // would then report true.
        dismissRegistration_ = {};
        return;
    }
    dismissRegistration_ = [dismiss = std::move(dismiss)](std::function<void()> closed) {
        dismiss();
        if (closed) closed();
    };
}

void KLVProfileRouter::showRegistrationFromVC(ViewController* from, std::function<void()> afterSignIn) {
    // A new registration screen: the profile screen pushed after an earlier one is let go.
    if (dismissRegistration_) profileVC_.reset();
    // Overwrites even with an empty block, so a follow-up left from an abandoned presentation
    // cannot run after this one.
    successBlock_ = std::move(afterSignIn);
    if (!from) from = navigationController_.lock().get();
    if (registrationPresenter_) registrationPresenter_(from);
}

void KLVProfileRouter::didSignIn() {
    // Emptied before the call, so isShowingRegistration is already false while the stack closes.
    auto dismiss = std::exchange(dismissRegistration_, {});
    // The follow-up belongs to this presentation: taken now, run once the stack has closed.
    auto after = std::exchange(successBlock_, {});
    if (dismiss) {
        dismiss(std::move(after));
    } else if (after) {
        after();
    }
    p_logEvent(kSignInEvent);
}

std::optional<std::string> KLVProfileRouter::p_userID() const {
    // An installed provider decides alone: its empty answer does not fall back to the record.
    if (userIDProvider_) return userIDProvider_();
    auto user = authenticationManager_ ? authenticationManager_->user() : nullptr;
    if (!user || user->userID.empty()) return std::nullopt;
    return user->userID;
}

void KLVProfileRouter::showProfile() {
    auto navigation = navigationController_.lock();
    if (!profileScreenMaker_ || !navigation) return;
    auto profile = profileScreenMaker_(p_userID().value_or(""));
    // Keeps a weak reference, taken before the pointer is moved into the stack.
    profileVC_ = profile;
    if (profile) navigation->pushViewController(std::move(profile), false);
}

void KLVProfileRouter::p_logEvent(const std::string& event) const {
    if (logEvent_) {
        logEvent_(event);
    } else {
        KLVLogEventOnBothLoggers(event);
    }
}

}  // namespace kelvra

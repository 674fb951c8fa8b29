#pragma once
// Builds the profile module for a user id: the signed-in user's own profile (the editor) or
// another user's public profile, which starts loading at once. The screen is returned not yet
// shown; push it, or present it as the root of a new navigation controller. Main thread only.

#include <memory>
#include <string>

#include "app/accounts/profile/klv_user_profile_view_controller.h"

namespace kelvra {

class KLVAuthenticationManager;

class KLVUserProfileAssembly {
public:
    static std::shared_ptr<KLVUserProfileViewController> viewUserProfileForUserID(const std::string& userID);
    // Wires the module around a screen made by the caller (a subclass in tests) and configures it,
    // with the session's authentication manager.
    static void assembleUserProfile(const std::shared_ptr<KLVUserProfileViewController>& view, const std::string& userID);
    // The same with the given authentication manager (none: nothing is loaded or saved).
    static void assembleUserProfile(const std::shared_ptr<KLVUserProfileViewController>& view, const std::string& userID,
                                    std::shared_ptr<KLVAuthenticationManager> authManager);
};

}  // namespace kelvra

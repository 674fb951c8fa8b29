#pragma once
// The profile module's interfaces: the module input its openers call, the screen and its output,
// the interactor and its output, and the module's router. One module shows every profile: the
// signed-in user's own (an editor), another user's (public, read-only) and the preview of the own
// profile as others see it. Main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/accounts/klv_business_info.h"
#include "app/accounts/klv_user.h"
#include "app/form/klv_base_form_view_controller.h"
#include "platform/foundation/error.h"

namespace kelvra {

class Image;
class KLVSelectLocationViewControllerDelegate;
class ViewController;

class KLVUserProfileModuleInput {
public:
    virtual ~KLVUserProfileModuleInput() = default;
    // Own profile when the id is the signed-in user's, else that user's public profile.
    virtual void configureForUserID(const std::string& userID) = 0;
    // The own profile as other users see it.
    virtual void configureForPreview() = 0;
};

class KLVUserProfileViewInput {
public:
    virtual ~KLVUserProfileViewInput() = default;
    // The list screen's own input (rows, actions).
    virtual KLVBaseFormViewInput& form() = 0;
    virtual void setTitleText(const std::string& title) = 0;
    virtual double profileImageHeight() const = 0;
    virtual void setProfileImageHeight(double height) = 0;
    virtual bool needGradient() const = 0;
    virtual void setNeedGradient(bool need) = 0;
    // The screen as parent of the widgets and presenter of the social-network log-in.
    virtual ViewController* viewController() = 0;
};

class KLVUserProfileViewOutput {
public:
    virtual ~KLVUserProfileViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    virtual void didPressOnPhotoButton() = 0;
    virtual void prepareForDismiss() = 0;
    virtual bool isPublic() const = 0;
    virtual bool isBusiness() const = 0;
};

class KLVUserProfileRouterInput {
public:
    virtual ~KLVUserProfileRouterInput() = default;
    virtual void presentBusinessInfo() = 0;
    virtual void presentProfilePreview() = 0;
    virtual void presentSelectLocationWithSelectionHadler(std::shared_ptr<KLVSelectLocationViewControllerDelegate> delegate,
                                                          KLVBusinessCoordinate inputCoordinate) = 0;
    virtual void callPhoneNumber(const std::string& phone) = 0;
    virtual void dismiss() = 0;
};

class KLVUserProfileInteractorOutput {
public:
    virtual ~KLVUserProfileInteractorOutput() = default;
    virtual void didFinishUpdatingUserData(const std::shared_ptr<KLVUser>& user) = 0;
    virtual void didFailLoadingDataWithError(const Error& error) = 0;
    virtual void didChangeBusinessStatusTo(bool isBusiness) = 0;
    virtual void setIsPublic(bool isPublic) = 0;
    virtual void setNeedMapForceReload(bool need) = 0;
    // The screen that presents the social-network log-in (none once it is gone).
    virtual ViewController* presentingViewController() = 0;
};

class KLVUserProfileInteractorInput {
public:
    virtual ~KLVUserProfileInteractorInput() = default;
    virtual void configureForUserID(const std::string& userID) = 0;
    virtual void logOut() = 0;
    virtual void connectToFacebook() = 0;
    virtual void uploadNewProfileImage(const Image& image) = 0;
    virtual void deleteProfileImage() = 0;
    virtual void setSportIDs(const std::set<std::int64_t>& sportIDs) = 0;
    virtual void setSupplyIDs(const std::set<std::int64_t>& supplyIDs) = 0;
    virtual void setUserName(const std::string& name) = 0;
    virtual void setShowMyFavorites(bool show) = 0;
    virtual void setShowMyReports(bool show) = 0;
    virtual void saveUserData() = 0;
    virtual void changeBusinessStatus() = 0;
    virtual void setBusinessDetails(const std::string& details) = 0;
    virtual void setBusinessPhone(const std::string& phone) = 0;
    virtual KLVBusinessCoordinate businessCoordinate() const = 0;
    virtual void setBusinessCoordinate(KLVBusinessCoordinate coordinate) = 0;
    virtual void setBusinessSocial(const std::shared_ptr<KLVContactRef>& social) = 0;
    virtual std::shared_ptr<KLVUser> user() const = 0;
    virtual bool userProfileImageExists() const = 0;
};

}  // namespace kelvra

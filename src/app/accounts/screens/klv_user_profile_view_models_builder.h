#pragma once
// The rows of the user profile screen. Every builder works in one of two modes per call:
// editable (the signed-in user's own profile) or public (as other users see it). The common
// builder makes the rows both kinds of profile share; the regular and the business builder make
// the whole list of their kind. Every call makes new view models and new style records.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/accounts/klv_user.h"
#include "app/accounts/klv_user_sport.h"
#include "app/form/klv_base_view_model.h"

namespace kelvra {

class KLVActivitiesViewModel;
class KLVButtonViewModel;
class KLVButtonPairViewModel;
class KLVCheckboxViewModel;
class KLVDetailedLabelViewModel;
class KLVAttributesCollectionViewModel;
struct KLVImagesViewModel;
struct KLVLineViewModel;
struct KLVLinkViewModel;
struct KLVMapPinsViewModel;
struct KLVTextInputViewModel;
struct KLVTextViewViewModel;

// Row identifiers: the presenter binds its handlers to the rows by them.
namespace KLVUserProfileRowID {
inline constexpr const char* kProfileImage = "KLVUserProfileProfileImageViewModelID";
inline constexpr const char* kNameInput = "KLVUserProfileNameInputViewModelID";
inline constexpr const char* kEmail = "KLVUserProfileEmailViewModelID";
inline constexpr const char* kShowFavoritesCheckbox = "KLVUserProfileShowFavoritesCheckboxViewModelID";
// No row carries it: the profile offers no show-reports checkbox.
inline constexpr const char* kShowReportsCheckbox = "KLVUserProfileShowReportsCheckboxViewModelID";
inline constexpr const char* kFacebookConnectButton = "KLVUserProfileFacebookConnectButtonViewModelID";
inline constexpr const char* kBusinessStatusChangeButton = "KLVUserProfileBusinessStatusChangeButtonViewModelID";
inline constexpr const char* kBusinessInfoButton = "KLVUserProfileBusinessInfoButtonViewModelID";
inline constexpr const char* kActivities = "KLVUserProfileActivitiesViewModelID";
inline constexpr const char* kPreviewButton = "KLVUserProfilePreviewButtonViewModelID";
inline constexpr const char* kLogOutButton = "KLVUserProfileLogOutButtonViewModelID";
// Business rows.
inline constexpr const char* kBusinessDescriptionInput = "KLVUserProfileBusinessDescriptionInputViewModelID";
inline constexpr const char* kBusinessSupplies = "KLVUserProfileBusinessSuppliesViewModelID";
inline constexpr const char* kBusinessSports = "KLVUserProfileBusinessSportsViewModelID";
inline constexpr const char* kContactsPhoneInput = "KLVUserProfileContactsPhoneInputViewModelID";
inline constexpr const char* kContactsFacebookInput = "KLVUserProfileContactsFacebookInputViewModelID";
inline constexpr const char* kContactsTwitterInput = "KLVUserProfileContactsTwitterInputViewModelID";
inline constexpr const char* kContactsInstagramInput = "KLVUserProfileContactsInstagramInputViewModelID";
inline constexpr const char* kMapEdit = "KLVUserProfileMapEditViewModelID";
inline constexpr const char* kContacts = "KLVUserProfileContactsViewModelID";
inline constexpr const char* kContactsPhoneLink = "KLVUserProfileContactsPhoneLinkViewModelID";
inline constexpr const char* kContactsFacebookLink = "KLVUserProfileContactsFacebookLinkViewModelID";
inline constexpr const char* kContactsTwitterLink = "KLVUserProfileContactsTwitterLinkViewModelID";
inline constexpr const char* kContactsInstagramLink = "KLVUserProfileContactsInstagramLinkViewModelID";
inline constexpr const char* kBusinessAddressLink = "KLVUserProfileBusinessAddressLinkViewModelID";
}  // namespace KLVUserProfileRowID

using KLVViewModelList = std::vector<KLVBaseViewModelPtr>;
// The available sports, in the profile manager's order.
using KLVAvailableSportsProvider = std::function<KLVUserSportList()>;

class KLVUserProfileViewModelsBuilderProtocol {
public:
    virtual ~KLVUserProfileViewModelsBuilderProtocol() = default;
    // An immutable list in list order.
    virtual KLVViewModelArray viewModelsForUser(const std::shared_ptr<KLVUser>& user, bool isPublic) = 0;
    virtual KLVBaseViewModelPtr messageViewModelWithText(const std::string& text) = 0;
    // One loading row.
    virtual KLVViewModelArray throbberViewModel() = 0;
};

class KLVUserProfileCommonViewModelsBuilder {
public:
    std::shared_ptr<KLVUser> user;
    // Chooses the title style only.
    bool isPublic = false;
    // None: the session's profile manager's list (empty without one).
    KLVAvailableSportsProvider availableSportsProvider;

    std::shared_ptr<KLVImagesViewModel> profileImageViewModel() const;
    // None for no or an empty e-mail.
    std::shared_ptr<KLVDetailedLabelViewModel> emailViewModelForEmail(const std::optional<std::string>& email) const;
    std::vector<std::shared_ptr<KLVCheckboxViewModel>> checkboxViewModels() const;
    // None for a user linked to Facebook.
    std::shared_ptr<KLVDetailedLabelViewModel> facebookConnectButtonViewModel() const;
    std::shared_ptr<KLVLineViewModel> separatorViewModel() const;
    std::shared_ptr<KLVDetailedLabelViewModel> titleLabelWithText(const std::string& text) const;
    std::shared_ptr<KLVDetailedLabelViewModel> previewButtonViewModel() const;
    std::shared_ptr<KLVButtonViewModel> logoutButtonViewModel() const;
    std::shared_ptr<KLVDetailedLabelViewModel> messageViewModelWithText(const std::string& text) const;
    KLVViewModelList throbberViewModel() const;

    KLVUserSportList availableSports() const;
    // The sports of the available list whose ids are in `ids`, in the list's order.
    KLVUserSportList knownSports(const std::vector<std::int64_t>& ids) const;
};

// What the regular and the business builder share: the common builder they own, the user of the
// last call, and the list frame (the profile image, then the rows of the mode).
class KLVUserProfileViewModelsBuilderBase : public KLVUserProfileViewModelsBuilderProtocol {
public:
    KLVUserProfileViewModelsBuilderBase();

    // Sets `user` here and on the common builder, and the common builder's mode.
    KLVViewModelArray viewModelsForUser(const std::shared_ptr<KLVUser>& user, bool isPublic) final;
    KLVBaseViewModelPtr messageViewModelWithText(const std::string& text) final;
    KLVViewModelArray throbberViewModel() final;

    std::shared_ptr<KLVUserProfileCommonViewModelsBuilder> cmnBuilder;
    std::shared_ptr<KLVUser> user;

protected:
    // The rows after the profile image.
    virtual KLVViewModelList p_viewModelsForEditable() const = 0;
    virtual KLVViewModelList p_viewModelsForPublic() const = 0;
};

class KLVUserProfileRegularViewModelsBuilder : public KLVUserProfileViewModelsBuilderBase {
protected:
    KLVViewModelList p_viewModelsForEditable() const override;
    KLVViewModelList p_viewModelsForPublic() const override;

private:
    std::shared_ptr<KLVTextInputViewModel> p_nameInputViewModel() const;
    std::shared_ptr<KLVButtonPairViewModel> p_makeBusinessButtonViewModel() const;
    KLVViewModelList p_editableActivitiesViewModels() const;
    std::shared_ptr<KLVActivitiesViewModel> p_activitiesViewModels() const;
};

class KLVUserProfileBusinessViewModelsBuilder : public KLVUserProfileViewModelsBuilderBase {
protected:
    KLVViewModelList p_viewModelsForEditable() const override;
    KLVViewModelList p_viewModelsForPublic() const override;

private:
    // The user's business part (an empty one when the record has none).
    const KLVBusinessInfo& business() const;
    // Both latitude and longitude are not zero.
    bool hasLocation() const;

    std::shared_ptr<KLVTextInputViewModel> p_nameInputViewModel() const;
    std::shared_ptr<KLVTextViewViewModel> p_descriptionInputViewModel() const;
    std::shared_ptr<KLVDetailedLabelViewModel> p_descriptionViewModel() const;
    KLVViewModelList p_editableActivitiesViewModel() const;
    KLVViewModelList p_activitiesViewModels() const;
    KLVViewModelList p_editableContactsViewModels() const;
    std::shared_ptr<KLVAttributesCollectionViewModel> p_contactsViewModels() const;
    std::shared_ptr<KLVMapPinsViewModel> p_editableMapViewModel() const;
    std::shared_ptr<KLVMapPinsViewModel> p_mapViewModel() const;
    std::shared_ptr<KLVLinkViewModel> p_addressViewModel() const;
    std::shared_ptr<KLVButtonViewModel> p_removeBusinessButtonViewModel() const;
};

}  // namespace kelvra

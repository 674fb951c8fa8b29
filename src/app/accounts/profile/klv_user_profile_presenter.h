#pragma once
// The profile module's presenter: chooses the rows (the regular or the business builder), binds
// every row to its effect after each rebuild, and turns the user's actions into calls of the
// interactor and the routers. A public profile also hosts the owner's favourite-spots widget.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/accounts/profile/klv_user_profile_protocols.h"
#include "app/offers/klv_select_location_view_controller.h"
#include "app/ui_foundation/screens/klv_routers.h"
#include "app/widgets/klv_main_widget.h"

namespace kelvra {

class KLVPopupRouterInput;
class KLVUserProfileViewModelsBuilderProtocol;

class KLVUserProfilePresenter final : public KLVUserProfileModuleInput,
                                      public KLVUserProfileViewOutput,
                                      public KLVUserProfileInteractorOutput,
                                      public KLVImagePickerRouterOutput,
                                      public KLVMainWidgetOutput,
                                      public std::enable_shared_from_this<KLVUserProfilePresenter> {
public:
    // The web domains the social entries are completed with: 1 Facebook, 2 Twitter, 3 Instagram.
    struct SocialDomains {
        std::string facebook;
        std::string twitter;
        std::string instagram;
    };

    KLVUserProfilePresenter();
    ~KLVUserProfilePresenter() override;

    std::weak_ptr<KLVUserProfileViewInput> view;
    std::shared_ptr<KLVUserProfileInteractorInput> interactor;
    std::shared_ptr<KLVUserProfileRouterInput> router;
    std::shared_ptr<KLVImagePickerRouterInput> imagePickerRouter;
    std::shared_ptr<KLVPopupRouterInput> popupRouter;
    // Analytics events; empty: both event loggers.
    std::function<void(const std::string& event)> logEvent;
    // The favourite-spots widget of a public profile for its user id; empty: the widget module.
    std::function<std::shared_ptr<KLVMainWidgetInput>(ViewController* parent, const std::string& userID)> favoritesWidgetMaker;
    // Empty members: the services configuration's "facebookDomain", "twitterDomain", "instagramDomain".
    SocialDomains socialDomains;

    // --- KLVUserProfileModuleInput.
    void configureForUserID(const std::string& userID) override;
    void configureForPreview() override;

    // --- KLVUserProfileViewOutput.
    void didTriggerViewReadyEvent() override;
    void didPressOnPhotoButton() override;
    void prepareForDismiss() override;
    bool isPublic() const override { return isPublic_; }
    bool isBusiness() const override;

    // --- KLVUserProfileInteractorOutput.
    void didFinishUpdatingUserData(const std::shared_ptr<KLVUser>& user) override;
    void didFailLoadingDataWithError(const Error& error) override;
    void didChangeBusinessStatusTo(bool isBusiness) override;
    void setIsPublic(bool isPublic) override { isPublic_ = isPublic; }
    void setNeedMapForceReload(bool need) override { needMapForceReload_ = need; }
    ViewController* presentingViewController() override;

    // --- Other inputs.
    void didPressOnDeleteButton() override;
    void selectLocationControllerDidSelectCoordinate(KLVCoordinate2D coordinate);
    void widgetDidReloadViewModels(KLVMainWidgetInput& widget) override;
    void widgetAddChildViewController(const std::shared_ptr<ViewController>&) override {}
    void widgetPresentingMap() override {}

    bool needMapForceReload() const { return needMapForceReload_; }
    bool isLogouting() const { return isLogouting_; }
    const std::shared_ptr<KLVUserProfileViewModelsBuilderProtocol>& vmBuilder() const { return vmBuilder_; }
    const std::vector<std::shared_ptr<KLVMainWidgetInput>>& widgets() const { return widgets_; }

    // The text of a social field made an address (type 1 to 3): used unchanged when it matches the
    // address pattern, else completed with the service's domain; none when it cannot be made one.
    // An empty text gives an empty address.
    std::optional<std::string> p_socialURLForText(std::uint64_t type, const std::string& text) const;
    // The whole text matches "http(s)?://([\w-]+\.)+[\w-]+(/[\w- ./?%&amp;=]*)?".
    static bool p_validateUrl(const std::string& text);
    // The title of a public profile: the business name or chat name, then full name, then anonym.
    static std::string p_displayNameForUser(const KLVUser& user);

private:
    void p_log(const std::string& event) const;
    void p_showThrobber();
    void p_reloadData();
    void p_configureWidgets();
    void p_injectCallbacksForViewModels(KLVUserProfileViewInput& viewInput);
    std::shared_ptr<KLVUserProfileViewModelsBuilderProtocol> p_builder();
    void p_logOut();
    void p_changeBusinessStatus();
    void p_showPreview();
    void p_presentLocationPicker();
    void p_callBusinessPhone();
    void p_copyEmail();
    void p_setShowFavorites(bool show);
    void p_setShowReports(bool show);
    void p_didEnterSocialWithType(std::uint64_t type, const std::string& text);
    void p_didPressContactLinkOnViewModelID(const std::string& identifier);
    std::string p_domainForType(std::uint64_t type) const;

    bool isPublic_ = false;
    bool needMapForceReload_ = false;
    bool isLogouting_ = false;
    std::shared_ptr<KLVUserProfileViewModelsBuilderProtocol> vmBuilder_;
    std::shared_ptr<KLVMainWidgetInput> userFavoriteSpotsWidget_;
    std::vector<std::shared_ptr<KLVMainWidgetInput>> widgets_;
};

}  // namespace kelvra

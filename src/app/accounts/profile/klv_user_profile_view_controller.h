#pragma once
// The profile screen: a list screen whose photo row runs under a transparent navigation bar. A dark
// gradient behind the bar shows once the photo has been downloaded; a theme-coloured bar
// background and (on the own profile) the title fade in as the photo scrolls away. The own profile
// has a photo button on the right; a presented screen that is the first of its stack has a close
// button on the left. A public business profile's title carries the business badge.
// Main thread only.

#include <memory>
#include <string>

#include "app/accounts/profile/klv_user_profile_protocols.h"
#include "app/form/klv_base_form_view_controller.h"
#include "platform/ui/button.h"

namespace kelvra {

class KLVUserProfileViewController : public KLVBaseFormViewController, public KLVUserProfileViewInput {
public:
    static constexpr const char* kBusinessBadgeImage = "cmn_biz_badge";
    // The longest title that still gets the centring spacer in front of the badge.
    static constexpr std::size_t kMaxCenteredTitleLength = 24;

    KLVUserProfileViewController();
    ~KLVUserProfileViewController() override;

    std::shared_ptr<KLVUserProfileViewOutput> output;
    std::shared_ptr<KLVUserProfileModuleInput> moduleInput;

    // --- KLVUserProfileViewInput.
    KLVBaseFormViewInput& form() override { return *this; }
    void setTitleText(const std::string& title) override;
    double profileImageHeight() const override { return profileImageHeight_; }
    void setProfileImageHeight(double height) override { profileImageHeight_ = height; }
    bool needGradient() const override { return needGradient_; }
    void setNeedGradient(bool need) override;
    ViewController* viewController() override { return this; }

    using KLVBaseFormViewController::setViewModels;
    void setViewModels(const KLVViewModelArray& viewModels) override;

    const std::shared_ptr<KLVGradientView>& topGradientView() const { return topGradientView_; }
    const std::shared_ptr<KLVGradientView>& navigationBarBgView() const { return navigationBarBgView_; }
    // The right bar item's button (own profile only) and the close button (when one was added).
    const std::shared_ptr<Button>& photoButton() const { return photoButton_; }
    const std::shared_ptr<Button>& closeButton() const { return closeButton_; }
    // The plain title as last set.
    const std::string& titleText() const { return titleText_; }
    // The attributed title of a business profile (empty otherwise).
    const AttributedString& badgedTitle() const { return badgedTitle_; }

    // The photo's scroll range H: the photo row's height less the bar's bottom edge (plus the
    // bottom safe-area inset).
    double p_fadeRange() const;
    // The badged title for a plain title (a business badge; a spacer in front for short titles).
    static AttributedString p_badgedTitle(const std::string& title, bool isBusiness);

    // --- Screen.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    // The close and back actions.
    void dismissScreen();
    void popScreen();
    std::string debugName() const override { return "KLVUserProfileViewController"; }

private:
    void p_configureNavigationBar();
    void p_setBadges();
    void p_layoutTopGradient();
    void p_animateBarButtonForStateHidden(bool hidden);
    void p_prepareForLeaving();
    double p_navigationBarBottom() const;

    double profileImageHeight_ = 0;
    bool needGradient_ = false;
    std::string titleText_;
    AttributedString badgedTitle_;
    std::shared_ptr<KLVGradientView> topGradientView_;
    std::shared_ptr<KLVGradientView> navigationBarBgView_;
    std::shared_ptr<Button> photoButton_;
    std::shared_ptr<Button> closeButton_;
};

}  // namespace kelvra

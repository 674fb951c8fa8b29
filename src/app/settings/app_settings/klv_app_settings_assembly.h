#pragma once
// The application settings screen, opened from the side menu: rows to the units settings, the
// offline settings and the legal information, the feedback mail and the rating request (from the
// tenth launch on), the light theme switch, and the version line kept at the bottom of the screen
// by a free-space row. Switching the theme rebuilds the list in the new colours.
//
// The module: assembly, view controller (a list screen on the full-screen layout), presenter,
// interactor (the colour theme), router, view-model builder. Main thread only.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/form/cells/attributes/klv_collection_view_layouts.h"
#include "app/form/klv_base_form_view_controller.h"
#include "platform/ui/system_facilities.h"

namespace kelvra {

class KLVDetailedLabelViewModel;
class KLVCheckboxViewModel;
class YQSession;

inline constexpr const char* KLVAppSettingsUnitsViewModelID = "KLVAppSettingsUnitsViewModelID";
inline constexpr const char* KLVAppSettingsOfflineModeViewModelID = "KLVAppSettingsOfflineModeViewModelID";
inline constexpr const char* KLVAppSettingsFeedbackViewModelID = "KLVAppSettingsFeedbackViewModelID";
inline constexpr const char* KLVAppSettingsRateUsViewModelID = "KLVAppSettingsRateUsViewModelID";
inline constexpr const char* KLVAppSettingsLegalInfoViewModelID = "KLVAppSettingsLegalInfoViewModelID";
inline constexpr const char* KLVAppSettingsColorThemeViewModelID = "KLVAppSettingsColorThemeViewModelID";
inline constexpr const char* KLVAppSettingsFreeSpaceViewModelID = "KLVAppSettingsFreeSpaceViewModelID";

// The screen's own input beside the base list-screen input, which `form()` reaches.
class KLVAppSettingsViewInput {
public:
    virtual ~KLVAppSettingsViewInput() = default;
    virtual KLVBaseFormViewInput& form() = 0;
    virtual const std::set<long>& freeSpaceIndexes() const = 0;
    virtual void setFreeSpaceIndexes(std::set<long> indexes) = 0;
};

class KLVAppSettingsViewOutput {
public:
    virtual ~KLVAppSettingsViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};

class KLVAppSettingsInteractorInput {
public:
    virtual ~KLVAppSettingsInteractorInput() = default;
    virtual void setLightThemeTurnedOn(bool on) = 0;
};

class KLVAppSettingsInteractorOutput {
public:
    virtual ~KLVAppSettingsInteractorOutput() = default;
};

class KLVAppSettingsRouterInput {
public:
    virtual ~KLVAppSettingsRouterInput() = default;
    virtual void presentUnitsSettingsScreen() = 0;
    virtual void presentOfflineSettingsScreen() = 0;
    virtual void presentFeedback() = 0;
    virtual void presentRateUs() = 0;
    virtual void presentLegalInfoScreen() = 0;
};

class KLVAppSettingsViewModelBuilder {
public:
    // null: the shared session (for the number of launches).
    explicit KLVAppSettingsViewModelBuilder(std::shared_ptr<YQSession> session = nullptr);

    KLVViewModelArray viewModels();

    // First row: top corners (3) and 10 more at the top of both inset sets; last row: bottom
    // corners (12) and 10 more at the bottom; a separator after every row but the last. A single
    // row gets corner type 12 and both enlargements.
    static std::vector<KLVBaseViewModelPtr> p_buildSectionWithViewModels(
        const std::vector<std::shared_ptr<KLVDetailedLabelViewModel>>& rows);
    // "<version title>: <short version> (<build>)".
    static std::string appVersionText();

private:
    std::shared_ptr<YQSession> session_;
};

class KLVAppSettingsViewController : public KLVBaseFormViewController,
                                     public KLVAppSettingsViewInput,
                                     public KLVFullscreenCollectionViewLayoutDelegate {
public:
    KLVAppSettingsViewController();
    ~KLVAppSettingsViewController() override;

    std::shared_ptr<KLVAppSettingsViewOutput> output;

    KLVBaseFormViewInput& form() override { return *this; }
    const std::set<long>& freeSpaceIndexes() const override { return freeSpaceIndexes_; }
    void setFreeSpaceIndexes(std::set<long> indexes) override { freeSpaceIndexes_ = std::move(indexes); }

    bool isFreeSpaceForIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                 const IndexPath& indexPath) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
    std::string debugName() const override { return "KLVAppSettingsViewController"; }

    // What a colour-theme change does (on the main queue): a 0.45 s fade of the rebuilt list.
    void p_applicationDidUpdateColorTheme();
    static constexpr double kThemeTransitionDuration = 0.45;

private:
    void p_subscribeToNotifications();

    std::set<long> freeSpaceIndexes_;
};

class KLVAppSettingsInteractor final : public KLVAppSettingsInteractorInput {
public:
    std::weak_ptr<KLVAppSettingsInteractorOutput> output;
    void setLightThemeTurnedOn(bool on) override;
};

class KLVAppSettingsRouter final : public KLVAppSettingsRouterInput,
                                   public MailComposeDelegate,
                                   public std::enable_shared_from_this<KLVAppSettingsRouter> {
public:
    std::weak_ptr<ViewController> transitionHandler;

    void presentUnitsSettingsScreen() override;
    void presentOfflineSettingsScreen() override;
    void presentFeedback() override;
    void presentRateUs() override;
    void presentLegalInfoScreen() override;
    void mailComposeControllerDidFinish(MailComposeController& controller, MailComposeResult result) override;

    // The feedback body: the localised text, then the system, application and user lines.
    static std::string feedbackBody();
    // The composer last made (none when mail cannot be sent).
    const std::shared_ptr<MailComposeController>& composer() const { return composer_; }

private:
    void p_push(const std::shared_ptr<ViewController>& screen);
    std::shared_ptr<MailComposeController> composer_;
};

class KLVAppSettingsPresenter final : public KLVAppSettingsViewOutput,
                                      public KLVAppSettingsInteractorOutput,
                                      public std::enable_shared_from_this<KLVAppSettingsPresenter> {
public:
    std::weak_ptr<KLVAppSettingsViewInput> view;
    std::shared_ptr<KLVAppSettingsInteractorInput> interactor;
    std::shared_ptr<KLVAppSettingsRouterInput> router;
    std::shared_ptr<KLVAppSettingsViewModelBuilder> vmBuilder;
    // The session the builder reads; null: the shared one.
    std::shared_ptr<YQSession> session;

    void didTriggerViewReadyEvent() override;

    static std::set<long> p_searchFreeSpaceIndexesInViewModels(const KLVViewModelArray& viewModels);

private:
    void p_injectCallbacksForViewModels();
    void p_didPressOnLightThemeCheckboxVm(const KLVBaseViewModelPtr& viewModel);
    void p_didSetLightThemeTurnedOn(bool on);
};

class KLVAppSettingsAssembly {
public:
    static std::shared_ptr<KLVAppSettingsViewController> viewAppSettings(std::shared_ptr<YQSession> session = nullptr);
};

}  // namespace kelvra

#pragma once
// The tutorial's sport step: a title, a text, the grid of the sports the backend offers (the
// user's current sports marked) and a button. The choice is saved when the button is pressed
// (which also ends the step) and when a swipe leaves the page: it becomes the user record's sports,
// may switch the units (sailing: knots and miles), is recorded as the user property "activities",
// is announced with "kEventActivitiesChanged", is synchronised to the backend, and asks the
// backend for the colour profiles that suit the chosen sports (also when the synchronisation
// failed). Failures are logged and never shown.
//
// The module: assembly, view controller, presenter, interactor (profile, authentication and
// colour-profile managers), router (no operations), view-model builder. Main thread only.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/accounts/klv_user_sport.h"
#include "app/onboarding/tutorial/klv_tutorial_step_screen.h"

namespace kelvra {

class KLVAuthenticationManager;
class KLVColorProfileManager;
class KLVProfileManager;
class KLVUser;
class YQSession;

inline constexpr const char* KLVTutorialProfileStepHeaderID = "KLVTutorialProfileStepHeaderID";
inline constexpr const char* KLVTutorialProfileStepSportSelectorID = "KLVTutorialProfileStepSportSelectorID";
inline constexpr const char* KLVTutorialProfileStepNextButtonID = "KLVTutorialProfileStepNextButtonID";
inline constexpr const char* kEventActivitiesChanged = "kEventActivitiesChanged";

using KLVTutorialSportIDs = std::set<std::int64_t>;
using KLVTutorialProfileStepViewInput = KLVBaseFormViewInput;

class KLVTutorialProfileStepViewOutput {
public:
    virtual ~KLVTutorialProfileStepViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    // A swipe left the page.
    virtual void saveSelectedActivities() = 0;
};

class KLVTutorialProfileStepModuleInput : public KLVTutorialStepInput {};

class KLVTutorialProfileStepInteractorInput {
public:
    virtual ~KLVTutorialProfileStepInteractorInput() = default;
    virtual std::shared_ptr<KLVUser> currentUser() const = 0;
    virtual KLVUserSportList activities() const = 0;
    virtual void setSelectedSportIDs(const KLVTutorialSportIDs& sportIDs) = 0;
};

class KLVTutorialProfileStepInteractorOutput {
public:
    virtual ~KLVTutorialProfileStepInteractorOutput() = default;
    virtual void didChangeActivities() = 0;
};

class KLVTutorialProfileStepRouterInput {
public:
    virtual ~KLVTutorialProfileStepRouterInput() = default;
};

class KLVTutorialProfileViewModelsBuilder {
public:
    // Header, sports grid (the user's sports marked), button.
    std::vector<KLVBaseViewModelPtr> viewModelsForUser(const std::shared_ptr<KLVUser>& user,
                                                       const KLVUserSportList& activities) const;
};

class KLVTutorialProfileStepViewController final : public KLVTutorialStepViewController {
public:
    std::shared_ptr<KLVTutorialProfileStepViewOutput> output;

    std::shared_ptr<void> tutorialStepOutput() const override { return output; }
    std::shared_ptr<KLVTutorialStepInput> tutorialStepInput() const override;
    std::string debugName() const override { return "KLVTutorialProfileStepViewController"; }

private:
    void p_didLoad() override;
};

class KLVTutorialProfileStepInteractor final : public KLVTutorialProfileStepInteractorInput,
                                               public std::enable_shared_from_this<KLVTutorialProfileStepInteractor> {
public:
    ~KLVTutorialProfileStepInteractor() override;

    std::weak_ptr<KLVTutorialProfileStepInteractorOutput> output;
    std::shared_ptr<KLVAuthenticationManager> authManager;
    // Process-wide (the shared manager): the request after the synchronisation outlives the step.
    KLVColorProfileManager* colorProfileManager = nullptr;
    // Where the units go; null: the shared session.
    std::shared_ptr<YQSession> session;

    const std::shared_ptr<KLVProfileManager>& profileManager() const { return profileManager_; }
    // A different manager: observes its sports-list updates and asks it to load the list.
    void setProfileManager(std::shared_ptr<KLVProfileManager> profileManager);

    std::shared_ptr<KLVUser> currentUser() const override;
    KLVUserSportList activities() const override;
    void setSelectedSportIDs(const KLVTutorialSportIDs& sportIDs) override;

private:
    void p_handleSelectedSports(const KLVTutorialSportIDs& sportIDs);
    std::shared_ptr<KLVProfileManager> profileManager_;
};

class KLVTutorialProfileStepRouter final : public KLVTutorialProfileStepRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
};

class KLVTutorialProfileStepPresenter final : public KLVTutorialProfileStepModuleInput,
                                              public KLVTutorialProfileStepViewOutput,
                                              public KLVTutorialProfileStepInteractorOutput,
                                              public std::enable_shared_from_this<KLVTutorialProfileStepPresenter> {
public:
    std::weak_ptr<KLVTutorialProfileStepViewInput> view;
    std::shared_ptr<KLVTutorialProfileStepInteractorInput> interactor;
    std::shared_ptr<KLVTutorialProfileStepRouterInput> router;
    std::shared_ptr<KLVTutorialProfileViewModelsBuilder> builder;
    // The choice to save; none until the page first loads.
    std::optional<KLVTutorialSportIDs> sportIDs;

    void didTriggerViewReadyEvent() override;
    void saveSelectedActivities() override;
    void didChangeActivities() override;
    // Takes a set of sport identifiers; anything else is ignored.
    void setUpSportIDs(const std::any& userData);

private:
    void p_reloadData();
    void p_saveAndGoNext();
};

class KLVTutorialProfileStepAssembly {
public:
    // With the session's managers and the shared colour-profile manager.
    static std::shared_ptr<KLVTutorialProfileStepViewController> viewTutorialProfileStep();
};

}  // namespace kelvra

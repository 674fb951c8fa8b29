/*
 * Lets the user pick sports and saves the choice. Giving the interactor its profile manager starts
 * loading the available sports; each update notification makes the presenter rebuild the rows on
 * the main thread. The presenter keeps the chosen ids between selection events and hands them to
 * the interactor on saving. The interactor writes them to the user, adjusts units, posts the
 * change and starts a synchronisation, after which colour profiles are requested. The move to the
 * next page does not wait for that answer.
 */
#include "app/onboarding/tutorial/profile/klv_tutorial_profile_step_module.h"
#include "app/onboarding/tutorial/klv_tutorial_module_wiring.h"

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "app/accounts/klv_user.h"
#include "app/accounts/screens/klv_activities_cell.h"
#include "app/analytics/klv_log.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_session.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/styles/button_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

namespace {

constexpr std::int64_t kTutorialSailingSportID = 1;
constexpr std::int32_t kTutorialKnotsUnit = 3;
constexpr std::int32_t kTutorialMilesUnit = 1;

// Serves both the marked sports in the list and the presenter's first choice, so the two start out
// equal. No user means no sports chosen.
KLVTutorialSportIDs tutorialSportsOfUser(const std::shared_ptr<KLVUser>& user) {
    if (!user) return {};
    return KLVTutorialSportIDs(user->activities().begin(), user->activities().end());
}

}  // namespace

// ---- Builder

std::vector<KLVBaseViewModelPtr> KLVTutorialProfileViewModelsBuilder::viewModelsForUser(
    const std::shared_ptr<KLVUser>& user, const KLVUserSportList& activities) const {
    auto header = KLVTutorialHeader(KLVTutorialProfileStepHeaderID, "select_your_sport", "select_your_sport_description",
                                    KLVDetailedLabelCellStyle::tutorialHeaderStyle());
    auto sports = KLVActivitiesViewModel::create();
    sports->setIdentifier(KLVTutorialProfileStepSportSelectorID);
    sports->activities = KLVActivityList(activities.begin(), activities.end());
    sports->selectedActivityIDs = tutorialSportsOfUser(user);
    sports->isEditable = true;
    sports->style = KLVActivitiesCellStyle::tutorialStyle();
    auto next = KLVTutorialButton(KLVTutorialProfileStepNextButtonID, "select_sport",
                                  KLVButtonCellStyle::tutorialNextInMainStyle());
    // The sport selector is second because the layout gives that position all the free height.
    return {header, sports, next};
}

// ---- View

std::shared_ptr<KLVTutorialStepInput> KLVTutorialProfileStepViewController::tutorialStepInput() const {
    return std::dynamic_pointer_cast<KLVTutorialStepInput>(output);
}

void KLVTutorialProfileStepViewController::p_didLoad() {
    if (output) output->didTriggerViewReadyEvent();
}

// ---- Interactor

KLVTutorialProfileStepInteractor::~KLVTutorialProfileStepInteractor() {
    // A non-null manager also means that the observer is registered; the two change together in
    // `setProfileManager`.
    if (profileManager_) NotificationCenter::defaultCenter().removeObserver(this);
}

void KLVTutorialProfileStepInteractor::setProfileManager(std::shared_ptr<KLVProfileManager> profileManager) {
    // Giving the same manager again neither registers twice nor reloads the sports.
    if (profileManager == profileManager_) return;
    auto& center = NotificationCenter::defaultCenter();
    // The old registration goes first; otherwise a changed manager would leave two, and each
    // update would rebuild the page twice.
    if (profileManager_) center.removeObserver(this);
    profileManager_ = std::move(profileManager);
    if (!profileManager_) return;
    // The interactor is not yet shared while the assembly gives it its manager: it removes itself
    // when it goes.
    center.addObserver(this, KLVProfileManager::kDidUpdateActivitiesNotification, [this](const Notification&) {
        if (auto out = output.lock()) out->didChangeActivities();
    });
    // Asked for only after the observer is in place, so that an immediate answer still reaches the
    // presenter.
    profileManager_->loadAvailableSports();
}

std::shared_ptr<KLVUser> KLVTutorialProfileStepInteractor::currentUser() const {
    return authManager ? authManager->user() : nullptr;
}

KLVUserSportList KLVTutorialProfileStepInteractor::activities() const {
    // Until the sports have loaded the list is empty: the page can already appear with its header
    // and button, and the update notification fills in the rest.
    if (!profileManager_ || !profileManager_->availabelActivities()) return {};
    return *profileManager_->availabelActivities();
}

void KLVTutorialProfileStepInteractor::setSelectedSportIDs(const KLVTutorialSportIDs& sportIDs) {
    const std::vector<std::int64_t> ids(sportIDs.begin(), sportIDs.end());
    auto user = currentUser();
    // Replaces the user's earlier sports, so an empty choice clears them. It happens before the
    // notification below, so that listeners reading the user find the new list.
    if (user) user->activities() = ids;
    p_handleSelectedSports(sportIDs);
    NotificationCenter::defaultCenter().post(kEventActivitiesChanged);
    if (!profileManager_) return;
    // The colour-profile manager lives as long as the process; the step does not: the last press
    // closes the tutorial, often before the synchronisation answers, and the profiles must still
    // be requested then.
    KLVColorProfileManager* colours = colorProfileManager;
    // The callback captures the manager pointer and a copy of the ids, never this object, so it
    // can run after the step is gone.
    profileManager_->syncUser(user, [colours, ids](std::optional<Error> error) {
        // A failed synchronisation is logged but does not stop the work: the profiles are
        // requested from the captured ids either way.
        if (error) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't sync user in onboarding %@", error->description);
        }
        if (!colours) return;
        colours->syncColorProfilesAfterOnboardingWithSelectSports(ids)
            .then([](const KLVColorProfileManager::Profiles&) {
                KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Did load colorProfiles by sports");
            })
            .catchError([](const Error& failure) {
                KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't load colorProfiles by sports %@", failure.description);
            });
    });
}

void KLVTutorialProfileStepInteractor::p_handleSelectedSports(const KLVTutorialSportIDs& sportIDs) {
    // A choice of {1, 7} sets both units; {7} leaves them as they were. Dropping sport 1 later
    // does not restore the earlier units.
    if (sportIDs.count(kTutorialSailingSportID)) {
        auto units = session ? session : YQSession::session();
        units->setWindSpeedUnit(kTutorialKnotsUnit);
        units->setDistanceUnit(kTutorialMilesUnit);
    }
    // Runs for every saved choice, with or without sport 1, and also for an empty one.
    if (profileManager_) profileManager_->logSelectedSports(std::vector<std::int64_t>(sportIDs.begin(), sportIDs.end()));
}

// ---- Presenter

void KLVTutorialProfileStepPresenter::didTriggerViewReadyEvent() {
    // Needed before the first reload, which does nothing without a builder.
    builder = std::make_shared<KLVTutorialProfileViewModelsBuilder>();
    p_reloadData();
}

void KLVTutorialProfileStepPresenter::p_reloadData() {
    std::weak_ptr<KLVTutorialProfileStepPresenter> weak = weak_from_this();
    // The whole rebuild runs in the main-thread task and looks everything up there, so it uses the
    // user and sports of that moment and ends quietly if the presenter or view has gone meanwhile.
    KLVRunOnMainThread([weak] {
        auto self = weak.lock();
        if (!self || !self->builder || !self->interactor) return;
        auto shown = self->view.lock();
        if (!shown) return;
        auto user = self->interactor->currentUser();
        shown->setViewModels(KLVMakeViewModelArray(self->builder->viewModelsForUser(user, self->interactor->activities())));
        // Seeded once only: if the user's sports are {1, 5} and {5} has since been picked, a
        // reload leaves {5} as the choice to save. A deliberately empty choice also counts as set
        // and is kept.
        if (!self->sportIDs) self->sportIDs = tutorialSportsOfUser(user);
        shown->on(KLVFormActionEnum::buttonDidPress(), KLVTutorialProfileStepNextButtonID,
                  [weak](const KLVFormActionOptionsPtr&) {
                      if (auto me = weak.lock()) me->p_saveAndGoNext();
                  });
        shown->on(KLVFormActionEnum::activitiesDidChangeSelection(), KLVTutorialProfileStepSportSelectorID,
                  [weak](const KLVFormActionOptionsPtr& options) {
                      auto me = weak.lock();
                      if (me && options) me->setUpSportIDs(options->userData());
                  });
    });
}

void KLVTutorialProfileStepPresenter::setUpSportIDs(const std::any& userData) {
    // The pointer form of any_cast gives null for another type instead of throwing, so a payload
    // that is not exactly this set type leaves the choice unchanged.
    if (const auto* ids = std::any_cast<KLVTutorialSportIDs>(&userData)) sportIDs = *ids;
}

void KLVTutorialProfileStepPresenter::didChangeActivities() { p_reloadData(); }

void KLVTutorialProfileStepPresenter::saveSelectedActivities() {
    // Saves without moving on, so it can also serve when the page is left by other means than the
    // button. While no choice has been seeded, the empty set is passed.
    if (interactor) interactor->setSelectedSportIDs(sportIDs.value_or(KLVTutorialSportIDs{}));
}

void KLVTutorialProfileStepPresenter::p_saveAndGoNext() {
    // Saving comes first because the next call may close the tutorial.
    saveSelectedActivities();
    KLVTutorialStepGoNext(*this);
}

// ---- Assembly

std::shared_ptr<KLVTutorialProfileStepViewController> KLVTutorialProfileStepAssembly::viewTutorialProfileStep() {
    auto view = std::make_shared<KLVTutorialProfileStepViewController>();
    auto interactor = std::make_shared<KLVTutorialProfileStepInteractor>();
    auto session = YQSession::session();
    // Without a session or authentication manager the page is still built, with no user and no
    // sports.
    auto auth = session ? session->authManager() : nullptr;
    interactor->authManager = auth;
    interactor->colorProfileManager = &KLVColorProfileManager::sharedManager();
    // Sets the interactor's `output`, which its observer needs in order to pass on a sports
    // update.
    KLVWirePageModule<KLVTutorialProfileStepViewInput, KLVTutorialProfileStepRouter, KLVTutorialProfileStepPresenter>(view,
                                                                                                               interactor);
    // Given last: the sports list may answer at once.
    interactor->setProfileManager(auth ? auth->profileManager() : nullptr);
    return view;
}

}  // namespace kelvra

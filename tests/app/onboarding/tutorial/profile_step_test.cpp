// The sport step headless, over a profile manager whose backend is scripted (the user
// synchronisation answers or fails at once; the sports list arrives when the test says) and a
// colour-profile manager without a backend, whose request fails at once and is logged. The save
// path, units by sport, failures, taps, and a sports list arriving after taps.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "app/accounts/screens/klv_activities_cell.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/onboarding/tutorial/profile/klv_tutorial_profile_step_module.h"
#include "app/settings/klv_color_profile_manager.h"
#include "platform/foundation/notification_center.h"
#include "platform/services/app_sdks.h"
#include "temp_dir.h"
#include "tutorial_test_support.h"

namespace kelvra {
namespace {

using namespace tutorialtest;

// Exercises saving the user's sports, both through the step's page and by calling the interactor
// directly. The scripted backend answers a synchronisation inside the call but holds the sports
// list until a test delivers it, which fixes the order of taps and arrivals. The colour-profile
// manager has no backend, so its logged failure is the sign that a request was made. Fixture
// fields collect the synced records, user properties and notifications that the tests compare.
class ScriptedProfileBackend final : public KLVProfileBackend {
public:
    void syncUserData(const std::optional<nlohmann::json>& userData, ResponseBlock success, ErrorBlock failure) override {
        synced.push_back(userData.value_or(nullptr));
        if (failSync) failure(Error::make("KLVErrorDomain", 0, "cant_save_user_name"));
        else success(std::nullopt);
    }
    // Only the latest block is kept and the failure block is dropped, so until deliverSports()
    // runs the page has just its built-in list.
    void loadActivities(ResponseBlock success, ErrorBlock) override { pendingSports = std::move(success); }
    void uploadImageData(std::vector<std::uint8_t>, ResponseBlock, ErrorBlock failure) override {
        failure(Error::make("test", 1, "no uploads"));
    }
    void prefetchImageURLs(const std::vector<std::string>&) override {}
    void loadUserForUserID(const std::string&, UserCompletion) override {}
    void loadUserFavoriteSpotsForUserID(const std::string&, SpotsCompletion) override {}
    void loadUserReportsForUserID(const std::string&, ReportsCompletion) override {}

    // The backend's sports list arrives.
    void deliverSports(const nlohmann::json& activities) {
        if (pendingSports) pendingSports(nlohmann::json{{"activities", activities}});
    }

    bool failSync = false;
    std::vector<nlohmann::json> synced;
    ResponseBlock pendingSports;
};

nlohmann::json sport(int id, const char* name) { return {{"activityID", id}, {"activityName", name}}; }

// Wires the two account managers and the shared session by hand, so that the page and a bare
// interactor work on the same user.
class ProfileStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the profile manager is given its path.
        std::ofstream(dir / "sports.json") << nlohmann::json{
            {"response", {{"activities", {sport(1, "Sailing"), sport(2, "Kitesurfing"), sport(3, "Windsurfing")}}}}};
        auth = std::make_shared<KLVAuthenticationManager>(KLVAuthenticationManager::Environment{
            defaults.get(), nullptr, std::make_shared<RecordingSocialNetworkSDK>(), [](const std::string&) {}});
        auth->setUser(std::make_shared<KLVUser>());
        profiles = KLVProfileManager::initWithAuthManager(
            auth, {backend, (dir / "sports.json").string(),
                   [this](const std::string& name, const std::string& value) { identities.push_back(name + "=" + value); },
                   {}});
        // The managers need each other: the authentication manager comes first, the profile
        // manager is built over it, and this call closes the circle.
        auth->setProfileManager(profiles);
        YQSession::session()->setAuthManager(auth);
        // The block counts into this fixture, so TearDown must remove the observer before the
        // fixture is gone.
        NotificationCenter::defaultCenter().addObserver(this, kEventActivitiesChanged,
                                                        [this](const Notification&) { ++activitiesChanged; });
        // The session outlives the test, so units that another test changed to knots and miles are
        // put back to a known start.
        session->setWindSpeedUnit(0);
        session->setDistanceUnit(0);
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        YQSession::session()->setAuthManager(nullptr);
        KlvLog::setDefault(nullptr);
    }
    // An interactor of the step as the assembly makes it, with the local colour-profile manager.
    std::shared_ptr<KLVTutorialProfileStepInteractor> makeInteractor() {
        auto interactor = std::make_shared<KLVTutorialProfileStepInteractor>();
        interactor->authManager = auth;
        interactor->colorProfileManager = &colours;
        interactor->setProfileManager(profiles);
        return interactor;
    }
    void open() {
        step = KLVTutorialProfileStepAssembly::viewTutorialProfileStep();
        presenter = std::dynamic_pointer_cast<KLVTutorialProfileStepPresenter>(step->output);
        // The assembly's colour-profile manager is replaced before the page is presented, so that
        // a save from the page uses the one that fails locally and logs. The static cast relies on
        // the assembly making this interactor type.
        std::static_pointer_cast<KLVTutorialProfileStepInteractor>(presenter->interactor)->colorProfileManager = &colours;
        step->tutorialStepInput()->stepDelegate = delegate;
        shown.present(step);
    }
    // Looks the row up again at each call, because a rebuild may replace it. Gives null when the
    // page has no grid.
    std::shared_ptr<KLVActivitiesViewModel> grid() const {
        for (const auto& row : *step->viewModels())
            if (auto found = std::dynamic_pointer_cast<KLVActivitiesViewModel>(row)) return found;
        return nullptr;
    }
    // Sends the action the grid would send, without touching a view. The selection is untyped, so
    // a test can also pass something that is not a set of sports.
    void tap(const std::any& selection) {
        step->ddm()->sendAction(KLVFormActionEnum::activitiesDidChangeSelection(), nullptr, grid(), selection);
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> lines;
        for (const auto& record : log->records())
            if (record.level == KlgLogLevel::error) lines.push_back(record.message);
        return lines;
    }
    // Turns the run loop for up to 5 s until the newest error speaks of colour profiles. It looks
    // only at the last record, so a synchronisation error logged earlier does not satisfy it.
    bool coloursRequested() const {
        return RunLoop::runUntil([&] { return !errors().empty() && errors().back().find("colorProfiles") != std::string::npos; }, 5);
    }
    std::vector<std::int64_t> userSports() const { return auth->user()->activities(); }

    PresentingWindow shown;
    testing::TempDir dir{"kelvra-tutorial-sports"};
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir / "defaults.json");
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
    std::shared_ptr<ScriptedProfileBackend> backend = std::make_shared<ScriptedProfileBackend>();
    std::shared_ptr<KLVAuthenticationManager> auth;
    std::shared_ptr<KLVProfileManager> profiles;
    KLVColorProfileManager colours{KLVColorProfileManager::Dependencies{}};
    std::shared_ptr<YQSession> session = YQSession::session();
    std::vector<std::string> identities;
    int activitiesChanged = 0;
    std::shared_ptr<CountingStepDelegate> delegate = std::make_shared<CountingStepDelegate>();
    std::shared_ptr<KLVTutorialProfileStepViewController> step;
    std::shared_ptr<KLVTutorialProfileStepPresenter> presenter;
};

TEST_F(ProfileStepTest, TheButtonSavesTheCurrentSportsAndEndsTheStep) {
    // Stored before the page opens, since the grid takes its first selection from the user record.
    auth->user()->activities() = {2};
    open();
    ASSERT_TRUE(grid());
    EXPECT_EQ(grid()->activities.size(), 3u) << "the built-in list until the backend's arrives";
    EXPECT_EQ(grid()->selectedActivityIDs, (std::set<std::int64_t>{2}));
    EXPECT_TRUE(grid()->isEditable);

    ASSERT_TRUE(press(*step, KLVTutorialProfileStepNextButtonID));
    EXPECT_EQ(delegate->nexts, 1);
    EXPECT_EQ(userSports(), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(activitiesChanged, 1);
    ASSERT_EQ(backend->synced.size(), 1u);
    // Sport 2 is looked up by name and sent in lower case: Kitesurfing becomes
    // activities=kitesurfing.
    EXPECT_EQ(identities, std::vector<std::string>{"activities=kitesurfing"});
    EXPECT_TRUE(coloursRequested());
    // The single error is the expected one from the colour-profile request; a failed
    // synchronisation would have logged another before it.
    EXPECT_EQ(errors().size(), 1u) << "the synchronisation succeeded";
}

TEST_F(ProfileStepTest, SailingSwitchesToKnotsAndMilesOtherChoicesKeepTheUnits) {
    // Each case pairs a choice with the wind and distance units expected after it. Sport 1 is
    // sailing, so {1, 3} gives 3 and 1, while {2, 3} and the empty choice leave both at 0.
    const std::pair<std::set<std::int64_t>, std::pair<int, int>> cases[] = {
        {{1, 3}, {3, 1}}, {{2, 3}, {0, 0}}, {{}, {0, 0}}};
    for (const auto& [choice, units] : cases) {
        // Reset for each case, or the units set by the sailing case would still be there and look
        // like a change made by the next.
        session->setWindSpeedUnit(0);
        session->setDistanceUnit(0);
        makeInteractor()->setSelectedSportIDs(choice);
        EXPECT_EQ(session->windSpeedUnit(), units.first) << choice.size();
        EXPECT_EQ(session->distanceUnit(), units.second) << choice.size();
        EXPECT_EQ(userSports(), std::vector<std::int64_t>(choice.begin(), choice.end()));
    }
    // Three saves give two entries, because an empty choice records no property. Names follow the
    // ascending order of the ids.
    EXPECT_EQ(identities, (std::vector<std::string>{"activities=sailing,windsurfing", "activities=kitesurfing,windsurfing"}));
}

TEST_F(ProfileStepTest, ASyncFailureIsLoggedAndTheProfilesAreStillRequested) {
    backend->failSync = true;
    // The interactor goes at once, as the step does when its button closes the tutorial.
    makeInteractor()->setSelectedSportIDs({1});
    ASSERT_TRUE(coloursRequested());
    const auto lines = errors();
    // Exactly two errors, and their order matters: the synchronisation fails first, and the
    // profiles are requested in spite of it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Can't sync user in onboarding"), std::string::npos);
    EXPECT_NE(lines[1].find("Can't load colorProfiles by sports"), std::string::npos);
    EXPECT_EQ(userSports(), std::vector<std::int64_t>{1}) << "the choice stays in the local record";
}

TEST_F(ProfileStepTest, SportsArrivingAfterTapsRebuildTheGridAndTheChoiceIsKept) {
    open();
    tap(std::set<std::int64_t>{1, 3});
    // A selection of the wrong type must be ignored; the save below still finds the choice of 1
    // and 3.
    tap(std::string("not a selection"));
    backend->deliverSports(nlohmann::json::array({sport(1, "Sailing"), sport(2, "Kitesurfing"), sport(3, "Windsurfing"),
                                                  sport(4, "Surfing")}));
    shown.settle();
    ASSERT_EQ(grid()->activities.size(), 4u);
    // Nothing has been saved yet, so the user record is empty and the rebuilt grid shows no
    // selection. The tapped choice is held apart from the grid, which is why the save below can
    // still store it.
    EXPECT_TRUE(grid()->selectedActivityIDs.empty()) << "the grid shows the stored sports";

    presenter->saveSelectedActivities();  // a swipe left the page
    EXPECT_EQ(userSports(), (std::vector<std::int64_t>{1, 3}));
    // The kept choice includes sailing, so saving it also switches the wind unit, which shows that
    // this path does the same work as the button.
    EXPECT_EQ(session->windSpeedUnit(), 3);
    EXPECT_EQ(delegate->nexts, 0) << "a swipe does not end the step";
}

}  // namespace
}  // namespace kelvra

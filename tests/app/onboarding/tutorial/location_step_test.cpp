// The location step headless, with the platform's location permission scripted: the buttons by
// status, skip and allow with their events, the prompt's answer moving the tutorial on, a decided
// permission leaving one skip button, and the A/B picture with its user property.

#include <gtest/gtest.h>

#include "app/core/yq_location_manager.h"
#include "app/core/yq_session.h"
#include "app/onboarding/tutorial/location/klv_tutorial_location_module.h"
#include "app/styles/style_values.h"
#include "platform/services/location_source.h"
#include "platform/ui/image_view.h"
#include "tutorial_test_support.h"

namespace kelvra {
namespace {

using namespace tutorialtest;

// Runs the location step's view controller in a test window while the location source plays the
// system's permission. open() builds a new manager and step for a given status, and the tests then
// press buttons or change the permission and look at the delegate, the analytics lines and the
// page. Permission answers arrive through queued work, so a test settles the window before it
// checks them. The flag reader, analytics and location source are shared by the process and must
// be put back after each test.
class LocationStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        analytics->install();
        scriptFlags({});
    }
    void TearDown() override {
        analytics->uninstall();
        KLVABTestingService::setConfigValueReader(nullptr);
        LocationSource::resetForTesting();
    }
    // The step over a location manager that saw `status`, presented with a counting delegate.
    void open(LocationAuthorizationStatus status) {
        // The status is set before the manager is created, because the page's buttons follow what
        // the manager saw. Settling next lets pending permission work run while no step of this
        // call exists to react to it.
        LocationSource::setAuthorizationStatus(status);
        manager = YQLocationManager::create(YQSession::session());
        shown.settle();
        step = KLVTutorialLocationAssembly::viewTutorialLocation(manager);
        // The delegate is in place before the page is presented, so no move to the next step can
        // go uncounted.
        step->tutorialStepInput()->stepDelegate = delegate;
        shown.present(step);
    }

    PresentingWindow shown;
    std::shared_ptr<AnalyticsRecorder> analytics = std::make_shared<AnalyticsRecorder>();
    std::shared_ptr<CountingStepDelegate> delegate = std::make_shared<CountingStepDelegate>();
    std::shared_ptr<YQLocationManager> manager;
    std::shared_ptr<KLVTutorialLocationViewController> step;
};

TEST_F(LocationStepTest, OnlyAnUndecidedPermissionOffersAllow) {
    // Each line reads as identifier, title and style. The skip button has only a border beside the
    // allow button, and takes the white style when it stands alone.
    const std::vector<std::string> twoButtons = {"KLVTutorialLocationSkipButtonID SKIP border",
                                                 "KLVTutorialLocationNextButtonID ALLOW GEOLOCATION white"};
    const std::vector<std::string> skipOnly = {"KLVTutorialLocationSkipButtonID SKIP white"};
    const std::pair<LocationAuthorizationStatus, std::vector<std::string>> cases[] = {
        {LocationAuthorizationStatus::NotDetermined, twoButtons},
        {LocationAuthorizationStatus::Restricted, skipOnly},
        {LocationAuthorizationStatus::Denied, skipOnly},
        {LocationAuthorizationStatus::AuthorizedWhenInUse, skipOnly},
    };
    for (const auto& [status, expected] : cases) {
        open(status);
        EXPECT_EQ(describeButtons(*step), expected) << static_cast<int>(status);
        const auto rows = step->viewModels();
        ASSERT_EQ(rows->size(), 3u);
        EXPECT_EQ((*rows)[0]->identifier(), KLVTutorialLocationHeaderID);
        EXPECT_EQ((*rows)[1]->identifier(), KLVTutorialLocationSpaceID);
    }
}

TEST_F(LocationStepTest, AllowAsksAndTheAnswerMovesOn) {
    open(LocationAuthorizationStatus::NotDetermined);
    // The press only starts the request. The scripted answer comes in while the window settles,
    // and that answer, not the press, moves the tutorial on.
    ASSERT_TRUE(press(*step, KLVTutorialLocationNextButtonID));
    shown.settle();
    EXPECT_TRUE(analytics->has("product tutorial_location_allow"));
    EXPECT_TRUE(analytics->has("backend tutorial_location_allow"));
    EXPECT_EQ(LocationSource::authorizationStatus(), LocationAuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_EQ(delegate->nexts, 1);

    // The page is not rebuilt, and a second answer is not waited for.
    EXPECT_EQ(buttonsOf(*step).size(), 2u);
    // A further change of permission must leave the count at 1, or the tutorial would jump over a
    // page.
    LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::Denied);
    shown.settle();
    EXPECT_EQ(delegate->nexts, 1);
}

TEST_F(LocationStepTest, AllowWithAPermissionDecidedWaitsAndSkipMovesOn) {
    open(LocationAuthorizationStatus::NotDetermined);
    // The permission changes after the page was built with two buttons, so the allow button is
    // still there to press. A change nobody asked for through that button does not end the step.
    LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::Denied);
    shown.settle();
    // Pressed after coming back to the page: no prompt, nothing to answer.
    ASSERT_TRUE(press(*step, KLVTutorialLocationNextButtonID));
    shown.settle();
    EXPECT_EQ(delegate->nexts, 0);

    ASSERT_TRUE(press(*step, KLVTutorialLocationSkipButtonID));
    // Checked without settling, since skip moves on within the press and waits for no answer.
    EXPECT_EQ(delegate->nexts, 1);
    EXPECT_EQ(analytics->count("backend tutorial_location_skip"), 1);
    EXPECT_EQ(analytics->count("product tutorial_location_skip"), 1);
}

TEST_F(LocationStepTest, TheFlagSwitchesOnlyThePictureAndIsRecordedOnEveryLoad) {
    for (const bool alternative : {false, true}) {
        // The flag is scripted before open(), because the picture is chosen while the page loads.
        // Clearing the lines below makes sure that the recorded property comes from this load.
        scriptFlags({{"ab_value_geolock", alternative}});
        analytics->lines.clear();
        open(LocationAuthorizationStatus::NotDetermined);
        const auto expected = imageNamed(alternative ? "tutorial_map_image_alt" : "tutorial_map_image");
        ASSERT_TRUE(step->mapImageView()->image());
        // If the picture were missing, both sides could be the same placeholder and the pixel
        // comparison below would pass for nothing.
        EXPECT_FALSE(expected.isPlaceholder());
        EXPECT_EQ(step->mapImageView()->image()->rgbaPixels(), expected.rgbaPixels()) << alternative;
        EXPECT_TRUE(analytics->has(std::string("identity ab_value_geolock=") + (alternative ? "1" : "0")));
        EXPECT_EQ(buttonsOf(*step).size(), 2u);
        // Behind the list, filling the screen.
        EXPECT_EQ(step->mapImageView()->frame(), step->view()->bounds());
    }
}

}  // namespace
}  // namespace kelvra

// The container's data side: finding the spot and the wind alert it offers in the menu.

#include <gtest/gtest.h>

#include "app/spot/detail/klv_spot_interactor.h"
#include "spot_screen_fixture.h"

namespace kelvra {
namespace {

using testing::makeSpot;

class LoadedSpots : public KlvSpotInteractorDelegate {
public:
    std::vector<std::string> loaded;
    void didLoadSpot(const KLVSpotViewModel& spot) override { loaded.push_back(spot.ID); }
};

TEST(SpotInteractor, TheAlertOfTheMenuAndSwitchingItOff) {
    KLVWindAlertsManager alerts;
    KlvSpotInteractor interactor;
    interactor.windAlertService = &alerts;
    EXPECT_FALSE(interactor.windAlert());  // no spot
    interactor.setSpot(makeSpot(""));
    EXPECT_FALSE(interactor.windAlert());  // a free point

    interactor.setSpot(makeSpot("42"));
    ASSERT_TRUE(interactor.windAlert());  // not stored: a default alert that is off
    EXPECT_FALSE(interactor.windAlert()->enabled);
    interactor.disableWindAlert();        // nothing stored: nothing to switch off
    EXPECT_FALSE(alerts.windAlertForSpotID("42"));
    EXPECT_EQ(alerts.syncRequestCount(), 0);

    KLVWindAlert stored;
    stored.spotID = "42";
    alerts.addWindAlert(stored);
    interactor.disableWindAlert();
    EXPECT_FALSE(alerts.windAlertForSpotID("42")->enabled);
    EXPECT_GT(alerts.windAlertForSpotID("42")->modificationTimestamp, 0);
    EXPECT_EQ(alerts.syncRequestCount(), 1);
}

TEST(SpotInteractor, ABackendAnswerAfterTheScreenWentIsDropped) {
    auto recorder = std::make_shared<LoadedSpots>();
    std::function<void(const KLVSpotViewModel&)> answer;
    auto interactor = std::make_unique<KlvSpotInteractor>();
    interactor->delegate = recorder;
    interactor->storedSpot = [](long long) { return std::nullopt; };
    interactor->spotService = [&](const std::string&, std::function<void(const KLVSpotViewModel&)> success,
                                  std::function<void(const Error&)>) { answer = std::move(success); };
    interactor->loadSpot("42");
    ASSERT_TRUE(answer);
    interactor.reset();
    answer(makeSpot("42"));
    EXPECT_TRUE(recorder->loaded.empty());
}

}  // namespace
}  // namespace kelvra

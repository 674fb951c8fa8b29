// The container's data side: finding the spot and the wind alert it offers in the menu.

#include <thread>

#include <gtest/gtest.h>

#include "app/spot/detail/klv_spot_interactor.h"
#include "platform/foundation/run_loop.h"
#include "spot_screen_fixture.h"

namespace kelvra {
namespace {

using testing::makeSpot;

// Drives the spot interactor and the spot lookup without a screen. A recording delegate and local
// lambdas stand in for the presenter and the backend, so each test decides when an answer comes
// and on which thread. The interactor tests cover the wind alert of the current spot and an answer
// that outlives its interactor. The lookup test sends ids through the function built from the
// services: a stored spot is answered inside the call, while a backend answer has to wait until
// the main run loop is pumped.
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
    // Asking for the alert and switching off one that was never stored must neither create an
    // entry nor request a synchronisation.
    EXPECT_EQ(alerts.syncRequestCount(), 0);

    KLVWindAlert stored;
    stored.spotID = "42";
    alerts.addWindAlert(stored);
    interactor.disableWindAlert();
    EXPECT_FALSE(alerts.windAlertForSpotID("42")->enabled);
    // Switching off also stamps the alert, and the single sync request below belongs to this
    // change.
    EXPECT_GT(alerts.windAlertForSpotID("42")->modificationTimestamp, 0);
    EXPECT_EQ(alerts.syncRequestCount(), 1);
}

TEST(SpotInteractor, ABackendAnswerAfterTheScreenWentIsDropped) {
    auto recorder = std::make_shared<LoadedSpots>();
    std::function<void(const KLVSpotViewModel&)> answer;
    auto interactor = std::make_unique<KlvSpotInteractor>();
    interactor->delegate = recorder;
    interactor->lookUpSpot = [&](const std::string&, KLVSpotFoundBlock found, KLVSpotLookupFailedBlock) {
        // Keeps the found block beyond the call, so that the answer can be given after the
        // interactor is destroyed.
        answer = std::move(found);
    };
    interactor->loadSpot("42");
    ASSERT_TRUE(answer);
    interactor.reset();
    // The block must cope with its interactor being gone. The recorder is still alive here, so an
    // empty list means that the answer was dropped, not that nobody was listening.
    answer(makeSpot("42"));
    EXPECT_TRUE(recorder->loaded.empty());
}

// The backend answers on its client's thread; the screens hear of it on the main thread only.
TEST(SpotLookup, StoredSpotsComeAtOnceAndBackendAnswersOnTheMainThread) {
    std::vector<std::string> asked;
    KLVSpotLookup::Services services;
    services.storedSpot = [](const std::string& id) -> std::optional<KLVSpotViewModel> {
        if (id == "4") return makeSpot("4");
        return std::nullopt;
    };
    services.loadSpot = [&](const std::string& id, KLVSpotFoundBlock found, KLVSpotLookupFailedBlock failed) {
        asked.push_back(id);
        // The worker is joined before loadSpot returns, which blocks the main thread meanwhile.
        // The lookup therefore has to queue its answer for the main thread; waiting there for the
        // main thread to run it would deadlock.
        std::thread([id, found, failed] {
            if (id == "5") {
                found(makeSpot("5", "Leucate"));
            } else {
                failed(Error::make("KLVAPI", 500, "backend down"));
            }
        }).join();
    };
    const auto lookUp = KLVSpotLookup(services).function();
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> heard;
    const auto found = [&](const KLVSpotViewModel& spot) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        heard.push_back(spot.ID + " " + spot.name);
    };
    const auto failed = [&](const Error& error) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        heard.push_back("failed " + error.description);
    };

    lookUp("4", found, failed);
    EXPECT_EQ(heard, std::vector<std::string>{"4 Tarifa"});
    EXPECT_TRUE(asked.empty());

    lookUp("5", found, failed);
    lookUp("6", found, failed);
    EXPECT_EQ(heard.size(), 1u) << "the answers wait for the main queue";
    // Pumps the main run loop until both queued answers have arrived, for at most five seconds.
    ASSERT_TRUE(RunLoop::runUntil([&] { return heard.size() == 3; }, 5.0));
    EXPECT_EQ(heard, (std::vector<std::string>{"4 Tarifa", "5 Leucate", "failed backend down"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"5", "6"}));
}

}  // namespace
}  // namespace kelvra

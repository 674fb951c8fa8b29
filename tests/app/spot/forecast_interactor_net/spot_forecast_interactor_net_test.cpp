// The interactor's states through a load that fails, and the retry that succeeds, against the
// development backend: the first chain sends every request with the backend's fault header.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../forecast_interactor/interactor_fixture.h"
#include "app/data/klv_api.h"
#include "app/data/klv_forecast_executors.h"
#include "devbackend_fixture.h"
#include "platform/net/url_session.h"

namespace kelvra::testing {
namespace {

// The initialiser runs during static initialisation, before the tests start. The pointer itself is
// never read, hence the attribute.
[[maybe_unused]] auto* const kSpotForecastInteractorNetBackend = programDevBackend();

// Builds the executor the interactor loads through: a web query executor inside an online
// executor. The session is the one thing that differs between the two chains of the test.
KLVForecastExecutorRef chain(std::shared_ptr<net::URLSession> session) {
    auto web = std::make_shared<KLVForecastWebQueryExecutor>(nullptr, KLVAPI::create(std::move(session)),
                                                             KLVAPI::kelvraBaseURLString());
    return std::make_shared<KLVForecastOnlineExecutor>(web, nullptr);
}

// Reduces a state to the two facts the test compares, so a whole sequence of states can be checked
// with one equality.
struct Shown {
    bool forecast;
    bool error;
    friend bool operator==(const Shown&, const Shown&) = default;
};
// Lets a failed comparison print readable states instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{forecast: " << s.forecast << ", error: " << s.error << "}";
}

TEST(SpotForecastInteractorNet, LoadFailsWithTheBackendFaultThenTheRetryShowsTheForecast) {
    TempDir dir;
    UserDefaults defaults(dir / "defaults.json");
    auto session = std::make_shared<YQSession>(defaults);
    KLVColorProfileManager manager;
    auto output = std::make_shared<RecordingOutput>();
    auto interactor = KLVSpotForecastInteractor::create(session);
    interactor->profileManager = &manager;
    interactor->output = output;
    interactor->setUserProperty = [](const std::string&, const std::string&) {};
    interactor->logEventObj = [](const KLVAnalyticsEventPtr&) {};

    auto faulty = net::URLSessionConfiguration::defaultConfiguration();
    faulty.httpAdditionalHeaders.setValue("status=503,malformed", "X-Devbackend-Fault");
    interactor->forecastService = chain(net::URLSession::create(faulty));
    interactor->configureWithCoordinate({36.01, -5.6}, "Tarifa");
    interactor->loadForecast(false);
    // Waits up to 20 seconds of run loop time for the error. The retry must not start earlier, or
    // the failed state could be missing from the sequence.
    ASSERT_TRUE(RunLoop::runUntil([&] { return output->last().loadingError.has_value(); }, 20));

    // The interactor stays the same and only its service is swapped, so the retry starts from the
    // failed state.
    interactor->forecastService = chain(nullptr);
    interactor->loadForecast(true);
    ASSERT_TRUE(RunLoop::runUntil([&] { return output->last().forecast != nullptr; }, 20));

    std::vector<Shown> shown;
    for (const auto& state : output->states) shown.push_back({state->forecast != nullptr, state->loadingError.has_value()});
    // In order: loading with nothing to show, the failure, the retry clearing the error before any
    // data has come, and the loaded forecast. Exact equality also rules out repeated or extra
    // states in between.
    EXPECT_EQ(shown, (std::vector<Shown>{{false, false}, {false, true}, {false, false}, {true, false}}));
    const auto& last = output->last();
    EXPECT_FALSE(last.forecast->gfsDataItems().empty());
    EXPECT_NE(std::find(last.availableModels.begin(), last.availableModels.end(), KLVForecastModelTypeGFS27),
              last.availableModels.end());
    EXPECT_EQ(last.selectedModel, KLVForecastModelTypeGFS27);
}

}  // namespace
}  // namespace kelvra::testing

// The station readings service against the development backend: one station's latest wind, and
// the backend's refusal of an unknown station.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/data/kws_request.h"
#include "app/data/kws_web_service.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "app/stations/klv_meteostation_service.h"
#include "devbackend_fixture.h"
#include "platform/net/url_session.h"
#include "pump.h"

namespace kelvra {
namespace {

constexpr double kStationNow = 1718000000;

class MeteostationServiceNet : public ::testing::Test {
protected:
    static testing::DevBackendOptions options() {
        testing::DevBackendOptions o;
        o.now = kStationNow;
        return o;
    }
    void SetUp() override {
        const std::string rpc = backend.baseURL() + "/apiV9.php";
        KlvOnlineMapForecastConstants::setSharedKelvraUrl([rpc] { return rpc; });
    }
    void TearDown() override { KlvOnlineMapForecastConstants::setSharedKelvraUrl(nullptr); }

    testing::DevBackendProcess backend{options()};
    KlvMeteostationService service{std::make_shared<KwsWebServiceOnUrlSession>(
        net::URLSession::create(net::URLSessionConfiguration()), 4, nullptr)};
};

TEST_F(MeteostationServiceNet, ReadingsOfAStationAndAnUnknownOne) {
    auto readings = awaitSettled(service.loadMeteostationDataForID("1"));
    ASSERT_TRUE(readings.isFulfilled()) << readings.error()->description;
    const auto& data = **readings.value();
    const auto speed = data.lastMeteringForParameterType(KLVForecastParameterTypeWindSpeed);
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->date().seconds, 1717999200);  // one row an hour, the last at the start of the current hour
    EXPECT_TRUE(speed->avg());
    EXPECT_EQ(data.meteringsForParameterType(KLVForecastParameterTypeWindSpeed).size(), 24u);
    EXPECT_TRUE(data.lastMeteringForParameterType(KLVForecastParameterTypeWindDirection));

    auto unknown = awaitSettled(service.loadMeteostationDataForID("no-such-station"));
    ASSERT_TRUE(unknown.isRejected());
    EXPECT_EQ(unknown.error()->description, "Meteostation not found");
}

}  // namespace
}  // namespace kelvra

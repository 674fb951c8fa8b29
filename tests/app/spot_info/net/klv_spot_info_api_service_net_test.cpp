// What the spot info request sends and what its reply becomes, against the development backend
// (spot 2 is a ski resort there; spot 1 has no attributes).
#include "app/spot_info/model/klv_spot_info_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "devbackend_fixture.h"
#include "recorder.h"

namespace kelvra {
namespace {

// Called while this namespace-scope variable is initialised, before a test body can use the
// backend. Nothing reads the pointer, hence maybe_unused.
[[maybe_unused]] auto* const kKlvSpotInfoApiServiceNetBackend = testing::programDevBackend();

class KLVSpotInfoAPIServiceNetTest : public ::testing::Test {
protected:
    // The one answer of a load: a storage (possibly null) or an error text.
    struct Answer {
        KLVSpotAttributesStoragePtr spotInfo;
        std::optional<std::string> error;
    };
    // Load is a callable that takes a success and a failure block. If no answer comes in time, the
    // expectation fails and a blank Answer is returned, because front() on an empty list is
    // undefined; the callers' ASSERT on spotInfo then ends the test.
    template <typename Load>
    Answer await(Load load) {
        testing::Recorder<Answer> answers;
        load([&](const KLVSpotAttributesStoragePtr& info) { answers.add({info, std::nullopt}); },
             [&](const Error& error) { answers.add({nullptr, error.description}); });
        EXPECT_TRUE(answers.waitForCount(1));
        return answers.values().empty() ? Answer{} : answers.values().front();
    }
    // Parameters of the latest getSpotAttributes request, or a null json if there was none. Read
    // it after await, when the request has been answered.
    nlohmann::json lastParams() {
        const auto all = testing::DevBackendEnvironment::backend().receivedParams("getSpotAttributes");
        return all.empty() ? nlohmann::json() : all.back();
    }

    std::shared_ptr<KLVSpotInfoAPIService> api =
        std::make_shared<KLVSpotInfoAPIService>(KLVAPIRequestBuilder::sharedInstance(), KLVAPI::create());
};

TEST_F(KLVSpotInfoAPIServiceNetTest, ResortBySpotID) {
    const Answer answer = await([&](auto success, auto failure) { api->loadSpotInfoForSpotID("2", success, failure); });
    EXPECT_EQ(lastParams()["spot_id"], "2");
    ASSERT_TRUE(answer.spotInfo);
    EXPECT_EQ(answer.spotInfo->liftTop(), 2100);
    EXPECT_EQ(answer.spotInfo->liftDiff(), 900.0f);
    EXPECT_EQ(answer.spotInfo->skiInfoCenterPhone(), "+33450123456");
}

// Coordinates travel as text with six decimals, so 43.5 is sent as "43.500000". An empty
// attributes array still gives a storage, unlike a reply with no array, which parses to none.
TEST_F(KLVSpotInfoAPIServiceNetTest, SpotWithoutAttributesByCoordinateIsAnEmptyStorage) {
    const Answer answer =
        await([&](auto success, auto failure) { api->loadSpotInfoForCoordinate({43.5, -1.25}, success, failure); });
    EXPECT_EQ(lastParams()["lat"], "43.500000");
    EXPECT_EQ(lastParams()["lon"], "-1.250000");
    EXPECT_FALSE(answer.error);
    ASSERT_TRUE(answer.spotInfo) << "an empty attributes array is a storage, not none";
    EXPECT_TRUE(answer.spotInfo->empty());
}

}  // namespace
}  // namespace kelvra

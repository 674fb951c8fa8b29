// Start-up's readers: a forecast reply's "attributes" and "snow_report" become storages, and the
// forecast table reads the lift altitudes out of them.
#include "app/spot_info/klv_spot_info_readers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/forecast/gfs_data_storage_parser.h"
#include "app/spot_info/model/klv_spot_attributes_storage.h"
#include "app/table/charts/klv_spot_lift_heights.h"

namespace kelvra {
namespace {

TEST(KLVSpotInfoReadersTest, ForecastCarriesTheSpotInfoAndTheLiftAltitudes) {
    KLVInstallSpotInfoReaders();
    const auto forecast = GFSDataStorageParser().gfsStorageFromDictionary(nlohmann::json::parse(R"({
        "forecast": [],
        "attributes": [{"type": "ski-resort", "fields": {"lift_alt_top": "2100", "lift_alt_bottom": "1200"}}],
        "snow_report": {"snow_depth_bottom": 35, "note": null}})"));
    setForecastSpotAttributeParsers({});
    ASSERT_TRUE(forecast);
    ASSERT_TRUE(forecast->spotInfo());
    const KLVSpotLiftHeights lifts = spotLiftHeights(*forecast->spotInfo());
    setSpotLiftHeightsReader(nullptr);
    EXPECT_EQ(lifts.top, 2100);
    EXPECT_EQ(lifts.bottom, 1200);
    ASSERT_TRUE(forecast->snowReport());
    EXPECT_EQ(forecast->snowReport()->snowDepthOnBottom(), 35);
}

}  // namespace
}  // namespace kelvra

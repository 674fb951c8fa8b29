/*
 * Registers two sets of callbacks: one turns JSON from the forecast parser into attribute
 * storages, the other hands lift altitudes to the forecast table.
 */
#include "app/spot_info/klv_spot_info_readers.h"

#include <nlohmann/json.hpp>

#include "app/forecast/gfs_data_storage_parser.h"
#include "app/spot_info/model/klv_spot_info_parser.h"
#include "app/table/charts/klv_spot_lift_heights.h"

namespace kelvra {

void KLVInstallSpotInfoReaders() {
    KLVForecastSpotAttributeParsers parsers;
    // A new parser is built on each call, so nothing carries over from one spot to the next.
    parsers.spotInfoFromBackedArray = [](const nlohmann::json& attributes) -> GFSDataStorage::SpotAttributes {
        return KLVSpotInfoParser().spotInfoFromBackedArray(attributes);
    };
    parsers.snowReportFromBackendWithDictionary = [](const nlohmann::json& report) -> GFSDataStorage::SpotAttributes {
        return KLVSpotInfoParser().snowReportFromBackendWithDictionary(report);
    };
    setForecastSpotAttributeParsers(std::move(parsers));
    // The pair is filled by position: bottom first, then top.
    setSpotLiftHeightsReader([](const KLVSpotAttributesStorage& spotInfo) {
        return KLVSpotLiftHeights{spotInfo.liftBottom(), spotInfo.liftTop()};
    });
}

}  // namespace kelvra

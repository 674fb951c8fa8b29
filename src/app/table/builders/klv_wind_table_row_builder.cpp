/*
 * Provides the data a table row is built from and a compound builder that hands each request to a
 * specialised builder. A lookup walks an ordered list and takes the first builder that supports
 * the row. Support checks remember the row types that succeeded, while building a row repeats the
 * lookup and passes the context on.
 */
#include "app/table/builders/klv_wind_table_row_builder.h"

#include <atomic>
#include <utility>

#include "app/table/builders/klv_wind_table_row_builders.h"
#include "app/table/builders/klv_wind_table_row_chart_builders.h"
#include "app/table/builders/klv_wind_table_row_water_snow_clouds_builders.h"

namespace kelvra {
namespace {

// Counts constructions and is not lowered on destruction, so it is a running total. Atomic, so
// that contexts made on several threads are all counted; relaxed order is enough because no other
// data depends on it.
std::atomic<std::uint64_t> contextsMade{0};

}  // namespace

std::uint64_t KLVWindTableRowBuilderContext::instancesMade() { return contextsMade.load(std::memory_order_relaxed); }

KLVWindTableRowBuilderContext::KLVWindTableRowBuilderContext(GFSDataStoragePtr forecast, Location location,
                                                             GFSDataItemPtr prevItem, GFSDataItemPtr currItem,
                                                             GFSDataItemPtr nextItem, bool useContrastFormatForWind,
                                                             TimeZone timeZone, bool isSnowProfile)
    : forecast_(std::move(forecast)),
      location_(location),
      prevItem_(std::move(prevItem)),
      currItem_(std::move(currItem)),
      nextItem_(std::move(nextItem)),
      useContrastFormatForWind_(useContrastFormatForWind),
      timeZone_(std::move(timeZone)),
      isSnowProfile_(isSnowProfile) {
    contextsMade.fetch_add(1, std::memory_order_relaxed);
}

KLVWindTableRowCompoundBuilder::KLVWindTableRowCompoundBuilder(std::vector<KLVWindTableRowBuilderPtr> builders)
    : builders_(std::move(builders)) {}

// Order matters: if two builders support the same row, the earlier one wins, so a new builder
// placed ahead of others can take over their rows. Each call makes a new set of builders.
std::shared_ptr<KLVWindTableRowCompoundBuilder> KLVWindTableRowCompoundBuilder::builderForAllRows() {
    std::vector<KLVWindTableRowBuilderPtr> builders{
        std::make_shared<KLVWindTableRowSnowBuilder>(),
        std::make_shared<KLVWindTableRowWindBuilder>(),
        std::make_shared<KLVWindtableRowTempBuilder>(),
        std::make_shared<KLVWindTableRowWaveBuilder>(),
        std::make_shared<KLVWindTableRowWeatherConditionBuilder>(),
        std::make_shared<KLVWindTableRowPressureBuilder>(),
        std::make_shared<KLVWindTableRowSailSizeBuilder>(),
        std::make_shared<KLVWindTableRowCurrentsBuilder>(),
        std::make_shared<KLVWindTableRowHumidityBuilder>(),
        std::make_shared<KLVWindTableRowKiteSizeBuilder>(),
        std::make_shared<KLVWindTableRowUVBuilder>(),
        std::make_shared<KLVWindTableRowPressureGraphBuilder>(),
        std::make_shared<KLVWindTableRowPrecipitationBuilder>(),
        std::make_shared<KLVWindTableRowDewPointBuilder>(),
        std::make_shared<KLVWindTableRowCloudBaseBuilder>(),
        std::make_shared<KLVWindTableRowSwellBuilder>(),
        std::make_shared<KLVWindTableRowAirTempChartBuilder>(),
        std::make_shared<KLVWindTableRowPressureChartBuilder>(),
        std::make_shared<KLVWindTableRowWindSpeedChartBuilder>(),
        std::make_shared<KlvWindTableRowPrecipitationWaterSnowBuilder>(),
        std::make_shared<KlvWindTableRowCloudsBuilder>(),
    };
    return std::make_shared<KLVWindTableRowCompoundBuilder>(std::move(builders));
}

KLVWindTableRowBuilderI* KLVWindTableRowCompoundBuilder::p_firstBuilderForRow(const KLVForecastTableRow& row) const {
    for (const auto& builder : builders_) {
        // Null entries are skipped. The raw pointer returned stays owned by builders_, so it must
        // not outlive this object.
        if (builder && builder->isSupportsRow(row)) return builder.get();
    }
    return nullptr;
}

bool KLVWindTableRowCompoundBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    // The cache is keyed by type alone, which relies on a builder's answer being the same for all
    // rows of one type. Failures are not stored, so an unsupported type walks the whole list on
    // each call.
    if (cacheSupportedRows_.contains(row.type())) return true;
    if (!p_firstBuilderForRow(row)) return false;
    cacheSupportedRows_.insert(row.type());
    return true;
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowCompoundBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    // Searches again even after a positive isSupportsRow, because the cache holds types and not
    // builders. With no match the result is null, which the caller has to expect.
    KLVWindTableRowBuilderI* builder = p_firstBuilderForRow(row);
    return builder ? builder->rowForRow(row, context) : nullptr;
}

}  // namespace kelvra

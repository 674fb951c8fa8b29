#pragma once
// The row builders of the forecast table: each knows which row types it serves and turns one row
// choice (row type and model) plus the forecast around one time step into a drawn row. The
// compound builder holds every builder in a fixed order and answers for the whole family.
//
// Builders read the stored forecast values (m/s, kelvin, Pa, metres, degrees, stored
// precipitation) and hand them unconverted to the row's colour function; only the text goes
// through the session's unit conversions. Builders live for one table build and run on the thread
// that builds it.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "app/forecast/gfs_data_storage.h"
#include "app/table/klv_wind_table_drawn_row.h"
#include "app/table/model/klv_forecast_table_row.h"
#include "app/table/model/klv_forecast_table_row_kind.h"
#include "platform/foundation/time_zone.h"
#include "platform/services/location_source.h"

namespace kelvra {

// The forecast around one column. The first column is its own previous step and the last its own
// next step. The items are steps of the forecast, which the context keeps alive.
class KLVWindTableRowBuilderContext {
public:
    KLVWindTableRowBuilderContext(GFSDataStoragePtr forecast, Location location, GFSDataItemPtr prevItem,
                                  GFSDataItemPtr currItem, GFSDataItemPtr nextItem, bool useContrastFormatForWind,
                                  TimeZone timeZone, bool isSnowProfile);
    // One context serves every row of its column; it is not copied.
    KLVWindTableRowBuilderContext(const KLVWindTableRowBuilderContext&) = delete;
    KLVWindTableRowBuilderContext& operator=(const KLVWindTableRowBuilderContext&) = delete;

    // How many contexts this process has made (for the table builder's economy: one per column).
    static std::uint64_t instancesMade();

    const GFSDataStoragePtr& forecast() const { return forecast_; }
    const Location& location() const { return location_; }
    const GFSDataItemPtr& prevItem() const { return prevItem_; }
    const GFSDataItemPtr& currItem() const { return currItem_; }
    const GFSDataItemPtr& nextItem() const { return nextItem_; }
    // The profile is one of the contrast-style profiles (wind figures are whole numbers).
    bool useContrastFormatForWind() const { return useContrastFormatForWind_; }
    const TimeZone& timeZone() const { return timeZone_; }
    // The table is drawn for the snow profile of a spot with lifts (whose top and bottom
    // altitudes the spot information holds).
    bool isSnowProfile() const { return isSnowProfile_; }

private:
    GFSDataStoragePtr forecast_;
    Location location_;
    GFSDataItemPtr prevItem_;
    GFSDataItemPtr currItem_;
    GFSDataItemPtr nextItem_;
    bool useContrastFormatForWind_;
    TimeZone timeZone_;
    bool isSnowProfile_;
};

class KLVWindTableRowBuilderI {
public:
    virtual ~KLVWindTableRowBuilderI() = default;
    // Whether this builder makes rows of the row's type.
    virtual bool isSupportsRow(const KLVForecastTableRow& row) const = 0;
    // None: nothing to show for this model (the forecast has no value of the row's quantity).
    virtual std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                                       const KLVWindTableRowBuilderContext& context) = 0;
};

using KLVWindTableRowBuilderPtr = std::shared_ptr<KLVWindTableRowBuilderI>;

// Whether the row kinds' table names `builder` as the maker of the row's kind.
inline bool klv_isBuiltBy(const KLVForecastTableRow& row, KLVRowBuilderKind builder) {
    const KLVForecastTableRowKind* kind = KLVForecastTableRowKind::forType(row.type());
    return kind && kind->builder == builder;
}

// Asks its builders in list order. Confined to one thread: the cache of served row types is not
// locked.
class KLVWindTableRowCompoundBuilder : public KLVWindTableRowBuilderI {
public:
    explicit KLVWindTableRowCompoundBuilder(std::vector<KLVWindTableRowBuilderPtr> builders);

    // A new compound builder over new instances of every row builder.
    static std::shared_ptr<KLVWindTableRowCompoundBuilder> builderForAllRows();

    const std::vector<KLVWindTableRowBuilderPtr>& builders() const { return builders_; }
    // Row types already known to be served; unsupported types are not recorded.
    const std::unordered_set<std::int64_t>& cacheSupportedRows() const { return cacheSupportedRows_; }

    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    // The first serving builder's row; none when no builder serves the type.
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;

private:
    KLVWindTableRowBuilderI* p_firstBuilderForRow(const KLVForecastTableRow& row) const;

    std::vector<KLVWindTableRowBuilderPtr> builders_;
    mutable std::unordered_set<std::int64_t> cacheSupportedRows_;
};

}  // namespace kelvra

#pragma once
// Reading a column's values for the row builders: a missing step or value reads as 0.

#include "app/forecast/gfs_data_storage.h"
#include "app/table/builders/klv_wind_table_row_builder.h"
#include "platform/graphics/font.h"

namespace kelvra::table_builder_values {

inline KLVForecastModelType modelOf(const KLVForecastTableRow& row) {
    return static_cast<KLVForecastModelType>(row.model());
}

inline bool hasParameter(const GFSDataItemPtr& item, KLVForecastParameterType type, KLVForecastModelType model) {
    return item && item->parameterWithType(type, model) != nullptr;
}

inline double valueOrZero(const GFSDataItemPtr& item, KLVForecastParameterType type, KLVForecastModelType model) {
    return item ? item->doubleValueForType(type, model) : 0;
}

// The values of the previous, current and next step; a missing next value repeats the current.
struct Neighbours {
    double prev = 0, curr = 0, next = 0;
};
Neighbours neighbourValues(const KLVWindTableRowBuilderContext& context, KLVForecastParameterType type,
                           KLVForecastModelType model);
// The same with a missing next value read as 0.
Neighbours neighbourValuesOrZero(const KLVWindTableRowBuilderContext& context, KLVForecastParameterType type,
                                 KLVForecastModelType model);

// Cloud cover of a step in percent; with high, middle and low all 0 the total cover stands as
// the middle layer.
struct CloudCover {
    double high = 0, mid = 0, low = 0;
};
CloudCover cloudCover(const GFSDataItemPtr& item, KLVForecastModelType model);

// The semibold face at a size; the regular one when it is missing.
Font semiboldFont(double size);

// Whether the snow of the step is read at the lifts' top: a snow table of a spot with a lift top
// altitude, whose forecast has snow values at the top for the model.
bool usePrateForTop(const KLVWindTableRowBuilderContext& context, KLVForecastModelType model);

// The length of the column's step: from the previous step, else to the next one, else 0.
double stepPeriod(const KLVWindTableRowBuilderContext& context);

}  // namespace kelvra::table_builder_values

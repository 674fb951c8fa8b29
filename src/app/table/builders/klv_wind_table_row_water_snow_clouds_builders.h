#pragma once
// The builders of the rain-and-snow row (6) and the cloud row (7).

#include "app/table/builders/klv_wind_table_row_builder.h"

namespace kelvra {

// None when the forecast has no precipitation for the model. Snow is read at the lifts' top in a
// snow table whose forecast has snow there, else at the spot.
class KlvWindTableRowPrecipitationWaterSnowBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// None when the forecast has none of the cloud covers for the model.
class KlvWindTableRowCloudsBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

}  // namespace kelvra

/*
 * Gives a row its text forms, for display and for logs, and asks the row kind table whether a kind
 * goes without a model.
 */
#include "app/table/model/klv_forecast_table_row.h"

#include <ostream>

#include "app/forecast/forecast_model.h"
#include "app/table/model/klv_forecast_table_row_helper.h"
#include "app/table/model/klv_forecast_table_row_kind.h"
#include "platform/foundation/format.h"

namespace kelvra {

std::string KLVForecastTableRow::visibleName() const { return KLVForecastTableRowHelper::titleForRow(*this); }

// A type with no entry in the kind table gives false, so it counts as one that takes a model.
bool KLVForecastTableRow::isNoModelRowType(std::int64_t type) {
    const KLVForecastTableRowKind* kind = KLVForecastTableRowKind::forType(type);
    return kind && kind->noModel;
}

std::string KLVForecastTableRow::description() const {
    const std::string model =
        model_ == 0 ? std::string("undef")
                    : KLVForecastModelBackendString(static_cast<KLVForecastModelType>(model_)).value_or("undef");
    return stringWithFormat("%@: type: %@, model: %@, enabled: %d",
                            {"KLVForecastTableRow", visibleName(), model, isEnabled_ ? 1 : 0});
}

// Prints the raw numbers, unlike description(), so the output does not depend on the string
// tables.
std::ostream& operator<<(std::ostream& os, const KLVForecastTableRow& row) {
    return os << "{type " << row.type() << ", model " << row.model() << (row.isEnabled() ? ", enabled}" : ", disabled}");
}

}  // namespace kelvra

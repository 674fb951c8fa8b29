#pragma once
// Marks where a station's readings pause: inserts null points (meterings with a date and a type
// and no values) so that a chart breaks its line there.
//
// Per parameter type, walking its meterings from the earliest reading of the whole series: a pause
// longer than `intervalWithoutData` gets a null point 1 s after the reading before it; the reading
// after the pause then gets a null point 1 s before it, or, when it stands alone (the next pause
// is as long, or it is the type's last reading), a copy of its average 900 s before it with a null
// point 1 s before that copy. With an `endDate`, every type ends in null points 1 s after its last
// reading and at the end date.
//
// Immutable; any thread.

#include <memory>
#include <optional>

#include "app/data/klv_meteostation_data.h"
#include "platform/foundation/date.h"

namespace kelvra {

class KlvMeteostationDataNullInserter {
public:
    KlvMeteostationDataNullInserter(double intervalWithoutData, std::optional<Date> endDate)
        : intervalWithoutData_(intervalWithoutData), endDate_(endDate) {}

    double intervalWithoutData() const { return intervalWithoutData_; }
    const std::optional<Date>& endDate() const { return endDate_; }

    // A new series with the null points added; an empty series comes back as it is.
    std::shared_ptr<const KLVMeteostationData> handleWithData(std::shared_ptr<const KLVMeteostationData> data) const;

private:
    const double intervalWithoutData_;
    const std::optional<Date> endDate_;
};

}  // namespace kelvra

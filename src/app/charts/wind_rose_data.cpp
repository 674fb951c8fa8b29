#include "app/charts/wind_rose_data.h"

namespace kelvra {

void YQWindRoseSector::addSectorValue(const std::shared_ptr<YQWindRoseSectorValue>& value) {
    if (value) values_.push_back(value);
}

double YQWindRoseSector::sectorLengthInAbsolute() const {
    double total = 0;
    for (const auto& v : values_) total += v->power;
    return total;
}

}  // namespace kelvra

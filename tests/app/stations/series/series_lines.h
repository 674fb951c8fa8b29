#pragma once
// Meterings as one line each ("<seconds> <type> <avg> <min> <max>", "-" for an absent value), so
// that a whole series compares in one expectation and a mismatch shows every metering.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/data/klv_meteostation_data.h"

namespace kelvra::stationtest {

inline std::string valueText(const std::optional<double>& value) {
    if (!value) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", *value);
    return buffer;
}

inline std::string line(const KLVMeteosationMetering& m) {
    return valueText(m.date().seconds) + " " + std::to_string(m.parameterType()) + " " + valueText(m.avg()) + " " +
           valueText(m.min()) + " " + valueText(m.max());
}

inline std::vector<std::string> lines(const std::vector<KLVMeteosationMetering>& meterings) {
    std::vector<std::string> out;
    for (const auto& m : meterings) out.push_back(line(m));
    return out;
}

inline std::vector<std::string> linesOfType(const KLVMeteostationData& data, KLVForecastParameterType type) {
    return lines(data.meteringsForParameterType(type));
}

}  // namespace kelvra::stationtest

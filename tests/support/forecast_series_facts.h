#pragma once
// A forecast series written out as lines of facts (every number by its bits), so that two series
// compare exactly and a difference prints where it is.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "app/forecast/gfs_data_storage.h"

namespace kelvra::testing {

inline std::vector<std::string> seriesFacts(const GFSDataStorage& series) {
    const auto bits = [](double v) { return std::to_string(std::bit_cast<std::uint64_t>(v)); };
    std::vector<std::string> facts;
    facts.push_back("date " + (series.forecastDate() ? bits(series.forecastDate()->timeIntervalSince1970()) : "-"));
    facts.push_back("altitude " + (series.altitude() ? bits(*series.altitude()) : "-"));
    for (const auto& item : series.gfsDataItems()) {
        std::string line = "step " + bits(item->utcts());
        for (const auto& p : item->parameters()) {
            line += " " + std::to_string(p.modelType()) + "/" + std::to_string(p.parameterType()) + "=" + bits(p.value());
        }
        facts.push_back(line);
    }
    for (const auto& tide : series.tidalValues()) facts.push_back("tide " + bits(tide.x) + " " + bits(tide.y));
    facts.push_back("sun " + std::to_string(series.sunItems().size()) + " moon " + std::to_string(series.moonItems().size()) +
                    " solunar " + std::to_string(series.solunarItems().size()) + " models " +
                    std::to_string(series.availableModels().size()) + " updated " +
                    std::to_string(series.updatedDatesByModel().size()));
    return facts;
}

}  // namespace kelvra::testing

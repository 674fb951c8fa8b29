#pragma once
// Search-ads attribution. This platform has no search-ads attribution service, so `attributeIAd`
// stores nothing and asks nothing; `logAttributionData` records a reply's campaign, keyword and
// ad group as user properties in both event loggers.

#include <nlohmann/json.hpp>

namespace kelvra {

class YQiAdAttribution {
public:
    static constexpr const char* kSavedKey = "KLVIDADAttributionSavedKey";
    static void attributeIAd();
    // `details`: one dictionary per attribution format version.
    static void logAttributionData(const nlohmann::json& details);
};

}  // namespace kelvra

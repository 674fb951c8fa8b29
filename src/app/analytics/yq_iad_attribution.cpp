/*
 * Picks known text fields out of each entry of an attribution reply and passes them to both event
 * loggers. It keeps no state, and parts of an unexpected shape are skipped one by one, so the rest
 * still gets through.
 */
#include "app/analytics/yq_iad_attribution.h"

#include "app/analytics/klv_both_loggers.h"


namespace kelvra {

void YQiAdAttribution::attributeIAd() {
    // No attribution service on this platform: nothing is asked and no flag is stored.
}

void YQiAdAttribution::logAttributionData(const nlohmann::json& details) {
    if (!details.is_object()) return;
    static const std::pair<const char*, const char*> kFields[] = {{"iad-campaign-name", "iad_campaign_name"},
                                                                  {"iad-keyword", "iad_keyword"},
                                                                  {"iad-adgroup-name", "iad_adgroup_name"}};
    // Entries come in sorted key order, so when two of them hold the same field, the value under
    // the later key is sent last.
    for (const auto& [version, entry] : details.items()) {
        if (!entry.is_object()) continue;
        for (const auto& [field, property] : kFields) {
            auto it = entry.find(field);
            // The type test matters because get<std::string>() throws on a number or null.
            if (it == entry.end() || !it->is_string()) continue;
            const std::string value = it->get<std::string>();
            KLVSetIdentityOnBothLoggers(property, value);
        }
    }
}

}  // namespace kelvra

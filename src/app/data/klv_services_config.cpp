/*
 * Answers a lookup by name from the process environment first, then from a JSON object parsed once
 * and kept until the process ends.
 */
#include "app/data/klv_services_config.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/categories/safe_values.h"
#include "platform/foundation/bundle.h"

namespace kelvra {

namespace {

const nlohmann::json& fileEntries() {
    static const nlohmann::json entries = [] {
        const auto path = Bundle::main().pathForResource("config/services.json");
        if (path.empty()) return nlohmann::json::object();
        std::ifstream in(path, std::ios::binary);
        // Parsing runs without exceptions: unreadable or malformed input gives a discarded value,
        // which is not an object, so lookups fall back to an empty one.
        auto parsed = nlohmann::json::parse(in, nullptr, false);
        return parsed.is_object() ? parsed : nlohmann::json::object();
    }();
    return entries;
}

}  // namespace

std::string KLVServicesConfig::environmentVariableForName(std::string_view name) {
    std::string variable = "KELVRA_";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Each capital after the first character starts a new word, so "baseURL" becomes
        // KELVRA_BASE_U_R_L.
        if (std::isupper(c) && i > 0) variable += '_';
        variable += static_cast<char>(std::toupper(c));
    }
    return variable;
}

std::string KLVServicesConfig::value(std::string_view name) {
    const std::string variable = environmentVariableForName(name);
    if (const char* env = std::getenv(variable.c_str()); env && *env) return env;
    const auto* entry = klvValueForKey(fileEntries(), name);
    // A number or other non-text entry reads as empty.
    return entry && entry->is_string() ? entry->get<std::string>() : std::string();
}

}  // namespace kelvra

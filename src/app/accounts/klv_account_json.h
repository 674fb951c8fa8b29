#pragma once
// Readers shared by the account records' JSON forms.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/categories/safe_values.h"

namespace kelvra {

// The text conversion of the member `key`; none when the member is absent.
inline std::optional<std::string> KLVOptionalText(const nlohmann::json& object, std::string_view key) {
    const auto* value = klvValueForKey(object, key);
    return value ? std::optional<std::string>(stringValueSafe(*value)) : std::nullopt;
}

// The numbers and numeric texts of an array as whole numbers, in order; other elements are left out.
inline std::vector<std::int64_t> KLVIdentifierList(const nlohmann::json& array) {
    std::vector<std::int64_t> ids;
    for (const auto& element : array) {
        if (element.is_number() || element.is_string()) ids.push_back(integerValueSafe(element));
    }
    return ids;
}

}  // namespace kelvra

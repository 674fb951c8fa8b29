/*
 * Builds attributed strings from optional parts; both KLVAttributedString overloads pass through
 * klv_stringWithString to initSafeString, the one place where the fallbacks are chosen.
 */
#include "app/ui_foundation/attributed_strings.h"

namespace kelvra {

AttributedString initSafeString(std::optional<std::string_view> string, const TextAttributes* attributes) {
    return AttributedString(string.value_or(std::string_view()), attributes ? *attributes : TextAttributes{});
}

AttributedString klv_stringWithString(std::optional<std::string_view> string, const TextAttributes* attributes) {
    return initSafeString(string, attributes);
}

AttributedString KLVAttributedString(std::optional<std::string_view> string,
                                     const std::shared_ptr<const TextAttributes>& attributes) {
    // The raw pointer is only lent for the call; a null one ends up as default attributes.
    return klv_stringWithString(string, attributes.get());
}

AttributedString KLVAttributedString(std::optional<std::string_view> string, const TextAttributes& attributes) {
    return klv_stringWithString(string, &attributes);
}

}  // namespace kelvra

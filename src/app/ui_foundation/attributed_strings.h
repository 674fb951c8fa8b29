#pragma once
// Nil-safe attributed-string constructors: a missing text is the empty text and missing
// attributes are none, so a view never fails to build its text from a record's optional parts.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/graphics/attributed_string.h"

namespace kelvra {

// The text (empty when none) with the attributes (empty when none) throughout.
AttributedString initSafeString(std::optional<std::string_view> string, const TextAttributes* attributes);
AttributedString klv_stringWithString(std::optional<std::string_view> string, const TextAttributes* attributes);
// The same; most views and cell builders call this one. Style records hold their attribute maps
// by shared reference, where null means none.
AttributedString KLVAttributedString(std::optional<std::string_view> string,
                                     const std::shared_ptr<const TextAttributes>& attributes);
AttributedString KLVAttributedString(std::optional<std::string_view> string, const TextAttributes& attributes = {});

}  // namespace kelvra

#pragma once
// How the markdown formatter dresses a text with the application's light markup: the attributes
// of plain text, of text between double (or single) asterisks, and of text between double tildes.
// An immutable value shared freely; a different look is a new record.

#include <optional>

#include "platform/graphics/attributed_string.h"

namespace kelvra {

class KLVMarkdownTextStyle {
public:
    // Each set may be absent: no bold set leaves asterisks alone, no strike set leaves tildes
    // alone, no regular set leaves unmarked text without attributes.
    KLVMarkdownTextStyle(std::optional<TextAttributes> regular, std::optional<TextAttributes> bold,
                         std::optional<TextAttributes> strike = std::nullopt)
        : regular_(std::move(regular)), bold_(std::move(bold)), strike_(std::move(strike)) {}

    const std::optional<TextAttributes>& regular() const { return regular_; }
    const std::optional<TextAttributes>& bold() const { return bold_; }
    const std::optional<TextAttributes>& strike() const { return strike_; }

private:
    std::optional<TextAttributes> regular_;
    std::optional<TextAttributes> bold_;
    std::optional<TextAttributes> strike_;
};

}  // namespace kelvra

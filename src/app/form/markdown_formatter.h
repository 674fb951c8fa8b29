#pragma once
// The light markup of the application's texts: text between double asterisks and between single
// asterisks takes the style's bold attributes, text between double tildes its strike attributes;
// the markers are removed. Marked text takes its rule's attributes instead of the regular ones.
// A pair never crosses a line break and needs at least one character inside; the shortest pair
// wins. The double-asterisk rule runs before the single one, so a single asterisk pairs only with
// another one left over.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/styles/klv_markdown_text_style.h"
#include "platform/graphics/attributed_string.h"

namespace kelvra {

// One kind of markup: a pattern whose second group is the marked text, and the attributes that
// text gets. A pattern that does not compile makes a rule that changes nothing.
class KLVMarkdownFormatterRule {
public:
    KLVMarkdownFormatterRule(std::string_view pattern, TextAttributes attributes);
    ~KLVMarkdownFormatterRule();
    KLVMarkdownFormatterRule(KLVMarkdownFormatterRule&&) noexcept;
    KLVMarkdownFormatterRule& operator=(KLVMarkdownFormatterRule&&) noexcept;

    bool hasRegex() const;
    const TextAttributes& attributes() const { return attributes_; }
    // One pass over the text: each match is replaced by its second group with the attributes.
    AttributedString apply(const AttributedString& text) const;

private:
    struct Pattern;
    std::unique_ptr<Pattern> pattern_;
    TextAttributes attributes_;
};

// Keeps nothing between calls.
class KLVMarkdownFormatter {
public:
    // The text (nothing gives an empty result) with the style's regular attributes and its markup
    // resolved.
    AttributedString attributedStringForString(const std::optional<std::string>& string,
                                               const KLVMarkdownTextStyle& style) const;
};

}  // namespace kelvra

/*
 * Resolves the light markup by running one regex rule after another over an attributed string.
 * Each rule rebuilds the text without its markers and hands the result to the next, so a later
 * rule sees what earlier ones left behind. Rules are built anew for each call from the attributes
 * the style supplies, and markup whose attributes are absent stays in the text as typed.
 */
#include "app/form/markdown_formatter.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <vector>

namespace kelvra {

// Keeps the ICU types out of the header; the destructor and moves are therefore defaulted below,
// where Pattern is complete.
struct KLVMarkdownFormatterRule::Pattern {
    std::unique_ptr<icu::RegexPattern> regex;
};

KLVMarkdownFormatterRule::KLVMarkdownFormatterRule(std::string_view pattern, TextAttributes attributes)
    : pattern_(std::make_unique<Pattern>()), attributes_(std::move(attributes)) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse{};
    std::unique_ptr<icu::RegexPattern> regex(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))), 0, parse,
        status));
    if (U_SUCCESS(status)) pattern_->regex = std::move(regex);
}

KLVMarkdownFormatterRule::~KLVMarkdownFormatterRule() = default;
KLVMarkdownFormatterRule::KLVMarkdownFormatterRule(KLVMarkdownFormatterRule&&) noexcept = default;
KLVMarkdownFormatterRule& KLVMarkdownFormatterRule::operator=(KLVMarkdownFormatterRule&&) noexcept = default;

bool KLVMarkdownFormatterRule::hasRegex() const { return pattern_ && pattern_->regex; }

AttributedString KLVMarkdownFormatterRule::apply(const AttributedString& text) const {
    if (!hasRegex() || text.empty()) return text;
    const std::u16string& chars = text.utf16();
    // A read-only alias of the UTF-16 buffer, not a copy: text must outlive the matcher. Match
    // offsets then count the same units as substring.
    const icu::UnicodeString subject(false, chars.data(), static_cast<int32_t>(chars.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->regex->matcher(subject, status));
    if (U_FAILURE(status)) return text;
    AttributedString out;
    std::size_t copied = 0;
    // For "a **b** c" the match is 2 to 7 and group 2 is 4 to 5: "a " is copied, "b" is restyled,
    // copied becomes 7, and " c" follows after the loop.
    while (matcher->find(status) && U_SUCCESS(status)) {
        const auto start = static_cast<std::size_t>(matcher->start(status));
        const auto end = static_cast<std::size_t>(matcher->end(status));
        const auto innerStart = static_cast<std::size_t>(matcher->start(2, status));
        const auto innerEnd = static_cast<std::size_t>(matcher->end(2, status));
        if (U_FAILURE(status)) break;
        if (start > copied) out.append(text.substring({copied, start - copied}));
        AttributedString inner = text.substring({innerStart, innerEnd - innerStart});
        inner.setAttributes(attributes_, {0, inner.length()});
        out.append(inner);
        copied = end;
    }
    if (copied < text.length()) out.append(text.substring({copied, text.length() - copied}));
    return out;
}

AttributedString KLVMarkdownFormatter::attributedStringForString(const std::optional<std::string>& string,
                                                                 const KLVMarkdownTextStyle& style) const {
    std::vector<KLVMarkdownFormatterRule> rules;
    if (style.bold()) {
        // Double before single matters: "***a***" first becomes "*a*", then "a". In reverse order
        // the single rule would consume the double markers.
        rules.emplace_back(R"((\*{2})(.+?)(\*{2}))", *style.bold());
        rules.emplace_back(R"((\*{1})(.+?)(\*{1}))", *style.bold());
    }
    if (style.strike()) rules.emplace_back(R"((~{2})(.+?)(~{2}))", *style.strike());
    AttributedString text(string.value_or(std::string()), style.regular().value_or(TextAttributes{}));
    for (const auto& rule : rules) text = rule.apply(text);
    return text;
}

}  // namespace kelvra

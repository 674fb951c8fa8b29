#pragma once
// Percent escapes in URLs, query strings and form bodies: one encoder over named character sets.

#include <array>
#include <string>
#include <string_view>

namespace kelvra {

// The bytes that percent encoding leaves as they are; every other byte becomes "%XX" (upper-case).
class PercentEncodingSet {
public:
    // The ASCII letters and digits and the characters of `extra`.
    static PercentEncodingSet alphanumericsAnd(std::string_view extra);
    // Every byte but those of `escaped`.
    static PercentEncodingSet allBut(std::string_view escaped);

    // Letters, digits, "-", ".", "_" and "~": what a URL never needs to escape.
    static const PercentEncodingSet& unreserved();
    // The unreserved characters and "@" (e-mail addresses kept readable).
    static const PercentEncodingSet& unreservedAndAt();
    // The unreserved characters and the marks "!", "*", "'", "(" and ")": one value of a query.
    static const PercentEncodingSet& unreservedAndMarks();
    // What a whole query may hold: letters, digits and "!$&'()*+,-./:;=?@_~".
    static const PercentEncodingSet& urlQueryAllowed();
    // One name or value of a query: the query's characters but "&", "=" and "+".
    static const PercentEncodingSet& queryComponentAllowed();
    // Every byte but the reserved characters "!*'();:@&=+$,/?#[]", "%" and the space (form bodies).
    static const PercentEncodingSet& allButReservedPercentAndSpace();

    bool contains(unsigned char c) const { return kept_[c]; }

private:
    std::array<bool, 256> kept_{};
};

// `text` with every byte outside `kept` written as "%XX".
std::string percentEncoded(std::string_view text, const PercentEncodingSet& kept);
// The unreserved set (with "@" when `keepAt`).
std::string percentEncoded(std::string_view text, bool keepAt = false);

// Decodes every "%XX" (two hexadecimal digits) into its byte; a "%" not followed by two
// hexadecimal digits stays as written, and "+" stays a plus sign.
std::string percentDecoded(std::string_view text);

}  // namespace kelvra

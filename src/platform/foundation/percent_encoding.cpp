/*
 * Encodes and decodes percent escapes byte by byte, with no regard to the text's character
 * encoding. The encoder looks each byte up in a 256-entry table of bytes to keep, built from a
 * list of either extra characters to keep or characters to escape. The named tables are built on
 * first use and then shared by reference. Decoding needs no table.
 */
#include "platform/foundation/percent_encoding.h"

namespace kelvra {

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // Skips the two digits while the loop steps past the "%", so "%2541" gives "%41"
                // and not "A".
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

PercentEncodingSet PercentEncodingSet::alphanumericsAnd(std::string_view extra) {
    PercentEncodingSet set;
    for (int c = 0; c < 256; ++c) {
        set.kept_[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    // Must follow the loop, which assigns every entry and would clear these again. The cast
    // prevents negative indices for bytes above 127 where char is signed.
    for (const char c : extra) set.kept_[static_cast<unsigned char>(c)] = true;
    return set;
}

PercentEncodingSet PercentEncodingSet::allBut(std::string_view escaped) {
    PercentEncodingSet set;
    // Control bytes and bytes above 127 therefore stay unescaped unless listed.
    set.kept_.fill(true);
    for (const char c : escaped) set.kept_[static_cast<unsigned char>(c)] = false;
    return set;
}

const PercentEncodingSet& PercentEncodingSet::unreserved() {
    static const auto set = alphanumericsAnd("-._~");
    return set;
}

const PercentEncodingSet& PercentEncodingSet::unreservedAndAt() {
    static const auto set = alphanumericsAnd("-._~@");
    return set;
}

const PercentEncodingSet& PercentEncodingSet::unreservedAndMarks() {
    static const auto set = alphanumericsAnd("-._~!*'()");
    return set;
}

const PercentEncodingSet& PercentEncodingSet::urlQueryAllowed() {
    static const auto set = alphanumericsAnd("!$&'()*+,-./:;=?@_~");
    return set;
}

const PercentEncodingSet& PercentEncodingSet::queryComponentAllowed() {
    static const auto set = alphanumericsAnd("!$'()*,-./:;?@_~");
    return set;
}

const PercentEncodingSet& PercentEncodingSet::allButReservedPercentAndSpace() {
    static const auto set = allBut("!*'();:@&=+$,/?%#[] ");
    return set;
}

std::string percentEncoded(std::string_view text, const PercentEncodingSet& kept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (kept.contains(c)) {
            out += ch;
        } else {
            out += '%';
            // The high four bits give the first digit, the low four the second: "/" is 0x2F, so 2
            // and 15 give "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string percentEncoded(std::string_view text, bool keepAt) {
    return percentEncoded(text, keepAt ? PercentEncodingSet::unreservedAndAt() : PercentEncodingSet::unreserved());
}

}  // namespace kelvra

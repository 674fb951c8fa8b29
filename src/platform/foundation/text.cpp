/*
 * Case mapping, folding and normalisation make a round trip through ICU's UTF-16 strings: u()
 * reads the UTF-8, ICU transforms it and utf8() writes it back. Splitting, trimming, counting and
 * offset conversion walk the UTF-8 in place with forEachCodePoint instead, so their cuts and
 * offsets fall on code point boundaries. substringUtf16 and rangeOf index a full UTF-16 copy.
 * Nothing is kept between calls except a cache of transliterators for each thread.
 */
#include "platform/foundation/text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

#include "platform/foundation/locale_icu.h"
#include "platform/foundation/locale.h"

namespace kelvra::text {
namespace {

icu::UnicodeString u(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Transliterators are costly to make and not meant to be shared between threads: one per thread
// and rule set.
const icu::Transliterator* transliterator(const char* id) {
    // Keys are compared by address, not by text, so an id must be a constant that outlives the
    // thread, as kFold and kLatin do.
    thread_local std::vector<std::pair<const char*, std::unique_ptr<icu::Transliterator>>> cache;
    for (auto& [key, t] : cache)
        if (key == id) return t.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString(id, -1, US_INV), UTRANS_FORWARD, status));
    // A failed creation is cached as null too: it is not tried again, and transliterate then
    // leaves the text unfolded.
    if (U_FAILURE(status)) t.reset();
    cache.emplace_back(id, std::move(t));
    return cache.back().second.get();
}

std::string transliterate(std::string_view s, const char* id) {
    icu::UnicodeString text = u(s);
    if (const auto* t = transliterator(id)) t->transliterate(text);
    return utf8(text);
}

// NFD splits "é" into "e" and U+0301, the middle rule drops the mark, and NFC recomposes what NFD
// took apart without removing, such as Hangul syllables.
constexpr const char* kFold = "NFD; [:Nonspacing Mark:] Remove; NFC";
// Any-Latin has to run first, so that marks it writes into its Latin output are removed as well.
constexpr const char* kLatin = "Any-Latin; NFD; [:Nonspacing Mark:] Remove; NFC";

// Calls f with each code point and its byte range, end exclusive. There is no way to stop early,
// so a callback that is finished has to ignore the remaining calls.
template <typename F>
void forEachCodePoint(std::string_view s, F&& f) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t length = static_cast<int32_t>(s.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        // Moves i past the sequence it reads and gives a negative c for ill-formed bytes, which
        // therefore count as one UTF-16 unit.
        U8_NEXT(p, i, length, c);
        if (c < 0) c = 0xFFFD;
        f(c, static_cast<std::size_t>(start), static_cast<std::size_t>(i));
    }
}

bool isWhitespaceOrNewline(UChar32 c) {
    // These controls are in category Cc, so the separator categories below would miss them.
    if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85) return true;
    const int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

}  // namespace

std::string uppercase(std::string_view s) { return utf8(u(s).toUpper(icu::Locale::getRoot())); }
std::string uppercase(std::string_view s, const Locale& locale) {
    return utf8(u(s).toUpper(icuLocale(locale)));
}
std::string lowercase(std::string_view s) { return utf8(u(s).toLower(icu::Locale::getRoot())); }
std::string lowercase(std::string_view s, const Locale& locale) {
    return utf8(u(s).toLower(icuLocale(locale)));
}

std::string capitalized(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    icu::UnicodeString text = u(s);
    // Without a word iterator the text comes back unchanged.
    if (U_FAILURE(status)) return std::string(s);
    return utf8(text.toTitle(words.get(), icu::Locale::getRoot()));
}

std::string foldDiacritics(std::string_view s) { return transliterate(s, kFold); }

std::string latinWithoutMarks(std::string_view s) { return transliterate(s, kLatin); }

std::vector<std::string> splitOnPunctuationAndWhitespace(std::string_view s) {
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    forEachCodePoint(s, [&](UChar32 c, std::size_t start, std::size_t end) {
        // Symbols such as "+" are not punctuation and do not cut. For "a, b" the comma yields "a",
        // the space yields an empty piece, and the tail is "b".
        if (u_ispunct(c) || c == '\t' || u_charType(c) == U_SPACE_SEPARATOR) {
            pieces.emplace_back(s.substr(pieceStart, start - pieceStart));
            pieceStart = end;
        }
    });
    // The tail is added even when empty, so an empty text gives one empty piece.
    pieces.emplace_back(s.substr(pieceStart));
    return pieces;
}

std::string trimWhitespaceAndNewlines(std::string_view s) {
    // These start values make a blank or empty text end with first >= last. For "  a " they become
    // 2 and 3, which leaves "a".
    std::size_t first = s.size(), last = 0;
    forEachCodePoint(s, [&](UChar32 c, std::size_t start, std::size_t end) {
        if (isWhitespaceOrNewline(c)) return;
        first = std::min(first, start);
        last = end;
    });
    return first >= last ? std::string() : std::string(s.substr(first, last - first));
}

std::string nfc(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it must not be deleted.
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(s);
    return utf8(n->normalize(u(s), status));
}

std::string nfd(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return std::string(s);
    return utf8(n->normalize(u(s), status));
}

std::u16string toUtf16(std::string_view s) {
    const icu::UnicodeString text = u(s);
    return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

std::string fromUtf16(std::u16string_view s) {
    return utf8(icu::UnicodeString(s.data(), static_cast<int32_t>(s.size())));
}

std::size_t utf16Length(std::string_view s) {
    std::size_t n = 0;
    forEachCodePoint(s, [&](UChar32 c, std::size_t, std::size_t) { n += c > 0xFFFF ? 2 : 1; });
    return n;
}

std::size_t codePointCount(std::string_view s) {
    std::size_t n = 0;
    forEachCodePoint(s, [&](UChar32, std::size_t, std::size_t) { ++n; });
    return n;
}

std::string substringUtf16(std::string_view s, Utf16Range range) {
    const std::u16string units = toUtf16(s);
    std::size_t begin = std::min(range.location, units.size());
    // Compared with what remains after begin, because location + length could overflow.
    std::size_t end = range.length > units.size() - begin ? units.size() : begin + range.length;
    auto isLow = [&](std::size_t i) { return i < units.size() && units[i] >= 0xDC00 && units[i] <= 0xDFFF; };
    // In "a😀b" the pair fills units 1 and 2. Range {2, 1} moves begin back to 1, and {1, 1} moves
    // end on to 3; both give "😀".
    if (begin > 0 && isLow(begin)) --begin;
    if (end > begin && isLow(end)) ++end;
    return fromUtf16(std::u16string_view(units).substr(begin, end - begin));
}

Utf16Range rangeOf(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return {Utf16Range::kNotFound, 0};
    const std::u16string h = toUtf16(haystack);
    const std::u16string n = toUtf16(needle);
    // Nothing is normalised, so a precomposed "é" does not match "e" with a combining accent.
    const auto at = h.find(n);
    if (at == std::u16string::npos) return {Utf16Range::kNotFound, 0};
    return {at, n.size()};
}

std::size_t utf16OffsetOfByte(std::string_view s, std::size_t byteOffset) {
    std::size_t units = 0;
    forEachCodePoint(s, [&](UChar32 c, std::size_t, std::size_t end) {
        // Counts whole code points only: byte offset 1, inside the two bytes of "Ä", gives 0.
        if (end <= byteOffset) units += c > 0xFFFF ? 2 : 1;
    });
    return units;
}

std::size_t byteOffsetOfUtf16(std::string_view s, std::size_t utf16Offset) {
    std::size_t units = 0, bytes = 0;
    bool done = false;
    forEachCodePoint(s, [&](UChar32 c, std::size_t, std::size_t end) {
        // Without this flag a later, narrower character could still fit: for "😀a" and offset 1 the
        // pair is refused, but "a" would then set bytes to 5 instead of leaving 0.
        if (done) return;
        const std::size_t next = units + (c > 0xFFFF ? 2 : 1);
        if (next > utf16Offset) {
            done = true;
            return;
        }
        units = next;
        bytes = end;
    });
    return bytes;
}

}  // namespace kelvra::text

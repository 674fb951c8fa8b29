#pragma once
// Unicode operations on UTF-8 texts (ICU underneath): case mapping, diacritic folding,
// transliteration to Latin, splitting into words, and positions counted in UTF-16 units, which is
// how text ranges are measured wherever the program shares them with layout and attributed text.
// Invalid UTF-8 bytes are read as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

class Locale;

namespace text {

// Upper- and lower-case mapping. Without a locale the root (language-neutral) rules apply; with
// one, that language's rules ("i" becomes "İ" in Turkish). Full mapping: "ß" becomes "SS".
std::string uppercase(std::string_view s);
std::string uppercase(std::string_view s, const Locale& locale);
std::string lowercase(std::string_view s);
std::string lowercase(std::string_view s, const Locale& locale);
// First letter of every word upper-cased, the rest lower-cased.
std::string capitalized(std::string_view s);

// Diacritic-insensitive folding without a locale: letters with accents and other combining marks
// become their base letters ("Été" -> "Ete", "Škoda" -> "Skoda"). Letters that are not built from a
// base letter and a mark stay as they are ("æ", "ø", "ł", "ß").
std::string foldDiacritics(std::string_view s);

// Transliteration to Latin script with combining marks removed: "Москва" -> "Moskva",
// "Αθήνα" -> "Athena". Latin text passes through with its marks removed.
std::string latinWithoutMarks(std::string_view s);

// Splits at every punctuation character (any Unicode punctuation category) and every white-space
// character that is not a line break (spaces of category Zs and the tab). Every separator cuts,
// so two neighbouring separators give an empty piece between them, and a separator at either end
// gives an empty piece there.
std::vector<std::string> splitOnPunctuationAndWhitespace(std::string_view s);

// White space and line breaks removed from both ends.
std::string trimWhitespaceAndNewlines(std::string_view s);

// Normalisation forms.
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);

// A range in UTF-16 code units.
struct Utf16Range {
    std::size_t location = 0;
    std::size_t length = 0;
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
    bool found() const { return location != kNotFound; }
    friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

std::u16string toUtf16(std::string_view s);
std::string fromUtf16(std::u16string_view s);
// Length in UTF-16 units ("Ä" is 1, "😀" is 2).
std::size_t utf16Length(std::string_view s);
// Length in code points.
std::size_t codePointCount(std::string_view s);
// The part of `s` in a UTF-16 range; the range is clamped to the text, and an end inside a
// surrogate pair takes the whole pair.
std::string substringUtf16(std::string_view s, Utf16Range range);
// The UTF-16 range of the first occurrence of `needle` (exact, code unit by code unit);
// kNotFound when there is none or the needle is empty.
Utf16Range rangeOf(std::string_view haystack, std::string_view needle);
// The UTF-16 offset of a byte offset into `s` (clamped), and back.
std::size_t utf16OffsetOfByte(std::string_view s, std::size_t byteOffset);
std::size_t byteOffsetOfUtf16(std::string_view s, std::size_t utf16Offset);

}  // namespace text
}  // namespace kelvra

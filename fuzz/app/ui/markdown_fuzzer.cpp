// Any bytes as a text with markup from the backend (bold, strike): the formatter must give a text
// and never crash, loop or report a sanitizer finding, whatever the markers or the encoding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/form/markdown_formatter.h"
#include "app/styles/klv_markdown_text_style.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kelvra::KLVMarkdownTextStyle style(kelvra::TextAttributes{}, kelvra::TextAttributes{},
                                                    kelvra::TextAttributes{});
    static const kelvra::KLVMarkdownTextStyle boldOnly(std::nullopt, kelvra::TextAttributes{});
    const kelvra::KLVMarkdownFormatter formatter;
    const std::string text(kelvra::fuzz::inputText(data, size));
    (void)formatter.attributedStringForString(text, style).string();
    (void)formatter.attributedStringForString(text, boldOnly).length();
    return 0;
}

#pragma once
// Byte counts as people read them, in decimal units (1 KB = 1,000 bytes) limited to kilobytes and
// megabytes: whole kilobytes below a megabyte ("0 KB", "12 KB"), megabytes with at most one
// fraction digit above ("1 MB", "1.5 MB"). Zero is written as a digit. The number follows the
// locale's decimal separator.

#include <cstdint>
#include <string>

#include "platform/foundation/locale.h"

namespace kelvra {

class KLVByteCountFormatter {
public:
    explicit KLVByteCountFormatter(Locale locale = Locale::current()) : locale_(std::move(locale)) {}
    std::string stringFromByteCount(std::int64_t bytes) const;

private:
    Locale locale_;
};

}  // namespace kelvra

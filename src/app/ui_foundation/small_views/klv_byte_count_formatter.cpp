/*
 * Picks kilobytes or megabytes for a byte count and writes the number for the stored locale,
 * rounding half up.
 */
#include "app/ui_foundation/small_views/klv_byte_count_formatter.h"

#include <cmath>
#include <cstdlib>

#include "platform/foundation/number_format.h"

namespace kelvra {

std::string KLVByteCountFormatter::stringFromByteCount(std::int64_t bytes) const {
    const double value = static_cast<double>(bytes);
    // The unit is chosen from the rounded value so that "1000 KB" never appears: 999,499 bytes
    // give "999 KB", while 999,500 round to 1000 and go on as 0.9995 megabytes, written "1 MB".
    const double kilobytes = value / 1000.0;
    // Below a megabyte once rounded to whole kilobytes.
    if (std::abs(std::round(kilobytes)) < 1000) {
        NumberFormatter formatter(locale_);
        formatter.setMaximumFractionDigits(0).setRounding(NumberFormatter::Rounding::HalfUp);
        return formatter.string(kilobytes) + " KB";
    }
    NumberFormatter formatter(locale_);
    formatter.setMaximumFractionDigits(1).setRounding(NumberFormatter::Rounding::HalfUp);
    return formatter.string(value / 1'000'000.0) + " MB";
}

}  // namespace kelvra

#pragma once
// Times and dates of the device's own zone in the session's clock (12 or 24 hours): the texts of
// screens that show when something happened here rather than at a spot.

#include <string>

#include "platform/foundation/date.h"

namespace kelvra {

// A time standing alone: "21:05", or "09:05 PM" with the 12-hour clock.
std::string klvLocalTimeText(Date date);
// The locale's medium date and that time: "Dec 16, 2026, 21:05" or "Dec 16, 2026, 09:05 PM".
std::string klvLocalDateAndTimeText(Date date);

}  // namespace kelvra

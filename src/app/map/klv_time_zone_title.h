#pragma once
// The line that names the time zone a screen shows its times in, one wording for every screen:
// "Spot time - GMT+1" for a place's zone, "Local time - …" for the device's own zone. The zone
// is named by its offset from GMT at the instant given, so a place's named zone and its fixed
// offset read alike.

#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

std::string KLVTimeZoneTitle(const TimeZone& zone, Date at);

}  // namespace kelvra

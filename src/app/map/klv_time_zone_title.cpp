/*
 * Joins a localized title, chosen by whether the zone equals the device's, with the name of its
 * offset.
 */
#include "app/map/klv_time_zone_title.h"

#include "platform/foundation/format.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

std::string KLVTimeZoneTitle(const TimeZone& zone, Date at) {
    const char* titleKey = zone == TimeZone::system() ? "timezone_local_title" : "timezone_spot_title";
    // The offset already includes daylight saving: a zone 7200 seconds ahead at that instant is
    // named as GMT+2, even if its standard offset is 3600.
    const TimeZone offset = TimeZone::forSecondsFromGMT(zone.secondsFromGMT(at));
    const std::string zoneName = offset.localizedName(TimeZone::NameStyle::ShortStandard, Locale::current());
    return stringWithFormat("%@ - %@", {localizedString(titleKey), zoneName});
}

}  // namespace kelvra

#pragma once
// What the spot screen's head widgets (the lite card and the snow panel) read of the screen's
// state: the loaded forecast or its error, the spot's place and time zone, the chosen model and the
// chat facts. The spot screen fills one from its own state each time it rebuilds its list.
//
// A plain record; the forecast is shared, immutable.

#include <cstdint>
#include <optional>

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "platform/foundation/error.h"
#include "platform/foundation/time_zone.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

struct KLVSpotWidgetState {
    GFSDataStoragePtr forecast;  // none while loading or after a failure
    std::optional<Error> loadingError;
    KLVCoordinate2D spotLocation;
    std::optional<TimeZone> spotTimeZone;  // GMT when none
    KLVForecastModelType selectedModel = KLVForecastModelTypeNone;
    bool hasChatRoom = false;
    bool userRegisteredInChats = false;
    std::int64_t chatUnreadCount = 0;

    TimeZone timeZone() const { return spotTimeZone ? *spotTimeZone : TimeZone::gmt(); }
};

}  // namespace kelvra

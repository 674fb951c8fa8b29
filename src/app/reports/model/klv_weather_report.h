#pragma once
// A user's observation of the wind at a spot: measured or felt wind, gust class, kite size, a
// text, an optional photo, and the forecasts the weather models gave for that hour. Records are
// values shared immutably (`KLVWeatherReportPtr`) and may be read from any thread; a step that
// changes a report copies it (`mutableCopy`), changes the copy and hands it on, so a record that
// another part holds never changes under it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/graphics/image.h"

namespace kelvra {

class GFSDataItem;

enum KLVWeatherReportWindGust : std::uint64_t {
    KLVWeatherReportWindGustNone = 0,
    KLVWeatherReportWindGustSteady = 1,
    KLVWeatherReportWindGustGusty = 2,
    KLVWeatherReportWindGustVeryGusty = 3,
};

enum KLVWeatherReportCloud : std::uint64_t {
    KLVWeatherReportCloudNone = 0,
    KLVWeatherReportCloudRainy = 1,
    KLVWeatherReportCloudCloudy = 2,
    KLVWeatherReportCloudSunny = 3,
};

enum KLVWeatherReportModel : std::int64_t {
    KLVWeatherReportModelGFS = 0,    // from forecast model 1
    KLVWeatherReportModelICON = 1,   // from forecast model 5
    KLVWeatherReportModelECMWF = 2,  // from forecast model 6
};

// The reporter; any field may be absent.
struct KLVWeatherReportUserLink {
    std::optional<std::string> userID;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> avatarURL;

    // The non-empty names joined by one blank; "" when both are empty or absent.
    std::string fullName() const;
};

// One forecast model's wind for the report's hour.
struct KLVWeatherReportForecastItem {
    std::int64_t model = KLVWeatherReportModelGFS;
    Date generatedDate;  // the forecast run
    Date forecastData;   // the forecast time step
    float windSpeed = 0;  // metres per second
    float windGust = 0;   // metres per second
    float windDirectionTo = 0;  // degrees

    // The items of one time step: always GFS (model 1, absent values 0), then ECMWF (model 6)
    // and ICON (model 5) when the step holds that model's wind speed.
    static std::vector<KLVWeatherReportForecastItem> allForecastItemsForGFSDataItem(const GFSDataItem& item,
                                                                                   Date generatedDate);
};

struct KLVWeatherReport {
    std::optional<std::string> reportID;  // absent until the upload has succeeded
    std::optional<std::string> imageURL;
    std::optional<Image> image;  // picked on the device, not yet uploaded; never serialised
    Date createdDate;
    std::optional<std::string> reportDesc;
    std::shared_ptr<const KLVWeatherReportUserLink> user;  // shared between copies
    std::optional<std::string> spotID;
    double lat = 0;  // degrees
    double lon = 0;
    std::vector<KLVWeatherReportForecastItem> forecastItems;
    float windSpeed = 0;  // metres per second
    std::uint64_t windGust = KLVWeatherReportWindGustNone;
    float windDirectionTo = 0;  // degrees
    std::uint64_t cloud = KLVWeatherReportCloudNone;
    std::uint64_t kiteSize = 0;  // 0: no kite size
    bool showKiteSizeSlider = false;  // never serialised

    // A record of its own with every field of this one, to change and hand on as `copy()`.
    std::shared_ptr<KLVWeatherReport> mutableCopy() const { return std::make_shared<KLVWeatherReport>(*this); }
    // An immutable record with every field of this one.
    std::shared_ptr<const KLVWeatherReport> copy() const { return std::make_shared<const KLVWeatherReport>(*this); }
};

using KLVWeatherReportPtr = std::shared_ptr<const KLVWeatherReport>;
using KLVMutableWeatherReport = KLVWeatherReport;

}  // namespace kelvra

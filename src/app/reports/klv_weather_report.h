#pragma once
// A user's observation of the wind at a spot, as the lists and widgets read it. Records are
// values shared immutably (`KLVWeatherReportPtr`) and may be read from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"

namespace kelvra {

enum KLVWeatherReportWindGust : std::uint64_t {
    KLVWeatherReportWindGustNone = 0,
    KLVWeatherReportWindGustSteady = 1,
    KLVWeatherReportWindGustGusty = 2,
    KLVWeatherReportWindGustVeryGusty = 3,
};

struct KLVWeatherReportUserLink {
    std::optional<std::string> userID;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> avatarURL;
};

struct KLVWeatherReport {
    std::optional<std::string> reportID;
    std::optional<std::string> imageURL;
    Date createdDate;
    std::optional<std::string> reportDesc;
    std::shared_ptr<const KLVWeatherReportUserLink> user;
    std::optional<std::string> spotID;
    double lat = 0;
    double lon = 0;
    float windSpeed = 0;  // metres per second
    std::uint64_t windGust = KLVWeatherReportWindGustNone;
    float windDirectionTo = 0;
    std::uint64_t cloud = 0;
    std::uint64_t kiteSize = 0;
};

using KLVWeatherReportPtr = std::shared_ptr<const KLVWeatherReport>;

}  // namespace kelvra

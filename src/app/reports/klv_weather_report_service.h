#pragma once
// The weather reports' window on the backend, as far as the lists need it: the latest reports of
// several spots ("getWeatherReportsBySpots"), read from the server's report form. The blocks are
// called on the main queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/reports/klv_weather_report.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KLVAPI;
class KLVAPIRequestBuilder;
class DispatchQueue;
struct KLVPagination;

class KLVWeatherReportMapper {
public:
    // A report of the server's form; none for anything but a JSON object.
    KLVWeatherReportPtr reportFromBackendObject(const nlohmann::json& object) const;
    // The reports of a list reply: the array itself, or an object's "reports" (empty otherwise).
    std::vector<KLVWeatherReportPtr> reportsFromResponse(const std::optional<nlohmann::json>& response) const;
};

class KLVWeatherReportService {
public:
    using ReportsBlock = std::function<void(const std::vector<KLVWeatherReportPtr>& reports)>;
    using ErrorBlock = std::function<void(const Error& error)>;

    static KLVWeatherReportService& sharedInstance();

    // Null members: the shared request builder, backend client and main queue.
    KLVWeatherReportService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder = nullptr, KLVAPI* api = nullptr,
                            DispatchQueue* mainQueue = nullptr);

    void loadReportsForSpotIDs(const std::vector<std::string>& spotIDs, const KLVPagination& pagination,
                               ReportsBlock success, ErrorBlock failure);

private:
    std::shared_ptr<KLVAPIRequestBuilder> requestBuilder_;
    KLVAPI* api_;
    DispatchQueue* mainQueue_;
    KLVWeatherReportMapper mapper_;
};

}  // namespace kelvra

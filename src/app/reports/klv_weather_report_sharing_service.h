#pragma once
// Reports shared as short links of the deep-link service: the link made for a report, and the
// parameters of an opened report link. Opening such a link on a device with the application
// leads to the report; on a desktop, "$desktop_url" leads to the report's page on the web site
// (http://<makerSiteHost>/reports/<report id>).
//
// Link content: canonical identifier "report/<id>", title "<place> / <speed, m/s, whole> m/s"
// (the place: the spot's name, or the report's coordinate "%.4f,%.4f" without a spot),
// description the report's text, metadata "action" "openReport", "reportId", "spot",
// "$desktop_url"; feature "share_report", channel "ios_share_report".

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/reports/model/klv_weather_report.h"
#include "platform/services/app_sdks.h"

namespace kelvra {

class KLVSpotViewModel;

struct KLVWeatherReportSharingParameters {
    std::string spotID;
    std::string reportID;
};

class KLVWeatherReportSharingServiceInterface {
public:
    virtual ~KLVWeatherReportSharingServiceInterface() = default;
    virtual std::optional<std::string> generateShareURLForReport(const KLVWeatherReport& report,
                                                                 const KLVSpotViewModel* spot) = 0;
    virtual std::optional<KLVWeatherReportSharingParameters> extractSharingParametersFromLinkParameters(
        const nlohmann::json& params) const = 0;
};

class KLVWeatherReportSharingService : public KLVWeatherReportSharingServiceInterface {
public:
    static constexpr double kShortURLTimeout = 30;

    static KLVWeatherReportSharingService& sharedInstance();

    // Null: the installed deep-link service client.
    explicit KLVWeatherReportSharingService(std::shared_ptr<DeepLinkAttributionSDK> sdk = nullptr)
        : sdk_(std::move(sdk)) {}

    static DeepLinkContent contentForReport(const KLVWeatherReport& report, const KLVSpotViewModel* spot);
    static DeepLinkProperties linkProperties() { return DeepLinkProperties{"ios_share_report", "share_report"}; }

    // Synchronous: returns when the client has answered (or after kShortURLTimeout seconds with
    // nothing). Never call it on the queue the client answers on.
    std::optional<std::string> generateShareURLForReport(const KLVWeatherReport& report,
                                                         const KLVSpotViewModel* spot) override;
    // "action" "openReport" with both "spot" and "reportId"; nothing otherwise.
    std::optional<KLVWeatherReportSharingParameters> extractSharingParametersFromLinkParameters(
        const nlohmann::json& params) const override;

private:
    std::shared_ptr<DeepLinkAttributionSDK> sdk_;
};

}  // namespace kelvra

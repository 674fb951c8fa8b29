#pragma once
// The weather reports' window on the backend: uploads a report photo (scaled and compressed on a
// background queue first), uploads a report, and loads report lists by spot, by several spots, by
// report id and by user. Keeps no state between calls and may be used from any thread; every
// block is called on the thread on which the backend client delivers the reply (not the main
// thread). Cancelled requests call no block.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/reports/model/klv_weather_report.h"
#include "app/reports/model/klv_weather_report_mapper.h"
#include "platform/foundation/error.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVAPI;
class KLVAPIRequestBuilder;
struct KLVPagination;
namespace net {
struct URLRequest;
}

class KLVWeatherReportAPIServiceInterface {
public:
    // The stored photo's address and its preview's, either may be absent.
    using ImageBlock =
        std::function<void(const std::optional<std::string>& imageURL, const std::optional<std::string>& previewURL)>;
    using ReportBlock = std::function<void(const KLVWeatherReportPtr& report)>;
    using ReportsBlock = std::function<void(const std::vector<KLVWeatherReportPtr>& reports)>;
    using ErrorBlock = std::function<void(const Error& error)>;

    virtual ~KLVWeatherReportAPIServiceInterface() = default;

    virtual void uploadImage(const Image& image, ImageBlock success, ErrorBlock failure) = 0;
    // Success gets a copy of the report with the server's `reportID`.
    virtual void uploadReport(const KLVWeatherReportPtr& report, ReportBlock success, ErrorBlock failure) = 0;
    virtual void loadReportsForSpotID(const std::string& spotID, const KLVPagination& pagination,
                                      ReportsBlock success, ErrorBlock failure) = 0;
    // Each text of the array is sent as the integer it holds; anything else is left out. Only the
    // pagination's limit is sent.
    virtual void loadReportsForSpotIDs(const nlohmann::json& spotIDs, const KLVPagination& pagination,
                                       ReportsBlock success, ErrorBlock failure) = 0;
    virtual void loadReportsForReportID(const std::string& reportID, ReportsBlock success, ErrorBlock failure) = 0;
    virtual void loadReportsForUserID(const std::string& userID, ReportsBlock success, ErrorBlock failure) = 0;
};

class KLVWeatherReportAPIService : public KLVWeatherReportAPIServiceInterface {
public:
    // JPEG bytes of an image at a quality in 0..1 (replaceable for tests and benchmarks).
    using JPEGEncoder = std::function<std::vector<std::uint8_t>(const Image& image, double quality)>;
    // Where an uploaded photo goes so that screens showing it need not download it: the address
    // and the image as the caller passed it in. By default the shared web image manager's memory
    // cache (on the main queue).
    using ImageCacheStore = std::function<void(const std::string& url, const Image& image)>;

    static constexpr double kMaxImageDimension = 2048;
    static constexpr std::size_t kMaxImageBytes = 524288;

    // Null members: the shared request builder and backend client.
    KLVWeatherReportAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder = nullptr,
                               std::shared_ptr<KLVAPI> api = nullptr);

    const std::shared_ptr<KLVAPIRequestBuilder>& requestBuilder() const { return requestBuilder_; }
    const std::shared_ptr<KLVAPI>& api() const { return api_; }
    const KLVWeatherReportMapper& mapper() const { return *mapper_; }
    void setMapper(std::shared_ptr<const KLVWeatherReportMapper> mapper) { mapper_ = std::move(mapper); }
    void setJPEGEncoder(JPEGEncoder encoder) { encoder_ = std::move(encoder); }
    void setImageCacheStore(ImageCacheStore store) { imageCacheStore_ = std::move(store); }

    void uploadImage(const Image& image, ImageBlock success, ErrorBlock failure) override;
    void uploadReport(const KLVWeatherReportPtr& report, ReportBlock success, ErrorBlock failure) override;
    void loadReportsForSpotID(const std::string& spotID, const KLVPagination& pagination, ReportsBlock success,
                              ErrorBlock failure) override;
    void loadReportsForSpotIDs(const nlohmann::json& spotIDs, const KLVPagination& pagination,
                               ReportsBlock success, ErrorBlock failure) override;
    void loadReportsForReportID(const std::string& reportID, ReportsBlock success, ErrorBlock failure) override;
    void loadReportsForUserID(const std::string& userID, ReportsBlock success, ErrorBlock failure) override;

    // Scaled to at most 2048 on the longer side, then JPEG from quality 0.9 down by 0.1 until the
    // data is at most 524,288 bytes or the quality used is no longer above 0.1 (ten encodes at
    // most); the last encoding, whatever its length. None when the encoder gives no data.
    std::optional<std::vector<std::uint8_t>> p_compressImage(const Image& image) const;

    // A list reply's "response" from its unread body, the envelope checked as the backend client
    // checks it: every list is cut at the mapper's kMaxReportsPerReply (nothing is built for the
    // rest, whose number is logged once), an empty body is the empty-reply error, a body that is
    // no JSON its parse error, an error envelope its error.
    static Result<std::optional<nlohmann::json>> p_readListReply(const std::vector<std::uint8_t>& body);

private:
    void p_loadReportsWithRequest(const Result<net::URLRequest>& request, ReportsBlock success, ErrorBlock failure);

    std::shared_ptr<KLVAPIRequestBuilder> requestBuilder_;
    std::shared_ptr<KLVAPI> api_;
    std::shared_ptr<const KLVWeatherReportMapper> mapper_;
    JPEGEncoder encoder_;
    ImageCacheStore imageCacheStore_;
};

}  // namespace kelvra

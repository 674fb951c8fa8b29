/*
 * Uploads report photos and reports, and loads report lists through the backend client. A photo is
 * scaled and compressed on a background queue before it is sent. The list loads differ only in the
 * request they build; one shared method sends it, checks the raw body and has the mapper turn it
 * into records. The blocks capture copies of the members they need and not `this`, so a running
 * request does not depend on the service, and a setter affects only calls made after it.
 */
#include "app/reports/model/klv_weather_report_api_service.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_errors.h"
#include "app/data/klv_api_features.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_bounded_json.h"
#include "app/styles/images.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {
namespace {

constexpr const char* kReportImageType = "reports";

// A free function taking the encoder, so that the background block can run it without the service
// object.
std::optional<std::vector<std::uint8_t>> compressReportImage(const KLVWeatherReportAPIService::JPEGEncoder& encoder,
                                                             const Image& image) {
    // Scaled once, and each attempt encodes this image afresh, so the losses of earlier attempts
    // do not add up.
    const Image scaled = cropWithMaxDimension(image, KLVWeatherReportAPIService::kMaxImageDimension);
    double quality = 0.9;
    auto data = encoder(scaled, quality);
    // The quality goes down in double arithmetic, so the ninth step is 0.10000000000000014 (still
    // above 0.1) and the tenth about 1.4e-16.
    while (data.size() > KLVWeatherReportAPIService::kMaxImageBytes && quality > 0.1) {
        // If quality 0.9 gives 700,000 bytes, 0.8 gives 600,000 and 0.7 gives 500,000, the loop
        // stops there, as 500,000 is within the 524,288 limit.
        quality -= 0.1;
        data = encoder(scaled, quality);
    }
    // Empty data also ends the loop above, since a size of 0 is never over the limit.
    if (data.empty()) return std::nullopt;
    return data;
}

// An empty text counts as absent, so a returned address always has content.
std::optional<std::string> reportAddressText(const std::optional<nlohmann::json>& reply, std::string_view key) {
    if (!reply || !reply->is_object()) return std::nullopt;
    auto text = stringValueSafe(klvValueForKey(*reply, key));
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

// shared_from_this gives the service a share in the common client; it needs that client to be
// owned by a shared_ptr already.
KLVWeatherReportAPIService::KLVWeatherReportAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder,
                                                       std::shared_ptr<KLVAPI> api)
    : requestBuilder_(requestBuilder ? std::move(requestBuilder) : KLVAPIRequestBuilder::sharedInstance()),
      api_(api ? std::move(api) : KLVAPI::sharedApi().shared_from_this()),
      mapper_(std::make_shared<const KLVWeatherReportMapper>()),
      encoder_([](const Image& image, double quality) { return image.jpegData(quality); }),
      imageCacheStore_([](const std::string& url, const Image& image) {
          // The upload's reply arrives on the client's thread, so the store is queued to the main
          // queue, with the address and image captured by value.
          MainQueue::shared().async([url, image] { KLVWebImageManager::shared()->storeImage(url, image); });
      }) {}

std::optional<std::vector<std::uint8_t>> KLVWeatherReportAPIService::p_compressImage(const Image& image) const {
    return compressReportImage(encoder_, image);
}

void KLVWeatherReportAPIService::uploadImage(const Image& image, ImageBlock success, ErrorBlock failure) {
    // The image is copied into the block, because the caller's reference may end before the
    // background work starts.
    globalQueue(QualityOfService::Background)
        .async([api = api_, encoder = encoder_, store = imageCacheStore_, image, success = std::move(success),
                failure = std::move(failure)] {
            auto data = compressReportImage(encoder, image);
            // Nothing is sent in this case, and failure is called on the background queue itself.
            if (!data) {
                if (failure) failure(klvAPIUnknownError());
                return;
            }
            KLVAPIFeatures(api).uploadImageData(
                *data, kReportImageType, {},
                [store, image, success](const std::optional<nlohmann::json>& reply) {
                    auto imageURL = reportAddressText(reply, "imagePath");
                    auto previewURL = reportAddressText(reply, "previewImagePath");
                    // The picture as passed in, not the compressed one.
                    if (imageURL && store) store(*imageURL, image);
                    // Called even when the reply held neither address, so the receiver must test
                    // both.
                    if (success) success(imageURL, previewURL);
                },
                [failure](const Error& error) {
                    if (failure) failure(error);
                });
        });
}

// The report must not be null, as it is dereferenced at once. It is never changed: the server's id
// goes into a copy.
void KLVWeatherReportAPIService::uploadReport(const KLVWeatherReportPtr& report, ReportBlock success,
                                              ErrorBlock failure) {
    // The log dumps this form with the replacing handler, because the default one throws on text
    // that is not valid UTF-8.
    const auto form = mapper_->backendObjectFromReport(*report);
    // Debug level only: the form holds the reporter's user id.
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "[REPORTS] Start uploading report %@",
                  form.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    auto request = requestBuilder_->uploadWeatherReport(form);
    if (!request) {
        // Called on the caller's own thread before this method returns, unlike the errors of a
        // sent request.
        if (failure) failure(request.error());
        return;
    }
    api_->sendRequestWithParsingError(
        KLVAPIRequest(*request),
        [report, success = std::move(success)](const std::optional<nlohmann::json>& reply) {
            auto uploaded = report->mutableCopy();
            // A reply {"id": 42} gives the reportID "42". A reply that is not an object clears the
            // id but still ends in success.
            if (reply && reply->is_object())
                uploaded->reportID = std::to_string(integerValueSafe(klvValueForKey(*reply, "id")));
            else
                uploaded->reportID.reset();
            if (success) success(uploaded->copy());
        },
        [failure = std::move(failure)](const Error& error) {
            if (failure) failure(error);
        });
}

// This and the next three loads pass the builder's result on unchecked; the shared method tests it
// and reports a request that could not be built.
void KLVWeatherReportAPIService::loadReportsForSpotID(const std::string& spotID, const KLVPagination& pagination,
                                                      ReportsBlock success, ErrorBlock failure) {
    p_loadReportsWithRequest(requestBuilder_->loadReportsForSpotID(spotID, pagination), std::move(success),
                             std::move(failure));
}

void KLVWeatherReportAPIService::loadReportsForSpotIDs(const nlohmann::json& spotIDs, const KLVPagination& pagination,
                                                       ReportsBlock success, ErrorBlock failure) {
    p_loadReportsWithRequest(requestBuilder_->loadReportsForSpotIDs(spotIDs, pagination), std::move(success),
                             std::move(failure));
}

// The reply is read as a list here too, so success gets a vector, possibly an empty one, and not a
// single report.
void KLVWeatherReportAPIService::loadReportsForReportID(const std::string& reportID, ReportsBlock success,
                                                        ErrorBlock failure) {
    p_loadReportsWithRequest(requestBuilder_->loadReportsForReportID(reportID), std::move(success),
                             std::move(failure));
}

void KLVWeatherReportAPIService::loadReportsForUserID(const std::string& userID, ReportsBlock success,
                                                      ErrorBlock failure) {
    p_loadReportsWithRequest(requestBuilder_->getReportsForUserID(userID), std::move(success), std::move(failure));
}

Result<std::optional<nlohmann::json>> KLVWeatherReportAPIService::p_readListReply(const std::vector<std::uint8_t>& body) {
    // Tested ahead of the parser, which would otherwise be given nothing to read and decide the
    // error itself.
    if (body.empty()) return klvAPIEmptyReplyError();
    // A view on the caller's bytes, not a copy, so the body must stay alive while it is parsed.
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    auto read = klvParseJsonKeepingElements(text, KLVWeatherReportMapper::kMaxReportsPerReply);
    if (!read) return read.error();
    if (read->droppedElements > 0) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Skipping %lu reports past the first %lu of a reply",
                      static_cast<unsigned long>(read->droppedElements),
                      static_cast<unsigned long>(KLVWeatherReportMapper::kMaxReportsPerReply));
    }
    // Must come before the search for "response": an error envelope without that key would
    // otherwise pass for a reply with no reports.
    if (auto failure = KLVAPI::extractDefaultKelvraError(read->value)) return *failure;
    const auto it = read->value.find("response");
    // A missing "response" is not an error: the Result succeeds and holds an empty optional, which
    // the loader passes to the mapper.
    if (it == read->value.end()) return std::optional<nlohmann::json>();
    return std::optional<nlohmann::json>(std::move(*it));
}

// Both blocks get their own copy of failure, since a bad body and a failed request each end there;
// moving it into one would leave the other without it. The mapper is captured too, so a later
// setMapper does not alter a running load.
void KLVWeatherReportAPIService::p_loadReportsWithRequest(const Result<net::URLRequest>& request,
                                                          ReportsBlock success, ErrorBlock failure) {
    if (!request) {
        if (failure) failure(request.error());
        return;
    }
    // The body comes unread, so that a list longer than any page is never built whole.
    api_->sendRequest(
        KLVAPIRequest(*request), false, KLVAPI::kDefaultPriority,
        [mapper = mapper_, success, failure](const KLVAPIReply& reply) {
            auto response = p_readListReply(reply.data);
            // Tests the outer Result only; the optional inside may still be empty, and that goes
            // on to the mapper as a success.
            if (!response) {
                if (failure) failure(response.error());
                return;
            }
            if (success) success(mapper->reportsFromResponse(*response));
        },
        [failure](const Error& error) {
            if (failure) failure(error);
        },
        {});
}

}  // namespace kelvra
